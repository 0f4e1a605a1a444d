// plovex::String against std::string: construction of short texts, appending
// one character at a time, copying, hashing and replacement.
#include "util/String.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

using namespace plovex;

namespace {

const char* const kShortTexts[]  = {"a", "ab", "abc", "abcd", "abcde", "abcdef", "abcdefg"};  // 1-7: inline
const char* const kMediumTexts[] = {"abcdefgh", "abcdefghi", "abcdefghij", "abcdefghijk", "abcdefghijklmno"};  // 8-15

template <typename StringT, size_t N> void ConstructAll(benchmark::State& state, const char* const (&texts)[N])
{
   for (auto _ : state)
   {
      for (const char* t : texts)
      {
         StringT s(t);
         benchmark::DoNotOptimize(s);
      }
   }
   state.SetItemsProcessed(state.iterations() * (int64_t) N);
}

void BM_Plovex_ConstructShort(benchmark::State& state)
{
   ConstructAll<String>(state, kShortTexts);
}
void BM_Std_ConstructShort(benchmark::State& state)
{
   ConstructAll<std::string>(state, kShortTexts);
}
void BM_Plovex_ConstructMedium(benchmark::State& state)
{
   ConstructAll<String>(state, kMediumTexts);
}
void BM_Std_ConstructMedium(benchmark::State& state)
{
   ConstructAll<std::string>(state, kMediumTexts);
}

template <typename StringT> void AppendChars(benchmark::State& state)
{
   const int64_t n = state.range(0);
   for (auto _ : state)
   {
      StringT s;
      for (int64_t i = 0; i < n; i++) s += (char) ('a' + (i % 26));
      benchmark::DoNotOptimize(s);
   }
   state.SetItemsProcessed(state.iterations() * n);
}
void BM_Plovex_AppendChar(benchmark::State& state)
{
   AppendChars<String>(state);
}
void BM_Std_AppendChar(benchmark::State& state)
{
   AppendChars<std::string>(state);
}

template <typename StringT> void Copy(benchmark::State& state)
{
   const StringT src(std::string((size_t) state.range(0), 'x').c_str());
   for (auto _ : state)
   {
      StringT copy(src);
      benchmark::DoNotOptimize(copy);
   }
}
void BM_Plovex_Copy(benchmark::State& state)
{
   Copy<String>(state);
}
void BM_Std_Copy(benchmark::State& state)
{
   Copy<std::string>(state);
}

void BM_Plovex_Hash(benchmark::State& state)
{
   const String s(std::string((size_t) state.range(0), 'k').c_str());
   for (auto _ : state) benchmark::DoNotOptimize(s.HashCode());
   state.SetBytesProcessed(state.iterations() * state.range(0));
}
void BM_Std_Hash(benchmark::State& state)
{
   const std::string s((size_t) state.range(0), 'k');
   const std::hash<std::string> h;
   for (auto _ : state) benchmark::DoNotOptimize(h(s));
   state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Replace every "ab" in a 4 KB text, growing ("ab" -> "xyz") or shrinking ("ab" -> "q").
const std::string& ReplaceSource()
{
   static const std::string src = [] {
      std::string r;
      while (r.size() < 4096) r += "ab-cd-";
      return r;
   }();
   return src;
}

void StdReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
   // Built in one pass into a new string, the usual idiom
   std::string out;
   out.reserve(s.size());
   size_t pos = 0, hit;
   while ((hit = s.find(from, pos)) != std::string::npos)
   {
      out.append(s, pos, hit - pos);
      out += to;
      pos = hit + from.size();
   }
   out.append(s, pos, std::string::npos);
   s.swap(out);
}

void BM_Plovex_Replace(benchmark::State& state)
{
   const String from("ab");
   const String to(state.range(0) ? "xyz" : "q");
   for (auto _ : state)
   {
      String s(ReplaceSource().c_str());
      benchmark::DoNotOptimize(s.Replace(from, to));
   }
}
void BM_Std_Replace(benchmark::State& state)
{
   const std::string from("ab");
   const std::string to(state.range(0) ? "xyz" : "q");
   for (auto _ : state)
   {
      std::string s(ReplaceSource());
      StdReplaceAll(s, from, to);
      benchmark::DoNotOptimize(s);
   }
}

}  // namespace

BENCHMARK(BM_Plovex_ConstructShort);
BENCHMARK(BM_Std_ConstructShort);
BENCHMARK(BM_Plovex_ConstructMedium);
BENCHMARK(BM_Std_ConstructMedium);
BENCHMARK(BM_Plovex_AppendChar)->Arg(10000);
BENCHMARK(BM_Std_AppendChar)->Arg(10000);
BENCHMARK(BM_Plovex_Copy)->Arg(7)->Arg(15)->Arg(1000);
BENCHMARK(BM_Std_Copy)->Arg(7)->Arg(15)->Arg(1000);
BENCHMARK(BM_Plovex_Hash)->Arg(7)->Arg(64)->Arg(4096);
BENCHMARK(BM_Std_Hash)->Arg(7)->Arg(64)->Arg(4096);
BENCHMARK(BM_Plovex_Replace)->Arg(0)->Arg(1);
BENCHMARK(BM_Std_Replace)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
