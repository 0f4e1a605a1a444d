// ByteBuffer against the obvious std::vector<uint8> code doing the same work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "util/ByteBuffer.h"

using namespace plovex;

namespace {

const uint8 _chunk[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// Many small appends: the extra-space rule should keep this amortised.
void BM_ByteBufferAppend(benchmark::State& state)
{
   const int n = (int) state.range(0);
   for (auto _ : state)
   {
      ByteBuffer bb;
      for (int i = 0; i < n; i++) (void) bb.AppendBytes(_chunk, sizeof(_chunk));
      benchmark::DoNotOptimize(bb.GetBuffer());
   }
   state.SetBytesProcessed(state.iterations() * n * (int64_t) sizeof(_chunk));
}

void BM_VectorAppend(benchmark::State& state)
{
   const int n = (int) state.range(0);
   for (auto _ : state)
   {
      std::vector<uint8> v;
      for (int i = 0; i < n; i++) v.insert(v.end(), _chunk, _chunk + sizeof(_chunk));
      benchmark::DoNotOptimize(v.data());
   }
   state.SetBytesProcessed(state.iterations() * n * (int64_t) sizeof(_chunk));
}

// One int32 at a time through the cursor, as a message writer does.
void BM_ByteBufferWriteInt32Cursor(benchmark::State& state)
{
   const int n = (int) state.range(0);
   for (auto _ : state)
   {
      ByteBuffer bb;
      uint32 offset = 0;
      for (int32 i = 0; i < n; i++) (void) bb.WriteInt32s(&i, 1, offset);
      benchmark::DoNotOptimize(bb.GetBuffer());
   }
   state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorWriteInt32(benchmark::State& state)
{
   const int n = (int) state.range(0);
   for (auto _ : state)
   {
      std::vector<uint8> v;
      for (int32 i = 0; i < n; i++)
      {
         const size_t at = v.size();
         v.resize(at + sizeof(i));
         memcpy(v.data() + at, &i, sizeof(i));
      }
      benchmark::DoNotOptimize(v.data());
   }
   state.SetItemsProcessed(state.iterations() * n);
}

// Bulk typed reads, native and swapped, against a plain copy.
void BM_ByteBufferReadInt32s(benchmark::State& state)
{
   const uint32 n = (uint32) state.range(0);
   ByteBuffer bb(n * 4, nullptr);
   memset(bb.GetBuffer(), 0x5A, n * 4);
   bb.SetDataFlags(state.range(1) ? 2 : 0);
   std::vector<int32> out(n);
   for (auto _ : state)
   {
      uint32 offset = 0;
      benchmark::DoNotOptimize(bb.ReadInt32s(out.data(), n, offset));
      benchmark::ClobberMemory();
   }
   state.SetBytesProcessed(state.iterations() * (int64_t) n * 4);
}

void BM_MemcpyInt32s(benchmark::State& state)
{
   const uint32 n = (uint32) state.range(0);
   std::vector<uint8> src(n * 4, 0x5A);
   std::vector<int32> out(n);
   for (auto _ : state)
   {
      memcpy(out.data(), src.data(), n * 4);
      benchmark::ClobberMemory();
   }
   state.SetBytesProcessed(state.iterations() * (int64_t) n * 4);
}

}  // namespace

BENCHMARK(BM_ByteBufferAppend)->Arg(16)->Arg(4096);
BENCHMARK(BM_VectorAppend)->Arg(16)->Arg(4096);
BENCHMARK(BM_ByteBufferWriteInt32Cursor)->Arg(16)->Arg(4096);
BENCHMARK(BM_VectorWriteInt32)->Arg(16)->Arg(4096);
BENCHMARK(BM_ByteBufferReadInt32s)->Args({4096, 0})->Args({4096, 1});
BENCHMARK(BM_MemcpyInt32s)->Arg(4096);

BENCHMARK_MAIN();
