// The flattened message form ("PM00", little-endian): size, writer and reader.  The arrays
// write and read their own payloads; this file lays out the header and the entries around them.
#include <cstring>

#include "message/Message.h"
#include "message/FieldArrays.h"
#include "util/Logging.h"

namespace plovex {

namespace {

static const uint32 MESSAGE_HEADER_SIZE = 3*sizeof(uint32);  // protocol code, what code, entry count
static const uint32 ENTRY_HEADER_SIZE   = 3*sizeof(uint32);  // name length, type code, payload length

// Nesting of the message being sized or written, counted on this thread: 1 for the message
// the caller asked about, 2 for the messages nested in it, and so on.  A message built in
// memory may nest deeper than any reader accepts (or even hold itself), so past the limit a
// message is cut short instead of recursing on; see WriteRefusedForm().
thread_local uint32 _flattenDepth = 0;

class FlattenDepthGuard
{
public:
   FlattenDepthGuard() {_flattenDepth++;}
   ~FlattenDepthGuard() {_flattenDepth--;}

   FlattenDepthGuard(const FlattenDepthGuard&) = delete;
   FlattenDepthGuard& operator=(const FlattenDepthGuard&) = delete;

   // The top message is level 0; the reader accepts MESSAGE_MAX_NESTING_DEPTH levels below it.
   bool IsTooDeep() const {return (_flattenDepth > MESSAGE_MAX_NESTING_DEPTH+1);}
};

inline void WriteLE32(uint8* buffer, uint32& offset, uint32 v)
{
   buffer[offset+0] = (uint8)(v);
   buffer[offset+1] = (uint8)(v>>8);
   buffer[offset+2] = (uint8)(v>>16);
   buffer[offset+3] = (uint8)(v>>24);
   offset += 4;
}

inline StatusCode ReadLE32(const uint8* buffer, uint32 numBytes, uint32& offset, uint32& retVal)
{
   if (sizeof(uint32) > numBytes-offset) return STATUS_ERROR;  // offset <= numBytes always
   const uint8* p = buffer+offset;
   retVal = ((uint32)p[0]) | (((uint32)p[1])<<8) | (((uint32)p[2])<<16) | (((uint32)p[3])<<24);
   offset += 4;
   return STATUS_OK;
}

inline const AbstractDataArray* ArrayOf(const RefCountableRef& ref) {return static_cast<const AbstractDataArray*>(ref());}

// The payload length an array will write, in 64 bits: an array of references to large objects
// can describe more than 4 GB while holding little memory, and its own 32-bit sum would wrap.
uint64 GetPayloadSize64(const AbstractDataArray* a)
{
   const uint32 n = a->GetNumItems();
   if (a->ElementsAreFixedSize()) return (n > 0) ? (((uint64)n)*a->GetItemSize(0)) : 0;

   uint64 total = (a->TypeCode() == B_MESSAGE_TYPE) ? 0 : sizeof(uint32);  // every variable-size array but the message array writes its count
   for (uint32 i=0; i<n; i++) total += sizeof(uint32) + (uint64) a->GetItemSize(i);
   return total;
}

// 64-bit size of the message's flattened form, by the size formula.
uint64 GetFlattenedSize64(const Message& msg)
{
   uint64 total = MESSAGE_HEADER_SIZE;
   for (HashtableIterator<String, RefCountableRef> it(msg.GetFieldTable(), HTIT_FLAG_NOREGISTER); it.HasData(); it++)
   {
      const AbstractDataArray* a = ArrayOf(it.GetValue());
      if ((a)&&(a->IsFlattenable())) total += ENTRY_HEADER_SIZE + it.GetKey().FlattenedSize() + GetPayloadSize64(a);
   }
   return total;
}

// An empty reference in a message array is written as a size of 0, and a nested message of
// no bytes cannot be read back: the writer says so when it writes one.
bool HasEmptyReference(const AbstractDataArray* a)
{
   const uint32 n = a->GetNumItems();
   for (uint32 i=0; i<n; i++)
   {
      const void* loc;
      if ((a->FindDataItem(i, &loc) == STATUS_OK)&&(static_cast<const MessageRef*>(loc)->GetItemPointer() == NULL)) return true;
   }
   return false;
}

// A message that cannot be written faithfully (nested past the reader's limit, or larger than
// the format's 32-bit sizes can describe) is written as a header that announces one entry and
// holds none.  Every reader refuses it, so nothing is silently lost.
void WriteRefusedForm(const Message& msg, uint8* buffer)
{
   uint32 offset = 0;
   WriteLE32(buffer, offset, CURRENT_PROTOCOL_VERSION);
   WriteLE32(buffer, offset, msg.what);
   WriteLE32(buffer, offset, 1);
}

}  // namespace

uint32 Message::FlattenedSize() const
{
   FlattenDepthGuard dg;
   if (dg.IsTooDeep()) return MESSAGE_HEADER_SIZE;

   const uint64 size = GetFlattenedSize64(*this);
   return (size > MUINT32_MAX) ? MESSAGE_HEADER_SIZE : (uint32) size;
}

void Message::Flatten(uint8* buffer) const
{
   FlattenDepthGuard dg;
   if (dg.IsTooDeep())
   {
      LogTime(LOG_LEVEL_ERRORS, "Message %p:  Nested more than %u levels deep, written in a form no reader accepts!\n", (const void*)this, MESSAGE_MAX_NESTING_DEPTH);
      WriteRefusedForm(*this, buffer);
      return;
   }
   if (GetFlattenedSize64(*this) > MUINT32_MAX)
   {
      LogTime(LOG_LEVEL_ERRORS, "Message %p:  Flattened size exceeds 4 GB, written in a form no reader accepts!\n", (const void*)this);
      WriteRefusedForm(*this, buffer);
      return;
   }

   uint32 offset = 0;
   WriteLE32(buffer, offset, CURRENT_PROTOCOL_VERSION);
   WriteLE32(buffer, offset, what);
   const uint32 countOffset = offset;
   offset += sizeof(uint32);

   uint32 numWritten = 0;
   for (HashtableIterator<String, RefCountableRef> it(_entries, HTIT_FLAG_NOREGISTER); it.HasData(); it++)
   {
      const AbstractDataArray* a = ArrayOf(it.GetValue());
      if ((a == NULL)||(a->IsFlattenable() == false)) continue;

      const String& name = it.GetKey();
      if ((a->TypeCode() == B_MESSAGE_TYPE)&&(HasEmptyReference(a)))
      {
         LogTime(LOG_LEVEL_ERRORS, "Message %p:  Field [%s] holds an empty message reference; it is written with size 0, which no reader accepts!\n", (const void*)this, name.Cstr());
      }
      const uint32 nameSize = name.FlattenedSize();
      WriteLE32(buffer, offset, nameSize);
      memcpy(buffer+offset, name.Cstr(), nameSize);  // the name's characters and its zero byte
      offset += nameSize;
      WriteLE32(buffer, offset, a->TypeCode());
      const uint32 payloadSize = a->FlattenedSize();
      WriteLE32(buffer, offset, payloadSize);
      a->Flatten(buffer+offset);
      offset += payloadSize;
      numWritten++;
   }

   uint32 countPos = countOffset;
   WriteLE32(buffer, countPos, numWritten);
}

StatusCode Message::Unflatten(const uint8* buffer, uint32 inputBufferBytes)
{
   Clear(false);
   if (buffer == NULL) inputBufferBytes = 0;  // nothing to read then

   uint32 offset = 0;
   uint32 protocol;
   if (ReadLE32(buffer, inputBufferBytes, offset, protocol) != STATUS_OK)
   {
      LogTime(LOG_LEVEL_DEBUG, "Message %p:  Couldn't read message protocol version! (inputBufferBytes=%u)\n", (const void*)this, inputBufferBytes);
      return STATUS_ERROR;
   }
   if (protocol != CURRENT_PROTOCOL_VERSION)
   {
      LogTime(LOG_LEVEL_DEBUG, "Message %p:  Unexpected message protocol version %u (inputBufferBytes=%u)\n", (const void*)this, protocol, inputBufferBytes);
      return STATUS_ERROR;
   }

   if (ReadLE32(buffer, inputBufferBytes, offset, what) != STATUS_OK)
   {
      LogTime(LOG_LEVEL_DEBUG, "Message %p:  Couldn't read what-code! (inputBufferBytes=%u)\n", (const void*)this, inputBufferBytes);
      return STATUS_ERROR;
   }

   uint32 numEntries;
   if (ReadLE32(buffer, inputBufferBytes, offset, numEntries) != STATUS_OK)
   {
      LogTime(LOG_LEVEL_DEBUG, "Message %p:  Couldn't read number-of-entries! (inputBufferBytes=%u, what=%u)\n", (const void*)this, inputBufferBytes, what);
      return STATUS_ERROR;
   }

   String entryName;
   for (uint32 i=0; i<numEntries; i++)
   {
      uint32 nameLength;
      if (ReadLE32(buffer, inputBufferBytes, offset, nameLength) != STATUS_OK)
      {
         LogTime(LOG_LEVEL_DEBUG, "Message %p:  Error reading entry name length! (inputBufferBytes=%u, what=%u i=%u/%u)\n", (const void*)this, inputBufferBytes, what, i, numEntries);
         return STATUS_ERROR;
      }

      const uint32 nameRemaining = inputBufferBytes-offset;
      if (nameLength > nameRemaining)
      {
         LogTime(LOG_LEVEL_DEBUG, "Message %p:  Entry name length too long! (inputBufferBytes=%u, what=%u i=%u/%u nameLength=%u/%u)\n", (const void*)this, inputBufferBytes, what, i, numEntries, nameLength, nameRemaining);
         return STATUS_ERROR;
      }

      if (entryName.Unflatten(buffer+offset, nameLength) != STATUS_OK)
      {
         LogTime(LOG_LEVEL_DEBUG, "Message %p:  Unable to unflatten entry name! (inputBufferBytes=%u, what=%u i=%u/%u nameLength=%u)\n", (const void*)this, inputBufferBytes, what, i, numEntries, nameLength);
         return STATUS_ERROR;
      }
      offset += nameLength;

      uint32 tc;
      if (ReadLE32(buffer, inputBufferBytes, offset, tc) != STATUS_OK)
      {
         LogTime(LOG_LEVEL_DEBUG, "Message %p:  Unable to read entry type code! (inputBufferBytes=%u, what=%u i=%u/%u entryName=[%s])\n", (const void*)this, inputBufferBytes, what, i, numEntries, entryName.Cstr());
         return STATUS_ERROR;
      }

      uint32 eLength;
      if (ReadLE32(buffer, inputBufferBytes, offset, eLength) != STATUS_OK)
      {
         LogTime(LOG_LEVEL_DEBUG, "Message %p:  Unable to read data length! (inputBufferBytes=%u, what=%u i=%u/%u tc=%u entryName=[%s])\n", (const void*)this, inputBufferBytes, what, i, numEntries, tc, entryName.Cstr());
         return STATUS_ERROR;
      }

      const uint32 dataRemaining = inputBufferBytes-offset;
      if (eLength > dataRemaining)
      {
         LogTime(LOG_LEVEL_DEBUG, "Message %p:  Data length is too long! (inputBufferBytes=%u, what=%u i=%u/%u tc=%u eLength=%u/%u entryName=[%s])\n", (const void*)this, inputBufferBytes, what, i, numEntries, tc, eLength, dataRemaining, entryName.Cstr());
         return STATUS_ERROR;
      }

      // "ANYT" is the lookup wildcard, never a field's type: an entry claiming it would get
      // whatever field already holds its name.
      AbstractDataArray* a = (tc == B_ANY_TYPE) ? NULL : GetOrCreateArray(entryName, tc);
      if (a == NULL)
      {
         LogTime(LOG_LEVEL_DEBUG, "Message %p:  Unable to create data array object!  (inputBufferBytes=%u, what=%u i=%u/%u tc=%u entryName=[%s])\n", (const void*)this, inputBufferBytes, what, i, numEntries, tc, entryName.Cstr());
         return STATUS_ERROR;
      }

      // Pointers and tags mean nothing outside the process that held them: such entries are
      // refused here and never reach their arrays.
      if ((a->IsFlattenable() == false)||(a->Unflatten(buffer+offset, eLength) != STATUS_OK))
      {
         LogTime(LOG_LEVEL_DEBUG, "Message %p:  Unable to unflatten data array object!  (inputBufferBytes=%u, what=%u i=%u/%u tc=%u entryName=[%s])\n", (const void*)this, inputBufferBytes, what, i, numEntries, tc, entryName.Cstr());
         Clear(false);
         return STATUS_ERROR;
      }
      offset += eLength;
   }
   return STATUS_OK;
}

}  // namespace plovex
