// A large map (10 000 nodes, 50 000 links) read from its project file and exported as
// JSON text, beside the floor on the same data: reading the file, one plain zlib
// inflate of it and json_dumps of the same document.  Compare the two times.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "harlox_utils.h"
#include "automation/VexoplanWatcher.h"
#include "../tools/projectmaker/ProjectBuilder.h"

using namespace plovex;

namespace {

struct Fixture
{
   char path[64];
   bool ok;

   Fixture() : ok(false)
   {
      snprintf(path, sizeof(path), "/tmp/harlox_bench_%d.prj", (int) getpid());
      MessageRef p = projectmaker::BuildProject({projectmaker::GridMap(0, 10000, 50000)});
      ok = (p())&&(projectmaker::WriteProject(path, *p()));
   }
   ~Fixture() {(void) unlink(path);}
};

const Fixture& TheFixture()
{
   static Fixture f;
   return f;
}

// Ours: the external's whole road for one load and one write, minus the host.
void BM_HarloxLoadAndExport(benchmark::State& state)
{
   const Fixture& f = TheFixture();
   if (!f.ok) {state.SkipWithError("could not write the project"); return;}
   size_t bytes = 0;
   for (auto _ : state)
   {
      zarn::VexoplanWatcher watcher(0, NULL);
      if (!LoadProjectFile(watcher, f.path, 0)) {state.SkipWithError("load failed"); return;}
      json_t* root = json_object();
      LoadInJsonFromWatcher(root, watcher);
      char* text = json_dumps(root, HARLOX_JSON_DUMP_FLAGS);
      bytes = strlen(text);
      benchmark::DoNotOptimize(text);
      free(text);
      json_decref(root);
   }
   state.counters["json_bytes"] = (double) bytes;
}
BENCHMARK(BM_HarloxLoadAndExport)->Unit(benchmark::kMillisecond);

// The floor: what no implementation can skip.
void BM_FloorReadInflateDump(benchmark::State& state)
{
   const Fixture& f = TheFixture();
   if (!f.ok) {state.SkipWithError("could not write the project"); return;}
   // The same document, built once outside the timing.
   zarn::VexoplanWatcher watcher(0, NULL);
   if (!LoadProjectFile(watcher, f.path, 0)) {state.SkipWithError("load failed"); return;}
   json_t* doc = json_object();
   LoadInJsonFromWatcher(doc, watcher);

   std::vector<unsigned char> file, raw;
   for (auto _ : state)
   {
      FILE* fp = fopen(f.path, "rb");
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
   json_decref(doc);
}
BENCHMARK(BM_FloorReadInflateDump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
