// A fixed number of elements of one type, nothing else.  Invariant: exactly N elements, all zero
// in a default Tuple.
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_TUPLE_H
#define PLOVEX_SUPPORT_TUPLE_H

namespace plovex {

template <int N, typename ItemType> class Tuple
{
public:
   Tuple()
   {
      for (int i = 0; i < N; i++) _items[i] = ItemType();
   }
   Tuple(const Tuple& rhs) { *this = rhs; }

   Tuple& operator=(const Tuple& rhs)
   {
      if (this != &rhs)
         for (int i = 0; i < N; i++) _items[i] = rhs._items[i];
      return *this;
   }

   // Sets every element to (value).
   Tuple& operator=(const ItemType& value)
   {
      for (int i = 0; i < N; i++) _items[i] = value;
      return *this;
   }

   bool operator==(const Tuple& rhs) const
   {
      if (this == &rhs) return true;
      for (int i = 0; i < N; i++)
         if (!(_items[i] == rhs._items[i])) return false;
      return true;
   }
   bool operator!=(const Tuple& rhs) const { return !(*this == rhs); }

   // Lexicographic: the first element that differs decides.
   bool operator<(const Tuple& rhs) const
   {
      if (this == &rhs) return false;
      for (int i = 0; i < N; i++)
      {
         if (_items[i] < rhs._items[i]) return true;
         if (rhs._items[i] < _items[i]) return false;
      }
      return false;
   }
   bool operator>(const Tuple& rhs) const
   {
      if (this == &rhs) return false;
      for (int i = 0; i < N; i++)
      {
         if (rhs._items[i] < _items[i]) return true;
         if (_items[i] < rhs._items[i]) return false;
      }
      return false;
   }
   bool operator<=(const Tuple& rhs) const { return !(*this > rhs); }
   bool operator>=(const Tuple& rhs) const { return !(*this < rhs); }

   // Index of the first element equal to (value), or 0xFFFFFFFF.
   uint32 IndexOf(const ItemType& value) const
   {
      for (int i = 0; i < N; i++)
         if (_items[i] == value) return static_cast<uint32>(i);
      return MUINT32_MAX;
   }

   static constexpr uint32 GetNumItemsInTuple() { return static_cast<uint32>(N); }

   // No range check.
   ItemType& operator[](uint32 i) { return _items[i]; }
   const ItemType& operator[](uint32 i) const { return _items[i]; }

private:
   ItemType _items[N];
};

}  // namespace plovex

#endif
