// StringMatcher against the obvious alternatives: a wildcard pattern against std::regex with the
// same anchored expression, an ID-range pattern against strtoul() and a compare, and a path
// pattern (PathMatcher) against splitting a std::string and comparing clause by clause.
#include "util/StringMatcher.h"
#include "regex/PathMatcher.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using namespace plovex;

namespace {

const char* const kNames[] = {"a.txt",  "notes.txt", "x.log",    "archive.txt.bak",
                              "readme", "b.txt",     "data.bin", "zz.txt"};
const size_t kNumNames     = sizeof(kNames) / sizeof(kNames[0]);

void BM_Plovex_Wildcard(benchmark::State& state)
{
   const StringMatcher m("*.txt,*.log", true);
   for (auto _ : state)
   {
      int hits = 0;
      for (const char* n : kNames) hits += m.Match(n) ? 1 : 0;
      benchmark::DoNotOptimize(hits);
   }
   state.SetItemsProcessed(state.iterations() * (int64_t) kNumNames);
}

void BM_Std_Wildcard(benchmark::State& state)
{
   const std::regex re("^(.*\\.txt|.*\\.log)$", std::regex::extended);
   for (auto _ : state)
   {
      int hits = 0;
      for (const char* n : kNames) hits += std::regex_search(n, re) ? 1 : 0;
      benchmark::DoNotOptimize(hits);
   }
   state.SetItemsProcessed(state.iterations() * (int64_t) kNumNames);
}

const char* const kIDs[] = {"3", "10", "17x", "250", "7", "99999", "x3", "42"};
const size_t kNumIDs     = sizeof(kIDs) / sizeof(kIDs[0]);

void BM_Plovex_IDRange(benchmark::State& state)
{
   const StringMatcher m("<1-5,10,40-50>", true);
   for (auto _ : state)
   {
      int hits = 0;
      for (const char* s : kIDs) hits += m.Match(s) ? 1 : 0;
      benchmark::DoNotOptimize(hits);
   }
   state.SetItemsProcessed(state.iterations() * (int64_t) kNumIDs);
}

void BM_Plain_IDRange(benchmark::State& state)
{
   struct R
   {
      unsigned long lo, hi;
   };
   const R ranges[] = {{1, 5}, {10, 10}, {40, 50}};
   for (auto _ : state)
   {
      int hits = 0;
      for (const char* s : kIDs)
      {
         if ((s[0] < '0') || (s[0] > '9')) continue;
         const unsigned long v = strtoul(s, nullptr, 10);
         for (const R& r : ranges)
            if ((v >= r.lo) && (v <= r.hi))
            {
               hits++;
               break;
            }
      }
      benchmark::DoNotOptimize(hits);
   }
   state.SetItemsProcessed(state.iterations() * (int64_t) kNumIDs);
}

const char* const kPaths[] = {"default/maps/3/nodes/17", "default/maps/4/nodes/17", "default/maps/3/links/2",
                              "other/maps/3/nodes/1", "default/maps/3"};
const size_t kNumPaths     = sizeof(kPaths) / sizeof(kPaths[0]);

void BM_Plovex_PathMatch(benchmark::State& state)
{
   PathMatcher pm;
   (void) pm.PutPathString("default/maps/<3>/nodes/*", ConstQueryFilterRef());
   for (auto _ : state)
   {
      int hits = 0;
      for (const char* p : kPaths) hits += pm.MatchesPath(p, nullptr, nullptr) ? 1 : 0;
      benchmark::DoNotOptimize(hits);
   }
   state.SetItemsProcessed(state.iterations() * (int64_t) kNumPaths);
}

void BM_Std_PathMatch(benchmark::State& state)
{
   const std::vector<std::string> pattern = {"default", "maps", "3", "nodes", ""};  // "" = any
   for (auto _ : state)
   {
      int hits = 0;
      for (const char* p : kPaths)
      {
         std::vector<std::string> parts;
         std::string cur;
         for (const char* c = p;; c++)
         {
            if ((*c == '/') || (*c == '\0'))
            {
               if (cur.size() > 0) parts.push_back(cur);
               cur.clear();
               if (*c == '\0') break;
            }
            else cur += *c;
         }
         if (parts.size() != pattern.size()) continue;
         bool ok = true;
         for (size_t i = 0; i < parts.size(); i++)
            if ((pattern[i].size() > 0) && (parts[i] != pattern[i]))
            {
               ok = false;
               break;
            }
         hits += ok ? 1 : 0;
      }
      benchmark::DoNotOptimize(hits);
   }
   state.SetItemsProcessed(state.iterations() * (int64_t) kNumPaths);
}

}  // namespace

BENCHMARK(BM_Plovex_Wildcard);
BENCHMARK(BM_Std_Wildcard);
BENCHMARK(BM_Plovex_IDRange);
BENCHMARK(BM_Plain_IDRange);
BENCHMARK(BM_Plovex_PathMatch);
BENCHMARK(BM_Std_PathMatch);

BENCHMARK_MAIN();
