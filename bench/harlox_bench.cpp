// A large map (10 000 nodes, 50 000 links) read from its project file and exported as
// JSON text, beside the floor on the same data: reading the file, one plain zlib
// inflate of it and json_dumps of the same document.  Then maps whose node IDs were
// picked to share one bucket of seed-0 tables against random IDs of the same count, and
// write_map's buffered dump against jansson's json_dumpfd of the same document.
// Each pair's ratio and the load's peak heap are printed after the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "harlox_utils.h"
#include "automation/VexoplanWatcher.h"
#include "../tools/projectmaker/ProjectBuilder.h"

using namespace plovex;

namespace {

bool Smoke()
{
   return getenv("PLOVEX_BENCH_SMOKE") != nullptr;
}

// A project file written once per map and removed at exit.
struct ProjectFile
{
   std::string path;
   bool ok;

   explicit ProjectFile(const projectmaker::MapSpec& map)
      : ok(false)
   {
      static int counter = 0;
      char buf[96];
      snprintf(buf, sizeof(buf), "/tmp/harlox_bench_%d_%d.prj", (int) getpid(), counter++);
      path         = buf;
      MessageRef p = projectmaker::BuildProject({map});
      ok           = (p()) && (projectmaker::WriteProject(path.c_str(), *p()));
   }
   ~ProjectFile() { (void) unlink(path.c_str()); }
};

const ProjectFile& GridFile()
{
   static ProjectFile f(Smoke() ? projectmaker::GridMap(0, 1000, 5000) : projectmaker::GridMap(0, 10000, 50000));
   return f;
}

// Mean time per iteration of each run (one per repetition) of each benchmark, by name; the
// ratios printed at the end take the median of the runs.
std::map<std::string, std::vector<double>>& Times()
{
   static std::map<std::string, std::vector<double>> t;
   return t;
}

void Record(benchmark::State& state, const std::string& name, double seconds)
{
   if (state.iterations() > 0) Times()[name].push_back(seconds / (double) state.iterations());
}

double Median(std::vector<double> v)
{
   std::sort(v.begin(), v.end());
   const size_t n = v.size();
   return (n % 2) ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double Now()
{
   struct timespec ts;
   clock_gettime(CLOCK_MONOTONIC, &ts);
   return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

// A "VmRSS:"-style line of /proc/self/status, in kB; -1 when it cannot be read.
long ReadStatusKB(const char* key)
{
   FILE* f = fopen("/proc/self/status", "r");
   if (f == nullptr) return -1;
   char line[256];
   long v         = -1;
   const size_t n = strlen(key);
   while (fgets(line, sizeof(line), f))
      if (strncmp(line, key, n) == 0)
      {
         v = atol(line + n);
         break;
      }
   fclose(f);
   return v;
}

// Sets the resident high-water mark back to the current size; the current size, or -1 when the
// kernel does not allow it.
long ResetPeakRSS()
{
   malloc_trim(0);
   FILE* f = fopen("/proc/self/clear_refs", "w");
   if (f == nullptr) return -1;
   const bool ok = (fputs("5", f) >= 0);
   if ((fclose(f) != 0) || (ok == false)) return -1;
   return ReadStatusKB("VmRSS:");
}

// The inflated size a project file's header announces; -1 when unreadable.
int64 GetInflatedSizeOfFile(const char* path)
{
   FILE* fp = fopen(path, "rb");
   if (fp == nullptr) return -1;
   uint8 header[8];
   const bool ok = (fread(header, 1, sizeof(header), fp) == sizeof(header));
   fclose(fp);
   return ok ? GetProjectInflatedSize(header, sizeof(header)) : -1;
}

// One load and one export, the external's whole road minus the host.
size_t LoadAndExport(const char* path)
{
   zarn::VexoplanWatcher watcher(0, nullptr);
   if (!LoadProjectFile(watcher, path, 0)) return 0;
   json_t* root = json_object();
   LoadInJsonFromWatcher(root, watcher);
   char* text         = json_dumps(root, HARLOX_JSON_DUMP_FLAGS);
   const size_t bytes = text ? strlen(text) : 0;
   benchmark::DoNotOptimize(text);
   free(text);
   json_decref(root);
   return bytes;
}

void BM_HarloxLoadAndExport(benchmark::State& state)
{
   const ProjectFile& f = GridFile();
   if (!f.ok)
   {
      state.SkipWithError("could not write the project");
      return;
   }
   size_t bytes    = 0;
   const double t0 = Now();
   for (auto _ : state)
      if ((bytes = LoadAndExport(f.path.c_str())) == 0)
      {
         state.SkipWithError("load failed");
         return;
      }
   Record(state, "load+export", Now() - t0);
   state.counters["json_bytes"] = (double) bytes;

   // The heap's high-water mark over one load and export, measured outside the timing.
   malloc_trim(0);
   const size_t before = mallinfo2().uordblks;
   size_t peak         = before;
   {
      // Sampled at the points where the load holds the most: with the inflated bytes and the
      // whole tree (just before the reader returns), and with the tree and the filled watcher.
      zarn::VexoplanWatcher watcher(0, nullptr);
      MessageRef project = LoadProjectMessageFromFile(f.path.c_str());
      peak =
         plovexMax(peak, mallinfo2().uordblks + (size_t) plovexMax((int64) 0, GetInflatedSizeOfFile(f.path.c_str())));
      MessageRef kids = project() ? GetSubMessageByPath(*project(), "project/kids/maps/kids/0/kids") : MessageRef();
      project.Reset();  // as the loader lets go of all but the map
      if (kids()) LoadDataIntoWatcher(*kids(), watcher, 0);
      peak = plovexMax(peak, mallinfo2().uordblks);
      kids.Reset();
      json_t* root = json_object();
      LoadInJsonFromWatcher(root, watcher);
      char* text = json_dumps(root, HARLOX_JSON_DUMP_FLAGS);
      peak       = plovexMax(peak, mallinfo2().uordblks);
      free(text);
      json_decref(root);
   }
   state.counters["peak_heap_MB"] = (double) (peak - before) / (1024.0 * 1024.0);

   // The process's resident high-water mark over one whole load and export, where the kernel lets
   // us reset it: every transient is in it, whatever the sampling above misses.
   const long rssBefore = ResetPeakRSS();
   if (rssBefore >= 0)
   {
      (void) LoadAndExport(f.path.c_str());
      const long hwm = ReadStatusKB("VmHWM:");
      if (hwm >= 0) state.counters["peak_rss_growth_MB"] = (double) (hwm - rssBefore) / 1024.0;
   }
}
BENCHMARK(BM_HarloxLoadAndExport)->Unit(benchmark::kMillisecond);

// The grid project's map document, built outside the timing; NULL, the run skipped, if it cannot be.
json_t* GridDocument(benchmark::State& state)
{
   const ProjectFile& f = GridFile();
   if (!f.ok)
   {
      state.SkipWithError("could not write the project");
      return nullptr;
   }
   zarn::VexoplanWatcher watcher(0, nullptr);
   if (!LoadProjectFile(watcher, f.path.c_str(), 0))
   {
      state.SkipWithError("load failed");
      return nullptr;
   }
   json_t* doc = json_object();
   LoadInJsonFromWatcher(doc, watcher);
   return doc;
}

// The floor: what no implementation can skip.
void BM_FloorReadInflateDump(benchmark::State& state)
{
   json_t* doc = GridDocument(state);
   if (doc == nullptr) return;
   const ProjectFile& f = GridFile();

   std::vector<unsigned char> file, raw;
   const double t0 = Now();
   for (auto _ : state)
   {
      FILE* fp = fopen(f.path.c_str(), "rb");
      if (fp == nullptr)
      {
         state.SkipWithError("cannot open");
         break;
      }
      fseek(fp, 0, SEEK_END);
      const long n = ftell(fp);
      fseek(fp, 0, SEEK_SET);
      file.resize((size_t) n);
      if (fread(file.data(), 1, (size_t) n, fp) != (size_t) n)
      {
         fclose(fp);
         state.SkipWithError("short read");
         break;
      }
      fclose(fp);

      uint32_t rawSize;
      memcpy(&rawSize, &file[4], 4);
      raw.resize(rawSize);
      z_stream zs;
      memset(&zs, 0, sizeof(zs));
      inflateInit(&zs);
      zs.next_in   = &file[8];
      zs.avail_in  = (uInt) (n - 8);
      zs.next_out  = raw.data();
      zs.avail_out = rawSize;
      inflate(&zs, Z_SYNC_FLUSH);
      inflateEnd(&zs);
      benchmark::DoNotOptimize(raw.data());

      char* text = json_dumps(doc, HARLOX_JSON_DUMP_FLAGS);
      benchmark::DoNotOptimize(text);
      free(text);
   }
   Record(state, "floor", Now() - t0);
   json_decref(doc);
}
BENCHMARK(BM_FloorReadInflateDump)->Unit(benchmark::kMillisecond);

// Writing the map file: our buffered dump against jansson's own json_dumpfd, which writes each
// token with a write() of its own.  Same document, same bytes.
void BM_WriteMap(benchmark::State& state)
{
   const bool plain = (state.range(0) != 0);
   json_t* doc      = GridDocument(state);
   if (doc == nullptr) return;
   char out[96];
   snprintf(out, sizeof(out), "/tmp/harlox_bench_%d_out.json", (int) getpid());
   const double t0 = Now();
   for (auto _ : state)
   {
      const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0)
      {
         state.SkipWithError("cannot open the output");
         break;
      }
      const int r =
         plain ? json_dumpfd(doc, fd, HARLOX_JSON_DUMP_FLAGS) : DumpJsonToFd(doc, fd, HARLOX_JSON_DUMP_FLAGS);
      close(fd);
      if (r != 0)
      {
         state.SkipWithError("dump failed");
         break;
      }
   }
   Record(state, plain ? "json_dumpfd" : "buffered dump", Now() - t0);
   (void) unlink(out);
   json_decref(doc);
}
BENCHMARK(BM_WriteMap)->ArgName("jansson_dumpfd")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// IDs chosen against seed-0 tables, and random ones, of the same count.
void BM_LoadHostileIDs(benchmark::State& state)
{
   const uint32 n       = (uint32) state.range(0);
   const bool colliding = (state.range(1) != 0);
   const bool seedZero  = (state.range(1) == 2);  // as every process hashed before the seed
   static std::map<std::pair<uint32, bool>, std::unique_ptr<ProjectFile>> files;  // removed at exit
   std::unique_ptr<ProjectFile>& f = files[std::make_pair(n, colliding)];
   if (!f) f.reset(new ProjectFile(colliding ? projectmaker::CollidingIDMap(0, n) : projectmaker::RandomIDMap(0, n)));
   if (!f->ok)
   {
      state.SkipWithError("could not write the project");
      return;
   }
   const uint32 seed = GetHashtableSeed();
   if (seedZero) SetHashtableSeedForTesting(0);
   const double t0 = Now();
   for (auto _ : state)
      if (LoadAndExport(f->path.c_str()) == 0)
      {
         state.SkipWithError("load failed");
         break;
      }
   Record(state,
          std::string(seedZero ? "colliding seed 0 " : (colliding ? "colliding " : "random ")) + std::to_string(n),
          Now() - t0);
   SetHashtableSeedForTesting(seed);
}

void HostileArgs(benchmark::internal::Benchmark* b)
{
   for (int64_t n : Smoke() ? std::vector<int64_t>{1000} : std::vector<int64_t>{20000, 40000})
   {
      b->Args({n, 1});
      b->Args({n, 0});
      b->Args({n, 2});
   }
}
BENCHMARK(BM_LoadHostileIDs)->Apply(HostileArgs)->Unit(benchmark::kMillisecond);

void PrintRatio(const char* what, const std::string& a, const std::string& b)
{
   const std::map<std::string, std::vector<double>>& t = Times();
   if ((t.count(a) == 0) || (t.count(b) == 0) || (t.at(a).empty()) || (t.at(b).empty())) return;
   const double ta = Median(t.at(a)), tb = Median(t.at(b));
   if (tb <= 0.0) return;
   printf("%-36s %8.2f ms / %8.2f ms = %.2fx\n", what, 1e3 * ta, 1e3 * tb, ta / tb);
}

}  // namespace

int main(int argc, char** argv)
{
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();

   printf("\nratios (median over repetitions of the mean time per iteration, this run):\n");
   PrintRatio("load+export / floor", "load+export", "floor");
   PrintRatio("buffered dump / json_dumpfd", "buffered dump", "json_dumpfd");
   for (const char* n : {"1000", "20000", "40000"})
   {
      PrintRatio((std::string("colliding / random IDs, ") + n).c_str(), std::string("colliding ") + n,
                 std::string("random ") + n);
      PrintRatio((std::string("  the same with seed 0, ") + n).c_str(), std::string("colliding seed 0 ") + n,
                 std::string("random ") + n);
   }
   return 0;
}
