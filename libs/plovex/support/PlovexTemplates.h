// Small function templates and value helpers that the containers and the rest of the library share.
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_PLOVEXTEMPLATES_H
#define PLOVEX_SUPPORT_PLOVEXTEMPLATES_H

#include <cstring>
#include <new>
#include <utility>

namespace plovex {

// Ties go to the second argument, so a stable caller can rely on which object it gets back.
template <typename T> inline const T& plovexMin(const T& a, const T& b)
{
   return (a < b) ? a : b;
}
template <typename T> inline T& plovexMin(T& a, T& b)
{
   return (a < b) ? a : b;
}
// Ties go to the first argument.
template <typename T> inline const T& plovexMax(const T& a, const T& b)
{
   return (a < b) ? b : a;
}
template <typename T> inline T& plovexMax(T& a, T& b)
{
   return (a < b) ? b : a;
}

template <typename T> inline const T& plovexMin(const T& a, const T& b, const T& c)
{
   return plovexMin(c, plovexMin(a, b));
}
template <typename T> inline const T& plovexMax(const T& a, const T& b, const T& c)
{
   return plovexMax(c, plovexMax(a, b));
}

template <typename T> inline const T& plovexClamp(const T& v, const T& low, const T& high)
{
   return (v < low) ? low : ((high < v) ? high : v);
}

template <typename T> inline bool plovexInRange(const T& v, const T& low, const T& high)
{
   return (!(v < low)) && (!(high < v));
}

template <typename T> inline int plovexCompare(const T& a, const T& b)
{
   return (b < a) ? 1 : ((a < b) ? -1 : 0);
}

// Swaps through a temporary; types with cheaper swaps of their own call those directly.
template <typename T> class PODSwapper
{
public:
   static void Swap(T& a, T& b)
   {
      T tmp(std::move(a));
      a = std::move(b);
      b = std::move(tmp);
   }
};

template <typename T> inline void plovexSwap(T& a, T& b)
{
   PODSwapper<T>::Swap(a, b);
}

// Copies from/to memory of any alignment, in host byte order.
template <typename T> inline void plovexCopyIn(T& dest, const void* source)
{
   memcpy(static_cast<void*>(&dest), source, sizeof(T));
}
template <typename T> inline T plovexCopyIn(const void* source)
{
   T ret;
   plovexCopyIn(ret, source);
   return ret;
}
template <typename T> inline void plovexCopyOut(void* dest, const T& source)
{
   memcpy(dest, static_cast<const void*>(&source), sizeof(T));
}

// Number of elements of a fixed-size array (refuses pointers at compile time).
template <typename T, size_t N> constexpr uint32 ARRAYITEMS(const T (&)[N])
{
   return static_cast<uint32>(N);
}

// An empty value type: a Hashtable with Void values is a set.
class Void
{
public:
   Void() {}
   bool operator==(const Void&) const { return true; }
   bool operator!=(const Void&) const { return false; }
   bool operator<(const Void&) const { return false; }
};

// Interface of objects that can make a heap copy of themselves.
class Cloneable
{
public:
   Cloneable() {}
   virtual ~Cloneable() {}
   virtual Cloneable* Clone() const = 0;
};

// One shared, read-only, default-constructed object per type, made on first use.
template <typename T> inline const T& GetDefaultObjectForType()
{
   static const T _defaultObject{};
   return _defaultObject;
}

// The same idea with a writable object (distinct from the default object above).
// Built on first use and never destroyed: its users (the object counters among them) may be
// destroyed at exit after every other static, with the pools that hold them.
template <typename T> inline T& GetGlobalObjectForType()
{
   alignas(T) static unsigned char _storage[sizeof(T)];
   static T* _globalObject = new (_storage) T{};
   return *_globalObject;
}

// Storage for one object that is constructed only when first asked for.
template <typename T> class DemandConstructedObject
{
public:
   DemandConstructedObject()
      : _object(nullptr)
   {}
   DemandConstructedObject(const DemandConstructedObject& rhs)
      : _object(nullptr)
   {
      if (rhs._object) _object = new (_storage) T(*rhs._object);
   }
   ~DemandConstructedObject() { (void) EnsureObjectDestructed(); }

   DemandConstructedObject& operator=(const DemandConstructedObject& rhs)
   {
      if (this != &rhs)
      {
         if (rhs._object) GetObject() = *rhs._object;
         else (void) EnsureObjectDestructed();
      }
      return *this;
   }

   T& GetObject()
   {
      EnsureObjectConstructed();
      return *_object;
   }
   const T& GetObject() const
   {
      const_cast<DemandConstructedObject*>(this)->EnsureObjectConstructed();
      return *_object;
   }

   // Only valid when the object exists.
   T& GetObjectUnchecked() { return *_object; }
   const T& GetObjectUnchecked() const { return *_object; }

   bool IsObjectConstructed() const { return (_object != nullptr); }

   void EnsureObjectConstructed()
   {
      if (_object == nullptr) _object = new (_storage) T();
   }

   bool EnsureObjectDestructed()
   {
      if (_object == nullptr) return false;
      _object->~T();
      _object = nullptr;
      return true;
   }

private:
   T* _object;
   alignas(T) unsigned char _storage[sizeof(T)];
};

}  // namespace plovex

#endif
