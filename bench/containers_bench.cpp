// plovex::Hashtable against std::unordered_map (insert, lookup hit and miss, erase, iterate;
// int and String keys; 1e3 to 1e6 entries; heap bytes per entry as a counter) and
// plovex::Queue against std::deque.
#include "util/Hashtable.h"
#include "util/Queue.h"
#include "util/String.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace plovex;

// ---- heap accounting: live bytes as malloc really hands them out -----------------------------

static size_t _liveHeapBytes = 0;

// Kept out of line so that the compiler does not pair our free() with the new-expressions.
__attribute__((noinline)) static void* CountedAlloc(size_t n)
{
   void* p = malloc(n ? n : 1);
   if (p) _liveHeapBytes += malloc_usable_size(p);
   return p;
}

__attribute__((noinline)) static void CountedFree(void* p)
{
   if (p)
   {
      _liveHeapBytes -= malloc_usable_size(p);
      free(p);
   }
}

void* operator new(size_t n)
{
   void* p = CountedAlloc(n);
   if (!p) throw std::bad_alloc();
   return p;
}
void* operator new[](size_t n)
{
   void* p = CountedAlloc(n);
   if (!p) throw std::bad_alloc();
   return p;
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
   return CountedAlloc(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
   return CountedAlloc(n);
}
void operator delete(void* p) noexcept
{
   CountedFree(p);
}
void operator delete[](void* p) noexcept
{
   CountedFree(p);
}
void operator delete(void* p, size_t) noexcept
{
   CountedFree(p);
}
void operator delete[](void* p, size_t) noexcept
{
   CountedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
   CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
   CountedFree(p);
}

namespace {

// ---- keys ----------------------------------------------------------------------------------

struct StringHasher
{
   size_t operator()(const String& s) const { return s.HashCode(); }
};

// Distinct keys in random order; (lookups) holds them again in another order, since looking keys
// up in insertion order would favour a map whose nodes lie in memory in that order; (misses)
// holds as many keys that are not among them.
template <typename K> struct KeySet
{
   std::vector<K> keys;
   std::vector<K> lookups;
   std::vector<K> misses;
};

template <typename K> K MakeKey(uint32 v);
template <> int MakeKey<int>(uint32 v)
{
   return static_cast<int>(v);
}
template <> String MakeKey<String>(uint32 v)
{
   char buf[16];
   snprintf(buf, sizeof(buf), "%x", v & 0x0FFFFFFF);  // at most 7 characters: stored inline
   return String(buf);
}

template <typename K> const KeySet<K>& GetKeys(uint32 n)
{
   static std::unordered_map<uint32, KeySet<K>> cache;
   auto it = cache.find(n);
   if (it != cache.end()) return it->second;

   std::mt19937 rng(n);
   std::vector<uint32> raw;
   std::unordered_map<uint32, bool> used;
   while (raw.size() < 2 * size_t(n))
   {
      const uint32 v = rng() & 0x0FFFFFFF;
      if (used.emplace(v, true).second) raw.push_back(v);
   }
   KeySet<K>& ks = cache[n];
   for (uint32 i = 0; i < n; i++) ks.keys.push_back(MakeKey<K>(raw[i]));
   for (uint32 i = n; i < 2 * n; i++) ks.misses.push_back(MakeKey<K>(raw[i]));
   ks.lookups = ks.keys;
   std::shuffle(ks.lookups.begin(), ks.lookups.end(), rng);
   return ks;
}

// What a walk reads of a key: the whole of it, as a caller would.
int64_t Weight(int v)
{
   return v;
}
int64_t Weight(const String& s)
{
   return s.Length() + s.Cstr()[0];
}

// ---- the two maps behind one interface ---------------------------------------------------------

template <typename K> class PlovexMap
{
public:
   void Insert(const K& k, int v) { (void) _t.Put(k, v); }
   const int* Find(const K& k) const { return _t.Get(k); }
   bool Erase(const K& k) { return _t.Remove(k) == STATUS_OK; }
   int64_t Sum() const
   {
      int64_t sum = 0;
      for (HashtableIterator<K, int> it(_t); it.HasData(); it++) sum += Weight(it.GetKey()) + it.GetValue();
      return sum;
   }

protected:
   Hashtable<K, int> _t;
};

// The same table walked the way the library's own hot loops walk theirs.
template <typename K> class PlovexMapForEach : public PlovexMap<K>
{
public:
   int64_t Sum() const
   {
      int64_t sum = 0;
      this->_t.ForEachPair([&sum](const K& k, int v) { sum += Weight(k) + v; });
      return sum;
   }
};

template <typename K> struct StdHash
{
   typedef std::hash<K> Type;
};
template <> struct StdHash<String>
{
   typedef StringHasher Type;
};

template <typename K> class StdMap
{
public:
   void Insert(const K& k, int v) { _m[k] = v; }
   const int* Find(const K& k) const
   {
      auto it = _m.find(k);
      return (it == _m.end()) ? nullptr : &it->second;
   }
   bool Erase(const K& k) { return _m.erase(k) > 0; }
   int64_t Sum() const
   {
      int64_t sum = 0;
      for (const auto& p : _m) sum += Weight(p.first) + p.second;
      return sum;
   }

private:
   std::unordered_map<K, int, typename StdHash<K>::Type> _m;
};

template <typename Map, typename K> void Fill(Map& m, const KeySet<K>& ks)
{
   int v = 0;
   for (const K& k : ks.keys) m.Insert(k, v++);
}

// Heap bytes per entry of a map holding (n) keys.
template <typename Map, typename K> double BytesPerEntry(const KeySet<K>& ks)
{
   const size_t before = _liveHeapBytes;
   Map* m              = new Map;
   Fill(*m, ks);
   const double ret = double(_liveHeapBytes - before) / double(ks.keys.size());
   delete m;
   return ret;
}

template <typename Map, typename K> void BM_Insert(benchmark::State& state)
{
   const KeySet<K>& ks = GetKeys<K>(uint32(state.range(0)));
   for (auto _ : state)
   {
      Map m;
      Fill(m, ks);
      benchmark::DoNotOptimize(m);
   }
   state.SetItemsProcessed(state.iterations() * int64_t(ks.keys.size()));
   state.counters["bytes_per_entry"] = BytesPerEntry<Map>(ks);
}

template <typename Map, typename K> void BM_LookupHit(benchmark::State& state)
{
   const KeySet<K>& ks = GetKeys<K>(uint32(state.range(0)));
   Map m;
   Fill(m, ks);
   for (auto _ : state)
   {
      int64_t sum = 0;
      for (const K& k : ks.lookups) sum += *m.Find(k);
      benchmark::DoNotOptimize(sum);
   }
   state.SetItemsProcessed(state.iterations() * int64_t(ks.keys.size()));
}

template <typename Map, typename K> void BM_LookupMiss(benchmark::State& state)
{
   const KeySet<K>& ks = GetKeys<K>(uint32(state.range(0)));
   Map m;
   Fill(m, ks);
   for (auto _ : state)
   {
      int64_t found = 0;
      for (const K& k : ks.misses) found += (m.Find(k) != nullptr);
      benchmark::DoNotOptimize(found);
   }
   state.SetItemsProcessed(state.iterations() * int64_t(ks.misses.size()));
}

template <typename Map, typename K> void BM_Erase(benchmark::State& state)
{
   const KeySet<K>& ks = GetKeys<K>(uint32(state.range(0)));
   for (auto _ : state)
   {
      state.PauseTiming();
      Map* m = new Map;
      Fill(*m, ks);
      state.ResumeTiming();
      for (const K& k : ks.lookups) benchmark::DoNotOptimize(m->Erase(k));
      state.PauseTiming();
      delete m;
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * int64_t(ks.keys.size()));
}

template <typename Map, typename K> void BM_Iterate(benchmark::State& state)
{
   const KeySet<K>& ks = GetKeys<K>(uint32(state.range(0)));
   Map m;
   Fill(m, ks);
   for (auto _ : state) benchmark::DoNotOptimize(m.Sum());
   state.SetItemsProcessed(state.iterations() * int64_t(ks.keys.size()));
}

// The smoke run only checks that the benchmarks still work: small sizes there.
int64_t MaxEntries()
{
   return getenv("PLOVEX_BENCH_SMOKE") ? 1000 : 1000000;
}

#define MAP_BENCHES(Op, K)                 \
   BENCHMARK_TEMPLATE(Op, PlovexMap<K>, K) \
      ->RangeMultiplier(10)                \
      ->Range(1000, MaxEntries())          \
      ->Unit(benchmark::kMicrosecond);     \
   BENCHMARK_TEMPLATE(Op, StdMap<K>, K)->RangeMultiplier(10)->Range(1000, MaxEntries())->Unit(benchmark::kMicrosecond);

MAP_BENCHES(BM_Insert, int)
MAP_BENCHES(BM_LookupHit, int)
MAP_BENCHES(BM_LookupMiss, int)
MAP_BENCHES(BM_Erase, int)
MAP_BENCHES(BM_Iterate, int)
BENCHMARK_TEMPLATE(BM_Iterate, PlovexMapForEach<int>, int)
   ->RangeMultiplier(10)
   ->Range(1000, MaxEntries())
   ->Unit(benchmark::kMicrosecond);
MAP_BENCHES(BM_Insert, String)
MAP_BENCHES(BM_LookupHit, String)
MAP_BENCHES(BM_LookupMiss, String)
MAP_BENCHES(BM_Erase, String)
MAP_BENCHES(BM_Iterate, String)
BENCHMARK_TEMPLATE(BM_Iterate, PlovexMapForEach<String>, String)
   ->RangeMultiplier(10)
   ->Range(1000, MaxEntries())
   ->Unit(benchmark::kMicrosecond);

// ---- Queue against std::deque ------------------------------------------------------------------

template <typename T> struct PlovexQueue
{
   Queue<T> q;
   void PushBack(const T& v) { (void) q.AddTail(v); }
   void PushFront(const T& v) { (void) q.AddHead(v); }
   void PopFront() { (void) q.RemoveHead(); }
   const T& At(uint32 i) const { return q[i]; }
   uint32 Size() const { return q.GetNumItems(); }
};

template <typename T> struct StdDeque
{
   std::deque<T> q;
   void PushBack(const T& v) { q.push_back(v); }
   void PushFront(const T& v) { q.push_front(v); }
   void PopFront() { q.pop_front(); }
   const T& At(uint32 i) const { return q[i]; }
   uint32 Size() const { return uint32(q.size()); }
};

// Grow from empty at both ends, then read every item by index.
template <typename Q, typename T> void BM_QueueFillAndIndex(benchmark::State& state)
{
   const int n = int(state.range(0));
   std::vector<T> items;
   for (int i = 0; i < n; i++) items.push_back(MakeKey<T>(uint32(i)));
   for (auto _ : state)
   {
      Q q;
      for (int i = 0; i < n; i++)
      {
         if (i & 1) q.PushFront(items[i]);
         else q.PushBack(items[i]);
      }
      int64_t sum = 0;
      for (uint32 i = 0, c = q.Size(); i < c; i++) sum += Weight(q.At(i));
      benchmark::DoNotOptimize(sum);
   }
   state.SetItemsProcessed(state.iterations() * n);
}

// A FIFO that stays at about (n) items: the steady state of a work queue.
template <typename Q> void BM_QueueFifo(benchmark::State& state)
{
   const int n = int(state.range(0));
   Q q;
   for (int i = 0; i < n; i++) q.PushBack(i);
   for (auto _ : state)
   {
      for (int i = 0; i < 1000; i++)
      {
         q.PushBack(i);
         q.PopFront();
      }
      benchmark::DoNotOptimize(q.At(0));
   }
   state.SetItemsProcessed(state.iterations() * 1000);
}

// Many short queues: the inline array keeps the first three items off the heap.
template <typename Q> void BM_QueueShort(benchmark::State& state)
{
   const int n = int(state.range(0));
   for (auto _ : state)
   {
      Q q;
      for (int i = 0; i < n; i++) q.PushBack(i);
      benchmark::DoNotOptimize(q.At(0));
   }
   state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK_TEMPLATE(BM_QueueFillAndIndex, PlovexQueue<int>, int)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_QueueFillAndIndex, StdDeque<int>, int)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_QueueFifo, PlovexQueue<int>)->Arg(10)->Arg(10000);
BENCHMARK_TEMPLATE(BM_QueueFifo, StdDeque<int>)->Arg(10)->Arg(10000);
BENCHMARK_TEMPLATE(BM_QueueShort, PlovexQueue<int>)->Arg(2)->Arg(3)->Arg(8);
BENCHMARK_TEMPLATE(BM_QueueShort, StdDeque<int>)->Arg(2)->Arg(3)->Arg(8);
BENCHMARK_TEMPLATE(BM_QueueFillAndIndex, PlovexQueue<String>, String)->Arg(1000);
BENCHMARK_TEMPLATE(BM_QueueFillAndIndex, StdDeque<String>, String)->Arg(1000);

// The name of the std:: run that a run of ours is measured against, or "" for a std:: run.
std::string ComparisonName(const std::string& name)
{
   static const char* const ours[][2] = {
      {"PlovexMapForEach<", "StdMap<"}, {"PlovexMap<", "StdMap<"}, {"PlovexQueue<", "StdDeque<"}};
   for (const auto& o : ours)
   {
      const size_t at = name.find(o[0]);
      if (at != std::string::npos) return name.substr(0, at) + o[1] + name.substr(at + strlen(o[0]));
   }
   return std::string();
}

}  // namespace

int main(int argc, char** argv)
{
   benchmark::Initialize(&argc, argv);
   plovexbench::RatioReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   benchmark::Shutdown();

   // Both runs of a pair share a unit, so the quotient is unit-free.
   printf(
      "\nspeed of ours against std:: (std time / our time; above 1 means ours is faster), medians when repeated:\n");
   for (const auto& r : reporter.TimesPerIteration())
   {
      const std::string other = ComparisonName(r.first);
      if (other.empty()) continue;
      const double speed = reporter.Ratio(other, r.first);
      if (speed >= 0.0) printf("  %-56s %6.2fx\n", r.first.c_str(), speed);
   }
   return 0;
}
