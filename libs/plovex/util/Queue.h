// Queue: the library's growable array, a double-ended ring buffer.
//
// Invariant: logical index i lives in slot (head + i) % capacity; every slot that holds
// no item holds the item type's shared default object, so a removed item lets go of
// whatever it held at once.  The first three items live inside the object itself.
#ifndef PLOVEX_UTIL_QUEUE_H
#define PLOVEX_UTIL_QUEUE_H

#include <functional>
#include <type_traits>
#include <utility>

#include "support/PlovexSupport.h"

namespace plovex {

template <class ItemType> class Queue
{
public:
   Queue()
      : _queue(nullptr)
      , _queueSize(0)
      , _itemCount(0)
      , _headIndex(0)
      , _tailIndex(0)
   {}

   Queue(const Queue& rhs)
      : _queue(nullptr)
      , _queueSize(0)
      , _itemCount(0)
      , _headIndex(0)
      , _tailIndex(0)
   {
      *this = rhs;
   }

   virtual ~Queue()
   {
      if (IsHeapArray()) delete[] _queue;
   }

   // On allocation failure nothing is copied.
   Queue& operator=(const Queue& rhs)
   {
      if (this != &rhs)
      {
         const uint32 n = rhs.GetNumItems();
         if (EnsureSize(n, true) == STATUS_OK)
            for (uint32 i = 0; i < n; i++) (*this)[i] = rhs[i];
      }
      return *this;
   }

   StatusCode AddTail(const ItemType& item) { return (AddTailAndGet(item) != nullptr) ? STATUS_OK : STATUS_ERROR; }
   StatusCode AddTail() { return (AddTailAndGet() != nullptr) ? STATUS_OK : STATUS_ERROR; }
   StatusCode AddHead(const ItemType& item) { return (AddHeadAndGet(item) != nullptr) ? STATUS_OK : STATUS_ERROR; }
   StatusCode AddHead() { return (AddHeadAndGet() != nullptr) ? STATUS_OK : STATUS_ERROR; }

   ItemType* AddTailAndGet(const ItemType& item)
   {
      const ItemType* src = GrowForAddition(item);
      if (src == nullptr) return nullptr;
      _tailIndex = (_itemCount == 0) ? (_headIndex = 0) : NextIndex(_tailIndex);
      _itemCount++;
      ItemType& slot = _queue[_tailIndex];
      slot           = *src;
      return &slot;
   }

   ItemType* AddTailAndGet()
   {
      if (EnsureSize(_itemCount + 1, false, _itemCount + 1) != STATUS_OK) return nullptr;
      _tailIndex = (_itemCount == 0) ? (_headIndex = 0) : NextIndex(_tailIndex);
      _itemCount++;
      return &_queue[_tailIndex];
   }

   ItemType* AddHeadAndGet(const ItemType& item)
   {
      const ItemType* src = GrowForAddition(item);
      if (src == nullptr) return nullptr;
      _headIndex = (_itemCount == 0) ? (_tailIndex = 0) : PrevIndex(_headIndex);
      _itemCount++;
      ItemType& slot = _queue[_headIndex];
      slot           = *src;
      return &slot;
   }

   ItemType* AddHeadAndGet()
   {
      if (EnsureSize(_itemCount + 1, false, _itemCount + 1) != STATUS_OK) return nullptr;
      _headIndex = (_itemCount == 0) ? (_tailIndex = 0) : PrevIndex(_headIndex);
      _itemCount++;
      return &_queue[_headIndex];
   }

   StatusCode RemoveHead()
   {
      if (_itemCount == 0) return STATUS_ERROR;
      _queue[_headIndex] = GetDefaultItem();
      _headIndex         = NextIndex(_headIndex);
      _itemCount--;
      return STATUS_OK;
   }

   StatusCode RemoveTail()
   {
      if (_itemCount == 0) return STATUS_ERROR;
      _queue[_tailIndex] = GetDefaultItem();
      _tailIndex         = PrevIndex(_tailIndex);
      _itemCount--;
      return STATUS_OK;
   }

   StatusCode RemoveTail(ItemType& returnItem)
   {
      if (_itemCount == 0) return STATUS_ERROR;
      ItemType& slot = _queue[_tailIndex];
      if (&returnItem != &slot) returnItem = std::move(slot);
      return RemoveTail();
   }

   // Moves whichever side of the queue is shorter.
   StatusCode RemoveItemAt(uint32 index)
   {
      if (index >= _itemCount) return STATUS_ERROR;
      if (index >= _itemCount / 2)
      {
         uint32 slot = InternalizeIndex(index);
         while (slot != _tailIndex)
         {
            const uint32 next = NextIndex(slot);
            _queue[slot]      = std::move(_queue[next]);
            slot              = next;
         }
         _queue[_tailIndex] = GetDefaultItem();
         _tailIndex         = PrevIndex(_tailIndex);
      }
      else
      {
         uint32 slot = InternalizeIndex(index);
         while (slot != _headIndex)
         {
            const uint32 prev = PrevIndex(slot);
            _queue[slot]      = std::move(_queue[prev]);
            slot              = prev;
         }
         _queue[_headIndex] = GetDefaultItem();
         _headIndex         = NextIndex(_headIndex);
      }
      _itemCount--;
      return STATUS_OK;
   }

   StatusCode ReplaceItemAt(uint32 index, const ItemType& item)
   {
      if (index >= _itemCount) return STATUS_ERROR;
      _queue[InternalizeIndex(index)] = item;
      return STATUS_OK;
   }

   ItemType* GetItemAt(uint32 index) { return (index < _itemCount) ? &_queue[InternalizeIndex(index)] : nullptr; }
   const ItemType* GetItemAt(uint32 index) const
   {
      return (index < _itemCount) ? &_queue[InternalizeIndex(index)] : nullptr;
   }

   ItemType& GetItemAtUnchecked(uint32 index) { return _queue[InternalizeIndex(index)]; }
   const ItemType& GetItemAtUnchecked(uint32 index) const { return _queue[InternalizeIndex(index)]; }

   ItemType& operator[](uint32 index)
   {
      PLOVEX_ASSERT(index < _itemCount, "Invalid index to Queue::[]");
      return _queue[InternalizeIndex(index)];
   }

   const ItemType& operator[](uint32 index) const
   {
      PLOVEX_ASSERT(index < _itemCount, "Invalid index to Queue::[]");
      return _queue[InternalizeIndex(index)];
   }

   ItemType& Head() { return _queue[_headIndex]; }
   const ItemType& Head() const { return _queue[_headIndex]; }

   ItemType* HeadPointer() { return (_itemCount > 0) ? &_queue[_headIndex] : nullptr; }
   const ItemType* HeadPointer() const { return (_itemCount > 0) ? &_queue[_headIndex] : nullptr; }
   ItemType* TailPointer() { return (_itemCount > 0) ? &_queue[_tailIndex] : nullptr; }
   const ItemType* TailPointer() const { return (_itemCount > 0) ? &_queue[_tailIndex] : nullptr; }

   uint32 GetNumItems() const { return _itemCount; }
   bool HasItems() const { return (_itemCount > 0); }
   bool IsEmpty() const { return (_itemCount == 0); }

   // Run 0: from the head to the tail or to the end of the storage.  Run 1: the wrapped part,
   // from slot 0 to the tail.  NULL (and length 0) when there is no such run.
   ItemType* GetArrayPointer(uint32 whichArray, uint32& retLength)
   {
      return const_cast<ItemType*>(static_cast<const Queue*>(this)->GetArrayPointer(whichArray, retLength));
   }

   const ItemType* GetArrayPointer(uint32 whichArray, uint32& retLength) const
   {
      retLength = 0;
      if (_itemCount == 0) return nullptr;
      switch (whichArray)
      {
      case 0:
         retLength = (_headIndex <= _tailIndex) ? _itemCount : (_queueSize - _headIndex);
         return &_queue[_headIndex];

      case 1:
         if (_headIndex <= _tailIndex) return nullptr;
         retLength = _tailIndex + 1;
         return _queue;

      default: return nullptr;
      }
   }

   bool IsNormalized() const { return ((_itemCount == 0) || (_headIndex <= _tailIndex)); }

   // Makes the items one contiguous run (head slot not above tail slot).
   void Normalize()
   {
      if (IsNormalized()) return;

      if (2 * static_cast<uint64>(_itemCount) > _queueSize)
      {
         // Rotate the whole storage left by the head index, one cycle at a time.
         const uint32 shift = _headIndex;
         uint32 moved       = 0;
         for (uint32 start = 0; moved < _queueSize; start++)
         {
            ItemType tmp(std::move(_queue[start]));
            uint32 j = start;
            while (true)
            {
               uint32 k = j + shift;
               if (k >= _queueSize) k -= _queueSize;
               if (k == start) break;
               _queue[j] = std::move(_queue[k]);
               j         = k;
               moved++;
            }
            _queue[j] = std::move(tmp);
            moved++;
         }
         _headIndex = 0;
         _tailIndex = _itemCount - 1;
      }
      else
      {
         // The gap between tail and head holds at least as many slots as there are items.
         const uint32 newHead = _tailIndex + 1;
         uint32 from          = _headIndex;
         for (uint32 i = 0; i < _itemCount; i++)
         {
            _queue[newHead + i] = std::move(_queue[from]);
            _queue[from]        = GetDefaultItem();
            from                = NextIndex(from);
         }
         _headIndex = newHead;
         _tailIndex = newHead + _itemCount - 1;
      }
   }

   // Makes room for at least (size) items, allocating (size+extraSlots) slots when it must grow.
   // With (setNumItems) the item count becomes (size): surplus tail items are removed, and
   // missing ones are added at the tail as default items.
   StatusCode EnsureSize(uint32 size, bool setNumItems = false, uint32 extraSlots = 0)
   {
      if ((_queue == nullptr) || (_queueSize < size))
      {
         uint32 newSize = (extraSlots > MUINT32_MAX - size) ? MUINT32_MAX : (size + extraSlots);
         if (newSize < ARRAY_INLINE_ITEMS) newSize = ARRAY_INLINE_ITEMS;

         ItemType* newQueue;
         if ((_queue != _smallItems) && (newSize <= ARRAY_INLINE_ITEMS)) newQueue = _smallItems;
         else
         {
            newQueue = PlovexNewArray<ItemType>(newSize);
            if (newQueue == nullptr)
            {
               PLOVEX_WARN_OUT_OF_MEMORY;
               return STATUS_ERROR;
            }

            // new[] leaves scalars and plain structs uninitialised; slots must hold the default item.
            if (std::is_trivially_default_constructible<ItemType>::value)
               for (uint32 i = _itemCount; i < newSize; i++) newQueue[i] = GetDefaultItem();
         }

         uint32 from = _headIndex;
         for (uint32 i = 0; i < _itemCount; i++)
         {
            newQueue[i] = std::move(_queue[from]);
            from        = NextIndex(from);
         }

         if (_queue == _smallItems)
            for (uint32 i = 0; i < ARRAY_INLINE_ITEMS; i++) _smallItems[i] = GetDefaultItem();
         else if (_queue != nullptr) delete[] _queue;

         _queue     = newQueue;
         _queueSize = newSize;
         if (setNumItems) _itemCount = size;
         _headIndex = 0;
         _tailIndex = (_itemCount > 0) ? (_itemCount - 1) : (_queueSize - 1);
      }
      else if (setNumItems)
      {
         if (_itemCount > size)
            while (_itemCount > size) (void) RemoveTail();
         else if (_itemCount < size)
         {
            // Computed from the head rather than stepped from the tail, so that an emptied
            // queue (whose tail index need not sit just before its head) ends up right too.
            _itemCount = size;
            _tailIndex = InternalizeIndex(size - 1);
         }
      }
      return STATUS_OK;
   }

   // Removes every item; with (releaseCachedBuffers) a heap array is freed as well.
   void Clear(bool releaseCachedBuffers = false)
   {
      if ((releaseCachedBuffers) && (IsHeapArray()))
      {
         delete[] _queue;
         _queue     = nullptr;
         _queueSize = 0;
         _itemCount = 0;
         _headIndex = 0;
         _tailIndex = 0;
      }
      else if (_itemCount > 0)
      {
         for (uint32 which = 0; which < 2; which++)
         {
            uint32 len;
            ItemType* run = GetArrayPointer(which, len);
            for (uint32 i = 0; i < len; i++) run[i] = GetDefaultItem();
         }
         FastClear();
      }
      else FastClear();
   }

   // Forgets the items without resetting their slots.
   void FastClear() { _itemCount = _headIndex = _tailIndex = 0; }

   static const ItemType& GetDefaultItem() { return GetDefaultObjectForType<ItemType>(); }

private:
   enum { ARRAY_INLINE_ITEMS = 3 };

   bool IsHeapArray() const { return ((_queue != nullptr) && (_queue != _smallItems)); }

   uint32 NextIndex(uint32 idx) const { return (idx >= _queueSize - 1) ? 0 : (idx + 1); }
   uint32 PrevIndex(uint32 idx) const { return (idx == 0) ? (_queueSize - 1) : (idx - 1); }

   uint32 InternalizeIndex(uint32 idx) const
   {
      const uint32 slot = _headIndex + idx;  // both below 2^32 and the sum below 2*capacity unless it wraps
      return ((slot < _headIndex) || (slot >= _queueSize)) ? (slot - _queueSize) : slot;
   }

   // Grows the storage for one more item.  Returns where to copy (item) from afterwards:
   // an item of this queue may have been moved by the growth (or, in the inline array, reset).
   const ItemType* GrowForAddition(const ItemType& item)
   {
      if ((_queue != nullptr) && (_itemCount < _queueSize)) return &item;

      enum { NOT_OURS, OUR_ITEM, OUR_EMPTY_SLOT } where = NOT_OURS;
      uint32 logicalIndex                               = 0;
      if (_queue != nullptr)
      {
         std::less<const ItemType*> lt;
         if ((!lt(&item, _queue)) && (lt(&item, _queue + _queueSize)))
         {
            const uint32 slot = static_cast<uint32>(&item - _queue);
            logicalIndex      = (slot >= _headIndex) ? (slot - _headIndex) : (slot + _queueSize - _headIndex);
            where             = (logicalIndex < _itemCount) ? OUR_ITEM : OUR_EMPTY_SLOT;
         }
      }

      if (EnsureSize(_itemCount + 1, false, _itemCount + 1) != STATUS_OK) return nullptr;

      switch (where)
      {
      case OUR_ITEM: return &_queue[logicalIndex];  // growth leaves the head at slot 0
      case OUR_EMPTY_SLOT: return &GetDefaultItem();
      default: return &item;
      }
   }

   ItemType _smallItems[ARRAY_INLINE_ITEMS]{};  // value-initialised: a slot handed out unset reads as the default
   ItemType* _queue;                            // NULL, _smallItems or a heap array
   uint32 _queueSize;                           // slots in _queue
   uint32 _itemCount;
   uint32 _headIndex;
   uint32 _tailIndex;
};

}  // namespace plovex

#endif
