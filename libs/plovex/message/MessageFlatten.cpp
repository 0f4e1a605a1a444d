// The flattened message form ("PM00", little-endian): size, writer and reader.  The arrays
// write and read their own payloads; this file lays out the header and the entries around them.
#include <cstring>

#include "message/Message.h"
#include "message/FieldArrays.h"
#include "message/WireFormat.h"
#include "util/Logging.h"

namespace plovex {

namespace {

static const uint32 MESSAGE_HEADER_SIZE = 3 * sizeof(uint32);  // protocol code, what code, entry count
static const uint32 ENTRY_HEADER_SIZE   = 3 * sizeof(uint32);  // name length, type code, payload length

// Walks that start afresh from a message held in a raw-data field nest through the call stack
// without adding format levels; this bounds them.
static const uint32 MAX_SIZE_WALK_FRAMES = 2 * MESSAGE_MAX_NESTING_DEPTH + 2;

inline const AbstractDataArray* ArrayOf(const RefCountableRef& ref)
{
   return static_cast<const AbstractDataArray*>(ref());
}

// What one sizing walk learned about one message of the tree.
struct SizeInfo
{
   enum { IN_PROGRESS = 0, DONE, FAILED };

   SizeInfo()
      : size(0)
      , height(0)
      , state(IN_PROGRESS)
   { /* empty */
   }
   SizeInfo(uint64 s, uint32 h, uint32 st)
      : size(s)
      , height(h)
      , state(st)
   { /* empty */
   }

   uint64 size;    // flattened size, in 64 bits
   uint32 height;  // levels of nested messages below this one
   uint32 state;   // IN_PROGRESS while the walk is inside this message
};

// A small open-addressing table from message address to SizeInfo.  Emptied in constant time
// by moving to a new generation; it keeps its slots for the next call.
class SizeTable
{
public:
   SizeTable()
      : _slots(nullptr)
      , _capacity(0)
      , _count(0)
      , _generation(1)
   { /* empty */
   }
   ~SizeTable() { PlovexFree(_slots); }

   SizeTable(const SizeTable&)            = delete;
   SizeTable& operator=(const SizeTable&) = delete;

   void Clear()
   {
      _count = 0;
      if (++_generation == 0)  // wrapped: stale stamps could come back to life
      {
         if (_slots) memset(static_cast<void*>(_slots), 0, _capacity * sizeof(Slot));
         _generation = 1;
      }
   }

   SizeInfo* Get(const Message* key) const
   {
      if (_count == 0) return nullptr;
      const uint32 mask = _capacity - 1;
      for (uint32 i = Hash(key) & mask; _slots[i].generation == _generation; i = (i + 1) & mask)
         if (_slots[i].key == key) return &_slots[i].info;
      return nullptr;
   }

   // A new key only; NULL when no memory could be had.
   SizeInfo* Insert(const Message* key, const SizeInfo& info)
   {
      if ((((uint64) _count + 1) * 2 > _capacity) && (Grow() != STATUS_OK)) return nullptr;
      Slot* slot       = FreeSlotFor(key);
      slot->key        = key;
      slot->generation = _generation;
      slot->info       = info;
      _count++;
      return &slot->info;
   }

private:
   struct Slot
   {
      const Message* key;
      uint32 generation;  // live when equal to the table's
      SizeInfo info;
   };

   static uint32 Hash(const Message* key)
   {
      const uint64 k = (uint64) (uintptr_t) key;
      return (uint32) ((k * 0x9E3779B97F4A7C15ULL) >> 32);
   }

   Slot* FreeSlotFor(const Message* key)
   {
      const uint32 mask = _capacity - 1;
      uint32 i          = Hash(key) & mask;
      while (_slots[i].generation == _generation) i = (i + 1) & mask;
      return &_slots[i];
   }

   StatusCode Grow()
   {
      const uint32 newCapacity = (_capacity == 0) ? 64 : _capacity * 2;
      if (newCapacity < _capacity) return STATUS_ERROR;
      Slot* newSlots = static_cast<Slot*>(PlovexMalloc(newCapacity * sizeof(Slot)));
      if (newSlots == nullptr) return STATUS_ERROR;
      memset(static_cast<void*>(newSlots), 0, newCapacity * sizeof(Slot));

      Slot* oldSlots             = _slots;
      const uint32 oldCapacity   = _capacity;
      const uint32 oldGeneration = _generation;
      _slots                     = newSlots;
      _capacity                  = newCapacity;
      _generation                = 1;
      for (uint32 i = 0; i < oldCapacity; i++)
      {
         if (oldSlots[i].generation != oldGeneration) continue;
         Slot* s       = FreeSlotFor(oldSlots[i].key);
         *s            = oldSlots[i];
         s->generation = _generation;
      }
      PlovexFree(oldSlots);
      return STATUS_OK;
   }

   Slot* _slots;
   uint32 _capacity;  // a power of two, or 0
   uint32 _count;
   uint32 _generation;
};

// Sizes of the messages of the tree being flattened, worked out once by the outermost call.
// Without it every level would size its whole subtree again (once for its payload length, once
// per nested size field), and a tree that shares nested messages would be sized once per path.
// The tree must not change while it is flattened, so the sizes hold for the whole call.
class SizeCache
{
public:
   SizeCache()
      : _users(0)
      , _frames(0)
      , _holdsItself(false)
   { /* empty */
   }

   void Begin()
   {
      if (_users++ == 0)
      {
         _sizes.Clear();
         _holdsItself = false;
      }
   }
   void End() { --_users; }

   // The size this message writes as the outermost message: false when it cannot be written
   // faithfully (nested past the reader's limit, holding itself, or over 4 GB).  A tree that
   // holds itself anywhere is refused whole, whichever way the walk came upon the loop.
   bool GetWritableSize(const Message& msg, uint32& retSize)
   {
      uint64 size   = 0;
      uint32 height = 0;
      bool ok;
      const SizeInfo* si = _sizes.Get(&msg);
      if (si)
      {
         if (si->state == SizeInfo::IN_PROGRESS) _holdsItself = true;  // asked about an ancestor
         ok     = (si->state == SizeInfo::DONE);
         size   = si->size;
         height = si->height;
      }
      else ok = Walk(msg, 0, size, height);

      if ((_holdsItself) || (ok == false) || (height > MESSAGE_MAX_NESTING_DEPTH) || (size > MUINT32_MAX)) return false;
      retSize = (uint32) size;
      return true;
   }

private:
   bool Walk(const Message& msg, uint32 level, uint64& retSize, uint32& retHeight)
   {
      const SizeInfo* known = _sizes.Get(&msg);
      if (known)
      {
         if (known->state == SizeInfo::IN_PROGRESS) _holdsItself = true;
         if ((known->state != SizeInfo::DONE) || (level + known->height > MESSAGE_MAX_NESTING_DEPTH)) return false;
         retSize   = known->size;
         retHeight = known->height;
         return true;
      }
      if (level > MESSAGE_MAX_NESTING_DEPTH) return false;
      if (_frames >= MAX_SIZE_WALK_FRAMES)
      {
         _holdsItself = true;
         return false;
      }  // only a loop gets here

      // Without room in the table we walk on untracked: slower, but the same sizes and the same
      // verdicts (a loop is then caught by the depth or frame limit), so that a FlattenedSize()
      // and the Flatten() after it agree whatever memory either of them got.
      (void) _sizes.Insert(&msg, SizeInfo());

      _frames++;
      uint64 total  = MESSAGE_HEADER_SIZE;
      uint32 height = 0;
      bool ok       = true;
      for (HashtableIterator<String, RefCountableRef> it(msg.GetFieldTable(), HTIT_FLAG_NOREGISTER);
           (ok) && (it.HasData()); it++)
      {
         const AbstractDataArray* a = ArrayOf(it.GetValue());
         if ((a == nullptr) || (a->IsFlattenable() == false)) continue;

         const uint32 n = a->GetNumItems();
         uint64 payload = 0;
         if (a->TypeCode() == B_MESSAGE_TYPE)
         {
            // The reader counts a level for every message field it reads, even an empty one.
            if (height < 1) height = 1;
            for (uint32 i = 0; (ok) && (i < n); i++)
            {
               const void* loc;
               const Message* sub = (a->FindDataItem(i, &loc) == STATUS_OK)
                                       ? static_cast<const MessageRef*>(loc)->GetItemPointer()
                                       : nullptr;
               uint64 subSize     = 0;
               uint32 subHeight   = 0;
               if ((sub) && (Walk(*sub, level + 1, subSize, subHeight) == false)) ok = false;
               payload += sizeof(uint32) + subSize;  // an empty reference is a size of 0
               if ((sub) && (subHeight + 1 > height)) height = subHeight + 1;
            }
         }
         else if (a->ElementsAreFixedSize()) payload = (n > 0) ? ((uint64) n) * a->GetItemSize(0) : 0;
         else
         {
            // Strings and raw data write their count.  A message held as raw data is sized
            // through its own FlattenedSize(), as a message of its own.
            payload = sizeof(uint32);
            for (uint32 i = 0; i < n; i++) payload += sizeof(uint32) + (uint64) a->GetItemSize(i);
         }
         total += ENTRY_HEADER_SIZE + it.GetKey().FlattenedSize() + payload;
      }
      _frames--;

      SizeInfo* si = _sizes.Get(&msg);  // the table may have grown meanwhile
      if (si) *si = ok ? SizeInfo(total, height, SizeInfo::DONE) : SizeInfo(0, 0, SizeInfo::FAILED);
      if (ok == false) return false;
      retSize   = total;
      retHeight = height;
      return true;
   }

   uint32 _users;
   uint32 _frames;
   bool _holdsItself;
   SizeTable _sizes;
};

SizeCache& GetSizeCache()
{
   static thread_local SizeCache _cache;
   return _cache;
}

class SizeCacheUser
{
public:
   SizeCacheUser() { GetSizeCache().Begin(); }
   ~SizeCacheUser() { GetSizeCache().End(); }

   SizeCacheUser(const SizeCacheUser&)            = delete;
   SizeCacheUser& operator=(const SizeCacheUser&) = delete;
};

// An empty reference in a message array is written as a size of 0, and a nested message of
// no bytes cannot be read back: the writer says so when it writes one.
bool HasEmptyReference(const AbstractDataArray* a)
{
   const uint32 n = a->GetNumItems();
   for (uint32 i = 0; i < n; i++)
   {
      const void* loc;
      if ((a->FindDataItem(i, &loc) == STATUS_OK) && (static_cast<const MessageRef*>(loc)->GetItemPointer() == nullptr))
         return true;
   }
   return false;
}

// A message that cannot be written faithfully (nested past the reader's limit, holding itself,
// or larger than the format's 32-bit sizes can describe) is written as a header that announces
// one entry and holds none.  Every reader refuses it, so nothing is silently cut short.
void WriteRefusedForm(const Message& msg, uint8* buffer)
{
   uint32 offset = 0;
   WriteLE32(buffer, offset, CURRENT_PROTOCOL_VERSION);
   WriteLE32(buffer, offset, msg.what);
   WriteLE32(buffer, offset, 1);
}

// Sizes an empty field table for the entries a buffer announces, so that reading them does not
// grow it step by step.  The size is the one the table's own doubling would reach for that
// many fields.  The count comes from outside: it is taken at most as far as the remaining
// bytes can describe, and only for small tables (larger ones gain little from it).
static const uint32 MAX_RESERVED_FIELDS = 1024;

void ReserveFieldTable(Message::FieldTable& table, uint32 numEntries, uint32 bytesRemaining)
{
   if (table.HasItems()) return;
   const uint32 maxEntries = plovexMin(plovexMin(numEntries, bytesRemaining / ENTRY_HEADER_SIZE), MAX_RESERVED_FIELDS);
   uint32 slots            = table.GetNumAllocatedItemSlots();
   if ((slots == 0) || (slots >= maxEntries)) return;
   while (slots < maxEntries) slots *= 2;
   (void) table.EnsureSize(slots);  // on failure the insertions grow it as usual
}

}  // namespace

uint32 Message::FlattenedSize() const
{
   SizeCacheUser scu;
   uint32 size;
   return GetSizeCache().GetWritableSize(*this, size) ? size : MESSAGE_HEADER_SIZE;
}

void Message::Flatten(uint8* buffer) const
{
   SizeCacheUser scu;
   uint32 size;
   if (GetSizeCache().GetWritableSize(*this, size) == false)
   {
      LogTime(
         LOG_LEVEL_ERRORS,
         "Message %p:  Nested more than %u levels deep, holding itself, or larger than 4 GB flattened: written in a form no reader accepts!\n",
         (const void*) this, MESSAGE_MAX_NESTING_DEPTH);
      WriteRefusedForm(*this, buffer);
      return;
   }

   uint32 offset = 0;
   WriteLE32(buffer, offset, CURRENT_PROTOCOL_VERSION);
   WriteLE32(buffer, offset, what);
   const uint32 countOffset = offset;
   offset += sizeof(uint32);

   uint32 numWritten = 0;
   _entries.ForEachPair([this, buffer, &offset, &numWritten](const String& name, const RefCountableRef& field) {
      const AbstractDataArray* a = ArrayOf(field);
      if ((a == nullptr) || (a->IsFlattenable() == false)) return;

      if ((a->TypeCode() == B_MESSAGE_TYPE) && (HasEmptyReference(a)))
      {
         LogTime(
            LOG_LEVEL_ERRORS,
            "Message %p:  Field [%s] holds an empty message reference; it is written with size 0, which no reader accepts!\n",
            (const void*) this, name.Cstr());
      }
      const uint32 nameSize = name.FlattenedSize();
      WriteLE32(buffer, offset, nameSize);
      memcpy(buffer + offset, name.Cstr(), nameSize);  // the name's characters and its zero byte
      offset += nameSize;
      WriteLE32(buffer, offset, a->TypeCode());
      const uint32 payloadSize = a->FlattenedSize();
      WriteLE32(buffer, offset, payloadSize);
      a->Flatten(buffer + offset);
      offset += payloadSize;
      numWritten++;
   });

   uint32 countPos = countOffset;
   WriteLE32(buffer, countPos, numWritten);
}

StatusCode Message::Unflatten(const uint8* buffer, uint32 inputBufferBytes)
{
   Clear(false);
   if (buffer == nullptr) inputBufferBytes = 0;  // nothing to read then
   LEReader in(buffer, inputBufferBytes);

   uint32 protocol;
   PLOVEX_READ_LE32_OR_FAIL(in, protocol,
                            "Message %p:  Couldn't read message protocol version! (inputBufferBytes=%u)\n",
                            (const void*) this, inputBufferBytes);
   if (protocol != CURRENT_PROTOCOL_VERSION)
   {
      LogTime(LOG_LEVEL_DEBUG, "Message %p:  Unexpected message protocol version %u (inputBufferBytes=%u)\n",
              (const void*) this, protocol, inputBufferBytes);
      return STATUS_ERROR;
   }
   PLOVEX_READ_LE32_OR_FAIL(in, what, "Message %p:  Couldn't read what-code! (inputBufferBytes=%u)\n",
                            (const void*) this, inputBufferBytes);

   uint32 numEntries;
   PLOVEX_READ_LE32_OR_FAIL(in, numEntries,
                            "Message %p:  Couldn't read number-of-entries! (inputBufferBytes=%u, what=%u)\n",
                            (const void*) this, inputBufferBytes, what);

   ReserveFieldTable(_entries, numEntries, in.GetNumBytesRemaining());

   String entryName;
   for (uint32 i = 0; i < numEntries; i++)
   {
      uint32 nameLength;
      PLOVEX_READ_LE32_OR_FAIL(in, nameLength,
                               "Message %p:  Error reading entry name length! (inputBufferBytes=%u, what=%u i=%u/%u)\n",
                               (const void*) this, inputBufferBytes, what, i, numEntries);

      const uint32 nameRemaining = in.GetNumBytesRemaining();
      const uint8* nameBytes     = in.Take(nameLength);
      if (nameBytes == nullptr)
      {
         LogTime(LOG_LEVEL_DEBUG,
                 "Message %p:  Entry name length too long! (inputBufferBytes=%u, what=%u i=%u/%u nameLength=%u/%u)\n",
                 (const void*) this, inputBufferBytes, what, i, numEntries, nameLength, nameRemaining);
         return STATUS_ERROR;
      }
      if (entryName.Unflatten(nameBytes, nameLength) != STATUS_OK)
      {
         LogTime(LOG_LEVEL_DEBUG,
                 "Message %p:  Unable to unflatten entry name! (inputBufferBytes=%u, what=%u i=%u/%u nameLength=%u)\n",
                 (const void*) this, inputBufferBytes, what, i, numEntries, nameLength);
         return STATUS_ERROR;
      }

      uint32 tc, eLength;
      PLOVEX_READ_LE32_OR_FAIL(
         in, tc, "Message %p:  Unable to read entry type code! (inputBufferBytes=%u, what=%u i=%u/%u entryName=[%s])\n",
         (const void*) this, inputBufferBytes, what, i, numEntries, entryName.Cstr());
      PLOVEX_READ_LE32_OR_FAIL(
         in, eLength,
         "Message %p:  Unable to read data length! (inputBufferBytes=%u, what=%u i=%u/%u tc=%u entryName=[%s])\n",
         (const void*) this, inputBufferBytes, what, i, numEntries, tc, entryName.Cstr());

      const uint32 dataRemaining = in.GetNumBytesRemaining();
      const uint8* payload       = in.Take(eLength);
      if (payload == nullptr)
      {
         LogTime(
            LOG_LEVEL_DEBUG,
            "Message %p:  Data length is too long! (inputBufferBytes=%u, what=%u i=%u/%u tc=%u eLength=%u/%u entryName=[%s])\n",
            (const void*) this, inputBufferBytes, what, i, numEntries, tc, eLength, dataRemaining, entryName.Cstr());
         return STATUS_ERROR;
      }

      // "ANYT" is the lookup wildcard, never a field's type: an entry claiming it would get
      // whatever field already holds its name.
      AbstractDataArray* a = (tc == B_ANY_TYPE) ? nullptr : GetOrCreateArray(entryName, tc);
      if (a == nullptr)
      {
         LogTime(
            LOG_LEVEL_DEBUG,
            "Message %p:  Unable to create data array object!  (inputBufferBytes=%u, what=%u i=%u/%u tc=%u entryName=[%s])\n",
            (const void*) this, inputBufferBytes, what, i, numEntries, tc, entryName.Cstr());
         return STATUS_ERROR;
      }

      // Pointers and tags mean nothing outside the process that held them: such entries are
      // refused here and never reach their arrays.
      if ((a->IsFlattenable() == false) || (a->Unflatten(payload, eLength) != STATUS_OK))
      {
         LogTime(
            LOG_LEVEL_DEBUG,
            "Message %p:  Unable to unflatten data array object!  (inputBufferBytes=%u, what=%u i=%u/%u tc=%u entryName=[%s])\n",
            (const void*) this, inputBufferBytes, what, i, numEntries, tc, entryName.Cstr());
         Clear(false);
         return STATUS_ERROR;
      }
   }
   return STATUS_OK;
}

}  // namespace plovex
