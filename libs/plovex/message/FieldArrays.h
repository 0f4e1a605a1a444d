// Field arrays: the reference-counted, pooled holders of one message field's values.  Every
// array keeps its values, in field order, in a Queue of its item type; each class writes and
// reads its own payload of the flattened message form.
#ifndef PLOVEX_MESSAGE_FIELDARRAYS_H
#define PLOVEX_MESSAGE_FIELDARRAYS_H

#include <type_traits>

#include "support/PlovexSupport.h"
#include "util/Queue.h"
#include "util/String.h"
#include "util/ObjectPool.h"
#include "util/ByteBuffer.h"
#include "dataio/Flattenable.h"
#include "message/TypeCodes.h"
#include "message/Message.h"
#include "message/WireFormat.h"

namespace plovex {

class AbstractDataArray : public FlatCountable, public CountedObject<AbstractDataArray>
{
public:
   AbstractDataArray()
   { /* empty */
   }
   virtual ~AbstractDataArray()
   { /* empty */
   }

   // (numBytes) must be the in-memory size of one item; a NULL item appends the default value.
   virtual StatusCode AddDataItem(const void* item, uint32 numBytes)                   = 0;
   virtual StatusCode RemoveDataItem(uint32 index)                                     = 0;
   virtual StatusCode PrependDataItem(const void* item, uint32 numBytes)               = 0;
   virtual void Clear(bool releaseDataBuffers)                                         = 0;
   virtual void Normalize()                                                            = 0;
   virtual StatusCode FindDataItem(uint32 index, const void** setDataLoc) const        = 0;
   virtual StatusCode ReplaceDataItem(uint32 index, const void* data, uint32 numBytes) = 0;
   virtual uint32 GetItemSize(uint32 index) const                                      = 0;
   virtual uint32 GetNumItems() const                                                  = 0;
   virtual uint32 CalculateChecksum(bool countNonFlattenableFields) const              = 0;
   virtual bool ElementsAreFixedSize() const                                           = 0;
   bool IsFixedSize() const override { return false; }
   // A new array of the same class from its pool, holding copies of the values (references
   // stay shared); empty when no array or no memory could be had.
   virtual AbstractDataArrayRef Clone() const = 0;
   // Whether a message writes this field when it flattens.
   virtual bool IsFlattenable() const                                                 = 0;
   virtual void AddToString(String& s, uint32 maxRecurseLevel, int indentLevel) const = 0;
   virtual bool AreContentsEqual(const AbstractDataArray* rhs) const                  = 0;

   bool IsEmpty() const { return (GetNumItems() == 0); }
   bool IsEqualTo(const AbstractDataArray* rhs, bool compareContents) const;
};

// Value copies that can fail (a String's heap buffer) report it; the rest cannot fail.
template <typename T> struct FieldItemOps
{
   static StatusCode Append(Queue<T>& q, const T& v) { return q.AddTail(v); }
   static StatusCode Prepend(Queue<T>& q, const T& v) { return q.AddHead(v); }
   static StatusCode Assign(T& slot, const T& v)
   {
      slot = v;
      return STATUS_OK;
   }
};

// Reads one value from caller bytes, which may lie at any alignment.
template <typename T> inline void ReadFieldItemRaw(T& dst, const void* src)
{
   if constexpr (std::is_trivially_copyable<T>::value) memcpy(static_cast<void*>(&dst), src, sizeof(T));
   else dst = *static_cast<const T*>(src);
}
// Any non-zero byte is true (a bool holding another bit pattern would be undefined).
inline void ReadFieldItemRaw(bool& dst, const void* src)
{
   dst = (*static_cast<const uint8*>(src) != 0);
}

template <> struct FieldItemOps<String>
{
   // The copy is made before the queue grows, so (v) may live in the queue itself.
   static StatusCode Append(Queue<String>& q, const String& v)
   {
      String tmp;
      if (tmp.SetFromString(v) != STATUS_OK) return STATUS_ERROR;
      String* slot = q.AddTailAndGet();
      if (slot == nullptr) return STATUS_ERROR;
      slot->SwapContents(tmp);
      return STATUS_OK;
   }
   static StatusCode Prepend(Queue<String>& q, const String& v)
   {
      String tmp;
      if (tmp.SetFromString(v) != STATUS_OK) return STATUS_ERROR;
      String* slot = q.AddHeadAndGet();
      if (slot == nullptr) return STATUS_ERROR;
      slot->SwapContents(tmp);
      return STATUS_OK;
   }
   static StatusCode Assign(String& slot, const String& v) { return (&slot == &v) ? STATUS_OK : slot.SetFromString(v); }
};

template <typename DataType> class FixedSizeDataArray : public AbstractDataArray
{
public:
   FixedSizeDataArray()
   { /* empty */
   }
   virtual ~FixedSizeDataArray()
   { /* empty */
   }

   StatusCode AddDataItem(const void* item, uint32 numBytes) override { return InsertItem(item, numBytes, false); }
   StatusCode PrependDataItem(const void* item, uint32 numBytes) override { return InsertItem(item, numBytes, true); }
   StatusCode RemoveDataItem(uint32 index) override { return _data.RemoveItemAt(index); }
   void Clear(bool releaseDataBuffers) override { _data.Clear(releaseDataBuffers); }
   void Normalize() override { _data.Normalize(); }

   StatusCode FindDataItem(uint32 index, const void** setDataLoc) const override
   {
      const DataType* p = _data.GetItemAt(index);
      if (p == nullptr) return STATUS_ERROR;
      *setDataLoc = p;
      return STATUS_OK;
   }

   StatusCode ReplaceDataItem(uint32 index, const void* data, uint32 numBytes) override
   {
      if ((numBytes != sizeof(DataType)) || (data == nullptr)) return STATUS_ERROR;
      DataType* slot = _data.GetItemAt(index);
      if (slot == nullptr) return STATUS_ERROR;
      if constexpr (std::is_trivially_copyable<DataType>::value)
      {
         ReadFieldItemRaw(*slot, data);
         return STATUS_OK;
      }
      else return FieldItemOps<DataType>::Assign(*slot, *static_cast<const DataType*>(data));
   }

   uint32 GetItemSize(uint32) const override { return sizeof(DataType); }
   uint32 GetNumItems() const override { return _data.GetNumItems(); }
   bool ElementsAreFixedSize() const override { return true; }
   bool IsFlattenable() const override { return true; }

   // Same class, and equal values (compared from the last one back).
   bool AreContentsEqual(const AbstractDataArray* rhs) const override
   {
      const FixedSizeDataArray* r = dynamic_cast<const FixedSizeDataArray*>(rhs);
      if ((r == nullptr) || (r->GetNumItems() != GetNumItems())) return false;
      for (int64 i = ((int64) GetNumItems()) - 1; i >= 0; i--)
         if (ItemsDiffer(ItemAt((uint32) i), r->ItemAt((uint32) i))) return false;
      return true;
   }

   const DataType& ItemAt(uint32 i) const { return _data[i]; }
   DataType& ItemAt(uint32 i) { return _data[i]; }

   // Copies (rhs)'s values; on failure we end up empty.
   StatusCode CopyItemsFrom(const FixedSizeDataArray& rhs)
   {
      if (&rhs == this) return STATUS_OK;
      const uint32 n = rhs._data.GetNumItems();
      if (_data.EnsureSize(n, true) != STATUS_OK)
      {
         _data.Clear();
         return STATUS_ERROR;
      }
      for (uint32 i = 0; i < n; i++)
      {
         if (FieldItemOps<DataType>::Assign(_data[i], rhs._data[i]) != STATUS_OK)
         {
            _data.Clear();
            return STATUS_ERROR;
         }
      }
      return STATUS_OK;
   }

protected:
   FixedSizeDataArray(const FixedSizeDataArray& rhs)
      : AbstractDataArray()
   {
      (void) CopyItemsFrom(rhs);
   }
   FixedSizeDataArray& operator=(const FixedSizeDataArray& rhs)
   {
      (void) CopyItemsFrom(rhs);
      return *this;
   }

   virtual bool ItemsDiffer(const DataType& a, const DataType& b) const { return (a != b); }

   // For Clone(): a pooled array of the subclass, filled from us.
   template <class SubclassType> AbstractDataArrayRef CloneFromPool(ObjectPool<SubclassType>& pool) const
   {
      SubclassType* a = pool.ObtainObject();
      if (a == nullptr) return AbstractDataArrayRef();
      AbstractDataArrayRef ret(a);
      if (a->CopyFrom(static_cast<const SubclassType&>(*this)) != STATUS_OK) return AbstractDataArrayRef();
      return ret;
   }

   Queue<DataType> _data;

private:
   StatusCode InsertItem(const void* item, uint32 numBytes, bool prepend)
   {
      if (numBytes != sizeof(DataType)) return STATUS_ERROR;
      if (item == nullptr)
      {
         // Given explicitly: a fresh slot of a scalar queue need not hold the default yet.
         const DataType& def = GetDefaultObjectForType<DataType>();
         return prepend ? _data.AddHead(def) : _data.AddTail(def);
      }
      if constexpr (std::is_trivially_copyable<DataType>::value)
      {
         DataType v;
         ReadFieldItemRaw(v, item);
         return prepend ? _data.AddHead(v) : _data.AddTail(v);
      }
      else
      {
         const DataType& v = *static_cast<const DataType*>(item);
         return prepend ? FieldItemOps<DataType>::Prepend(_data, v) : FieldItemOps<DataType>::Append(_data, v);
      }
   }
};

// Local objects carried in a message ("MTAG"); never flattened, compared by identity.
class TagDataArray : public FixedSizeDataArray<RefCountableRef>
{
public:
   TagDataArray()
   { /* empty */
   }
   TagDataArray(const TagDataArray& rhs)
      : FixedSizeDataArray<RefCountableRef>(rhs)
   { /* empty */
   }
   TagDataArray& operator=(const TagDataArray& rhs)
   {
      (void) CopyFrom(rhs);
      return *this;
   }
   StatusCode CopyFrom(const TagDataArray& rhs) { return CopyItemsFrom(rhs); }

   uint32 CalculateChecksum(bool countNonFlattenableFields) const override;
   AbstractDataArrayRef Clone() const override;
   bool IsFlattenable() const override { return false; }
   void AddToString(String& s, uint32 maxRecurseLevel, int indentLevel) const override;

   void Flatten(uint8* buffer) const override;
   uint32 FlattenedSize() const override { return 0; }
   // Tags have no flattened form: always STATUS_ERROR.
   StatusCode Unflatten(const uint8* buffer, uint32 numBytes) override;
   uint32 TypeCode() const override { return B_TAG_TYPE; }
};

// Numbers, bools and pointers, held by value.
template <typename DataType> class PrimitiveTypeDataArray : public FixedSizeDataArray<DataType>
{
public:
   PrimitiveTypeDataArray()
   { /* empty */
   }

   uint32 CalculateChecksum(bool countNonFlattenableFields) const override;
   void AddToString(String& s, uint32 maxRecurseLevel, int indentLevel) const override;

   void Flatten(uint8* buffer) const override;
   StatusCode Unflatten(const uint8* buffer, uint32 numBytes) override;
   uint32 FlattenedSize() const override { return this->GetNumItems() * (uint32) sizeof(DataType); }
   // Little-endian wire form; on this (little-endian) host both are plain copies.
   virtual void ConvertToNetworkByteOrder(void* dst, const void* src, uint32 count) const
   {
      memcpy(dst, src, count * sizeof(DataType));
   }
   virtual void ConvertFromNetworkByteOrder(void* dst, const void* src, uint32 count) const
   {
      memcpy(dst, src, count * sizeof(DataType));
   }
   virtual const char* GetFormatString() const = 0;

protected:
   PrimitiveTypeDataArray(const PrimitiveTypeDataArray& rhs)
      : FixedSizeDataArray<DataType>(rhs)
   { /* empty */
   }
};

#define PLOVEX_DECLARE_PRIMITIVE_ARRAY(ClassName, DataType, TC, FormatString)  \
   class ClassName : public PrimitiveTypeDataArray<DataType>                   \
   {                                                                           \
   public:                                                                     \
      ClassName() {}                                                           \
      ClassName(const ClassName& rhs)                                          \
         : PrimitiveTypeDataArray<DataType>(rhs)                               \
      {}                                                                       \
      ClassName& operator=(const ClassName& rhs)                               \
      {                                                                        \
         (void) CopyFrom(rhs);                                                 \
         return *this;                                                         \
      }                                                                        \
      StatusCode CopyFrom(const ClassName& rhs) { return CopyItemsFrom(rhs); } \
      AbstractDataArrayRef Clone() const override;                             \
      const char* GetFormatString() const override { return FormatString; }    \
      uint32 TypeCode() const override { return TC; }                          \
      PLOVEX_PRIMITIVE_ARRAY_EXTRAS_##ClassName                                \
   };

#define PLOVEX_PRIMITIVE_ARRAY_EXTRAS_Int8DataArray
#define PLOVEX_PRIMITIVE_ARRAY_EXTRAS_Int16DataArray
#define PLOVEX_PRIMITIVE_ARRAY_EXTRAS_Int32DataArray
#define PLOVEX_PRIMITIVE_ARRAY_EXTRAS_Int64DataArray
#define PLOVEX_PRIMITIVE_ARRAY_EXTRAS_FloatDataArray
#define PLOVEX_PRIMITIVE_ARRAY_EXTRAS_DoubleDataArray
// One byte per value on the wire, whatever sizeof(bool) is; the byte-order helpers are never used.
#define PLOVEX_PRIMITIVE_ARRAY_EXTRAS_BoolDataArray                           \
   void Flatten(uint8* buffer) const override;                                \
   StatusCode Unflatten(const uint8* buffer, uint32 numBytes) override;       \
   uint32 FlattenedSize() const override                                      \
   {                                                                          \
      return GetNumItems();                                                   \
   }                                                                          \
   void ConvertToNetworkByteOrder(void*, const void*, uint32) const override; \
   void ConvertFromNetworkByteOrder(void*, const void*, uint32) const override;
// Pointers mean nothing outside this process: never written, never read.
#define PLOVEX_PRIMITIVE_ARRAY_EXTRAS_PointerDataArray                        \
   bool IsFlattenable() const override                                        \
   {                                                                          \
      return false;                                                           \
   }                                                                          \
   StatusCode Unflatten(const uint8* buffer, uint32 numBytes) override;       \
   void ConvertToNetworkByteOrder(void*, const void*, uint32) const override; \
   void ConvertFromNetworkByteOrder(void*, const void*, uint32) const override;

PLOVEX_DECLARE_PRIMITIVE_ARRAY(Int8DataArray, int8, B_INT8_TYPE, "%i")
PLOVEX_DECLARE_PRIMITIVE_ARRAY(BoolDataArray, bool, B_BOOL_TYPE, "%i")
PLOVEX_DECLARE_PRIMITIVE_ARRAY(Int16DataArray, int16, B_INT16_TYPE, "%i")
PLOVEX_DECLARE_PRIMITIVE_ARRAY(Int32DataArray, int32, B_INT32_TYPE, "%i")
PLOVEX_DECLARE_PRIMITIVE_ARRAY(Int64DataArray, int64, B_INT64_TYPE, "%lli")
PLOVEX_DECLARE_PRIMITIVE_ARRAY(FloatDataArray, float, B_FLOAT_TYPE, "%f")
PLOVEX_DECLARE_PRIMITIVE_ARRAY(DoubleDataArray, double, B_DOUBLE_TYPE, "%lf")
PLOVEX_DECLARE_PRIMITIVE_ARRAY(PointerDataArray, const void*, B_POINTER_TYPE, "%p")

// Objects with a flattened form of fixed size (Point, Rect).
template <typename DataType, uint32 FLAT_ITEM_SIZE, uint32 TYPE_CODE>
class FixedSizeFlatObjectArray : public FixedSizeDataArray<DataType>
{
public:
   FixedSizeFlatObjectArray()
   { /* empty */
   }

   uint32 CalculateChecksum(bool countNonFlattenableFields) const override;
   void AddToString(String& s, uint32 maxRecurseLevel, int indentLevel) const override;

   void Flatten(uint8* buffer) const override;
   uint32 FlattenedSize() const override { return this->GetNumItems() * FLAT_ITEM_SIZE; }
   StatusCode Unflatten(const uint8* buffer, uint32 numBytes) override;
   uint32 TypeCode() const override { return TYPE_CODE; }
   virtual void AddItemToString(String& s, const DataType& item) const = 0;

protected:
   FixedSizeFlatObjectArray(const FixedSizeFlatObjectArray& rhs)
      : FixedSizeDataArray<DataType>(rhs)
   { /* empty */
   }
};

class PointDataArray : public FixedSizeFlatObjectArray<Point, 8, B_POINT_TYPE>
{
public:
   PointDataArray()
   { /* empty */
   }
   PointDataArray(const PointDataArray& rhs)
      : FixedSizeFlatObjectArray<Point, 8, B_POINT_TYPE>(rhs)
   { /* empty */
   }
   PointDataArray& operator=(const PointDataArray& rhs)
   {
      (void) CopyFrom(rhs);
      return *this;
   }
   StatusCode CopyFrom(const PointDataArray& rhs) { return CopyItemsFrom(rhs); }
   AbstractDataArrayRef Clone() const override;
   void AddItemToString(String& s, const Point& item) const override;
};

class RectDataArray : public FixedSizeFlatObjectArray<Rect, 16, B_RECT_TYPE>
{
public:
   RectDataArray()
   { /* empty */
   }
   RectDataArray(const RectDataArray& rhs)
      : FixedSizeFlatObjectArray<Rect, 16, B_RECT_TYPE>(rhs)
   { /* empty */
   }
   RectDataArray& operator=(const RectDataArray& rhs)
   {
      (void) CopyFrom(rhs);
      return *this;
   }
   StatusCode CopyFrom(const RectDataArray& rhs) { return CopyItemsFrom(rhs); }
   AbstractDataArrayRef Clone() const override;
   void AddItemToString(String& s, const Rect& item) const override;
};

// Counted references to flattenable objects: raw data ("RAWT" and unknown codes) and nested
// messages.  An item's size is its object's flattened size; an empty reference has size 0.
template <typename RefType, uint32 TYPE_CODE> class FlatCountableRefDataArray : public FixedSizeDataArray<RefType>
{
public:
   FlatCountableRefDataArray()
   { /* empty */
   }

   uint32 GetItemSize(uint32 index) const override
   {
      const RefType* r = this->_data.GetItemAt(index);
      return ((r) && ((*r)())) ? (*r)()->FlattenedSize() : 0;
   }
   bool ElementsAreFixedSize() const override { return false; }

   uint32 TypeCode() const override { return TYPE_CODE; }
   virtual bool ShouldWriteNumItems() const { return true; }

   // The optional count, then per item its size and its bytes; an empty reference is a size of 0.
   void Flatten(uint8* buffer) const override
   {
      uint32 offset  = 0;
      const uint32 n = this->GetNumItems();
      if (ShouldWriteNumItems()) WriteLE32(buffer, offset, n);
      for (uint32 i = 0; i < n; i++)
      {
         const RefType& r = this->ItemAt(i);
         const uint32 s   = r() ? r()->FlattenedSize() : 0;
         WriteLE32(buffer, offset, s);
         if ((r()) && (s > 0)) r()->Flatten(buffer + offset);
         offset += s;
      }
   }

   uint32 FlattenedSize() const override
   {
      uint32 total   = ShouldWriteNumItems() ? (uint32) sizeof(uint32) : 0;
      const uint32 n = this->GetNumItems();
      for (uint32 i = 0; i < n; i++)
      {
         const RefType& r = this->ItemAt(i);
         total += (uint32) sizeof(uint32) + (r() ? r()->FlattenedSize() : 0);
      }
      return total;
   }

protected:
   FlatCountableRefDataArray(const FlatCountableRefDataArray& rhs)
      : FixedSizeDataArray<RefType>(rhs)
   { /* empty */
   }
};

class ByteBufferDataArray : public FlatCountableRefDataArray<FlatCountableRef, B_RAW_TYPE>
{
public:
   ByteBufferDataArray()
      : _typeCode(B_RAW_TYPE)
   { /* empty */
   }
   ByteBufferDataArray(const ByteBufferDataArray& rhs)
      : FlatCountableRefDataArray<FlatCountableRef, B_RAW_TYPE>(rhs)
      , _typeCode(rhs._typeCode)
   { /* empty */
   }
   ByteBufferDataArray& operator=(const ByteBufferDataArray& rhs)
   {
      (void) CopyFrom(rhs);
      return *this;
   }
   StatusCode CopyFrom(const ByteBufferDataArray& rhs)
   {
      if (&rhs != this) _typeCode = rhs._typeCode;
      return CopyItemsFrom(rhs);
   }

   uint32 TypeCode() const override { return _typeCode; }
   void SetTypeCode(uint32 tc) { _typeCode = tc; }

   uint32 CalculateChecksum(bool countNonFlattenableFields) const override;
   AbstractDataArrayRef Clone() const override;
   void AddToString(String& s, uint32 maxRecurseLevel, int indentLevel) const override;
   StatusCode Unflatten(const uint8* buffer, uint32 numBytes) override;

protected:
   // Byte buffers by their bytes, other objects by identity.
   bool ItemsDiffer(const FlatCountableRef& a, const FlatCountableRef& b) const override;

private:
   uint32 _typeCode;
};

class MessageDataArray : public FlatCountableRefDataArray<MessageRef, B_MESSAGE_TYPE>
{
public:
   MessageDataArray()
   { /* empty */
   }
   MessageDataArray(const MessageDataArray& rhs)
      : FlatCountableRefDataArray<MessageRef, B_MESSAGE_TYPE>(rhs)
   { /* empty */
   }
   MessageDataArray& operator=(const MessageDataArray& rhs)
   {
      (void) CopyFrom(rhs);
      return *this;
   }
   StatusCode CopyFrom(const MessageDataArray& rhs) { return CopyItemsFrom(rhs); }

   bool ShouldWriteNumItems() const override { return false; }
   uint32 CalculateChecksum(bool countNonFlattenableFields) const override;
   AbstractDataArrayRef Clone() const override;
   void AddToString(String& s, uint32 maxRecurseLevel, int indentLevel) const override;
   // Refuses nesting deeper than MESSAGE_MAX_NESTING_DEPTH (see Message.h).
   StatusCode Unflatten(const uint8* buffer, uint32 numBytes) override;

protected:
   // Both empty, or equal messages.
   bool ItemsDiffer(const MessageRef& a, const MessageRef& b) const override;
};

// Objects whose flattened form varies in size (String).
template <typename DataType> class VariableSizeFlatObjectArray : public FixedSizeDataArray<DataType>
{
public:
   VariableSizeFlatObjectArray()
   { /* empty */
   }

   uint32 GetItemSize(uint32 index) const override
   {
      const DataType* p = this->_data.GetItemAt(index);
      return p ? p->FlattenedSize() : 0;
   }
   bool ElementsAreFixedSize() const override { return false; }

   void Flatten(uint8* buffer) const override;
   uint32 FlattenedSize() const override;
   StatusCode Unflatten(const uint8* buffer, uint32 numBytes) override;

protected:
   VariableSizeFlatObjectArray(const VariableSizeFlatObjectArray& rhs)
      : FixedSizeDataArray<DataType>(rhs)
   { /* empty */
   }
};

class StringDataArray : public VariableSizeFlatObjectArray<String>
{
public:
   StringDataArray()
   { /* empty */
   }
   StringDataArray(const StringDataArray& rhs)
      : VariableSizeFlatObjectArray<String>(rhs)
   { /* empty */
   }
   StringDataArray& operator=(const StringDataArray& rhs)
   {
      (void) CopyFrom(rhs);
      return *this;
   }
   StatusCode CopyFrom(const StringDataArray& rhs) { return CopyItemsFrom(rhs); }

   uint32 CalculateChecksum(bool countNonFlattenableFields) const override;
   AbstractDataArrayRef Clone() const override;
   void AddToString(String& s, uint32 maxRecurseLevel, int indentLevel) const override;
   uint32 TypeCode() const override { return B_STRING_TYPE; }
};

// The global pool of each array class.
template <class ArrayType> ObjectPool<ArrayType>& GetFieldArrayPool();
template <> ObjectPool<TagDataArray>& GetFieldArrayPool<TagDataArray>();
template <> ObjectPool<PointDataArray>& GetFieldArrayPool<PointDataArray>();
template <> ObjectPool<RectDataArray>& GetFieldArrayPool<RectDataArray>();
template <> ObjectPool<Int8DataArray>& GetFieldArrayPool<Int8DataArray>();
template <> ObjectPool<BoolDataArray>& GetFieldArrayPool<BoolDataArray>();
template <> ObjectPool<Int16DataArray>& GetFieldArrayPool<Int16DataArray>();
template <> ObjectPool<Int32DataArray>& GetFieldArrayPool<Int32DataArray>();
template <> ObjectPool<Int64DataArray>& GetFieldArrayPool<Int64DataArray>();
template <> ObjectPool<FloatDataArray>& GetFieldArrayPool<FloatDataArray>();
template <> ObjectPool<DoubleDataArray>& GetFieldArrayPool<DoubleDataArray>();
template <> ObjectPool<PointerDataArray>& GetFieldArrayPool<PointerDataArray>();
template <> ObjectPool<ByteBufferDataArray>& GetFieldArrayPool<ByteBufferDataArray>();
template <> ObjectPool<MessageDataArray>& GetFieldArrayPool<MessageDataArray>();
template <> ObjectPool<StringDataArray>& GetFieldArrayPool<StringDataArray>();

// A new empty array of the class that holds (typeCode) ("RAWT" and unknown codes get a raw-data
// array carrying the code); empty when its pool has none.
AbstractDataArrayRef CreateFieldArrayForTypeCode(uint32 typeCode);

// The same array uncounted, or NULL: the caller hands it to a counting reference at once, which
// returns it to its pool when it lets go.
AbstractDataArray* ObtainFieldArrayForTypeCode(uint32 typeCode);

}  // namespace plovex

#endif
