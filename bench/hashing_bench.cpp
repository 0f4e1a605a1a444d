// The library's hashes against std::hash over the same bytes, aligned and at an odd address,
// and the tokenizer against strtok_r over the same text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/PlovexSupport.h"
#include "util/StringTokenizer.h"

using namespace plovex;

static std::vector<uint8> MakeBytes(size_t n)
{
   std::vector<uint8> v(n + 8);
   for (size_t i = 0; i < v.size(); i++) v[i] = uint8(i * 131 + 7);
   return v;
}

static void BM_CalculateHashCode(benchmark::State& state)
{
   const size_t len = size_t(state.range(0)), offset = size_t(state.range(1));
   const std::vector<uint8> bytes = MakeBytes(len);
   for (auto _ : state) benchmark::DoNotOptimize(CalculateHashCode(bytes.data() + offset, uint32(len), 0));
   state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(len));
}

static void BM_CalculateHashCode64(benchmark::State& state)
{
   const size_t len = size_t(state.range(0)), offset = size_t(state.range(1));
   const std::vector<uint8> bytes = MakeBytes(len);
   for (auto _ : state) benchmark::DoNotOptimize(CalculateHashCode64(bytes.data() + offset, uint32(len), 0));
   state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(len));
}

static void BM_StdHashStringView(benchmark::State& state)
{
   const size_t len = size_t(state.range(0)), offset = size_t(state.range(1));
   const std::vector<uint8> bytes = MakeBytes(len);
   const std::string_view sv(reinterpret_cast<const char*>(bytes.data() + offset), len);
   for (auto _ : state) benchmark::DoNotOptimize(std::hash<std::string_view>()(sv));
   state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(len));
}

#define HASH_ARGS ->Args({16, 0})->Args({16, 1})->Args({256, 0})->Args({256, 3})->Args({4096, 0})->Args({4096, 1})
BENCHMARK(BM_CalculateHashCode) HASH_ARGS;
BENCHMARK(BM_CalculateHashCode64) HASH_ARGS;
BENCHMARK(BM_StdHashStringView) HASH_ARGS;

static std::string MakeText()
{
   std::string s;
   for (int i = 0; i < 200; i++) s += "word" + std::to_string(i) + ((i % 3) ? " " : " \t\r\n ");
   return s;
}

static void BM_StringTokenizer(benchmark::State& state)
{
   const std::string text = MakeText();
   for (auto _ : state)
   {
      StringTokenizer tok(text.c_str(), " \t\r\n");
      size_t n = 0;
      while (tok()) n++;
      benchmark::DoNotOptimize(n);
   }
}
BENCHMARK(BM_StringTokenizer);

// The same work by hand: a copy of the text, then strtok_r over it.
static void BM_StrtokR(benchmark::State& state)
{
   const std::string text = MakeText();
   for (auto _ : state)
   {
      std::string copy(text);
      char* save = nullptr;
      size_t n   = 0;
      for (char* t = strtok_r(&copy[0], " \t\r\n", &save); t; t = strtok_r(nullptr, " \t\r\n", &save)) n++;
      benchmark::DoNotOptimize(n);
   }
}
BENCHMARK(BM_StrtokR);

BENCHMARK_MAIN();
