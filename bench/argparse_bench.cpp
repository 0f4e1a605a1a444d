// ParseFile() of a generated configuration text with sections, against a plain floor over the
// same text: read the lines, split at "=", store into an unordered_map of string vectors.
// Prints the ratio at each size and the time per line, to show the growth is linear.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/ArgumentParsing.h"
#include "BenchSupport.h"

using namespace plovex;

namespace {

// (numLines) lines: plain settings, quoted values, comments, and a section every 50 lines.
const std::string& ConfigText(int numLines)
{
   static std::map<int, std::string> cache;
   std::string& s = cache[numLines];
   if (!s.empty()) return s;

   char buf[160];
   int line = 0, section = 0;
   while (line < numLines)
   {
      if ((line % 50 == 0) && (line + 2 < numLines))
      {
         snprintf(buf, sizeof(buf), "begin section%d\n", section++);
         s += buf;
         line++;
         for (int i = 0; (i < 20) && (line + 1 < numLines); i++, line++)
         {
            snprintf(buf, sizeof(buf), "   inner%d = value number %d\n", i, line);
            s += buf;
         }
         s += "end\n";
         line++;
         continue;
      }
      switch (line % 4)
      {
      case 0: snprintf(buf, sizeof(buf), "key%d=%d\n", line % 97, line); break;
      case 1: snprintf(buf, sizeof(buf), "name%d = \"a quoted value %d\"\n", line % 89, line); break;
      case 2: snprintf(buf, sizeof(buf), "path%d=/usr/local/share/item%d # a comment\n", line % 83, line); break;
      default: snprintf(buf, sizeof(buf), "flag%d\n", line % 79); break;
      }
      s += buf;
      line++;
   }
   return s;
}

void BM_ParseFile(benchmark::State& state)
{
   const int n = (int) state.range(0);
   const String text(ConfigText(n).c_str());
   for (auto _ : state)
   {
      Message m;
      if (ParseFile(text, m) != STATUS_OK)
      {
         state.SkipWithError("parse failed");
         break;
      }
      benchmark::DoNotOptimize(m.GetNumNames());
   }
   state.SetItemsProcessed(state.iterations() * n);
}

void BM_PlainFloor(benchmark::State& state)
{
   const int n             = (int) state.range(0);
   const std::string& text = ConfigText(n);
   for (auto _ : state)
   {
      std::unordered_map<std::string, std::vector<std::string>> settings;
      size_t start = 0;
      while (start < text.size())
      {
         size_t nl = text.find('\n', start);
         if (nl == std::string::npos) nl = text.size();
         const std::string line = text.substr(start, nl - start);
         const size_t eq        = line.find('=');
         if (eq == std::string::npos) settings[line].push_back(std::string());
         else settings[line.substr(0, eq)].push_back(line.substr(eq + 1));
         start = nl + 1;
      }
      benchmark::DoNotOptimize(settings.size());
   }
   state.SetItemsProcessed(state.iterations() * n);
}

void Sizes(benchmark::internal::Benchmark* b)
{
   b->Arg(1000);
   if (getenv("PLOVEX_BENCH_SMOKE") == nullptr) b->Arg(10000)->Arg(100000);
}

BENCHMARK(BM_ParseFile)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFloor)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
   benchmark::Initialize(&argc, argv);
   plovexbench::RatioReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   benchmark::Shutdown();

   for (int n : {1000, 10000, 100000})
   {
      const std::string ours = "BM_ParseFile/" + std::to_string(n), floor = "BM_PlainFloor/" + std::to_string(n);
      const double ratio = reporter.Ratio(ours, floor);
      if (ratio < 0.0) continue;
      // Times are in the benchmarks' unit (microseconds here).
      printf("lines=%d  ratio ParseFile/floor: %.2f  ParseFile per line: %.1f ns  floor per line: %.1f ns\n", n, ratio,
             reporter.TimePerIteration(ours) * 1000.0 / n, reporter.TimePerIteration(floor) * 1000.0 / n);
   }
   return 0;
}
