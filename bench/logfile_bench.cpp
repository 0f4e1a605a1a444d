// Lines per second through LogTime into the file sink (each line flushed), against the floor:
// fprintf + fflush of the same formatted lines (prefix included) to a plain file.  A second case
// rotates every few hundred lines within the same second (16 KiB files, four kept), so each
// rotation looks for a free name and the cap deletes the oldest file.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "util/DefaultFileLogger.h"
#include "util/Directory.h"
#include "util/Logging.h"
#include "BenchSupport.h"

using namespace plovex;

namespace {

std::string& TempDir()
{
   static std::string dir;
   return dir;
}

// The measured loop: one line a turn into the file sink as it is set up, then the file closed.
void LogLines(benchmark::State& state)
{
   (void) SetFileLogLevel(LOG_LEVEL_INFO);
   int i = 0;
   for (auto _ : state) (void) LogTime(LOG_LEVEL_INFO, "value %d of %s: the quick brown fox\n", i++, "benchmark");
   state.SetItemsProcessed(state.iterations());
   (void) SetFileLogLevel(LOG_LEVEL_NONE);
   GetDefaultFileLogger().CloseLogFile();
}

void BM_LogTimeToFile(benchmark::State& state)
{
   (void) SetFileLogName((TempDir() + "/bench_%r.log").c_str());
   LogLines(state);
}

void BM_LogTimeToRotatingFiles(benchmark::State& state)
{
   (void) SetFileLogName((TempDir() + "/rot.log").c_str());
   (void) SetFileLogMaximumSize(16 * 1024);
   (void) SetMaxNumLogFiles(4);
   LogLines(state);
   (void) SetFileLogMaximumSize(MUINT32_MAX);
   (void) SetMaxNumLogFiles(MUINT32_MAX);
}

void BM_FprintfFloor(benchmark::State& state)
{
   const std::string name = TempDir() + "/floor.log";
   FILE* f                = fopen(name.c_str(), "w");
   if (f == nullptr)
   {
      state.SkipWithError("cannot open the floor's file");
      return;
   }
   int i = 0;
   for (auto _ : state)
   {
      const time_t now = time(nullptr);
      struct tm t;
      localtime_r(&now, &t);
      fprintf(f, "[%c %02i/%02i %02i:%02i:%02i] value %d of %s: the quick brown fox\n", 'I', t.tm_mon + 1, t.tm_mday,
              t.tm_hour, t.tm_min, t.tm_sec, i++, "benchmark");
      fflush(f);
   }
   state.SetItemsProcessed(state.iterations());
   fclose(f);
}

BENCHMARK(BM_LogTimeToFile);
BENCHMARK(BM_LogTimeToRotatingFiles);
BENCHMARK(BM_FprintfFloor);

}  // namespace

int main(int argc, char** argv)
{
   char tmpl[] = "/tmp/plovex_logbench_XXXXXX";
   if (mkdtemp(tmpl) == nullptr)
   {
      perror("mkdtemp");
      return 1;
   }
   TempDir() = tmpl;
   (void) SetConsoleLogLevel(LOG_LEVEL_NONE);  // the console is not what we measure

   benchmark::Initialize(&argc, argv);
   plovexbench::RatioReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   benchmark::Shutdown();

   const double ratio = reporter.Ratio("BM_LogTimeToFile", "BM_FprintfFloor");
   if (ratio >= 0.0) printf("ratio LogTime/fprintf floor: %.2f\n", ratio);
   const double rotating = reporter.Ratio("BM_LogTimeToRotatingFiles", "BM_FprintfFloor");
   if (rotating >= 0.0) printf("ratio LogTime rotating every 16 KiB/fprintf floor: %.2f\n", rotating);

   (void) Directory::DeleteDirectory(TempDir().c_str(), true);
   return 0;
}
