// Hashtable: the library's map, with a definite iteration order (insertion order unless moved
// or sorted), removal and insertion while iterating, and sorting by key or by value.
//
// Layout: one array of entries (hash, key, value, six links).  A key with hash h belongs to
// slot h % slotCount; entry s's map-to link names the entry slot s uses (a permutation, its
// inverse kept in mapped-from).  A bucket is non-empty exactly when the entry its slot maps
// to holds a pair of that slot; that entry is the bucket's head and the rest of the bucket
// hangs behind it on the bucket links.  Pairs never move within an array.  Free entries carry
// the hash 0xFFFFFFFF and form a list through the bucket links.  Links are 8, 16 or 32 bits
// wide depending on the slot count; all ones means "none".
#ifndef PLOVEX_UTIL_HASHTABLE_H
#define PLOVEX_UTIL_HASHTABLE_H

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "support/PlovexSupport.h"

namespace plovex {

/** The seed-0 MurmurHash2 steps, done in line for the short keys where a call would cost as
 * much as the hashing itself. */
struct InlineMurmurSteps
{
   enum { M = 0x5bd1e995 };
   static uint32 MixWord(uint32 h, uint32 k)
   {
      k *= M;
      k ^= k >> 24;
      k *= M;
      return (h * M) ^ k;
   }
   static uint32 Finish(uint32 h)
   {
      h ^= h >> 13;
      h *= M;
      return h ^ (h >> 15);
   }
};

/** CalculateHashCode(&key, NumBytes, seed), in line for keys of 4 and 8 bytes (the common
 * integer and pointer keys). */
template <size_t NumBytes> struct InlineKeyHasher
{
   static uint32 Hash(const void* key, uint32 seed)
   {
      return CalculateHashCode(key, static_cast<uint32>(NumBytes), seed);
   }
};

template <> struct InlineKeyHasher<4>
{
   static uint32 Hash(const void* key, uint32 seed)
   {
      uint32 w;
      memcpy(&w, key, sizeof(w));
      return InlineMurmurSteps::Finish(InlineMurmurSteps::MixWord(seed ^ 4, w));
   }
};

template <> struct InlineKeyHasher<8>
{
   static uint32 Hash(const void* key, uint32 seed)
   {
      uint32 w[2];
      memcpy(w, key, sizeof(w));
      return InlineMurmurSteps::Finish(InlineMurmurSteps::MixWord(InlineMurmurSteps::MixWord(seed ^ 8, w[0]), w[1]));
   }
};

/** The functors below take the process's table seed (GetHashtableSeed()) when their table is
 * made: keys from outside cannot then be chosen to share a bucket.  Tables with equal seeds
 * copy each other's stored hashes; otherwise the copy hashes again. */

/** Hashes a key through its own HashCode() method, then mixes the seed into that. */
template <typename KeyType> class MethodHashFunctor
{
public:
   MethodHashFunctor()
      : _seed(GetHashtableSeed())
   {}
   uint32 operator()(const KeyType& key) const
   {
      return InlineMurmurSteps::Finish(InlineMurmurSteps::MixWord(_seed ^ 4, key.HashCode()));
   }
   bool AreKeysEqual(const KeyType& a, const KeyType& b) const { return (a == b); }
   uint32 GetSeed() const { return _seed; }

private:
   uint32 _seed;
};

/** Hashes a key through the bytes it occupies in memory. */
template <typename KeyType> class PODHashFunctor
{
public:
   PODHashFunctor()
      : _seed(GetHashtableSeed())
   {}
   uint32 operator()(const KeyType& key) const { return InlineKeyHasher<sizeof(KeyType)>::Hash(&key, _seed); }
   bool AreKeysEqual(const KeyType& a, const KeyType& b) const { return (a == b); }
   uint32 GetSeed() const { return _seed; }

private:
   uint32 _seed;
};

/** C-string keys are hashed and compared by their characters (NULL counts as ""). */
template <> class PODHashFunctor<const char*>
{
public:
   PODHashFunctor()
      : _seed(GetHashtableSeed())
   {}
   uint32 operator()(const char* key) const
   {
      if (key == nullptr) key = "";
      return CalculateHashCode(key, static_cast<uint32>(strlen(key)), _seed);
   }

   bool AreKeysEqual(const char* a, const char* b) const { return (strcmp(a ? a : "", b ? b : "") == 0); }
   uint32 GetSeed() const { return _seed; }

private:
   uint32 _seed;
};

/** The seed of a functor, or 0 for functors that have none. */
template <typename FunctorType, typename = void> struct HashFunctorSeed
{
   static uint32 Get(const FunctorType&) { return 0; }
};

template <typename FunctorType>
struct HashFunctorSeed<FunctorType, std::void_t<decltype(std::declval<const FunctorType&>().GetSeed())>>
{
   static uint32 Get(const FunctorType& f) { return f.GetSeed(); }
};

/** Picks MethodHashFunctor for types with a HashCode() method, PODHashFunctor otherwise. */
template <typename KeyType, typename = void> struct AutoChooseHashFunctorHelper
{
   typedef PODHashFunctor<KeyType> Type;
};

template <typename KeyType>
struct AutoChooseHashFunctorHelper<KeyType, std::void_t<decltype(std::declval<const KeyType&>().HashCode())>>
{
   typedef MethodHashFunctor<KeyType> Type;
};

template <typename KeyType> using AutoChooseHashFunctor = typename AutoChooseHashFunctorHelper<KeyType>::Type;

/** Default ordering used by SortByKey() and SortByValue(). */
template <typename ItemType> class CompareFunctor
{
public:
   int Compare(const ItemType& a, const ItemType& b, void* /*cookie*/) const { return plovexCompare(a, b); }
};

template <> class CompareFunctor<const char*>
{
public:
   int Compare(const char* a, const char* b, void* /*cookie*/) const { return strcmp(a ? a : "", b ? b : ""); }
};

template <> class CompareFunctor<char*>
{
public:
   int Compare(const char* a, const char* b, void* /*cookie*/) const { return strcmp(a ? a : "", b ? b : ""); }
};

/** Iterator flags. */
enum {
   HTIT_FLAG_BACKWARDS  = (1 << 0),  // walk from the last pair to the first
   HTIT_FLAG_NOREGISTER = (1 << 1)   // not told about changes to the table: only for tables that stay unchanged
};

/** Link widths of the entry array. */
enum { HTIT_INDEX_TYPE_8 = 0, HTIT_INDEX_TYPE_16, HTIT_INDEX_TYPE_32 };

inline uint32 ComputeTableIndexTypeForTableSize(uint32 tableSize)
{
   return (tableSize < 255) ? HTIT_INDEX_TYPE_8 : ((tableSize < 65535) ? HTIT_INDEX_TYPE_16 : HTIT_INDEX_TYPE_32);
}

template <class KeyType, class ValueType> class HashtableEntryBase
{
public:
   HashtableEntryBase()
      : _hash(MUINT32_MAX)
      , _key()
      , _value()
   {}

   uint32 _hash;  // 0xFFFFFFFF while the entry is free
   KeyType _key;
   ValueType _value;
};

template <class KeyType, class ValueType, class IndexType>
class HashtableEntry : public HashtableEntryBase<KeyType, ValueType>
{
public:
   IndexType _bucketPrev;
   IndexType _bucketNext;
   IndexType _iterPrev;
   IndexType _iterNext;
   IndexType _mapTo;
   IndexType _mappedFrom;
};

template <class KeyType, class ValueType, class HashFunctorType> class HashtableBase;
template <class KeyType, class ValueType, class HashFunctorType, class SubclassType> class HashtableMid;

/** Walks a table in its iteration order.  A registered iterator survives removal of the pair it
 * stands on (it keeps presenting a private copy until the next operator++), growth of the table,
 * SwapContents() and Clear() (after which it has nothing more to show). */
template <class KeyType, class ValueType, class HashFunctorType = AutoChooseHashFunctor<KeyType>>
class HashtableIterator
{
public:
   typedef HashtableBase<KeyType, ValueType, HashFunctorType> TableType;

   HashtableIterator()
      : _entry(nullptr)
      , _currentKey(nullptr)
      , _currentVal(nullptr)
      , _flags(0)
      , _prevIter(nullptr)
      , _nextIter(nullptr)
      , _owner(nullptr)
   {
      _scratch[0] = _scratch[1] = 0;
   }

   HashtableIterator(const TableType& table, uint32 flags = 0)
      : _entry(nullptr)
      , _currentKey(nullptr)
      , _currentVal(nullptr)
      , _flags(flags)
      , _prevIter(nullptr)
      , _nextIter(nullptr)
      , _owner(const_cast<TableType*>(&table))
   {
      _scratch[0] = _scratch[1] = 0;
      Register();
      _entry = _owner->GetFirstIterEntry(IsBackwards());
      UpdateCurrent();
   }

   HashtableIterator(const HashtableIterator& rhs)
      : _entry(nullptr)
      , _currentKey(nullptr)
      , _currentVal(nullptr)
      , _flags(0)
      , _prevIter(nullptr)
      , _nextIter(nullptr)
      , _owner(nullptr)
   {
      _scratch[0] = _scratch[1] = 0;
      *this                     = rhs;
   }

   ~HashtableIterator() { Unregister(); }

   HashtableIterator& operator=(const HashtableIterator& rhs)
   {
      if (this != &rhs)
      {
         Unregister();
         _flags = rhs._flags;
         _owner = rhs._owner;
         Register();
         _entry = rhs._entry;
         if (rhs._copy.IsObjectConstructed()) _copy.GetObject() = rhs._copy.GetObjectUnchecked();
         else (void) _copy.EnsureObjectDestructed();
         UpdateCurrent();
      }
      return *this;
   }

   bool HasData() const { return (_currentKey != nullptr); }

   const KeyType& GetKey() const
   {
      PLOVEX_ASSERT(_currentKey != nullptr, "_currentKey != NULL");
      return *_currentKey;
   }

   ValueType& GetValue() const
   {
      PLOVEX_ASSERT(_currentVal != nullptr, "_currentVal != NULL");
      return *_currentVal;
   }

   uint32 GetFlags() const { return _flags; }

   void operator++(int)
   {
      // A removal already moved us on and left us showing its copy: now show where we stand.
      // (_entry is only ever set while we have an owner.)
      if (_copy.EnsureObjectDestructed() == false)
      {
         if (_entry) _entry = _owner->GetNextIterEntry(_entry, IsBackwards());
      }
      if (_entry)
      {
         _currentKey = &_entry->_key;
         _currentVal = &_entry->_value;
      }
      else _currentKey = nullptr, _currentVal = nullptr;
   }

private:
   friend class HashtableBase<KeyType, ValueType, HashFunctorType>;
   template <class, class, class, class> friend class HashtableMid;

   class KeyAndValue
   {
   public:
      KeyAndValue()
         : _key()
         , _value()
      {}
      KeyType _key;
      ValueType _value;
   };

   bool IsBackwards() const { return ((_flags & HTIT_FLAG_BACKWARDS) != 0); }
   bool IsRegistered() const { return ((_owner != nullptr) && ((_flags & HTIT_FLAG_NOREGISTER) == 0)); }

   void Register()
   {
      if (IsRegistered()) _owner->RegisterIterator(this);
   }
   void Unregister()
   {
      if (IsRegistered()) _owner->UnregisterIterator(this);
   }

   void UpdateCurrent()
   {
      if (_copy.IsObjectConstructed())
      {
         KeyAndValue& kv = _copy.GetObjectUnchecked();
         _currentKey     = &kv._key;
         _currentVal     = &kv._value;
      }
      else if (_entry)
      {
         _currentKey = &_entry->_key;
         _currentVal = &_entry->_value;
      }
      else
      {
         _currentKey = nullptr;
         _currentVal = nullptr;
      }
   }

   // The table removes the pair we stand on: keep a copy to show, and step to the next pair.
   void PairRemoved(HashtableEntryBase<KeyType, ValueType>* next)
   {
      if (_copy.IsObjectConstructed() == false)
      {
         KeyAndValue& kv = _copy.GetObject();
         kv._key         = _entry->_key;
         kv._value       = _entry->_value;
      }
      _entry = next;
      UpdateCurrent();
   }

   // The table is being cleared or destroyed.
   void Detach()
   {
      _owner    = nullptr;
      _entry    = nullptr;
      _prevIter = _nextIter = nullptr;
      (void) _copy.EnsureObjectDestructed();
      UpdateCurrent();
   }

   uint32 _scratch[2];  // used by the table while it grows
   HashtableEntryBase<KeyType, ValueType>* _entry;
   const KeyType* _currentKey;
   ValueType* _currentVal;
   uint32 _flags;
   HashtableIterator* _prevIter;
   HashtableIterator* _nextIter;
   TableType* _owner;
   DemandConstructedObject<KeyAndValue> _copy;  // the pair we stood on when it was removed
};

/** State, lookup, removal, iteration and sorting. */
template <class KeyType, class ValueType, class HashFunctorType> class HashtableBase
{
public:
   typedef HashtableIterator<KeyType, ValueType, HashFunctorType> IteratorType;

   uint32 GetNumItems() const { return _itemCount; }
   bool HasItems() const { return (_itemCount > 0); }
   bool IsEmpty() const { return (_itemCount == 0); }
   uint32 GetNumAllocatedItemSlots() const { return _tableSize; }

   bool ContainsKey(const KeyType& key) const { return (GetEntry(ComputeHash(key), key) != nullptr); }

   ValueType* Get(const KeyType& key)
   {
      EntryBase* e = GetEntry(ComputeHash(key), key);
      return e ? &e->_value : nullptr;
   }

   const ValueType* Get(const KeyType& key) const
   {
      const EntryBase* e = GetEntry(ComputeHash(key), key);
      return e ? &e->_value : nullptr;
   }

   StatusCode Get(const KeyType& key, ValueType& setValue) const
   {
      const ValueType* v = Get(key);
      if (v == nullptr) return STATUS_ERROR;
      setValue = *v;
      return STATUS_OK;
   }

   ValueType* GetValue(const KeyType& key) { return Get(key); }
   const ValueType* GetValue(const KeyType& key) const { return Get(key); }

   const ValueType& GetWithDefault(const KeyType& key) const
   {
      const ValueType* v = Get(key);
      return v ? *v : GetDefaultObjectForType<ValueType>();
   }

   StatusCode Remove(const KeyType& key) { return RemoveAux(key, nullptr); }
   StatusCode Remove(const KeyType& key, ValueType& setRemovedValue) { return RemoveAux(key, &setRemovedValue); }

   StatusCode RemoveLast()
   {
      if (_iterTailIdx == MUINT32_MAX) return STATUS_ERROR;
      RemoveEntryByIndex(_iterTailIdx, nullptr);
      return STATUS_OK;
   }

   StatusCode MoveToFront(const KeyType& key)
   {
      EntryBase* e = GetEntry(ComputeHash(key), key);
      if (e == nullptr) return STATUS_ERROR;
      switch (_indexType)
      {
      case HTIT_INDEX_TYPE_8: MoveToFrontAux<uint8>(e); break;
      case HTIT_INDEX_TYPE_16: MoveToFrontAux<uint16>(e); break;
      default: MoveToFrontAux<uint32>(e); break;
      }
      return STATUS_OK;
   }

   /** Removes every pair.  Registered iterators are detached first.  With (releaseCachedData)
    * the entry array is freed too and the table returns to its default slot count. */
   void Clear(bool releaseCachedData = false)
   {
      IteratorType* it = _firstIter;
      _firstIter       = nullptr;
      while (it)
      {
         IteratorType* next = it->_nextIter;
         it->Detach();
         it = next;
      }

      if ((releaseCachedData) && (std::is_trivially_destructible<KeyType>::value) &&
          (std::is_trivially_destructible<ValueType>::value))
      {
         // Nothing to release pair by pair: the array goes as a whole.
         _itemCount   = 0;
         _iterHeadIdx = _iterTailIdx = MUINT32_MAX;
      }
      else
      {
         switch (_indexType)
         {
         case HTIT_INDEX_TYPE_8: RemoveAllFromHead<uint8>(); break;
         case HTIT_INDEX_TYPE_16: RemoveAllFromHead<uint16>(); break;
         default: RemoveAllFromHead<uint32>(); break;
         }
      }

      if (releaseCachedData)
      {
         if (_table) FreeArray(_table, _indexType);
         _table       = nullptr;
         _freeHeadIdx = MUINT32_MAX;
         SetTableSize(DEFAULT_TABLE_SIZE);
      }
   }

   /** Exchanges everything, registered iterators included: each goes with its pairs. */
   void SwapContents(HashtableBase& rhs)
   {
      if (&rhs == this) return;
      plovexSwap(_itemCount, rhs._itemCount);
      plovexSwap(_tableSize, rhs._tableSize);
      plovexSwap(_indexType, rhs._indexType);
      plovexSwap(_table, rhs._table);
      plovexSwap(_iterHeadIdx, rhs._iterHeadIdx);
      plovexSwap(_iterTailIdx, rhs._iterTailIdx);
      plovexSwap(_freeHeadIdx, rhs._freeHeadIdx);
      plovexSwap(_autoSortEnabled, rhs._autoSortEnabled);
      plovexSwap(_compareCookie, rhs._compareCookie);
      plovexSwap(_firstIter, rhs._firstIter);
      plovexSwap(_slotMagic, rhs._slotMagic);
      plovexSwap(_hashFunctor, rhs._hashFunctor);  // the stored hashes were made with it
      for (IteratorType* it = _firstIter; it; it = it->_nextIter) it->_owner = this;
      for (IteratorType* it = rhs._firstIter; it; it = it->_nextIter) it->_owner = &rhs;
   }

   /** Stable ascending sort of the iteration order; entries and iterators stay where they are. */
   void SortByKey(void* cookie = nullptr) { SortByKey(CompareFunctor<KeyType>(), cookie); }

   template <class KeyCompareFunctorType,
             typename = typename std::enable_if<std::is_class<KeyCompareFunctorType>::value>::type>
   void SortByKey(const KeyCompareFunctorType& cf, void* cookie = nullptr)
   {
      SortAux([&cf, cookie](const EntryBase* a, const EntryBase* b) { return cf.Compare(a->_key, b->_key, cookie); });
   }

   void SortByValue(void* cookie = nullptr) { SortByValue(CompareFunctor<ValueType>(), cookie); }

   template <class ValueCompareFunctorType,
             typename = typename std::enable_if<std::is_class<ValueCompareFunctorType>::value>::type>
   void SortByValue(const ValueCompareFunctorType& cf, void* cookie = nullptr)
   {
      SortAux(
         [&cf, cookie](const EntryBase* a, const EntryBase* b) { return cf.Compare(a->_value, b->_value, cookie); });
   }

   IteratorType GetIterator(uint32 flags = 0) const { return IteratorType(*this, flags); }

   /** Calls (fn)(key, value) for every pair, in iteration order, without the bookkeeping of an
    * iterator: for hot loops over tables that (fn) and everything it calls leave unchanged
    * (no Put, Remove, sort or clear of this table until it returns). */
   template <class Fn> void ForEachPair(Fn&& fn) const
   {
      switch (_indexType)
      {
      case HTIT_INDEX_TYPE_8: ForEachPairAux<uint8>(fn); break;
      case HTIT_INDEX_TYPE_16: ForEachPairAux<uint16>(fn); break;
      default: ForEachPairAux<uint32>(fn); break;
      }
   }

   /** The same, with the values writable in place. */
   template <class Fn> void ForEachPairMutable(Fn&& fn)
   {
      switch (_indexType)
      {
      case HTIT_INDEX_TYPE_8: ForEachPairMutableAux<uint8>(fn); break;
      case HTIT_INDEX_TYPE_16: ForEachPairMutableAux<uint16>(fn); break;
      default: ForEachPairMutableAux<uint32>(fn); break;
      }
   }

   void SetCompareCookie(void* cookie) { _compareCookie = cookie; }
   void* GetCompareCookie() const { return _compareCookie; }
   bool GetAutoSortEnabled() const { return _autoSortEnabled; }

protected:
   typedef HashtableEntryBase<KeyType, ValueType> EntryBase;
   template <class IT> using Entry = HashtableEntry<KeyType, ValueType, IT>;

   enum { DEFAULT_TABLE_SIZE = 7 };
   enum { TWO_ENDED_WALK_MIN_PAIRS = 32, TWO_ENDED_WALK_STACK_BYTES = 1024 };
   static const uint32 FREE_HASH = MUINT32_MAX;

   HashtableBase()
      : _itemCount(0)
      , _tableSize(DEFAULT_TABLE_SIZE)
      , _indexType(ComputeTableIndexTypeForTableSize(DEFAULT_TABLE_SIZE))
      , _table(nullptr)
      , _iterHeadIdx(MUINT32_MAX)
      , _iterTailIdx(MUINT32_MAX)
      , _freeHeadIdx(MUINT32_MAX)
      , _autoSortEnabled(false)
      , _compareCookie(nullptr)
      , _firstIter(nullptr)
      , _slotMagic(ComputeSlotMagic(DEFAULT_TABLE_SIZE))
   {
      // empty
   }

   ~HashtableBase() { Clear(true); }

   // A functor result of 0xFFFFFFFF would look like a free entry.
   uint32 ComputeHash(const KeyType& key) const
   {
      const uint32 h = _hashFunctor(key);
      return (h == FREE_HASH) ? 0 : h;
   }

   // hash % tableSize without a division instead of with one (exact for every 32-bit value);
   // the multiplier changes only with the slot count.
   static uint64 ComputeSlotMagic(uint32 tableSize) { return (~static_cast<uint64>(0)) / tableSize + 1; }
   static uint32 SlotOf(uint32 hash, uint64 slotMagic, uint32 tableSize)
   {
      return static_cast<uint32>((static_cast<unsigned __int128>(slotMagic * hash) * tableSize) >> 64);
   }

   void SetTableSize(uint32 tableSize)
   {
      _tableSize = tableSize;
      _indexType = ComputeTableIndexTypeForTableSize(tableSize);
      _slotMagic = ComputeSlotMagic(tableSize);
   }

   template <class IT> static IT NoneIdx() { return static_cast<IT>(~static_cast<IT>(0)); }
   template <class IT> static uint32 Widen(IT v) { return (v == NoneIdx<IT>()) ? MUINT32_MAX : static_cast<uint32>(v); }

   template <class IT> Entry<IT>* GetArray() const { return static_cast<Entry<IT>*>(_table); }

   size_t GetEntrySize() const
   {
      switch (_indexType)
      {
      case HTIT_INDEX_TYPE_8: return sizeof(Entry<uint8>);
      case HTIT_INDEX_TYPE_16: return sizeof(Entry<uint16>);
      default: return sizeof(Entry<uint32>);
      }
   }

   // True when (p) points into our entry array (so growing would leave it dangling).
   bool IsInEntryArray(const void* p) const
   {
      if (_table == nullptr) return false;
      const char* begin = static_cast<const char*>(_table);
      const char* end   = begin + (_tableSize * GetEntrySize());
      const char* cp    = static_cast<const char*>(p);
      std::less<const char*> lt;
      return ((!lt(cp, begin)) && (lt(cp, end)));
   }

   // In line in every lookup: as a call it cost a tenth of a small table's hit.
   __attribute__((always_inline)) EntryBase* GetEntry(uint32 hash, const KeyType& key) const
   {
      if (_itemCount == 0) return nullptr;
      switch (_indexType)
      {
      case HTIT_INDEX_TYPE_8: return GetEntryAux<uint8>(hash, key);
      case HTIT_INDEX_TYPE_16: return GetEntryAux<uint16>(hash, key);
      default: return GetEntryAux<uint32>(hash, key);
      }
   }

   template <class IT> EntryBase* GetEntryAux(uint32 hash, const KeyType& key) const
   {
      Entry<IT>* t = GetArray<IT>();
      Entry<IT>* e = &t[t[SlotOf(hash, _slotMagic, _tableSize)]._mapTo];

      // An entry holding our hash is of our slot, so it heads our bucket: the usual hit.
      if ((e->_hash == hash) && (_hashFunctor.AreKeysEqual(e->_key, key))) return e;

      // An entry in use without a bucket predecessor heads the bucket of the slot that maps to
      // it; anything else means the slot's bucket is empty.  Walking a chain other than ours
      // cannot give a false match, since no pair of another slot shares our hash.
      if ((e->_hash == FREE_HASH) || (e->_bucketPrev != NoneIdx<IT>())) return nullptr;
      while (e->_bucketNext != NoneIdx<IT>())
      {
         e = &t[e->_bucketNext];
         if ((e->_hash == hash) && (_hashFunctor.AreKeysEqual(e->_key, key))) return e;
      }
      return nullptr;
   }

   EntryBase* GetFirstIterEntry(bool backwards) const
   {
      const uint32 idx = backwards ? _iterTailIdx : _iterHeadIdx;
      return (idx == MUINT32_MAX) ? nullptr : GetEntryAt(idx);
   }

   EntryBase* GetEntryAt(uint32 idx) const
   {
      switch (_indexType)
      {
      case HTIT_INDEX_TYPE_8: return &GetArray<uint8>()[idx];
      case HTIT_INDEX_TYPE_16: return &GetArray<uint16>()[idx];
      default: return &GetArray<uint32>()[idx];
      }
   }

   EntryBase* GetNextIterEntry(const EntryBase* e, bool backwards) const
   {
      switch (_indexType)
      {
      case HTIT_INDEX_TYPE_8: return GetNextIterEntryAux<uint8>(e, backwards);
      case HTIT_INDEX_TYPE_16: return GetNextIterEntryAux<uint16>(e, backwards);
      default: return GetNextIterEntryAux<uint32>(e, backwards);
      }
   }

   template <class IT> EntryBase* GetNextIterEntryAux(const EntryBase* eb, bool backwards) const
   {
      const Entry<IT>* e = static_cast<const Entry<IT>*>(eb);
      const IT next      = backwards ? e->_iterPrev : e->_iterNext;
      return (next == NoneIdx<IT>()) ? nullptr : &GetArray<IT>()[next];
   }

   uint32 GetEntryIndex(const EntryBase* eb) const
   {
      switch (_indexType)
      {
      case HTIT_INDEX_TYPE_8: return static_cast<uint32>(static_cast<const Entry<uint8>*>(eb) - GetArray<uint8>());
      case HTIT_INDEX_TYPE_16: return static_cast<uint32>(static_cast<const Entry<uint16>*>(eb) - GetArray<uint16>());
      default: return static_cast<uint32>(static_cast<const Entry<uint32>*>(eb) - GetArray<uint32>());
      }
   }

   StatusCode RemoveAux(const KeyType& key, ValueType* optSetValue)
   {
      EntryBase* e = GetEntry(ComputeHash(key), key);
      if (e == nullptr) return STATUS_ERROR;
      RemoveEntryByIndex(GetEntryIndex(e), optSetValue);
      return STATUS_OK;
   }

   void RemoveEntryByIndex(uint32 idx, ValueType* optSetValue)
   {
      switch (_indexType)
      {
      case HTIT_INDEX_TYPE_8: RemoveEntryAux<uint8>(idx, optSetValue); break;
      case HTIT_INDEX_TYPE_16: RemoveEntryAux<uint16>(idx, optSetValue); break;
      default: RemoveEntryAux<uint32>(idx, optSetValue); break;
      }
   }

   // Removes the pairs one by one from the iteration head.  (Should a released value put
   // something into this very table and so grow it, the rest goes the general way.)
   template <class IT> void RemoveAllFromHead()
   {
      const uint32 indexType = _indexType;
      while ((_iterHeadIdx != MUINT32_MAX) && (_indexType == indexType)) RemoveEntryAux<IT>(_iterHeadIdx, nullptr);
      while (_iterHeadIdx != MUINT32_MAX) RemoveEntryByIndex(_iterHeadIdx, nullptr);
   }

   template <class IT> void RemoveEntryAux(uint32 idx, ValueType* optSetValue)
   {
      const IT NONE = NoneIdx<IT>();
      Entry<IT>* t  = GetArray<IT>();
      Entry<IT>* e  = &t[idx];

      // Iterators standing here keep a copy to show and move on in their own direction.
      for (IteratorType* it = _firstIter; it; it = it->_nextIter)
      {
         if (it->_entry == e)
         {
            const IT next = it->IsBackwards() ? e->_iterPrev : e->_iterNext;
            it->PairRemoved((next == NONE) ? nullptr : &t[next]);
         }
      }

      // The old key and value die only when we return, so that whatever their destructors
      // do to this table finds it in order.
      KeyType oldKey(std::move(e->_key));
      (void) oldKey;
      ValueType oldValue(std::move(e->_value));
      e->_key   = GetDefaultObjectForType<KeyType>();
      e->_value = GetDefaultObjectForType<ValueType>();

      // Out of the iteration list.
      const IT ip = e->_iterPrev, in = e->_iterNext;
      if (ip != NONE) t[ip]._iterNext = in;
      else _iterHeadIdx = Widen(in);
      if (in != NONE) t[in]._iterPrev = ip;
      else _iterTailIdx = Widen(ip);

      // Out of the bucket; a successor of the head becomes the new head.
      const IT bp = e->_bucketPrev, bn = e->_bucketNext;
      if (bp != NONE)
      {
         t[bp]._bucketNext = bn;
         if (bn != NONE) t[bn]._bucketPrev = bp;
      }
      else if (bn != NONE)
      {
         t[bn]._bucketPrev  = NONE;
         const IT mySlot    = e->_mappedFrom;
         const IT succSlot  = t[bn]._mappedFrom;
         t[mySlot]._mapTo   = bn;
         t[bn]._mappedFrom  = mySlot;
         t[succSlot]._mapTo = static_cast<IT>(idx);
         e->_mappedFrom     = succSlot;
      }

      // Onto the front of the free list.
      _itemCount--;
      e->_hash     = FREE_HASH;
      e->_iterPrev = e->_iterNext = NONE;
      e->_bucketPrev              = NONE;
      e->_bucketNext              = static_cast<IT>(_freeHeadIdx);
      if (_freeHeadIdx != MUINT32_MAX) t[_freeHeadIdx]._bucketPrev = static_cast<IT>(idx);
      _freeHeadIdx = idx;

      // (An output that is the removed pair's own value slot must stay the default object.)
      if ((optSetValue) && (optSetValue != &e->_value)) *optSetValue = std::move(oldValue);
   }

   template <class IT> void MoveToFrontAux(EntryBase* eb)
   {
      const IT NONE    = NoneIdx<IT>();
      Entry<IT>* t     = GetArray<IT>();
      Entry<IT>* e     = static_cast<Entry<IT>*>(eb);
      const uint32 idx = static_cast<uint32>(e - t);
      if (idx == _iterHeadIdx) return;

      const IT ip = e->_iterPrev, in = e->_iterNext;  // ip is set, as we are not the head
      t[ip]._iterNext = in;
      if (in != NONE) t[in]._iterPrev = ip;
      else _iterTailIdx = Widen(ip);

      e->_iterPrev              = NONE;
      e->_iterNext              = static_cast<IT>(_iterHeadIdx);
      t[_iterHeadIdx]._iterPrev = static_cast<IT>(idx);
      _iterHeadIdx              = idx;
   }

   template <class IT, class Fn> void ForEachPairAux(Fn& fn) const
   {
      if (_itemCount > 0)
         WalkPairs<IT>(static_cast<const Entry<IT>*>(GetArray<IT>()), static_cast<IT>(_iterHeadIdx),
                       static_cast<IT>(_iterTailIdx), _itemCount, fn);
   }

   template <class IT, class Fn> void ForEachPairMutableAux(Fn& fn)
   {
      if (_itemCount > 0)
         WalkPairs<IT>(GetArray<IT>(), static_cast<IT>(_iterHeadIdx), static_cast<IT>(_iterTailIdx), _itemCount, fn);
   }

   // Calls (fn) for each of the (count) pairs from (head) to (tail) in order.  (E) is a const
   // entry for the read-only walk.
   template <class IT, class E, class Fn>
   static inline __attribute__((always_inline)) void WalkPairs(E* t, IT head, IT tail, uint32 count, Fn& fn)
   {
      if ((count < TWO_ENDED_WALK_MIN_PAIRS) || (WalkPairsFromBothEnds<IT>(t, head, tail, count, fn) == false))
      {
         for (size_t i = head; i != NoneIdx<IT>();)
         {
            const size_t next = t[i]._iterNext;  // read before (fn) runs, as (fn) may not change it
            CallWithPair(t[OpaqueCopy(i)], fn);
            i = next;
         }
      }
   }

   // Every step along the list is a load that waits for the one before, so a long list is walked
   // from both ends at once (two chains of loads in flight instead of one): the hind half's
   // indices are kept on the way and handed to (fn) after the front half.  Out of line, so that
   // the buffer weighs on the stack only while a long list is walked.  False (nothing called)
   // when there is no memory for the buffer.
   template <class IT, class E, class Fn>
   static __attribute__((noinline)) bool WalkPairsFromBothEnds(E* t, IT head, IT tail, uint32 count, Fn& fn)
   {
      const uint32 hind = count / 2;
      IT stackBuf[TWO_ENDED_WALK_STACK_BYTES / sizeof(IT)];
      std::unique_ptr<IT[]> heapBuf;
      IT* buf = stackBuf;
      if (hind > ARRAYITEMS(stackBuf))
      {
         heapBuf.reset(PlovexNewArray<IT>(hind));
         buf = heapBuf.get();
         if (buf == nullptr) return false;
      }

      // The indices are kept as wide as a pointer, so that no step widens one again on its way
      // to the next load.
      size_t f = head, b = tail;
      for (uint32 k = hind; k > 0;)
      {
         buf[--k]        = static_cast<IT>(b);
         const size_t nf = t[f]._iterNext;  // both links are read before (fn) runs
         b               = t[b]._iterPrev;

         CallWithPair(t[OpaqueCopy(f)], fn);
         f = nf;
      }
      if (count & 1) CallWithPair(t[f], fn);
      for (uint32 k = 0; k < hind; k++) CallWithPair(t[buf[k]], fn);
      return true;
   }

   // A copy of an entry's index that the compiler can't see through.  Without it, a walk computes
   // the entry's address once for (fn) and the link alike, and each step along the list waits for
   // that extra instruction before it can load the next link.
   static inline __attribute__((always_inline)) size_t OpaqueCopy(size_t idx)
   {
      __asm__("" : "+r"(idx));
      return idx;
   }

   template <class E, class Fn> static inline __attribute__((always_inline)) void CallWithPair(E& e, Fn& fn)
   {
      fn(static_cast<const KeyType&>(e._key), e._value);
   }

   template <class CmpFunc> void SortAux(const CmpFunc& cmp)
   {
      if (_itemCount < 2) return;
      switch (_indexType)
      {
      case HTIT_INDEX_TYPE_8: SortAuxT<uint8>(cmp); break;
      case HTIT_INDEX_TYPE_16: SortAuxT<uint16>(cmp); break;
      default: SortAuxT<uint32>(cmp); break;
      }
   }

   // Bottom-up merge sort of the iteration list; only the iteration links change.
   template <class IT, class CmpFunc> void SortAuxT(const CmpFunc& cmp)
   {
      const IT NONE = NoneIdx<IT>();
      Entry<IT>* t  = GetArray<IT>();

      // Tables are often filled in order already (IDs read from a sorted file): one look along
      // the list then does instead of log2(n) merge passes.
      {
         IT a = static_cast<IT>(_iterHeadIdx);
         IT b = t[a]._iterNext;
         while ((b != NONE) && (cmp(&t[a], &t[b]) <= 0))
         {
            a = b;
            b = t[b]._iterNext;
         }
         if (b == NONE) return;
      }

      IT head = static_cast<IT>(_iterHeadIdx);
      IT tail = NONE;
      for (uint32 runLength = 1;; runLength *= 2)
      {
         IT p = head;
         head = tail      = NONE;
         uint32 numMerges = 0;
         while (p != NONE)
         {
            numMerges++;
            IT q         = p;
            uint32 pSize = 0;
            for (uint32 i = 0; i < runLength; i++)
            {
               pSize++;
               q = t[q]._iterNext;
               if (q == NONE) break;
            }

            uint32 qSize = runLength;
            while ((pSize > 0) || ((qSize > 0) && (q != NONE)))
            {
               IT take;
               if (pSize == 0)
               {
                  take = q;
                  q    = t[q]._iterNext;
                  qSize--;
               }
               else if ((qSize == 0) || (q == NONE))
               {
                  take = p;
                  p    = t[p]._iterNext;
                  pSize--;
               }
               else if (cmp(&t[p], &t[q]) <= 0)
               {
                  take = p;
                  p    = t[p]._iterNext;
                  pSize--;
               }
               else
               {
                  take = q;
                  q    = t[q]._iterNext;
                  qSize--;
               }

               t[take]._iterPrev = tail;
               if (tail != NONE) t[tail]._iterNext = take;
               else head = take;
               tail = take;
            }
            p = q;
         }
         t[tail]._iterNext = NONE;
         if (numMerges <= 1) break;
         if (runLength > MUINT32_MAX / 2) break;  // (a run this long already spans the whole list)
      }
      _iterHeadIdx = Widen(head);
      _iterTailIdx = Widen(tail);
   }

   // A fresh array: every slot maps to its own entry and all entries are free, in index order.
   static void* AllocateArray(uint32 tableSize, uint32 indexType)
   {
      switch (indexType)
      {
      case HTIT_INDEX_TYPE_8: return AllocateArrayAux<uint8>(tableSize);
      case HTIT_INDEX_TYPE_16: return AllocateArrayAux<uint16>(tableSize);
      default: return AllocateArrayAux<uint32>(tableSize);
      }
   }

   template <class IT> static void* AllocateArrayAux(uint32 tableSize)
   {
      Entry<IT>* t = PlovexNewArray<Entry<IT>>(tableSize);
      if (t == nullptr) return nullptr;
      const IT NONE = NoneIdx<IT>();
      for (uint32 i = 0; i < tableSize; i++)
      {
         Entry<IT>& e = t[i];
         e._mapTo = e._mappedFrom = static_cast<IT>(i);
         e._bucketPrev            = (i == 0) ? NONE : static_cast<IT>(i - 1);
         e._bucketNext            = (i + 1 == tableSize) ? NONE : static_cast<IT>(i + 1);
         e._iterPrev = e._iterNext = NONE;
      }
      return t;
   }

   static void FreeArray(void* table, uint32 indexType)
   {
      switch (indexType)
      {
      case HTIT_INDEX_TYPE_8: delete[] static_cast<Entry<uint8>*>(table); break;
      case HTIT_INDEX_TYPE_16: delete[] static_cast<Entry<uint16>*>(table); break;
      default: delete[] static_cast<Entry<uint32>*>(table); break;
      }
   }

   // Stores a new pair (whose key is known to be absent) and appends it to the iteration list.
   // The array must have a free entry.  Returns the entry's index.
   template <class IT, class KeyArg, class ValueArg>
   static uint32 InsertNewPair(Entry<IT>* t, uint32 tableSize, uint64 slotMagic, uint32& freeHeadIdx,
                               uint32& iterHeadIdx, uint32& iterTailIdx, uint32 hash, KeyArg&& key, ValueArg&& value)
   {
      const IT NONE     = NoneIdx<IT>();
      const uint32 slot = SlotOf(hash, slotMagic, tableSize);
      const uint32 eIdx = t[slot]._mapTo;
      Entry<IT>* e      = &t[eIdx];

      uint32 target;
      if ((e->_hash != FREE_HASH) && (e->_bucketPrev == NONE))
      {
         // e heads our bucket: take the first free entry and hang it in right behind e.
         target       = freeHeadIdx;
         Entry<IT>* f = &t[target];
         freeHeadIdx  = Widen(f->_bucketNext);
         if (freeHeadIdx != MUINT32_MAX) t[freeHeadIdx]._bucketPrev = NONE;

         f->_bucketPrev = static_cast<IT>(eIdx);
         f->_bucketNext = e->_bucketNext;
         if (e->_bucketNext != NONE) t[e->_bucketNext]._bucketPrev = static_cast<IT>(target);
         e->_bucketNext = static_cast<IT>(target);
      }
      else
      {
         if (e->_hash != FREE_HASH)
         {
            // e sits inside another slot's chain: our slot takes over the mapping of the
            // first free entry, and the slot that had it (an empty one) gets e instead.
            target                 = freeHeadIdx;
            const uint32 otherSlot = t[target]._mappedFrom;
            t[slot]._mapTo         = static_cast<IT>(target);
            t[target]._mappedFrom  = static_cast<IT>(slot);
            t[otherSlot]._mapTo    = static_cast<IT>(eIdx);
            e->_mappedFrom         = static_cast<IT>(otherSlot);
         }
         else target = eIdx;

         Entry<IT>* f = &t[target];
         const IT fp = f->_bucketPrev, fn = f->_bucketNext;
         if (fp != NONE) t[fp]._bucketNext = fn;
         else freeHeadIdx = Widen(fn);
         if (fn != NONE) t[fn]._bucketPrev = fp;
         f->_bucketPrev = f->_bucketNext = NONE;
      }

      Entry<IT>* f = &t[target];
      f->_hash     = hash;
      f->_key      = std::forward<KeyArg>(key);
      f->_value    = std::forward<ValueArg>(value);

      f->_iterNext = NONE;
      f->_iterPrev = static_cast<IT>(iterTailIdx);
      if (iterTailIdx != MUINT32_MAX) t[iterTailIdx]._iterNext = static_cast<IT>(target);
      else iterHeadIdx = target;
      iterTailIdx = target;
      return target;
   }

   // A live iterator, often a local, stays linked here only until its destructor unlinks it;
   // gcc cannot see that pairing and warns about the stored address.
#if defined(__GNUC__) && !defined(__clang__) && (__GNUC__ >= 12)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
   void RegisterIterator(IteratorType* it) const
   {
      it->_prevIter = nullptr;
      it->_nextIter = _firstIter;
      if (_firstIter) _firstIter->_prevIter = it;
      _firstIter = it;
   }
#if defined(__GNUC__) && !defined(__clang__) && (__GNUC__ >= 12)
#pragma GCC diagnostic pop
#endif

   void UnregisterIterator(IteratorType* it) const
   {
      if (it->_prevIter) it->_prevIter->_nextIter = it->_nextIter;
      else _firstIter = it->_nextIter;
      if (it->_nextIter) it->_nextIter->_prevIter = it->_prevIter;
      it->_prevIter = it->_nextIter = nullptr;
   }

   friend class HashtableIterator<KeyType, ValueType, HashFunctorType>;
   template <class, class, class, class> friend class HashtableMid;

   HashFunctorType _hashFunctor;
   uint32 _itemCount;
   uint32 _tableSize;  // slots, and entries in the array
   uint32 _indexType;  // HTIT_INDEX_TYPE_*
   void* _table;       // NULL until the first insertion
   uint32 _iterHeadIdx;
   uint32 _iterTailIdx;
   uint32 _freeHeadIdx;
   bool _autoSortEnabled;
   void* _compareCookie;
   mutable IteratorType* _firstIter;
   uint64 _slotMagic;  // ComputeSlotMagic(_tableSize)

private:
   HashtableBase(const HashtableBase&)            = delete;
   HashtableBase& operator=(const HashtableBase&) = delete;
};

/** Insertion, growth and copying.  (SubclassType) is the final table type, whose Sort() hook
 * runs after copying and when auto-sorting is switched on. */
template <class KeyType, class ValueType, class HashFunctorType, class SubclassType>
class HashtableMid : public HashtableBase<KeyType, ValueType, HashFunctorType>
{
public:
   typedef HashtableBase<KeyType, ValueType, HashFunctorType> BaseType;

   StatusCode Put(const KeyType& key, const ValueType& value)
   {
      return (PutAndGet(key, value) != nullptr) ? STATUS_OK : STATUS_ERROR;
   }

   ValueType* PutAndGet(const KeyType& key, const ValueType& value)
   {
      EntryBase* e = PutAux(this->ComputeHash(key), key, value, nullptr, nullptr);
      return e ? &e->_value : nullptr;
   }

   StatusCode PutWithDefault(const KeyType& key) { return Put(key, GetDefaultObjectForType<ValueType>()); }

   ValueType* GetOrPut(const KeyType& key, const ValueType& value)
   {
      const uint32 hash = this->ComputeHash(key);
      EntryBase* e      = this->GetEntry(hash, key);
      if (e == nullptr) e = InsertAux(hash, key, value);
      return e ? &e->_value : nullptr;
   }

   /** Pointer to the key's value.  When the key is absent, (makeValue)(ValueType&) first fills
    * a value that starts as the default object; the pair is put only when that returns true.
    * The key is hashed once for both the lookup and the insertion.  (optRetWasPresent) tells
    * which way it went.  NULL when the key was absent and (makeValue) failed or memory ran out. */
   template <class ValueMaker>
   ValueType* GetOrPutWith(const KeyType& key, ValueMaker&& makeValue, bool* optRetWasPresent = nullptr)
   {
      const uint32 hash = this->ComputeHash(key);
      EntryBase* e      = this->GetEntry(hash, key);
      if (optRetWasPresent) *optRetWasPresent = (e != nullptr);
      if (e) return &e->_value;

      ValueType value(GetDefaultObjectForType<ValueType>());
      if (makeValue(value) == false) return nullptr;
      e = InsertAux(hash, key, std::move(value));
      return e ? &e->_value : nullptr;
   }

   /** Grows the table to at least (newTableSize) slots, keeping iteration order and iterators. */
   StatusCode EnsureSize(uint32 newTableSize)
   {
      if (newTableSize <= this->_tableSize) return STATUS_OK;

      if (this->_itemCount == 0)
      {
         // Nothing to carry over: the array for the new size is made on the next insertion.
         if (this->_table) BaseType::FreeArray(this->_table, this->_indexType);
         this->_table       = nullptr;
         this->_freeHeadIdx = MUINT32_MAX;
         this->SetTableSize(newTableSize);
         return STATUS_OK;
      }

      const uint32 newIndexType = ComputeTableIndexTypeForTableSize(newTableSize);
      void* newTable            = BaseType::AllocateArray(newTableSize, newIndexType);
      if (newTable == nullptr)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return STATUS_ERROR;
      }

      switch (this->_indexType)
      {
      case HTIT_INDEX_TYPE_8: GrowFrom<uint8>(newTable, newTableSize, newIndexType); break;
      case HTIT_INDEX_TYPE_16: GrowFrom<uint16>(newTable, newTableSize, newIndexType); break;
      default: GrowFrom<uint32>(newTable, newTableSize, newIndexType); break;
      }
      return STATUS_OK;
   }

   /** Adds (rhs)'s pairs in its iteration order; keys already here just take the new value. */
   StatusCode CopyFrom(const BaseType& rhs, bool clearFirst = false)
   {
      if (&rhs == this) return STATUS_OK;
      if (clearFirst) this->Clear(false);
      if (rhs._itemCount == 0) return STATUS_OK;

      const uint32 wanted =
         (rhs._itemCount > MUINT32_MAX - this->_itemCount) ? MUINT32_MAX : (this->_itemCount + rhs._itemCount);
      if ((EnsureSize(wanted) != STATUS_OK) || (EnsureTableAllocated() != STATUS_OK)) return STATUS_ERROR;

      const bool wasEmpty   = (this->_itemCount == 0);
      const bool sameHashes = (HashFunctorSeed<HashFunctorType>::Get(this->_hashFunctor) ==
                               HashFunctorSeed<HashFunctorType>::Get(rhs._hashFunctor));
      for (const EntryBase* e = rhs.GetFirstIterEntry(false); e; e = rhs.GetNextIterEntry(e, false))
      {
         const uint32 hash = sameHashes ? e->_hash : this->ComputeHash(e->_key);
         EntryBase* mine   = wasEmpty ? nullptr : this->GetEntry(hash, e->_key);
         if (mine) mine->_value = e->_value;
         else (void) InsertAux(hash, e->_key, e->_value);
      }
      static_cast<SubclassType*>(this)->Sort();
      return STATUS_OK;
   }

   void SetAutoSortEnabled(bool enabled, bool sortNow = true)
   {
      this->_autoSortEnabled = enabled;
      if ((enabled) && (sortNow)) static_cast<SubclassType*>(this)->Sort();
   }

protected:
   typedef typename BaseType::EntryBase EntryBase;
   typedef typename BaseType::IteratorType IteratorType;
   template <class IT> using Entry = typename BaseType::template Entry<IT>;

   HashtableMid() {}
   HashtableMid(const HashtableMid& rhs)
      : BaseType()
   {
      this->_hashFunctor = rhs._hashFunctor;  // a copy keeps the stored hashes
      this->SetTableSize(rhs._tableSize);
      (void) CopyFrom(rhs);
   }

   HashtableMid& operator=(const HashtableMid& rhs)
   {
      (void) CopyFrom(rhs, true);
      return *this;
   }

   StatusCode EnsureTableAllocated()
   {
      if (this->_table) return STATUS_OK;
      this->_table = BaseType::AllocateArray(this->_tableSize, this->_indexType);
      if (this->_table == nullptr)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return STATUS_ERROR;
      }
      this->_freeHeadIdx = 0;
      return STATUS_OK;
   }

   EntryBase* PutAux(uint32 hash, const KeyType& key, const ValueType& value, ValueType* optSetPreviousValue,
                     bool* optReplacedFlag)
   {
      if (optReplacedFlag) *optReplacedFlag = false;
      EntryBase* e = this->GetEntry(hash, key);
      if (e)
      {
         if (optSetPreviousValue) *optSetPreviousValue = e->_value;
         if (optReplacedFlag) *optReplacedFlag = true;
         e->_value = value;
         return e;
      }
      return InsertAux(hash, key, value);
   }

   // Inserts a pair whose key is absent, growing the table when every entry is in use.
   template <class ValueArg> EntryBase* InsertAux(uint32 hash, const KeyType& key, ValueArg&& value)
   {
      if (EnsureTableAllocated() != STATUS_OK) return nullptr;
      if (this->_itemCount >= this->_tableSize)
      {
         // Growth frees the old array: a key or value that lives there must be copied first.
         if ((this->IsInEntryArray(&key)) || (this->IsInEntryArray(&value)))
         {
            const KeyType keyCopy(key);
            const ValueType valueCopy(value);
            return InsertAux(hash, keyCopy, valueCopy);
         }

         const uint32 newSize = (this->_tableSize > MUINT32_MAX / 2) ? (MUINT32_MAX - 1) : (this->_tableSize * 2);
         if ((newSize <= this->_tableSize) || (EnsureSize(newSize) != STATUS_OK)) return nullptr;
         if (EnsureTableAllocated() != STATUS_OK) return nullptr;
      }

      uint32 idx;
      switch (this->_indexType)
      {
      case HTIT_INDEX_TYPE_8:
         idx = BaseType::template InsertNewPair<uint8>(this->template GetArray<uint8>(), this->_tableSize,
                                                       this->_slotMagic, this->_freeHeadIdx, this->_iterHeadIdx,
                                                       this->_iterTailIdx, hash, key, std::forward<ValueArg>(value));
         break;
      case HTIT_INDEX_TYPE_16:
         idx = BaseType::template InsertNewPair<uint16>(this->template GetArray<uint16>(), this->_tableSize,
                                                        this->_slotMagic, this->_freeHeadIdx, this->_iterHeadIdx,
                                                        this->_iterTailIdx, hash, key, std::forward<ValueArg>(value));
         break;
      default:
         idx = BaseType::template InsertNewPair<uint32>(this->template GetArray<uint32>(), this->_tableSize,
                                                        this->_slotMagic, this->_freeHeadIdx, this->_iterHeadIdx,
                                                        this->_iterTailIdx, hash, key, std::forward<ValueArg>(value));
         break;
      }
      this->_itemCount++;
      return this->GetEntryAt(idx);
   }

private:
   template <class OldIT> void GrowFrom(void* newTable, uint32 newTableSize, uint32 newIndexType)
   {
      switch (newIndexType)
      {
      case HTIT_INDEX_TYPE_8: GrowAux<OldIT, uint8>(newTable, newTableSize); break;
      case HTIT_INDEX_TYPE_16: GrowAux<OldIT, uint16>(newTable, newTableSize); break;
      default: GrowAux<OldIT, uint32>(newTable, newTableSize); break;
      }
   }

   // Moves every pair, in iteration order and with its stored hash, into the new array and
   // carries the registered iterators along.
   template <class OldIT, class NewIT> void GrowAux(void* newTableV, uint32 newTableSize)
   {
      Entry<OldIT>* oldT   = this->template GetArray<OldIT>();
      Entry<NewIT>* newT   = static_cast<Entry<NewIT>*>(newTableV);
      const OldIT OLD_NONE = BaseType::template NoneIdx<OldIT>();

      for (IteratorType* it = this->_firstIter; it; it = it->_nextIter) it->_scratch[0] = it->_scratch[1] = 0;

      uint32 newFree = 0, newHead = MUINT32_MAX, newTail = MUINT32_MAX;
      for (uint32 oi = this->_iterHeadIdx; oi != MUINT32_MAX;)
      {
         Entry<OldIT>& oe = oldT[oi];
         const uint32 ni  = BaseType::template InsertNewPair<NewIT>(
            newT, newTableSize, BaseType::ComputeSlotMagic(newTableSize), newFree, newHead, newTail, oe._hash,
            std::move(oe._key), std::move(oe._value));
         for (IteratorType* it = this->_firstIter; it; it = it->_nextIter)
         {
            if (it->_entry == &oe)
            {
               it->_scratch[0] = ni;
               it->_scratch[1] = 1;
            }
         }
         oi = (oe._iterNext == OLD_NONE) ? MUINT32_MAX : oe._iterNext;
      }

      BaseType::FreeArray(this->_table, this->_indexType);
      this->_table = newT;
      this->SetTableSize(newTableSize);
      this->_freeHeadIdx = newFree;
      this->_iterHeadIdx = newHead;
      this->_iterTailIdx = newTail;

      for (IteratorType* it = this->_firstIter; it; it = it->_nextIter)
      {
         it->_entry = it->_scratch[1] ? &newT[it->_scratch[0]] : nullptr;
         it->UpdateCurrent();
      }
   }
};

/** The map itself.  Use Void as the value type for a set. */
template <class KeyType, class ValueType, class HashFunctorType = AutoChooseHashFunctor<KeyType>>
class Hashtable
   : public HashtableMid<KeyType, ValueType, HashFunctorType, Hashtable<KeyType, ValueType, HashFunctorType>>
{
public:
   typedef HashtableMid<KeyType, ValueType, HashFunctorType, Hashtable<KeyType, ValueType, HashFunctorType>> MidType;

   Hashtable() {}
   Hashtable(const Hashtable& rhs)
      : MidType(rhs)
   {}
   ~Hashtable() {}

   Hashtable& operator=(const Hashtable& rhs)
   {
      MidType::operator=(rhs);
      return *this;
   }

   /** Ordering hook: a plain Hashtable keeps the order it has. */
   void Sort() {}
};

}  // namespace plovex

#endif
