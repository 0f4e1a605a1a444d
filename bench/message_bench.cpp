// Writing and reading the flattened form of a show-database-like message tree (a few thousand
// nested records with mixed fields, a few MB), in bytes per second, next to a plain memcpy of
// the same number of bytes; and of a tree of the same size made mostly of bulk payloads.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "message/Message.h"
#include "util/ByteBuffer.h"

using namespace plovex;

namespace {

const uint32 NUM_NODES = 3000;

// One speaker-node-like record: names, a position, ids, gains, a few links as nested
// messages and a small opaque blob.
MessageRef MakeNode(uint32 i)
{
   MessageRef n = GetMessageFromPool(0x6E6F6465);  // 'node'
   Message& m   = *n();
   char name[64];
   snprintf(name, sizeof(name), "speaker_%05u_upper_ring_left", i);
   (void) m.AddString("o_name", name);
   (void) m.AddString("o_desc", "generated for the benchmark");
   (void) m.AddInt32("sn_id", (int32) i);
   (void) m.AddInt64("o_time", (int64) i * 1000003LL);
   (void) m.AddPoint("sn_pos", Point((float) i * 0.5f, (float) i * -0.25f));
   (void) m.AddBool("sn_virt", (i % 3) == 0);
   for (int k = 0; k < 8; k++) (void) m.AddFloat("sn_gain", (float) k * 0.125f);
   (void) m.AddDouble("sn_att", 0.707);
   for (uint32 k = 0; k < 4; k++)
   {
      MessageRef link = GetMessageFromPool(0x6C696E6B);  // 'link'
      (void) link()->AddInt32("sl_id", (int32) k);
      (void) link()->AddInt32("sl_to", (int32) ((i + k + 1) % NUM_NODES));
      (void) link()->AddFloat("sl_wgt", 1.0f / (float) (k + 1));
      (void) m.AddMessage("links", link);
   }
   uint8 blob[256];
   for (uint32 k = 0; k < sizeof(blob); k++) blob[k] = (uint8) (i + k);
   (void) m.AddData("o_blob", B_RAW_TYPE, blob, sizeof(blob));
   return n;
}

// The same few MB as a few hundred records whose bytes are mostly bulk payload.
MessageRef MakeBulkRecord(uint32 i)
{
   MessageRef r = GetMessageFromPool(0x62756C6B);  // 'bulk'
   (void) r()->AddString("o_name", "capture");
   (void) r()->AddInt32("idx", (int32) i);
   std::vector<uint8> blob(16 * 1024);
   for (size_t k = 0; k < blob.size(); k++) blob[k] = (uint8) (i * 7 + k);
   (void) r()->AddData("blob", B_RAW_TYPE, blob.data(), (uint32) blob.size());
   std::vector<float> samples(1024);
   for (size_t k = 0; k < samples.size(); k++) samples[k] = (float) k * 0.001f;
   (void) r()->AddData("samples", B_FLOAT_TYPE, samples.data(), (uint32) (samples.size() * sizeof(float)));
   return r;
}

enum { TREE_RECORDS = 0, TREE_BULK, NUM_TREES };

const Message& GetTree(int kind)
{
   static MessageRef trees[NUM_TREES];
   MessageRef& tree = trees[kind];
   if (tree() == nullptr)
   {
      tree           = GetMessageFromPool(0x70726F6A);  // 'proj'
      MessageRef map = GetMessageFromPool(0x6D617020);
      if (kind == TREE_RECORDS)
         for (uint32 i = 0; i < NUM_NODES; i++) (void) map()->AddMessage("nodes", MakeNode(i));
      else
         for (uint32 i = 0; i < 150; i++) (void) map()->AddMessage("records", MakeBulkRecord(i));
      (void) tree()->AddMessage("map", map);
      (void) tree()->AddString("name", "benchmark project");
   }
   return *tree();
}

const std::vector<uint8>& GetFlatTree(int kind)
{
   static std::vector<uint8> bytes[NUM_TREES];
   if (bytes[kind].empty())
   {
      bytes[kind].resize(GetTree(kind).FlattenedSize());
      GetTree(kind).Flatten(bytes[kind].data());
   }
   return bytes[kind];
}

void Label(benchmark::State& state)
{
   state.SetLabel((state.range(0) == TREE_RECORDS) ? "3000 records, 15000 messages" : "150 bulk records");
}

void BM_MessageFlattenedSize(benchmark::State& state)
{
   const int kind      = (int) state.range(0);
   const Message& tree = GetTree(kind);
   const uint32 size   = (uint32) GetFlatTree(kind).size();
   for (auto _ : state) benchmark::DoNotOptimize(tree.FlattenedSize());
   state.SetBytesProcessed((int64_t) state.iterations() * size);
   Label(state);
}

void BM_MessageFlatten(benchmark::State& state)
{
   const int kind      = (int) state.range(0);
   const Message& tree = GetTree(kind);
   std::vector<uint8> out(GetFlatTree(kind).size());
   for (auto _ : state)
   {
      tree.Flatten(out.data());
      benchmark::ClobberMemory();
   }
   state.SetBytesProcessed((int64_t) state.iterations() * out.size());
   Label(state);
}

// As a caller does it: the size first, then the write.
void BM_MessageFlattenWithSize(benchmark::State& state)
{
   const int kind      = (int) state.range(0);
   const Message& tree = GetTree(kind);
   std::vector<uint8> out(GetFlatTree(kind).size());
   for (auto _ : state)
   {
      const uint32 n = tree.FlattenedSize();
      tree.Flatten(out.data());
      benchmark::DoNotOptimize(n);
      benchmark::ClobberMemory();
   }
   state.SetBytesProcessed((int64_t) state.iterations() * out.size());
   Label(state);
}

void BM_MessageUnflatten(benchmark::State& state)
{
   const std::vector<uint8>& bytes = GetFlatTree((int) state.range(0));
   Message m;
   for (auto _ : state)
   {
      if (m.Unflatten(bytes.data(), (uint32) bytes.size()) != STATUS_OK) state.SkipWithError("unflatten failed");
      benchmark::ClobberMemory();
   }
   state.SetBytesProcessed((int64_t) state.iterations() * bytes.size());
   Label(state);
}

void BM_MemcpySameBytes(benchmark::State& state)
{
   const std::vector<uint8>& bytes = GetFlatTree((int) state.range(0));
   std::vector<uint8> out(bytes.size());
   for (auto _ : state)
   {
      memcpy(out.data(), bytes.data(), bytes.size());
      benchmark::ClobberMemory();
   }
   state.SetBytesProcessed((int64_t) state.iterations() * bytes.size());
   state.counters["flat_bytes"] = (double) bytes.size();
   Label(state);
}

}  // namespace

BENCHMARK(BM_MemcpySameBytes)->Arg(TREE_RECORDS)->Arg(TREE_BULK);
BENCHMARK(BM_MessageFlattenedSize)->Arg(TREE_RECORDS)->Arg(TREE_BULK);
BENCHMARK(BM_MessageFlatten)->Arg(TREE_RECORDS)->Arg(TREE_BULK);
BENCHMARK(BM_MessageFlattenWithSize)->Arg(TREE_RECORDS)->Arg(TREE_BULK);
BENCHMARK(BM_MessageUnflatten)->Arg(TREE_RECORDS)->Arg(TREE_BULK);

BENCHMARK_MAIN();
