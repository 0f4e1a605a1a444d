// VexoplanWatcher: replaying a generated map of 1 000 to 100 000 nodes (about five links per
// node, two trisets per grid square) as automation records, against the plain alternative of
// parsing the same paths into std::unordered_maps of the same record objects; and panning gains
// per position on a 1 000-node map, cached, uncached, and uncached with a good triset hint.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "automation/VexoplanWatcher.h"
#include "message/Message.h"

using namespace plovex;
using namespace zarn;

namespace {

struct Record
{
   String path;
   MessageRef archive;
};

MessageRef NodeArchive(float x, float y, int32 type, int16 output)
{
   MessageRef m = GetMessageFromPool(ZARN_TYPE_CODE_SPACE_NODE);
   (void) m()->AddPoint("sn_pos", Point(x, y));
   (void) m()->AddInt32("sn_type", type);
   (void) m()->AddInt16("sn_out", output);
   (void) m()->AddFloat("sn_atn", -3.0f);
   return m;
}

MessageRef LinkArchive(int32 type, int32 target, float weight)
{
   MessageRef m = GetMessageFromPool(ZARN_TYPE_CODE_SPACE_LINK);
   (void) m()->AddInt32("sl_typ", type);
   (void) m()->AddInt32("sl_trg", target);
   (void) m()->AddFloat("sl_wgt", weight);
   return m;
}

MessageRef TrisetArchive(int32 a, int32 b, int32 c)
{
   MessageRef m = GetMessageFromPool(ZARN_TYPE_CODE_TRISET);
   (void) m()->AddInt32("ts_n", a);
   (void) m()->AddInt32("ts_n", b);
   (void) m()->AddInt32("ts_n", c);
   return m;
}

String MakePath(const char* fmt, int32 a, int32 b = 0)
{
   char buf[64];
   snprintf(buf, sizeof(buf), fmt, (int) a, (int) b);
   return buf;
}

int32 NodeType(int32 id)
{
   return ((id % 7) == 3) ? 2 : (((id % 11) == 5) ? 3 : 1);
}

// A square grid of about (numNodes) nodes, in file order: each node, then its five links, then
// the trisets.  With (shareArchives) the big maps reuse a few archives per kind (their content
// does not change the replay's work) so that 800 000 records fit in little memory.
std::vector<Record> MakeMap(uint32 numNodes, bool shareArchives)
{
   const int32 side = (int32) ceil(sqrt((double) numNodes));
   const int32 n    = side * side;
   std::vector<Record> recs;
   recs.reserve((size_t) n * 8);

   std::vector<MessageRef> sharedNodes, sharedLinks;
   if (shareArchives)
      for (int32 i = 0; i < 64; i++)
      {
         sharedNodes.push_back(NodeArchive((float) i, (float) (i / 8), NodeType(i), (int16) (i % 32)));
         sharedLinks.push_back(LinkArchive(i % 2, i, 0.25f + (float) (i % 4)));
      }

   const int32 neighbours[5] = {1, side, -1, -side, side + 1};
   for (int32 id = 0; id < n; id++)
   {
      const int32 r = id / side, c = id % side;
      recs.push_back({MakePath("default/maps/0/nodes/%i", id),
                      shareArchives ? sharedNodes[(size_t) (id % 64)]
                                    : NodeArchive((float) c, (float) r, NodeType(id), (int16) (id % 64))});
      for (int32 l = 0; l < 5; l++)
      {
         const int32 target = (id + neighbours[l] + n) % n;
         const int32 type   = (NodeType(id) == 2) ? 0 : ((NodeType(id) == 3) ? 1 : 2);  // speakers' links carry nothing
         recs.push_back(
            {MakePath("default/maps/0/nodes/%i/%i", id, l),
             shareArchives ? sharedLinks[(size_t) ((id + l) % 64)] : LinkArchive(type, target, 0.5f + (float) l)});
      }
   }
   int32 t = 0;
   for (int32 r = 0; r + 1 < side; r++)
      for (int32 c = 0; c + 1 < side; c++)
      {
         const int32 a = r * side + c, b = a + 1, d = a + side, e = d + 1;
         recs.push_back({MakePath("default/maps/0/sets/%i", t++), TrisetArchive(a, b, d)});
         recs.push_back({MakePath("default/maps/0/sets/%i", t++), TrisetArchive(b, e, d)});
      }
   return recs;
}

// Replay maps share their archives at every size, so the sizes compare; the panning map has its own.
const std::vector<Record>& GetMap(uint32 numNodes, bool shareArchives = true)
{
   static std::map<std::pair<uint32, bool>, std::vector<Record>> _maps;
   std::vector<Record>& m = _maps[std::make_pair(numNodes, shareArchives)];
   if (m.empty()) m = MakeMap(numNodes, shareArchives);
   return m;
}

void BM_WatcherReplay(benchmark::State& state)
{
   const std::vector<Record>& recs = GetMap((uint32) state.range(0));
   for (auto _ : state)
   {
      VexoplanWatcher* w = new VexoplanWatcher(0, nullptr);
      w->AutomationUpdateBatchBeginning();
      for (const Record& r : recs) w->AutomationEntryUpdated(r.path, r.archive);
      w->AutomationUpdateBatchEnding();
      benchmark::DoNotOptimize(w->GetNodeTypeCount(1));
      state.PauseTiming();  // the teardown is not part of a replay
      delete w;
      state.ResumeTiming();
   }
   state.counters["records"]    = (double) recs.size();
   state.counters["per_record"] = benchmark::Counter(
      (double) recs.size(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The obvious alternative: the paths split with strtol, the records kept in std::unordered_map.
void BM_PlainMapReplay(benchmark::State& state)
{
   const std::vector<Record>& recs = GetMap((uint32) state.range(0));
   for (auto _ : state)
   {
      std::unordered_map<int32, std::unique_ptr<ZarnSpaceNode>> nodes;
      std::unordered_map<int64, std::unique_ptr<ZarnSpaceLink>> links;
      std::unordered_map<int32, std::unique_ptr<ZarnTriset>> sets;
      for (const Record& r : recs)
      {
         const char* p = r.path();
         if (strstr(p, "nodes"))
         {
            const char* q = strstr(p, "nodes/") + 6;
            char* end;
            const long node = strtol(q, &end, 10);
            if (*end == '/')
            {
               std::unique_ptr<ZarnSpaceLink>& l =
                  links[MakeLinkKey((int32) node, (int32) strtol(end + 1, nullptr, 10))];
               if (!l) l.reset(new ZarnSpaceLink);
               (void) l->SetFromArchive(*r.archive());
            }
            else
            {
               std::unique_ptr<ZarnSpaceNode>& n = nodes[(int32) node];
               if (!n) n.reset(new ZarnSpaceNode);
               (void) n->SetFromArchive(*r.archive());
            }
         }
         else
         {
            std::unique_ptr<ZarnTriset>& t = sets[(int32) strtol(strrchr(p, '/') + 1, nullptr, 10)];
            if (!t) t.reset(new ZarnTriset);
            (void) t->SetFromArchive(*r.archive());
         }
      }
      benchmark::DoNotOptimize(nodes.size() + links.size() + sets.size());
      state.PauseTiming();
      nodes.clear();
      links.clear();
      sets.clear();
      state.ResumeTiming();
   }
   state.counters["per_record"] = benchmark::Counter(
      (double) recs.size(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_WatcherReplay)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMapReplay)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The 1 000-node map with its real archives, replayed once.
const VexoplanWatcher& GetPanningWatcher()
{
   static VexoplanWatcher _w(0, nullptr);
   static bool _loaded = false;
   if (_loaded == false)
   {
      _loaded = true;
      _w.AutomationUpdateBatchBeginning();
      for (const Record& r : GetMap(1000, false)) _w.AutomationEntryUpdated(r.path, r.archive);
      _w.AutomationUpdateBatchEnding();
   }
   return _w;
}

// Positions spread over the grid (side 32), none on a grid line.
std::vector<Point> Positions(uint32 count)
{
   std::vector<Point> ps;
   uint32 seed = 12345;
   for (uint32 i = 0; i < count; i++)
   {
      seed          = seed * 1664525u + 1013904223u;
      const float x = 0.37f + 30.0f * (float) (seed >> 8) / 16777216.0f;
      seed          = seed * 1664525u + 1013904223u;
      const float y = 0.41f + 30.0f * (float) (seed >> 8) / 16777216.0f;
      ps.push_back(Point(x, y));
   }
   return ps;
}

void BM_GainCached(benchmark::State& state)
{
   const VexoplanWatcher& w = GetPanningWatcher();
   const Point p(10.3f, 7.6f);
   int32 id  = -1;
   float sum = 0.0f;
   for (auto _ : state) sum += w.GetMatrixLinearValueForPosition(p, 0.1f, (int16) 0x800B, 1, 5, id);
   benchmark::DoNotOptimize(sum);
}

// Argument: the divergence in per cent (a divergence spreads over every speaker of the map).
void BM_GainUncached(benchmark::State& state)
{
   const VexoplanWatcher& w    = GetPanningWatcher();
   const std::vector<Point> ps = Positions(4096);
   const float divergence      = (float) state.range(0) / 100.0f;
   size_t i                    = 0;
   float sum                   = 0.0f;
   for (auto _ : state)
   {
      int32 id = -1;  // no hint: the triset search runs in table order
      sum += w.GetMatrixLinearValueForPosition(ps[i++ & 4095], divergence, (int16) 0x800B, 2, 5, id);
   }
   benchmark::DoNotOptimize(sum);
}

// A source moving in small steps, handing back the triset it was in: the usual client.
void BM_GainUncachedWithHint(benchmark::State& state)
{
   const VexoplanWatcher& w = GetPanningWatcher();
   const float divergence   = (float) state.range(0) / 100.0f;
   float sum = 0.0f, x = 3.3f;
   int32 id = -1;
   for (auto _ : state)
   {
      x += 0.001f;
      if (x > 28.0f) x = 3.3f;
      sum += w.GetMatrixLinearValueForPosition(Point(x, 12.7f), divergence, (int16) 0x800B, 3, 5, id);
   }
   benchmark::DoNotOptimize(sum);
}

BENCHMARK(BM_GainCached);
BENCHMARK(BM_GainUncached)->Arg(0)->Arg(10);
BENCHMARK(BM_GainUncachedWithHint)->Arg(0)->Arg(10);

}  // namespace

BENCHMARK_MAIN();
