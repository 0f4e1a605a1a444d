// ObjectPool against plain new/delete for a small reference-counted object, both
// bare (obtain/release) and through counted handles, in batches so that the
// allocator cannot just hand the same block back every time.
#include "util/ObjectPool.h"

#include <benchmark/benchmark.h>

using namespace plovex;

namespace {

class Payload : public RefCountable
{
public:
   Payload()
   {
      for (int i = 0; i < 12; i++) _data[i] = 0;
   }
   Payload& operator=(const Payload& rhs)
   {
      RefCountable::operator=(rhs);
      for (int i = 0; i < 12; i++) _data[i] = rhs._data[i];
      return *this;
   }
   int32 _data[12];
};

ObjectPool<Payload>& GetBenchPool()
{
   static ObjectPool<Payload> _pool(100);
   return _pool;
}

void BM_PoolObtainRelease(benchmark::State& state)
{
   const int batch           = static_cast<int>(state.range(0));
   ObjectPool<Payload>& pool = GetBenchPool();
   Payload* objs[1024];
   for (auto _ : state)
   {
      for (int i = 0; i < batch; i++)
      {
         objs[i]           = pool.ObtainObject();
         objs[i]->_data[0] = i;
      }
      benchmark::DoNotOptimize(objs);
      for (int i = 0; i < batch; i++) pool.ReleaseObject(objs[i]);
   }
   state.SetItemsProcessed(state.iterations() * batch);
}

// The same with a cache big enough for the whole batch: no slab is freed and rebuilt.
void BM_PoolObtainReleaseBigCache(benchmark::State& state)
{
   static ObjectPool<Payload> _bigPool(4096);
   const int batch = static_cast<int>(state.range(0));
   Payload* objs[1024];
   for (auto _ : state)
   {
      for (int i = 0; i < batch; i++)
      {
         objs[i]           = _bigPool.ObtainObject();
         objs[i]->_data[0] = i;
      }
      benchmark::DoNotOptimize(objs);
      for (int i = 0; i < batch; i++) _bigPool.ReleaseObject(objs[i]);
   }
   state.SetItemsProcessed(state.iterations() * batch);
}

void BM_NewDelete(benchmark::State& state)
{
   const int batch = static_cast<int>(state.range(0));
   Payload* objs[1024];
   for (auto _ : state)
   {
      for (int i = 0; i < batch; i++)
      {
         objs[i]           = new Payload;
         objs[i]->_data[0] = i;
      }
      benchmark::DoNotOptimize(objs);
      for (int i = 0; i < batch; i++) delete objs[i];
   }
   state.SetItemsProcessed(state.iterations() * batch);
}

void BM_PoolRef(benchmark::State& state)
{
   const int batch           = static_cast<int>(state.range(0));
   ObjectPool<Payload>& pool = GetBenchPool();
   Ref<Payload> refs[1024];
   for (auto _ : state)
   {
      for (int i = 0; i < batch; i++)
      {
         refs[i].SetRef(pool.ObtainObject());
         refs[i]()->_data[0] = i;
      }
      benchmark::DoNotOptimize(refs);
      for (int i = 0; i < batch; i++) refs[i].Reset();
   }
   state.SetItemsProcessed(state.iterations() * batch);
}

void BM_NewRef(benchmark::State& state)
{
   const int batch = static_cast<int>(state.range(0));
   Ref<Payload> refs[1024];
   for (auto _ : state)
   {
      for (int i = 0; i < batch; i++)
      {
         refs[i].SetRef(new Payload);
         refs[i]()->_data[0] = i;
      }
      benchmark::DoNotOptimize(refs);
      for (int i = 0; i < batch; i++) refs[i].Reset();
   }
   state.SetItemsProcessed(state.iterations() * batch);
}

}  // namespace

BENCHMARK(BM_PoolObtainRelease)->Arg(1)->Arg(64)->Arg(1024);
BENCHMARK(BM_PoolObtainReleaseBigCache)->Arg(1024);
BENCHMARK(BM_NewDelete)->Arg(1)->Arg(64)->Arg(1024);
BENCHMARK(BM_PoolRef)->Arg(64)->Arg(1024);
BENCHMARK(BM_NewRef)->Arg(64)->Arg(1024);

BENCHMARK_MAIN();
