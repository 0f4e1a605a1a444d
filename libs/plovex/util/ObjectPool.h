// Slab allocator of recycled, reference-counted objects.
//
// Layout: a slab is one allocation of about SLAB_SIZE bytes holding N object nodes
// followed by the slab's bookkeeping.  Every node knows its index, so its slab lies
// index * sizeof(node) bytes before it.  All N objects live as long as their slab;
// a released object is reset by assignment from the type's default object.
// The pool keeps slabs that have free nodes in front of its slab list and full
// slabs at the back, so a free node is always found on the first slab.
#ifndef PLOVEX_UTIL_OBJECTPOOL_H
#define PLOVEX_UTIL_OBJECTPOOL_H

#include "support/PlovexSupport.h"
#include "util/RefCount.h"

#include <cstdio>
#include <type_traits>
#include <typeinfo>

namespace plovex {

// Out of line so that this header needs nothing of the logging facility.
void ReportObjectPoolSlabStillInUse(const void* pool, const char* typeName, const void* slab);

template <typename T, uint32 SLAB_SIZE = 4096> class ObjectPool : public AbstractObjectManager
{
   static_assert(std::is_base_of<RefCountable, T>::value, "pooled objects must be RefCountable");

   class ObjectSlab;

   // The pooled object itself, followed by where it sits in its slab.
   class ObjectNode : public T
   {
   public:
      ObjectNode()
         : _indexInSlab(NO_INDEX)
         , _nextFreeIndex(NO_INDEX)
      { /* empty */
      }

      uint16 _indexInSlab;
      uint16 _nextFreeIndex;
   };

   struct SlabRecord
   {
      ObjectPool* _pool;
      ObjectSlab* _prev;
      ObjectSlab* _next;
      uint16 _firstFreeIndex;
      uint16 _numNodesInUse;
   };

public:
   static constexpr uint32 NO_INDEX = 0xFFFF;

private:
   static constexpr uint32 NUM_FITTING =
      (SLAB_SIZE > sizeof(SlabRecord)) ? static_cast<uint32>((SLAB_SIZE - sizeof(SlabRecord)) / sizeof(ObjectNode)) : 0;

public:
   /** N: the nodes of one slab.  An object too big for a slab still gets a slab of its own. */
   static constexpr uint32 NUM_OBJECTS_PER_SLAB =
      (NUM_FITTING == 0) ? 1 : ((NUM_FITTING < NO_INDEX) ? NUM_FITTING : (NO_INDEX - 1));

   /** (maxPoolSize) is how many free objects may stay cached before idle slabs are freed. */
   explicit ObjectPool(uint32 maxPoolSize = 100)
      : _curPoolSize(0)
      , _maxPoolSize(maxPoolSize)
      , _firstSlab(nullptr)
      , _lastSlab(nullptr)
   {
      // Touch the default object now so that it is built before this pool and is
      // therefore destroyed after it, whatever the order of the files at link time.
      (void) GetDefaultObject();
   }

   virtual ~ObjectPool()
   {
      while (_firstSlab)
      {
         ObjectSlab* slab = _firstSlab;
         if (slab->_rec._numNodesInUse > 0)
         {
            ReportObjectPoolSlabStillInUse(this, typeid(T).name(), slab);
            slab->PrintToStream();
            PlovexAssertionFailed(
               __FILE__, __LINE__,
               "ObjectPool destroyed while its objects were still in use (CompleteSetupSystem object not declared at the top of main(), or Ref objects were leaked?)");
         }
         _firstSlab = slab->_rec._next;
         delete slab;
      }
      _lastSlab = nullptr;
   }

   /** A reset object managed by this pool, or NULL when memory runs out. */
   T* ObtainObject()
   {
      T* ret = nullptr;
      if (_mutex.Lock() == STATUS_OK)
      {
         if ((_firstSlab) && (_firstSlab->HasFreeNodes()))
         {
            ret = _firstSlab->ObtainNode();
            if ((_firstSlab->HasFreeNodes() == false) && (_firstSlab != _lastSlab))
            {
               ObjectSlab* slab = _firstSlab;
               Unlink(slab);
               Append(slab);
            }
         }
         else
         {
            ObjectSlab* slab = PlovexNew<ObjectSlab>(this);
            if (slab)
            {
               ret = slab->ObtainNode();
               if (slab->HasFreeNodes()) Prepend(slab);
               else Append(slab);
               _curPoolSize += NUM_OBJECTS_PER_SLAB;
            }
         }
         if (ret) _curPoolSize--;
         (void) _mutex.Unlock();
      }

      if (ret) ret->SetManager(this);
      else PLOVEX_WARN_OUT_OF_MEMORY;
      return ret;
   }

   void* ObtainObjectGeneric() override
   {
      T* obj = ObtainObject();
      return obj ? static_cast<RefCountable*>(obj) : nullptr;
   }

   /** Takes back an object this pool handed out; anything else is a program error. */
   void ReleaseObject(T* obj)
   {
      if (obj == nullptr) return;

      PLOVEX_ASSERT(obj->GetManager() == static_cast<AbstractObjectManager*>(this),
                    "ObjectPool::ReleaseObject was passed an object that it never allocated!");

      // Reset before locking: the assignment may release objects of this very pool.
      *obj = GetDefaultObject();
      obj->SetManager(nullptr);

      ObjectSlab* slabToFree = nullptr;
      if (_mutex.Lock() == STATUS_OK)
      {
         ObjectNode* node = static_cast<ObjectNode*>(obj);
         ObjectSlab* slab = ObjectSlab::GetSlabOfNode(node);
         slab->ReleaseNode(node);
         _curPoolSize++;
         if ((_curPoolSize > _maxPoolSize + NUM_OBJECTS_PER_SLAB) && (slab->_rec._numNodesInUse == 0))
         {
            _curPoolSize -= NUM_OBJECTS_PER_SLAB;
            Unlink(slab);
            slabToFree = slab;
         }
         else if (slab != _firstSlab)
         {
            Unlink(slab);
            Prepend(slab);
         }
         (void) _mutex.Unlock();
      }

      delete slabToFree;  // object destructors never run under our mutex
   }

   /** (obj) is the object's RefCountable part. */
   void RecycleObject(void* obj) override
   {
      if (obj) ReleaseObject(static_cast<T*>(static_cast<RefCountable*>(obj)));
   }

   /** Frees every slab with no object in use. */
   StatusCode Drain(uint32* optSetNumObjectsFreed = nullptr)
   {
      if (_mutex.Lock() != STATUS_OK) return STATUS_ERROR;

      ObjectSlab* toFree = nullptr;  // singly linked through _next
      ObjectSlab* slab   = _firstSlab;
      while (slab)
      {
         ObjectSlab* next = slab->_rec._next;
         if (slab->_rec._numNodesInUse == 0)
         {
            _curPoolSize -= NUM_OBJECTS_PER_SLAB;
            Unlink(slab);
            slab->_rec._next = toFree;
            toFree           = slab;
         }
         slab = next;
      }
      (void) _mutex.Unlock();

      uint32 numFreed = 0;
      while (toFree)
      {
         ObjectSlab* next = toFree->_rec._next;
         delete toFree;
         numFreed += NUM_OBJECTS_PER_SLAB;
         toFree = next;
      }
      if (optSetNumObjectsFreed) *optSetNumObjectsFreed = numFreed;
      return STATUS_OK;
   }

   uint32 FlushCachedObjects() override
   {
      uint32 ret = 0;
      return (Drain(&ret) == STATUS_OK) ? ret : 0;
   }

   const T& GetDefaultObject() const { return GetDefaultObjectForType<T>(); }

   /** Free objects currently held in slabs. */
   uint32 GetNumCachedObjects() const { return _curPoolSize; }
   uint32 GetMaxPoolSize() const { return _maxPoolSize; }

private:
   ObjectPool(const ObjectPool&)            = delete;
   ObjectPool& operator=(const ObjectPool&) = delete;

   class ObjectSlab
   {
   public:
      explicit ObjectSlab(ObjectPool* pool)
      {
         _rec._pool = pool;
         _rec._prev = _rec._next = nullptr;
         _rec._numNodesInUse     = 0;
         // Listed from the last node to the first, so node N-1 is handed out first.
         for (uint32 i = 0; i < NUM_OBJECTS_PER_SLAB; i++)
         {
            _nodes[i]._indexInSlab   = static_cast<uint16>(i);
            _nodes[i]._nextFreeIndex = (i > 0) ? static_cast<uint16>(i - 1) : static_cast<uint16>(NO_INDEX);
         }
         _rec._firstFreeIndex = static_cast<uint16>(NUM_OBJECTS_PER_SLAB - 1);
      }

      bool HasFreeNodes() const { return (_rec._firstFreeIndex != NO_INDEX); }

      ObjectNode* ObtainNode()
      {
         ObjectNode* node     = &_nodes[_rec._firstFreeIndex];
         _rec._firstFreeIndex = node->_nextFreeIndex;
         node->_nextFreeIndex = NO_INDEX;
         _rec._numNodesInUse++;
         return node;
      }

      void ReleaseNode(ObjectNode* node)
      {
         node->_nextFreeIndex = _rec._firstFreeIndex;
         _rec._firstFreeIndex = node->_indexInSlab;
         _rec._numNodesInUse--;
      }

      static ObjectSlab* GetSlabOfNode(ObjectNode* node)
      {
         ObjectNode* firstNode = node - node->_indexInSlab;
         return reinterpret_cast<ObjectSlab*>(firstNode);
      }

      void PrintToStream() const
      {
         printf("   ObjectSlab %p:  %u nodes in use\n", static_cast<const void*>(this),
                static_cast<unsigned>(_rec._numNodesInUse));
         for (uint32 i = 0; i < NUM_OBJECTS_PER_SLAB; i++)
         {
            const ObjectNode& n = _nodes[i];
            if (n._nextFreeIndex == NO_INDEX)
               printf("      %u/%u:   %s %p is possibly still in use?\n", static_cast<unsigned>(i),
                      static_cast<unsigned>(NUM_OBJECTS_PER_SLAB), typeid(T).name(), static_cast<const void*>(&n));
         }
         fflush(stdout);
      }

      ObjectNode _nodes[NUM_OBJECTS_PER_SLAB];  // must stay the first member (see GetSlabOfNode)
      SlabRecord _rec;
   };

   void Unlink(ObjectSlab* slab)
   {
      ObjectSlab* prev = slab->_rec._prev;
      ObjectSlab* next = slab->_rec._next;
      if (prev) prev->_rec._next = next;
      else _firstSlab = next;
      if (next) next->_rec._prev = prev;
      else _lastSlab = prev;
      slab->_rec._prev = slab->_rec._next = nullptr;
   }

   void Prepend(ObjectSlab* slab)
   {
      slab->_rec._prev = nullptr;
      slab->_rec._next = _firstSlab;
      if (_firstSlab) _firstSlab->_rec._prev = slab;
      else _lastSlab = slab;
      _firstSlab = slab;
   }

   void Append(ObjectSlab* slab)
   {
      slab->_rec._next = nullptr;
      slab->_rec._prev = _lastSlab;
      if (_lastSlab) _lastSlab->_rec._next = slab;
      else _firstSlab = slab;
      _lastSlab = slab;
   }

   Mutex _mutex;
   uint32 _curPoolSize;  // free objects held in slabs
   const uint32 _maxPoolSize;
   ObjectSlab* _firstSlab;
   ObjectSlab* _lastSlab;
};

}  // namespace plovex

#endif
