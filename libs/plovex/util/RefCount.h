// Intrusive reference counting: the counted base class, the one-word handle
// (pointer plus counting flag) and the interfaces of whatever recycles objects.
//
// Invariant: a counting handle that points at an object holds exactly one count
// on it; a non-counting handle holds none.  When the last count goes, the object
// goes back to its manager (its pool) or, without one, is deleted.
#ifndef PLOVEX_UTIL_REFCOUNT_H
#define PLOVEX_UTIL_REFCOUNT_H

#include "support/PlovexSupport.h"

#include <cstdint>
#include <type_traits>

namespace plovex {

class AbstractObjectManager;

/** Base of every reference-counted object. */
class RefCountable
{
public:
   RefCountable()
      : _manager(nullptr)
   { /* empty */
   }

   // A copy is a new object: it starts uncounted and belongs to no pool.
   RefCountable(const RefCountable&)
      : _manager(nullptr)
   { /* empty */
   }

   virtual ~RefCountable()
   { /* empty */
   }

   // The count and the manager belong to the object's identity, not its value.
   RefCountable& operator=(const RefCountable&) { return *this; }

   void IncrementRefCount() const { (void) _refCount.AtomicIncrement(); }

   /** Returns true when the count reached 0. */
   bool DecrementRefCount() const { return _refCount.AtomicDecrement(); }

   uint32 GetRefCount() const { return _refCount.GetCount(); }

   AbstractObjectManager* GetManager() const { return _manager; }
   void SetManager(AbstractObjectManager* manager) { _manager = manager; }

private:
   mutable AtomicCounter _refCount;
   AbstractObjectManager* _manager;
};

/** Makes new objects; returns them as their RefCountable part, untyped. */
class AbstractObjectGenerator
{
public:
   AbstractObjectGenerator()
   { /* empty */
   }
   virtual ~AbstractObjectGenerator()
   { /* empty */
   }

   virtual void* ObtainObjectGeneric() = 0;
};

/** A member of the process-wide recycler list (every live pool is one). */
class AbstractObjectRecycler
{
public:
   AbstractObjectRecycler();           // links itself in at the head of the list
   virtual ~AbstractObjectRecycler();  // unlinks itself

   /** Takes back an object; the untyped pointer is the object's RefCountable part. */
   virtual void RecycleObject(void* obj) = 0;

   /** Frees what this recycler has cached; returns how many objects it freed. */
   virtual uint32 FlushCachedObjects() = 0;

   /** Flushes every recycler until one whole pass frees nothing. */
   static void GlobalFlushAllCachedObjects();

private:
   AbstractObjectRecycler(const AbstractObjectRecycler&)            = delete;
   AbstractObjectRecycler& operator=(const AbstractObjectRecycler&) = delete;

   AbstractObjectRecycler* _prev;
   AbstractObjectRecycler* _next;
};

class AbstractObjectManager : public AbstractObjectGenerator, public AbstractObjectRecycler
{
public:
   AbstractObjectManager()
   { /* empty */
   }
   virtual ~AbstractObjectManager()
   { /* empty */
   }
};

/** For an object whose count just reached 0: back to its manager, or deleted. */
inline void RecycleOrDeleteObject(const RefCountable* item)
{
   AbstractObjectManager* manager = item->GetManager();
   if (manager) manager->RecycleObject(const_cast<RefCountable*>(item));
   else delete item;
}

/** Gives up one count on (item) and recycles or deletes it when that was the last one. */
inline void ReleaseCountedObject(const RefCountable* item)
{
   if (item->DecrementRefCount()) RecycleOrDeleteObject(item);
}

/** One pointer-sized word: an even pointer with a boolean in its lowest bit. */
template <typename T> class PointerAndBool
{
public:
   PointerAndBool(T* pointer = nullptr, bool flag = false) { SetPointerAndBool(pointer, flag); }

#ifdef PLOVEX_AVOID_BITSTUFFING
   T* GetPointer() const
   {
      return _pointer;
   }
   bool GetBool() const
   {
      return _flag;
   }
   void SetPointer(T* pointer)
   {
      _pointer = pointer;
   }
   void SetBool(bool flag)
   {
      _flag = flag;
   }
   void SetPointerAndBool(T* pointer, bool flag)
   {
      _pointer = pointer;
      _flag    = flag;
   }
#else
   T* GetPointer() const
   {
      return reinterpret_cast<T*>(_bits & ~static_cast<uintptr_t>(1));
   }
   bool GetBool() const
   {
      return ((_bits & 1) != 0);
   }

   void SetPointer(T* pointer)
   {
      CheckAlignment(pointer);
      _bits = reinterpret_cast<uintptr_t>(pointer) | (_bits & 1);
   }

   void SetBool(bool flag)
   {
      _bits = flag ? (_bits | 1) : (_bits & ~static_cast<uintptr_t>(1));
   }

   void SetPointerAndBool(T* pointer, bool flag)
   {
      CheckAlignment(pointer);
      _bits = reinterpret_cast<uintptr_t>(pointer) | (flag ? 1 : 0);
   }
#endif

   static void CheckAlignment(const T* pointer)
   {
#ifndef PLOVEX_AVOID_BITSTUFFING
      PLOVEX_ASSERT(
         (reinterpret_cast<uintptr_t>(pointer) & 1) == 0,
         "Unaligned pointer detected!  PointerAndBool's bit-stuffing code can't handle that.  Either align your pointers to even memory addresses, or recompile with -DPLOVEX_AVOID_BITSTUFFING.");
#else
      (void) pointer;
#endif
   }

private:
#ifdef PLOVEX_AVOID_BITSTUFFING
   T* _pointer;
   bool _flag;
#else
   uintptr_t _bits;
#endif
};

/** Read-only handle to a reference-counted object. */
template <typename T> class ConstRef
{
public:
   /** An empty handle that will count what it is given. */
   ConstRef()
      : _item(nullptr, true)
   { /* empty */
   }

   /** Points at (item); adds to its count when (doRefCount) is true. */
   explicit ConstRef(const T* item, bool doRefCount = true)
      : _item(nullptr, true)
   {
      SetRef(item, doRefCount);
   }

   ConstRef(const ConstRef& rhs)
      : _item(nullptr, true)
   {
      SetRef(rhs(), rhs.IsRefCounting());
   }

   // Moving hands the count over, so nothing is counted twice or released.
   ConstRef(ConstRef&& rhs) noexcept
      : _item(rhs._item)
   {
      rhs._item.SetPointerAndBool(nullptr, true);
   }

   /** From a handle to a derived type. */
   template <typename U,
             typename = typename std::enable_if<std::is_convertible<U*, T*>::value && !std::is_same<U, T>::value>::type>
   ConstRef(const ConstRef<U>& rhs)
      : _item(nullptr, true)
   {
      SetRef(rhs(), rhs.IsRefCounting());
   }

   /** From a handle to any counted object; stays empty when the object is not a T. */
   ConstRef(const ConstRef<RefCountable>& ref, bool /*unused*/)
      : _item(nullptr, true)
   {
      (void) SetFromRefCountableRef(ref);
   }

   ~ConstRef() { UnrefItem(); }

   ConstRef& operator=(const ConstRef& rhs)
   {
      SetRef(rhs(), rhs.IsRefCounting());
      return *this;
   }

   ConstRef& operator=(ConstRef&& rhs) noexcept
   {
      if (&rhs != this)
      {
         // Take the new object over before letting go of the old one.
         const PointerAndBool<const T> old = _item;
         _item                             = rhs._item;
         rhs._item.SetPointerAndBool(nullptr, true);
         if ((old.GetPointer()) && (old.GetBool())) ReleaseCountedObject(old.GetPointer());
      }
      return *this;
   }

   bool operator==(const ConstRef& rhs) const { return (GetItemPointer() == rhs.GetItemPointer()); }
   bool operator!=(const ConstRef& rhs) const { return (GetItemPointer() != rhs.GetItemPointer()); }

   /** Points this handle at (item) with the given counting flag. */
   void SetRef(const T* item, bool doRefCount = true)
   {
      const T* oldItem = GetItemPointer();
      if (item != oldItem)
      {
         // The new count is taken before the old one is given up: the new object
         // may be alive only through the old one.
         const bool oldCounting = IsRefCounting();
         _item.SetPointerAndBool(item, doRefCount);
         RefItem();
         if ((oldItem) && (oldCounting)) ReleaseCountedObject(oldItem);
      }
      else if (doRefCount != IsRefCounting())
      {
         if (doRefCount)
         {
            _item.SetBool(true);
            RefItem();
         }
         else if (item)
         {
            // Keep pointing at the object while others keep it alive; if this was
            // its last count it is gone, and so is our pointer.
            _item.SetBool(false);
            if (item->DecrementRefCount())
            {
               _item.SetPointer(nullptr);
               RecycleOrDeleteObject(item);
            }
         }
         else _item.SetBool(false);
      }
   }

   /** Lets go of the object; the handle is empty and keeps its counting flag. */
   void Reset() { UnrefItem(); }

   const T* GetItemPointer() const { return _item.GetPointer(); }
   const T* operator()() const { return _item.GetPointer(); }

   bool IsRefCounting() const { return _item.GetBool(); }

   /** Switches counting on or off, adjusting the object's count to match. */
   void SetRefCounting(bool doRefCount) { SetRef(GetItemPointer(), doRefCount); }

   /** True when no other counting handle shares the object. */
   bool IsRefPrivate() const
   {
      const T* item = GetItemPointer();
      if (item == nullptr) return true;
      if (IsRefCounting() == false) return false;
      return (item->GetRefCount() == 1);
   }

   /** The same object as a plain RefCountable, with the same counting flag. */
   ConstRef<RefCountable> GetRefCountableRef() const
   {
      return ConstRef<RefCountable>(GetItemPointer(), IsRefCounting());
   }

   /** Takes over (ref) if its object is a T (or it is empty); else STATUS_ERROR and no change. */
   StatusCode SetFromRefCountableRef(const ConstRef<RefCountable>& ref)
   {
      const RefCountable* rc = ref();
      if (rc == nullptr)
      {
         Reset();
         return STATUS_OK;
      }
      const T* item = dynamic_cast<const T*>(rc);
      if (item == nullptr) return STATUS_ERROR;
      SetRef(item, ref.IsRefCounting());
      return STATUS_OK;
   }

   /** Takes over (ref) without checking its object's type. */
   void SetFromRefCountableRefUnchecked(const ConstRef<RefCountable>& ref)
   {
      SetRef(static_cast<const T*>(ref()), ref.IsRefCounting());
   }

protected:
   void RefItem()
   {
      const T* item = GetItemPointer();
      if ((item) && (IsRefCounting())) item->IncrementRefCount();
   }

   void UnrefItem()
   {
      const T* item = GetItemPointer();
      if (item)
      {
         // Empty the handle first, so that whatever the release sets off never sees
         // this handle pointing at a dead object.
         _item.SetPointer(nullptr);
         if (IsRefCounting()) ReleaseCountedObject(item);
      }
   }

private:
   PointerAndBool<const T> _item;
};

/** Handle that hands the object out writable. */
template <typename T> class Ref : public ConstRef<T>
{
public:
   Ref()
      : ConstRef<T>()
   { /* empty */
   }
   explicit Ref(T* item, bool doRefCount = true)
      : ConstRef<T>(item, doRefCount)
   { /* empty */
   }
   Ref(const Ref& rhs)
      : ConstRef<T>(rhs)
   { /* empty */
   }
   Ref(Ref&& rhs) noexcept
      : ConstRef<T>(static_cast<ConstRef<T>&&>(rhs))
   { /* empty */
   }

   template <typename U,
             typename = typename std::enable_if<std::is_convertible<U*, T*>::value && !std::is_same<U, T>::value>::type>
   Ref(const Ref<U>& rhs)
      : ConstRef<T>(rhs(), rhs.IsRefCounting())
   { /* empty */
   }

   Ref(const ConstRef<RefCountable>& ref, bool unused)
      : ConstRef<T>(ref, unused)
   { /* empty */
   }

   Ref& operator=(const Ref& rhs)
   {
      ConstRef<T>::operator=(rhs);
      return *this;
   }
   Ref& operator=(Ref&& rhs) noexcept
   {
      ConstRef<T>::operator=(static_cast<ConstRef<T>&&>(rhs));
      return *this;
   }

   void SetRef(T* item, bool doRefCount = true) { ConstRef<T>::SetRef(item, doRefCount); }

   T* GetItemPointer() const { return const_cast<T*>(ConstRef<T>::GetItemPointer()); }
   T* operator()() const { return GetItemPointer(); }

   Ref<RefCountable> GetRefCountableRef() const { return Ref<RefCountable>(GetItemPointer(), this->IsRefCounting()); }
};

}  // namespace plovex

#endif
