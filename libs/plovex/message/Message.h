// The library's universal record: a 32-bit what code plus named fields, each field an array of
// values of one type (see FieldArrays.h).
//
// Invariant: every value of the field table is a counted reference to an AbstractDataArray, and
// a name is never bound to arrays of two types.  Fields keep the order in which their names
// were first put; replacing a field's array keeps its place, removing and putting it again moves
// it to the end.  Arrays may be shared between messages: no mutator copies a shared array first
// (call EnsureFieldIsPrivate for that).
#ifndef PLOVEX_MESSAGE_MESSAGE_H
#define PLOVEX_MESSAGE_MESSAGE_H

#include <cstdio>

#include "support/PlovexSupport.h"
#include "util/String.h"
#include "util/Hashtable.h"
#include "util/RefCount.h"
#include "util/ObjectPool.h"
#include "util/ByteBuffer.h"
#include "dataio/Flattenable.h"
#include "message/TypeCodes.h"

namespace plovex {

class AbstractDataArray;
class Message;

typedef Ref<Message> MessageRef;
typedef ConstRef<Message> ConstMessageRef;
typedef Ref<RefCountable> RefCountableRef;
typedef ConstRef<RefCountable> ConstRefCountableRef;
typedef Ref<AbstractDataArray> AbstractDataArrayRef;

// How deep "MSGG" payloads may nest when read from outside bytes.  MessageDataArray::Unflatten
// keeps the count itself (one level per nested message it reads, on this thread), so
// Message::Unflatten needs no depth argument of its own: it only hands each payload to its
// array.  Sizes, checksums, comparisons and dumps then walk at most this deep too, since
// in-memory messages only get deeper through code that builds them.
static const uint32 MESSAGE_MAX_NESTING_DEPTH = 256;

class Message : public FlatCountable, public Cloneable, public CountedObject<Message>
{
public:
   typedef Hashtable<String, RefCountableRef> FieldTable;

   Message()
      : what(0)
   { /* empty */
   }
   explicit Message(uint32 whatCode)
      : what(whatCode)
   { /* empty */
   }
   Message(const Message& rhs);
   virtual ~Message();

   Message& operator=(const Message& rhs);

   bool operator==(const Message& rhs) const;
   bool operator!=(const Message& rhs) const { return !(*this == rhs); }

   // ---- Flattenable (FlattenedSize, Flatten and Unflatten live in MessageFlatten.cpp) ----
   bool IsFixedSize() const override { return false; }
   uint32 TypeCode() const override { return B_MESSAGE_TYPE; }
   uint32 FlattenedSize() const override;
   void Flatten(uint8* buffer) const override;
   StatusCode Unflatten(const uint8* buffer, uint32 numBytes) override;

   // A heap copy (not pooled); NULL when memory runs out.
   Cloneable* Clone() const override;

   StatusCode CopyFromImplementation(const Flattenable& copyFrom) override;

   // ---- copying ----
   // Same what code, and the same arrays: a change to an existing field shows in both.
   void BecomeLightweightCopyOf(const Message& rhs);
   void SwapContents(Message& rhs);
   // Removes every field; the what code stays.  With (releaseCachedBuffers) the table's storage goes too.
   void Clear(bool releaseCachedBuffers = false);

   // ---- the field table ----
   AbstractDataArray* GetArray(const String& name, uint32 typeCode);
   const AbstractDataArray* GetArray(const String& name, uint32 typeCode) const;
   // The array when the field exists and holds more than (index) values; writes its type code then.
   const AbstractDataArray* GetArrayAndTypeCode(const String& name, uint32 index, uint32* retTypeCode) const;
   AbstractDataArrayRef GetArrayRef(const String& name, uint32 typeCode) const;
   // The field of that name and type, or a new empty one; NULL when the name holds another type
   // or no array could be had.
   AbstractDataArray* GetOrCreateArray(const String& name, uint32 typeCode);

   bool HasName(const String& name, uint32 typeCode = B_ANY_TYPE) const
   {
      return (GetArray(name, typeCode) != nullptr);
   }
   uint32 GetNumNames(uint32 typeCode = B_ANY_TYPE) const;
   uint32 GetNumValuesInName(const String& name, uint32 typeCode = B_ANY_TYPE) const;
   StatusCode GetInfo(const String& name, uint32* optRetTypeCode = nullptr, uint32* optRetNumItems = nullptr,
                      bool* optRetIsFixedSize = nullptr) const;
   bool HasFields() const { return _entries.HasItems(); }
   const FieldTable& GetFieldTable() const { return _entries; }

   StatusCode RemoveName(const String& name) { return _entries.Remove(name); }
   // The field goes to the end of the order under its new name; a field already so named is replaced.
   StatusCode Rename(const String& oldName, const String& newName);

   // A private copy of the field's array goes into (target).
   StatusCode CopyName(const String& name, Message& target) const { return CopyName(name, target, name); }
   StatusCode CopyName(const String& name, Message& target, const String& newName) const;
   // The same array goes into (target): both then see every change to it.
   StatusCode ShareName(const String& name, Message& target) const { return ShareName(name, target, name); }
   StatusCode ShareName(const String& name, Message& target, const String& newName) const;
   StatusCode MoveName(const String& name, Message& target, const String& newName);
   StatusCode EnsureFieldIsPrivate(const String& name);

   // Makes the field's values contiguous and returns value 0's address; NULL when missing or empty.
   void* GetPointerToNormalizedFieldData(const String& name, uint32* optRetNumItems, uint32 typeCode);

   // ---- comparison ----
   bool FieldsAreSubsetOf(const Message& rhs, bool compareContents) const;

   // ---- dump and checksum (MessageDump.cpp) ----
   void AddToString(String& s, uint32 maxRecurseLevel = MUINT32_MAX, int indentLevel = 0) const;
   String ToString(uint32 maxRecurseLevel = MUINT32_MAX, int indentLevel = 0) const;
   void PrintToStream(FILE* optFile = nullptr, uint32 maxRecurseLevel = MUINT32_MAX, int indentLevel = 0) const;
   uint32 CalculateChecksum(bool countNonFlattenableFields = false) const;

   // In-memory size of one value of the type; 0 for the types held as flattenable references.
   static uint32 GetElementSize(uint32 typeCode);

   // ---- typed access ----
   StatusCode AddString(const String& name, const String& val) { return AddStringAux(name, val, false); }
   StatusCode PrependString(const String& name, const String& val) { return AddStringAux(name, val, true); }
   StatusCode AddInt8(const String& name, int8 val) { return AddTypedAux(name, B_INT8_TYPE, &val, sizeof(val), false); }
   StatusCode PrependInt8(const String& name, int8 val)
   {
      return AddTypedAux(name, B_INT8_TYPE, &val, sizeof(val), true);
   }
   StatusCode AddInt16(const String& name, int16 val)
   {
      return AddTypedAux(name, B_INT16_TYPE, &val, sizeof(val), false);
   }
   StatusCode PrependInt16(const String& name, int16 val)
   {
      return AddTypedAux(name, B_INT16_TYPE, &val, sizeof(val), true);
   }
   StatusCode AddInt32(const String& name, int32 val)
   {
      return AddTypedAux(name, B_INT32_TYPE, &val, sizeof(val), false);
   }
   StatusCode PrependInt32(const String& name, int32 val)
   {
      return AddTypedAux(name, B_INT32_TYPE, &val, sizeof(val), true);
   }
   StatusCode AddInt64(const String& name, int64 val)
   {
      return AddTypedAux(name, B_INT64_TYPE, &val, sizeof(val), false);
   }
   StatusCode PrependInt64(const String& name, int64 val)
   {
      return AddTypedAux(name, B_INT64_TYPE, &val, sizeof(val), true);
   }
   StatusCode AddBool(const String& name, bool val) { return AddTypedAux(name, B_BOOL_TYPE, &val, sizeof(val), false); }
   StatusCode PrependBool(const String& name, bool val)
   {
      return AddTypedAux(name, B_BOOL_TYPE, &val, sizeof(val), true);
   }
   StatusCode AddFloat(const String& name, float val)
   {
      return AddTypedAux(name, B_FLOAT_TYPE, &val, sizeof(val), false);
   }
   StatusCode PrependFloat(const String& name, float val)
   {
      return AddTypedAux(name, B_FLOAT_TYPE, &val, sizeof(val), true);
   }
   StatusCode AddDouble(const String& name, double val)
   {
      return AddTypedAux(name, B_DOUBLE_TYPE, &val, sizeof(val), false);
   }
   StatusCode PrependDouble(const String& name, double val)
   {
      return AddTypedAux(name, B_DOUBLE_TYPE, &val, sizeof(val), true);
   }
   StatusCode AddPointer(const String& name, const void* val)
   {
      return AddTypedAux(name, B_POINTER_TYPE, &val, sizeof(val), false);
   }
   StatusCode PrependPointer(const String& name, const void* val)
   {
      return AddTypedAux(name, B_POINTER_TYPE, &val, sizeof(val), true);
   }
   StatusCode AddPoint(const String& name, const Point& val)
   {
      return AddTypedAux(name, B_POINT_TYPE, &val, sizeof(val), false);
   }
   StatusCode PrependPoint(const String& name, const Point& val)
   {
      return AddTypedAux(name, B_POINT_TYPE, &val, sizeof(val), true);
   }
   StatusCode AddRect(const String& name, const Rect& val)
   {
      return AddTypedAux(name, B_RECT_TYPE, &val, sizeof(val), false);
   }
   StatusCode PrependRect(const String& name, const Rect& val)
   {
      return AddTypedAux(name, B_RECT_TYPE, &val, sizeof(val), true);
   }
   StatusCode AddTag(const String& name, const RefCountableRef& tag)
   {
      return AddRefAux(name, B_TAG_TYPE, tag(), &tag, sizeof(tag), false);
   }
   StatusCode PrependTag(const String& name, const RefCountableRef& tag)
   {
      return AddRefAux(name, B_TAG_TYPE, tag(), &tag, sizeof(tag), true);
   }
   StatusCode AddMessage(const String& name, const MessageRef& msg)
   {
      return AddRefAux(name, B_MESSAGE_TYPE, msg(), &msg, sizeof(msg), false);
   }
   StatusCode PrependMessage(const String& name, const MessageRef& msg)
   {
      return AddRefAux(name, B_MESSAGE_TYPE, msg(), &msg, sizeof(msg), true);
   }
   StatusCode AddFlat(const String& name, const FlatCountableRef& flat) { return AddFlatRef(name, flat, false); }
   StatusCode PrependFlat(const String& name, const FlatCountableRef& flat) { return AddFlatRef(name, flat, true); }
   // (numBytes) holds a whole number of values of the type; for the reference types it is one value.
   StatusCode AddData(const String& name, uint32 typeCode, const void* data, uint32 numBytes)
   {
      return AddDataAux(name, data, numBytes, typeCode, false);
   }

   // Saves (obj) through its SaveToArchive(Message&) into a new pooled message and adds that.
   template <class T> StatusCode AddArchiveMessage(const String& name, const T& obj);

   StatusCode FindString(const String& name, uint32 index, String& retStr) const;
   StatusCode FindString(const String& name, String& retStr) const { return FindString(name, 0, retStr); }
   StatusCode FindString(const String& name, uint32 index, const String*& retStr) const;
   StatusCode FindString(const String& name, const String*& retStr) const { return FindString(name, 0, retStr); }
   StatusCode FindString(const String& name, uint32 index, const char*& retStr) const;
   StatusCode FindString(const String& name, const char*& retStr) const { return FindString(name, 0, retStr); }
   StatusCode FindInt8(const String& name, uint32 index, int8& ret) const
   {
      return FindDataItemAux(name, index, B_INT8_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindInt8(const String& name, uint32 index, uint8& ret) const
   {
      return FindDataItemAux(name, index, B_INT8_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindInt8(const String& name, int8& ret) const { return FindInt8(name, 0, ret); }
   StatusCode FindInt8(const String& name, uint8& ret) const { return FindInt8(name, 0, ret); }
   StatusCode FindInt16(const String& name, uint32 index, int16& ret) const
   {
      return FindDataItemAux(name, index, B_INT16_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindInt16(const String& name, uint32 index, uint16& ret) const
   {
      return FindDataItemAux(name, index, B_INT16_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindInt16(const String& name, int16& ret) const { return FindInt16(name, 0, ret); }
   StatusCode FindInt16(const String& name, uint16& ret) const { return FindInt16(name, 0, ret); }
   StatusCode FindInt32(const String& name, uint32 index, int32& ret) const
   {
      return FindDataItemAux(name, index, B_INT32_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindInt32(const String& name, uint32 index, uint32& ret) const
   {
      return FindDataItemAux(name, index, B_INT32_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindInt32(const String& name, int32& ret) const { return FindInt32(name, 0, ret); }
   StatusCode FindInt32(const String& name, uint32& ret) const { return FindInt32(name, 0, ret); }
   StatusCode FindInt64(const String& name, uint32 index, int64& ret) const
   {
      return FindDataItemAux(name, index, B_INT64_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindInt64(const String& name, uint32 index, uint64& ret) const
   {
      return FindDataItemAux(name, index, B_INT64_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindInt64(const String& name, int64& ret) const { return FindInt64(name, 0, ret); }
   StatusCode FindInt64(const String& name, uint64& ret) const { return FindInt64(name, 0, ret); }
   StatusCode FindFloat(const String& name, uint32 index, float& ret) const
   {
      return FindDataItemAux(name, index, B_FLOAT_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindFloat(const String& name, float& ret) const { return FindFloat(name, 0, ret); }
   StatusCode FindPoint(const String& name, uint32 index, Point& ret) const
   {
      return FindDataItemAux(name, index, B_POINT_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindPoint(const String& name, Point& ret) const { return FindPoint(name, 0, ret); }
   StatusCode FindRect(const String& name, uint32 index, Rect& ret) const
   {
      return FindDataItemAux(name, index, B_RECT_TYPE, &ret, sizeof(ret));
   }
   StatusCode FindRect(const String& name, Rect& ret) const { return FindRect(name, 0, ret); }
   StatusCode FindTag(const String& name, uint32 index, RefCountableRef& ret) const;
   StatusCode FindTag(const String& name, RefCountableRef& ret) const { return FindTag(name, 0, ret); }
   StatusCode FindMessage(const String& name, uint32 index, MessageRef& ret) const;
   StatusCode FindMessage(const String& name, MessageRef& ret) const { return FindMessage(name, 0, ret); }
   // Deep copy of the nested message into (ret).
   StatusCode FindMessage(const String& name, uint32 index, Message& ret) const;
   StatusCode FindMessage(const String& name, Message& ret) const { return FindMessage(name, 0, ret); }
   // Any field type; raw-data items and nested messages only.
   StatusCode FindFlat(const String& name, uint32 index, FlatCountableRef& ret) const;
   StatusCode FindFlat(const String& name, FlatCountableRef& ret) const { return FindFlat(name, 0, ret); }
   StatusCode FindData(const String& name, uint32 typeCode, uint32 index, const void** data,
                       uint32* optNumBytes = nullptr) const;
   StatusCode FindData(const String& name, uint32 typeCode, const void** data, uint32* optNumBytes = nullptr) const
   {
      return FindData(name, typeCode, 0, data, optNumBytes);
   }
   StatusCode FindDataPointer(const String& name, uint32 typeCode, uint32 index, void** data,
                              uint32* optNumBytes = nullptr) const;

   StatusCode ReplaceString(bool okayToAdd, const String& name, uint32 index, const String& val);
   StatusCode ReplaceInt8(bool okayToAdd, const String& name, uint32 index, int8 val)
   {
      return ReplaceTypedAux(okayToAdd, name, index, B_INT8_TYPE, &val, sizeof(val));
   }
   StatusCode ReplaceInt16(bool okayToAdd, const String& name, uint32 index, int16 val)
   {
      return ReplaceTypedAux(okayToAdd, name, index, B_INT16_TYPE, &val, sizeof(val));
   }
   StatusCode ReplaceInt32(bool okayToAdd, const String& name, uint32 index, int32 val)
   {
      return ReplaceTypedAux(okayToAdd, name, index, B_INT32_TYPE, &val, sizeof(val));
   }
   StatusCode ReplaceInt64(bool okayToAdd, const String& name, uint32 index, int64 val)
   {
      return ReplaceTypedAux(okayToAdd, name, index, B_INT64_TYPE, &val, sizeof(val));
   }
   StatusCode ReplaceBool(bool okayToAdd, const String& name, uint32 index, bool val)
   {
      return ReplaceTypedAux(okayToAdd, name, index, B_BOOL_TYPE, &val, sizeof(val));
   }
   StatusCode ReplaceFloat(bool okayToAdd, const String& name, uint32 index, float val)
   {
      return ReplaceTypedAux(okayToAdd, name, index, B_FLOAT_TYPE, &val, sizeof(val));
   }
   StatusCode ReplaceDouble(bool okayToAdd, const String& name, uint32 index, double val)
   {
      return ReplaceTypedAux(okayToAdd, name, index, B_DOUBLE_TYPE, &val, sizeof(val));
   }
   StatusCode ReplacePointer(bool okayToAdd, const String& name, uint32 index, const void* val)
   {
      return ReplaceTypedAux(okayToAdd, name, index, B_POINTER_TYPE, &val, sizeof(val));
   }
   StatusCode ReplacePoint(bool okayToAdd, const String& name, uint32 index, const Point& val)
   {
      return ReplaceTypedAux(okayToAdd, name, index, B_POINT_TYPE, &val, sizeof(val));
   }
   StatusCode ReplaceRect(bool okayToAdd, const String& name, uint32 index, const Rect& val)
   {
      return ReplaceTypedAux(okayToAdd, name, index, B_RECT_TYPE, &val, sizeof(val));
   }
   StatusCode ReplaceTag(bool okayToAdd, const String& name, uint32 index, const RefCountableRef& tag);
   StatusCode ReplaceMessage(bool okayToAdd, const String& name, uint32 index, const MessageRef& msg);
   StatusCode ReplaceFlat(bool okayToAdd, const String& name, uint32 index, const FlatCountableRef& flat);
   StatusCode ReplaceData(bool okayToAdd, const String& name, uint32 typeCode, uint32 index, const void* data,
                          uint32 numBytes);

   // Removes the value; the field goes with its last value.
   StatusCode RemoveData(const String& name, uint32 index = 0);

   // Add only when the value differs from the default.
   StatusCode CAddString(const String& name, const String& val, const String& defVal = GetEmptyString())
   {
      return (val == defVal) ? STATUS_OK : AddString(name, val);
   }
   StatusCode CAddInt8(const String& name, int8 val, int8 defVal = 0)
   {
      return (val == defVal) ? STATUS_OK : AddInt8(name, val);
   }
   StatusCode CAddInt16(const String& name, int16 val, int16 defVal = 0)
   {
      return (val == defVal) ? STATUS_OK : AddInt16(name, val);
   }
   StatusCode CAddInt32(const String& name, int32 val, int32 defVal = 0)
   {
      return (val == defVal) ? STATUS_OK : AddInt32(name, val);
   }
   StatusCode CAddFloat(const String& name, float val, float defVal = 0.0f)
   {
      return (val == defVal) ? STATUS_OK : AddFloat(name, val);
   }
   StatusCode CAddPoint(const String& name, const Point& val, const Point& defVal = Point())
   {
      return ((val.x() == defVal.x()) && (val.y() == defVal.y())) ? STATUS_OK : AddPoint(name, val);
   }

   // The value at (index), or (defVal) when there is none.
   String GetString(const String& name, const String& defVal = GetEmptyString(), uint32 index = 0) const;
   const String* GetStringPointer(const String& name, const String* defVal = nullptr, uint32 index = 0) const;
   int8 GetInt8(const String& name, int8 defVal = 0, uint32 index = 0) const
   {
      int8 v;
      return (FindInt8(name, index, v) == STATUS_OK) ? v : defVal;
   }
   int16 GetInt16(const String& name, int16 defVal = 0, uint32 index = 0) const
   {
      int16 v;
      return (FindInt16(name, index, v) == STATUS_OK) ? v : defVal;
   }
   int32 GetInt32(const String& name, int32 defVal = 0, uint32 index = 0) const
   {
      int32 v;
      return (FindInt32(name, index, v) == STATUS_OK) ? v : defVal;
   }
   float GetFloat(const String& name, float defVal = 0.0f, uint32 index = 0) const
   {
      float v;
      return (FindFloat(name, index, v) == STATUS_OK) ? v : defVal;
   }
   Point GetPoint(const String& name, const Point& defVal = Point(), uint32 index = 0) const
   {
      Point v;
      return (FindPoint(name, index, v) == STATUS_OK) ? v : defVal;
   }
   MessageRef GetMessage(const String& name, const MessageRef& defVal = MessageRef(), uint32 index = 0) const
   {
      MessageRef v;
      return (FindMessage(name, index, v) == STATUS_OK) ? v : defVal;
   }

   uint32 what;

protected:
   StatusCode AddDataAux(const String& name, const void* data, uint32 numBytes, uint32 typeCode, bool prepend);
   StatusCode AddFlatAux(const String& name, const FlatCountableRef& flat, uint32 typeCode, bool prepend);
   StatusCode FindDataItemAux(const String& name, uint32 index, uint32 typeCode, void* setValue,
                              uint32 valueSize) const;
   StatusCode FindFlatAux(const AbstractDataArray* array, uint32 index, uint32& retNumBytes,
                          FlatCountableRef* optRetFlat, const void** retData) const;
   StatusCode ReplaceDataAux(bool okayToAdd, const String& name, uint32 index, const void* data, uint32 numBytes,
                             uint32 typeCode);
   StatusCode ReplaceFlatAux(bool okayToAdd, const String& name, uint32 index, const ByteBufferRef& bufRef,
                             uint32 typeCode);

private:
   friend class MessageFieldNameIterator;

   AbstractDataArray* GetArrayAux(const String& name, uint32 typeCode) const;
   StatusCode AddTypedAux(const String& name, uint32 typeCode, const void* item, uint32 itemSize, bool prepend);
   StatusCode AddStringAux(const String& name, const String& val, bool prepend);
   StatusCode AddRefAux(const String& name, uint32 typeCode, const RefCountable* obj, const void* item, uint32 itemSize,
                        bool prepend);
   StatusCode AddFlatRef(const String& name, const FlatCountableRef& flat, bool prepend);
   StatusCode ReplaceTypedAux(bool okayToAdd, const String& name, uint32 index, uint32 typeCode, const void* item,
                              uint32 itemSize);

   FieldTable _entries;
};

// Walks the field names of a message, in field order, optionally only those of one type.
class MessageFieldNameIterator
{
public:
   MessageFieldNameIterator()
      : _typeCode(B_ANY_TYPE)
   { /* empty */
   }
   explicit MessageFieldNameIterator(const Message& msg, uint32 typeCode = B_ANY_TYPE, uint32 flags = 0);
   ~MessageFieldNameIterator()
   { /* the table iterator lets go of the table by itself */
   }

   bool HasData() const { return _iter.HasData(); }
   const String& GetFieldName() const { return _iter.GetKey(); }
   void operator++(int)
   {
      _iter++;
      SkipNonMatchingFieldNames();
   }

private:
   void SkipNonMatchingFieldNames();

   uint32 _typeCode;
   HashtableIterator<String, RefCountableRef> _iter;
};

// ---- pool and factory functions ----
ObjectPool<Message>& GetMessagePool();
const ConstMessageRef& GetEmptyMessageRef();

MessageRef GetMessageFromPool(uint32 what = 0);
MessageRef GetMessageFromPool(const Message& copyFrom);
MessageRef GetMessageFromPool(const uint8* flatBytes, uint32 numBytes);
MessageRef GetMessageFromPool(ObjectPool<Message>& pool, uint32 what = 0);
MessageRef GetMessageFromPool(ObjectPool<Message>& pool, const Message& copyFrom);
MessageRef GetMessageFromPool(ObjectPool<Message>& pool, const uint8* flatBytes, uint32 numBytes);
MessageRef GetLightweightCopyOfMessageFromPool(const Message& copyFrom);
MessageRef GetLightweightCopyOfMessageFromPool(ObjectPool<Message>& pool, const Message& copyFrom);

// A pooled message (what code 0) into which (obj).SaveToArchive(Message&) wrote; empty on failure.
template <class T> MessageRef GetArchiveMessageFromPool(const T& obj)
{
   MessageRef msg = GetMessageFromPool(0);
   if ((msg()) && (obj.SaveToArchive(*msg()) != STATUS_OK)) msg.Reset();
   return msg;
}

template <class T> StatusCode Message::AddArchiveMessage(const String& name, const T& obj)
{
   return AddMessage(name, GetArchiveMessageFromPool(obj));
}

}  // namespace plovex

#include "message/FieldArrays.h"

#endif
