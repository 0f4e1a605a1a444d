// Message field access against the obvious std alternative: a map from name to a vector of
// values.  Building a record, finding its values, copying it, and pooled messages against new/delete.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "message/Message.h"
#include "message/FieldArrays.h"

using namespace plovex;

namespace {

const char* const kNames[] = {"o_name", "sn_pos", "sn_type", "sn_att", "sl_wgt",
                              "sl_tgt", "ts_n",   "gio_d",   "avb_c",  "o_id"};
const uint32 kNumNames     = sizeof(kNames) / sizeof(kNames[0]);

typedef std::unordered_map<std::string, std::vector<int32>> StdRecord;

void BuildMessage(Message& m)
{
   for (uint32 i = 0; i < kNumNames; i++)
      for (int32 v = 0; v < 4; v++) (void) m.AddInt32(kNames[i], v);
}

void BuildStd(StdRecord& r)
{
   for (uint32 i = 0; i < kNumNames; i++)
      for (int32 v = 0; v < 4; v++) r[kNames[i]].push_back(v);
}

void BM_MessageBuild(benchmark::State& state)
{
   for (auto _ : state)
   {
      MessageRef m = GetMessageFromPool();
      BuildMessage(*m());
      benchmark::DoNotOptimize(m());
   }
}

void BM_StdMapBuild(benchmark::State& state)
{
   for (auto _ : state)
   {
      StdRecord r;
      BuildStd(r);
      benchmark::DoNotOptimize(r);
   }
}

// Names already held as String / std::string: the lookup, not the conversion, is measured.
void BM_MessageFind(benchmark::State& state)
{
   Message m;
   BuildMessage(m);
   std::vector<String> names(kNames, kNames + kNumNames);
   for (auto _ : state)
   {
      int64 sum = 0;
      for (const String& n : names)
         for (uint32 i = 0; i < 4; i++) sum += m.GetInt32(n, 0, i);
      benchmark::DoNotOptimize(sum);
   }
}

void BM_StdMapFind(benchmark::State& state)
{
   StdRecord r;
   BuildStd(r);
   std::vector<std::string> names(kNames, kNames + kNumNames);
   for (auto _ : state)
   {
      int64 sum = 0;
      // One lookup per value, as GetInt32() does.
      for (const std::string& n : names)
         for (uint32 i = 0; i < 4; i++)
         {
            auto it = r.find(n);
            sum += ((it != r.end()) && (i < it->second.size())) ? it->second[i] : 0;
         }
      benchmark::DoNotOptimize(sum);
   }
}

void BM_MessageCopy(benchmark::State& state)
{
   Message m;
   BuildMessage(m);
   for (auto _ : state)
   {
      MessageRef c = GetMessageFromPool(m);
      benchmark::DoNotOptimize(c());
   }
}

void BM_MessageLightweightCopy(benchmark::State& state)
{
   Message m;
   BuildMessage(m);
   for (auto _ : state)
   {
      MessageRef c = GetLightweightCopyOfMessageFromPool(m);
      benchmark::DoNotOptimize(c());
   }
}

void BM_StdMapCopy(benchmark::State& state)
{
   StdRecord r;
   BuildStd(r);
   for (auto _ : state)
   {
      StdRecord c(r);
      benchmark::DoNotOptimize(c);
   }
}

void BM_PooledMessage(benchmark::State& state)
{
   for (auto _ : state)
   {
      MessageRef m = GetMessageFromPool(1);
      benchmark::DoNotOptimize(m());
   }
}

void BM_NewDeleteMessage(benchmark::State& state)
{
   for (auto _ : state)
   {
      Message* m = new Message(1);
      benchmark::DoNotOptimize(m);
      delete m;
   }
}

}  // namespace

BENCHMARK(BM_StdMapBuild);
BENCHMARK(BM_MessageBuild);
BENCHMARK(BM_StdMapFind);
BENCHMARK(BM_MessageFind);
BENCHMARK(BM_StdMapCopy);
BENCHMARK(BM_MessageCopy);
BENCHMARK(BM_MessageLightweightCopy);
BENCHMARK(BM_NewDeleteMessage);
BENCHMARK(BM_PooledMessage);

BENCHMARK_MAIN();
