// A large map (10 000 nodes, 50 000 links) read from its project file and exported as
// JSON text, beside the floor on the same data: reading the file, one plain zlib
// inflate of it and json_dumps of the same document.  Then maps whose node IDs were
// picked to share one bucket of seed-0 tables against random IDs of the same count.
// Each pair's ratio and the load's peak heap are printed after the run.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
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

bool Smoke() {return getenv("PLOVEX_BENCH_SMOKE") != NULL;}

// A project file written once per map and removed at exit.
struct ProjectFile
{
   std::string path;
   bool ok;

   explicit ProjectFile(const projectmaker::MapSpec& map) : ok(false)
   {
      static int counter = 0;
      char buf[96];
      snprintf(buf, sizeof(buf), "/tmp/harlox_bench_%d_%d.prj", (int) getpid(), counter++);
      path = buf;
      MessageRef p = projectmaker::BuildProject({map});
      ok = (p())&&(projectmaker::WriteProject(path.c_str(), *p()));
   }
   ~ProjectFile() {(void) unlink(path.c_str());}
};

const ProjectFile& GridFile()
{
   static ProjectFile f(Smoke() ? projectmaker::GridMap(0, 1000, 5000) : projectmaker::GridMap(0, 10000, 50000));
   return f;
}

// Mean time per iteration of each benchmark, by name, for the ratios printed at the end.
std::map<std::string, double>& Times()
{
   static std::map<std::string, double> t;
   return t;
}

void Record(benchmark::State& state, const std::string& name, double seconds)
{
   if (state.iterations() > 0) Times()[name] = seconds / (double) state.iterations();
}

double Now()
{
   struct timespec ts;
   clock_gettime(CLOCK_MONOTONIC, &ts);
   return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

// One load and one export, the external's whole road minus the host.
size_t LoadAndExport(const char* path)
{
   zarn::VexoplanWatcher watcher(0, NULL);
   if (!LoadProjectFile(watcher, path, 0)) return 0;
   json_t* root = json_object();
   LoadInJsonFromWatcher(root, watcher);
   char* text = json_dumps(root, HARLOX_JSON_DUMP_FLAGS);
   const size_t bytes = text ? strlen(text) : 0;
   benchmark::DoNotOptimize(text);
   free(text);
   json_decref(root);
   return bytes;
}

void BM_HarloxLoadAndExport(benchmark::State& state)
{
   const ProjectFile& f = GridFile();
   if (!f.ok) {state.SkipWithError("could not write the project"); return;}
   size_t bytes = 0;
   const double t0 = Now();
   for (auto _ : state) if ((bytes = LoadAndExport(f.path.c_str())) == 0) {state.SkipWithError("load failed"); return;}
   Record(state, "load+export", Now() - t0);
   state.counters["json_bytes"] = (double) bytes;

   // The heap's high-water mark over one load and export, measured outside the timing.
   malloc_trim(0);
   const size_t before = mallinfo2().uordblks;
   size_t peak = before;
   {
      // Sampled at the points where the load holds the most: after the tree is built and
      // after the watcher is filled, before the tree is released.
      zarn::VexoplanWatcher watcher(0, NULL);
      MessageRef project = LoadProjectMessageFromFile(f.path.c_str());
      peak = plovexMax(peak, mallinfo2().uordblks);
      MessageRef kids = project() ? GetSubMessageByPath(*project(), "project/kids/maps/kids/0/kids") : MessageRef();
      if (kids()) LoadDataIntoWatcher(*kids(), watcher, 0);
      peak = plovexMax(peak, mallinfo2().uordblks);
      project.Reset();
      kids.Reset();
      json_t* root = json_object();
      LoadInJsonFromWatcher(root, watcher);
      char* text = json_dumps(root, HARLOX_JSON_DUMP_FLAGS);
      peak = plovexMax(peak, mallinfo2().uordblks);
      free(text);
      json_decref(root);
   }
   state.counters["peak_heap_MB"] = (double) (peak - before) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HarloxLoadAndExport)->Unit(benchmark::kMillisecond);

// The floor: what no implementation can skip.
void BM_FloorReadInflateDump(benchmark::State& state)
{
   const ProjectFile& f = GridFile();
   if (!f.ok) {state.SkipWithError("could not write the project"); return;}
   // The same document, built once outside the timing.
   zarn::VexoplanWatcher watcher(0, NULL);
   if (!LoadProjectFile(watcher, f.path.c_str(), 0)) {state.SkipWithError("load failed"); return;}
   json_t* doc = json_object();
   LoadInJsonFromWatcher(doc, watcher);

   std::vector<unsigned char> file, raw;
   const double t0 = Now();
   for (auto _ : state)
   {
      FILE* fp = fopen(f.path.c_str(), "rb");
      if (fp == NULL) {state.SkipWithError("cannot open"); break;}
      fseek(fp, 0, SEEK_END);
      const long n = ftell(fp);
      fseek(fp, 0, SEEK_SET);
      file.resize((size_t) n);
      if (fread(file.data(), 1, (size_t) n, fp) != (size_t) n) {fclose(fp); state.SkipWithError("short read"); break;}
      fclose(fp);

      uint32_t rawSize;
      memcpy(&rawSize, &file[4], 4);
      raw.resize(rawSize);
      z_stream zs;
      memset(&zs, 0, sizeof(zs));
      inflateInit(&zs);
      zs.next_in = &file[8];
      zs.avail_in = (uInt) (n - 8);
      zs.next_out = raw.data();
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

// IDs chosen against seed-0 tables, and random ones, of the same count.
void BM_LoadHostileIDs(benchmark::State& state)
{
   const uint32 n = (uint32) state.range(0);
   const bool colliding = (state.range(1) != 0);
   const bool seedZero  = (state.range(1) == 2);  // as every process hashed before the seed
   static std::map<std::pair<uint32, bool>, std::unique_ptr<ProjectFile> > files;  // removed at exit
   std::unique_ptr<ProjectFile>& f = files[std::make_pair(n, colliding)];
   if (!f) f.reset(new ProjectFile(colliding ? projectmaker::CollidingIDMap(0, n) : projectmaker::RandomIDMap(0, n)));
   if (!f->ok) {state.SkipWithError("could not write the project"); return;}
   const uint32 seed = GetHashtableSeed();
   if (seedZero) SetHashtableSeedForTesting(0);
   const double t0 = Now();
   for (auto _ : state) if (LoadAndExport(f->path.c_str()) == 0) {state.SkipWithError("load failed"); break;}
   Record(state, std::string(seedZero ? "colliding seed 0 " : (colliding ? "colliding " : "random ")) + std::to_string(n), Now() - t0);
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
   const std::map<std::string, double>& t = Times();
   if ((t.count(a) == 0)||(t.count(b) == 0)||(t.at(b) <= 0.0)) return;
   printf("%-36s %8.2f ms / %8.2f ms = %.2fx\n", what, 1e3 * t.at(a), 1e3 * t.at(b), t.at(a) / t.at(b));
}

}  // namespace

int main(int argc, char** argv)
{
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();

   printf("\nratios (mean time per iteration, this run):\n");
   PrintRatio("load+export / floor", "load+export", "floor");
   for (const char* n : {"1000", "20000", "40000"})
   {
      PrintRatio((std::string("colliding / random IDs, ") + n).c_str(), std::string("colliding ") + n, std::string("random ") + n);
      PrintRatio((std::string("  the same with seed 0, ") + n).c_str(), std::string("colliding seed 0 ") + n, std::string("random ") + n);
   }
   return 0;
}
