#include "message/FieldArrays.h"

#include <cstdarg>
#include <cstdio>

#include "util/Logging.h"

namespace plovex {

namespace {

// Appends printf-style text; long results go through a heap scratch buffer.
void AppendFormatted(String& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void AppendFormatted(String& s, const char* fmt, ...)
{
   char local[256];
   va_list args;
   va_start(args, fmt);
   const int n = vsnprintf(local, sizeof(local), fmt, args);
   va_end(args);
   if (n < 0) return;
   if ((size_t) n < sizeof(local))
   {
      s += local;
      return;
   }

   char* big = static_cast<char*>(PlovexMalloc((size_t) n + 1));
   if (big == nullptr)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return;
   }
   va_start(args, fmt);
   (void) vsnprintf(big, (size_t) n + 1, fmt, args);
   va_end(args);
   s += big;
   PlovexFree(big);
}

void DoIndents(int count, String& s)
{
   for (int i = 0; i < count; i++) s += ' ';
}

// Four bytes of the code, most significant first; unprintable bytes become '?'.
void MakePrettyTypeCodeString(uint32 code, char* buf)
{
   for (int i = 0; i < 4; i++)
   {
      const uint8 c = (uint8) (code >> (24 - (8 * i)));
      buf[i]        = ((c >= 32) && (c <= 126)) ? (char) c : '?';
   }
   buf[4] = '\0';
}

// Per-value checksums of the numeric arrays.
inline uint32 ItemChecksum(int8 v)
{
   return (uint32) (int32) v;
}
inline uint32 ItemChecksum(int16 v)
{
   return (uint32) (int32) v;
}
inline uint32 ItemChecksum(int32 v)
{
   return (uint32) v;
}
inline uint32 ItemChecksum(bool v)
{
   return v ? 1 : 0;
}
inline uint32 ItemChecksum(int64 v)
{
   return CalculateChecksumForUint64((uint64) v);
}
inline uint32 ItemChecksum(float v)
{
   return CalculateChecksumForFloat(v);
}
inline uint32 ItemChecksum(double v)
{
   return CalculateChecksumForDouble(v);
}
inline uint32 ItemChecksum(const void*)
{
   return 0;
}  // pointers add nothing

// One value as its array's format string prints it.
inline void FormatItem(char* b, size_t n, int8 v)
{
   snprintf(b, n, "%i", (int) v);
}
inline void FormatItem(char* b, size_t n, bool v)
{
   snprintf(b, n, "%i", v ? 1 : 0);
}
inline void FormatItem(char* b, size_t n, int16 v)
{
   snprintf(b, n, "%i", (int) v);
}
inline void FormatItem(char* b, size_t n, int32 v)
{
   snprintf(b, n, "%i", (int) v);
}
inline void FormatItem(char* b, size_t n, int64 v)
{
   snprintf(b, n, "%lli", (long long) v);
}
inline void FormatItem(char* b, size_t n, float v)
{
   snprintf(b, n, "%f", (double) v);
}
inline void FormatItem(char* b, size_t n, double v)
{
   snprintf(b, n, "%lf", v);
}
inline void FormatItem(char* b, size_t n, const void* v)
{
   snprintf(b, n, "%p", v);
}

void AppendBytesSummary(String& s, const uint8* bytes, uint32 numBytes)
{
   AppendFormatted(s, "[flattenedSize=%u] ", numBytes);
   if (numBytes == 0) return;
   s += "[";
   const uint32 shown = (numBytes < 10) ? numBytes : 10;
   for (uint32 i = 0; i < shown; i++) AppendFormatted(s, (i > 0) ? " %02x" : "%02x", bytes[i]);
   if (numBytes > 10) s += " ...";
   s += "]";
}

}  // namespace

// ---- AbstractDataArray ----

bool AbstractDataArray::IsEqualTo(const AbstractDataArray* rhs, bool compareContents) const
{
   if ((rhs == nullptr) || (TypeCode() != rhs->TypeCode()) || (GetNumItems() != rhs->GetNumItems())) return false;
   return compareContents ? AreContentsEqual(rhs) : true;
}

// ---- TagDataArray ----

uint32 TagDataArray::CalculateChecksum(bool) const
{
   return TypeCode() + GetNumItems();
}

AbstractDataArrayRef TagDataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<TagDataArray>());
}

void TagDataArray::AddToString(String& s, uint32, int indentLevel) const
{
   for (uint32 i = 0; i < GetNumItems(); i++)
   {
      DoIndents(indentLevel, s);
      AppendFormatted(s, "    %u. %p\n", i, static_cast<const void*>(ItemAt(i)()));
   }
}

void TagDataArray::Flatten(uint8*) const
{
   PlovexAssertionFailed(__FILE__, __LINE__, "Message::TagDataArray:Flatten()  This method should never be called!");
}

StatusCode TagDataArray::Unflatten(const uint8*, uint32)
{
   // Reachable from outside bytes that name "MTAG": refuse, never trust them as objects.
   LogTime(LOG_LEVEL_DEBUG, "Message::TagDataArray:Unflatten()  This method should never be called!\n");
   return STATUS_ERROR;
}

// ---- PrimitiveTypeDataArray ----

template <typename DataType> uint32 PrimitiveTypeDataArray<DataType>::CalculateChecksum(bool) const
{
   const uint32 n = this->GetNumItems();
   uint32 ret     = this->TypeCode() + n;
   for (uint32 i = 0; i < n; i++) ret += (i + 1) * ItemChecksum(this->ItemAt(i));
   return ret;
}

template <typename DataType>
void PrimitiveTypeDataArray<DataType>::AddToString(String& s, uint32, int indentLevel) const
{
   const uint32 n = this->GetNumItems();
   for (uint32 i = 0; i < n; i++)
   {
      char buf[128];
      FormatItem(buf, sizeof(buf), this->ItemAt(i));
      DoIndents(indentLevel, s);
      AppendFormatted(s, "    %u. [%s]\n", i, buf);
   }
}

template <typename DataType> void PrimitiveTypeDataArray<DataType>::Flatten(uint8* buffer) const
{
   uint32 offset = 0;
   for (uint32 which = 0; which < 2; which++)
   {
      uint32 len;
      const DataType* run = this->_data.GetArrayPointer(which, len);
      if (run == nullptr) continue;
      ConvertToNetworkByteOrder(buffer + offset, run, len);
      offset += len * (uint32) sizeof(DataType);
   }
}

template <typename DataType>
StatusCode PrimitiveTypeDataArray<DataType>::Unflatten(const uint8* buffer, uint32 numBytes)
{
   this->Clear(false);
   const uint32 itemSize = (uint32) sizeof(DataType);
   if ((numBytes % itemSize) != 0)
   {
      LogTime(LOG_LEVEL_DEBUG, "PrimitiveTypeDataArray %p:  Unexpected numBytes %u/%u\n",
              static_cast<const void*>(this), numBytes, itemSize);
      return STATUS_ERROR;
   }
   if (this->_data.EnsureSize(numBytes / itemSize, true) != STATUS_OK) return STATUS_ERROR;

   uint32 offset = 0;
   for (uint32 which = 0; which < 2; which++)
   {
      uint32 len;
      DataType* run = this->_data.GetArrayPointer(which, len);
      if (run == nullptr) continue;
      ConvertFromNetworkByteOrder(run, buffer + offset, len);
      offset += len * itemSize;
   }
   return STATUS_OK;
}

template class PrimitiveTypeDataArray<int8>;
template class PrimitiveTypeDataArray<bool>;
template class PrimitiveTypeDataArray<int16>;
template class PrimitiveTypeDataArray<int32>;
template class PrimitiveTypeDataArray<int64>;
template class PrimitiveTypeDataArray<float>;
template class PrimitiveTypeDataArray<double>;
template class PrimitiveTypeDataArray<const void*>;

AbstractDataArrayRef Int8DataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<Int8DataArray>());
}
AbstractDataArrayRef BoolDataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<BoolDataArray>());
}
AbstractDataArrayRef Int16DataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<Int16DataArray>());
}
AbstractDataArrayRef Int32DataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<Int32DataArray>());
}
AbstractDataArrayRef Int64DataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<Int64DataArray>());
}
AbstractDataArrayRef FloatDataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<FloatDataArray>());
}
AbstractDataArrayRef DoubleDataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<DoubleDataArray>());
}
AbstractDataArrayRef PointerDataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<PointerDataArray>());
}

void BoolDataArray::Flatten(uint8* buffer) const
{
   const uint32 n = GetNumItems();
   for (uint32 i = 0; i < n; i++) buffer[i] = ItemAt(i) ? 1 : 0;
}

StatusCode BoolDataArray::Unflatten(const uint8* buffer, uint32 numBytes)
{
   Clear(false);
   if (_data.EnsureSize(numBytes, true) != STATUS_OK) return STATUS_ERROR;
   for (uint32 i = 0; i < numBytes; i++) ItemAt(i) = (buffer[i] != 0);
   return STATUS_OK;
}

void BoolDataArray::ConvertToNetworkByteOrder(void*, const void*, uint32) const
{
   PlovexAssertionFailed(__FILE__, __LINE__, "BoolDataArray::ConvertToNetworkByteOrder should never be called");
}

void BoolDataArray::ConvertFromNetworkByteOrder(void*, const void*, uint32) const
{
   PlovexAssertionFailed(__FILE__, __LINE__, "BoolDataArray::ConvertFromNetworkByteOrder should never be called");
}

StatusCode PointerDataArray::Unflatten(const uint8*, uint32)
{
   // Bytes from outside must never become pointers.
   Clear(false);
   LogTime(LOG_LEVEL_DEBUG, "PointerDataArray %p:  Pointer fields cannot be unflattened\n",
           static_cast<const void*>(this));
   return STATUS_ERROR;
}

void PointerDataArray::ConvertToNetworkByteOrder(void*, const void*, uint32) const
{
   PlovexAssertionFailed(__FILE__, __LINE__, "PointerDataArray::ConvertToNetworkByteOrder should never be called");
}

void PointerDataArray::ConvertFromNetworkByteOrder(void*, const void*, uint32) const
{
   PlovexAssertionFailed(__FILE__, __LINE__, "PointerDataArray::ConvertFromNetworkByteOrder should never be called");
}

// ---- FixedSizeFlatObjectArray ----

template <typename DataType, uint32 FLAT_ITEM_SIZE, uint32 TYPE_CODE>
uint32 FixedSizeFlatObjectArray<DataType, FLAT_ITEM_SIZE, TYPE_CODE>::CalculateChecksum(bool) const
{
   const uint32 n = this->GetNumItems();
   uint32 ret     = TypeCode() + n;
   for (uint32 i = 0; i < n; i++) ret += (i + 1) * this->ItemAt(i).CalculateChecksum();
   return ret;
}

template <typename DataType, uint32 FLAT_ITEM_SIZE, uint32 TYPE_CODE>
void FixedSizeFlatObjectArray<DataType, FLAT_ITEM_SIZE, TYPE_CODE>::AddToString(String& s, uint32,
                                                                                int indentLevel) const
{
   const uint32 n = this->GetNumItems();
   for (uint32 i = 0; i < n; i++)
   {
      DoIndents(indentLevel, s);
      AppendFormatted(s, "    %u. ", i);
      AddItemToString(s, this->ItemAt(i));
   }
}

template <typename DataType, uint32 FLAT_ITEM_SIZE, uint32 TYPE_CODE>
void FixedSizeFlatObjectArray<DataType, FLAT_ITEM_SIZE, TYPE_CODE>::Flatten(uint8* buffer) const
{
   const uint32 n = this->GetNumItems();
   for (uint32 i = 0; i < n; i++) this->ItemAt(i).Flatten(buffer + (i * FLAT_ITEM_SIZE));
}

template <typename DataType, uint32 FLAT_ITEM_SIZE, uint32 TYPE_CODE>
StatusCode FixedSizeFlatObjectArray<DataType, FLAT_ITEM_SIZE, TYPE_CODE>::Unflatten(const uint8* buffer,
                                                                                    uint32 numBytes)
{
   this->Clear(false);
   if ((numBytes % FLAT_ITEM_SIZE) != 0)
   {
      LogTime(LOG_LEVEL_DEBUG, "FixedSizeDataArray %p:  Unexpected numBytes %u/%u\n", static_cast<const void*>(this),
              numBytes, FLAT_ITEM_SIZE);
      return STATUS_ERROR;
   }
   const uint32 n = numBytes / FLAT_ITEM_SIZE;
   if (this->_data.EnsureSize(n) != STATUS_OK) return STATUS_ERROR;
   for (uint32 i = 0; i < n; i++)
   {
      DataType v;
      if ((v.Unflatten(buffer + (i * FLAT_ITEM_SIZE), FLAT_ITEM_SIZE) != STATUS_OK) ||
          (this->_data.AddTail(v) != STATUS_OK))
      {
         LogTime(LOG_LEVEL_DEBUG, "FixedSizeDataArray %p:  Error unflattened item %u/%u\n",
                 static_cast<const void*>(this), i, n);
         return STATUS_ERROR;
      }
   }
   return STATUS_OK;
}

template class FixedSizeFlatObjectArray<Point, 8, B_POINT_TYPE>;
template class FixedSizeFlatObjectArray<Rect, 16, B_RECT_TYPE>;

AbstractDataArrayRef PointDataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<PointDataArray>());
}
AbstractDataArrayRef RectDataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<RectDataArray>());
}

void PointDataArray::AddItemToString(String& s, const Point& p) const
{
   AppendFormatted(s, "Point: %f %f\n", (double) p.x(), (double) p.y());
}

void RectDataArray::AddItemToString(String& s, const Rect& r) const
{
   AppendFormatted(s, "Rect: leftTop=(%f,%f) rightBottom=(%f,%f)\n", (double) r.left(), (double) r.top(),
                   (double) r.right(), (double) r.bottom());
}

// ---- ByteBufferDataArray ----

uint32 ByteBufferDataArray::CalculateChecksum(bool) const
{
   const uint32 n = GetNumItems();
   uint32 ret     = TypeCode() + n;
   for (uint32 i = 0; i < n; i++)
   {
      const ByteBuffer* bb = dynamic_cast<const ByteBuffer*>(ItemAt(i)());
      if (bb) ret += (i + 1) * bb->CalculateChecksum();
   }
   return ret;
}

AbstractDataArrayRef ByteBufferDataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<ByteBufferDataArray>());
}

void ByteBufferDataArray::AddToString(String& s, uint32, int indentLevel) const
{
   const uint32 n = GetNumItems();
   for (uint32 i = 0; i < n; i++)
   {
      DoIndents(indentLevel, s);
      AppendFormatted(s, "    %u. ", i);
      const FlatCountable* fc = ItemAt(i)();
      const ByteBuffer* bb    = dynamic_cast<const ByteBuffer*>(fc);
      if (bb) AppendBytesSummary(s, bb->GetBuffer(), bb->GetNumBytes());
      else if (fc)
      {
         ByteBufferRef tmp = GetByteBufferFromPool(fc->FlattenedSize());
         if (tmp())
         {
            fc->Flatten(tmp()->GetBuffer());
            AppendBytesSummary(s, tmp()->GetBuffer(), tmp()->GetNumBytes());
         }
         else s += "[NULL]";
      }
      else s += "[NULL]";
      s += "\n";
   }
}

StatusCode ByteBufferDataArray::Unflatten(const uint8* buffer, uint32 numBytes)
{
   Clear(false);
   LEReader in(buffer, numBytes);
   uint32 numItems;
   PLOVEX_READ_LE32_OR_FAIL(in, numItems, "ByteBufferDataArray %p:  Error reading numItems (numBytes=%u)\n",
                            static_cast<const void*>(this), numBytes);
   for (uint32 i = 0; i < numItems; i++)
   {
      uint32 itemSize;
      PLOVEX_READ_LE32_OR_FAIL(
         in, itemSize, "ByteBufferDataArray %p:  Error reading item size (i=%u/%u, readOffset=%u, numBytes=%u)\n",
         static_cast<const void*>(this), i, numItems, in.GetOffset(), numBytes);
      const uint32 readOffset = in.GetOffset();
      const uint8* item       = in.Take(itemSize);
      if (item == nullptr)
      {
         LogTime(LOG_LEVEL_DEBUG,
                 "ByteBufferDataArray %p:  Item size too large (i=%u/%u, readOffset=%u, numBytes=%u, readFs=%u)\n",
                 static_cast<const void*>(this), i, numItems, readOffset, numBytes, itemSize);
         return STATUS_ERROR;
      }
      ByteBufferRef bb = GetByteBufferFromPool(itemSize, item);
      if ((bb() == nullptr) || (_data.AddTail(FlatCountableRef(bb)) != STATUS_OK)) return STATUS_ERROR;
   }
   return STATUS_OK;
}

bool ByteBufferDataArray::ItemsDiffer(const FlatCountableRef& a, const FlatCountableRef& b) const
{
   if (a() == b()) return false;
   if ((a() == nullptr) || (b() == nullptr)) return true;
   const ByteBuffer* ba = dynamic_cast<const ByteBuffer*>(a());
   const ByteBuffer* bb = dynamic_cast<const ByteBuffer*>(b());
   return ((ba) && (bb)) ? (*ba != *bb) : true;
}

// ---- MessageDataArray ----

namespace {
// Nested messages being read right now on this thread (see MESSAGE_MAX_NESTING_DEPTH).
thread_local uint32 _messageNestingDepth = 0;
}  // namespace

uint32 MessageDataArray::CalculateChecksum(bool countNonFlattenableFields) const
{
   const uint32 n = GetNumItems();
   uint32 ret     = TypeCode() + n;
   for (uint32 i = 0; i < n; i++)
   {
      const Message* m = ItemAt(i)();
      if (m) ret += (i + 1) * m->CalculateChecksum(countNonFlattenableFields);
   }
   return ret;
}

AbstractDataArrayRef MessageDataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<MessageDataArray>());
}

void MessageDataArray::AddToString(String& s, uint32 maxRecurseLevel, int indentLevel) const
{
   const uint32 n = GetNumItems();
   for (uint32 i = 0; i < n; i++)
   {
      DoIndents(indentLevel, s);
      AppendFormatted(s, "    %u. ", i);
      const void* loc;
      if (FindDataItem(i, &loc) != STATUS_OK)
      {
         s += "[<Error!>]\n";
         continue;
      }
      const Message* m = static_cast<const MessageRef*>(loc)->GetItemPointer();
      if (m == nullptr)
      {
         s += "[NULL]\n";
         continue;
      }

      char pretty[5];
      MakePrettyTypeCodeString(m->what, pretty);
      AppendFormatted(s, "[what='%s' (%i/0x%x), flattenedSize=%u, numFields=%u]\n", pretty, (int) m->what, m->what,
                      m->FlattenedSize(), m->GetNumNames());
      if (maxRecurseLevel > 0) m->AddToString(s, maxRecurseLevel - 1, indentLevel + 3);
   }
}

StatusCode MessageDataArray::Unflatten(const uint8* buffer, uint32 numBytes)
{
   Clear(false);
   if (_messageNestingDepth >= MESSAGE_MAX_NESTING_DEPTH)
   {
      LogTime(LOG_LEVEL_DEBUG, "MessageDataArray %p:  Sub-messages nested too deeply (depth=%u, numBytes=%u)\n",
              static_cast<const void*>(this), _messageNestingDepth, numBytes);
      return STATUS_ERROR;
   }

   LEReader in(buffer, numBytes);
   while (in.HasBytesRemaining())
   {
      uint32 subSize;
      PLOVEX_READ_LE32_OR_FAIL(in, subSize,
                               "MessageDataArray %p:  Read of sub-message size failed (readOffset=%u, numBytes=%u)\n",
                               static_cast<const void*>(this), in.GetOffset(), numBytes);
      const uint32 readOffset = in.GetOffset();
      const uint8* subBytes   = in.Take(subSize);
      if (subBytes == nullptr)
      {
         LogTime(LOG_LEVEL_DEBUG,
                 "MessageDataArray %p:  Sub-message size too large (readOffset=%u, numBytes=%u, readFs=%u)\n",
                 static_cast<const void*>(this), readOffset, numBytes, subSize);
         return STATUS_ERROR;
      }
      MessageRef sub = GetMessageFromPool();
      if (sub() == nullptr) return STATUS_ERROR;

      _messageNestingDepth++;
      const StatusCode ret = sub()->Unflatten(subBytes, subSize);
      _messageNestingDepth--;
      if (ret != STATUS_OK)
      {
         LogTime(LOG_LEVEL_DEBUG,
                 "MessageDataArray %p:  Sub-message unflatten failed (readOffset=%u, numBytes=%u, readFs=%u)\n",
                 static_cast<const void*>(this), readOffset, numBytes, subSize);
         return STATUS_ERROR;
      }
      MessageRef* slot = _data.AddTailAndGet();  // an empty reference, which takes ours over
      if (slot == nullptr) return STATUS_ERROR;
      *slot = std::move(sub);
   }
   return STATUS_OK;
}

namespace {
// Nested messages being compared right now on this thread.
thread_local uint32 _messageCompareDepth = 0;
}  // namespace

bool MessageDataArray::ItemsDiffer(const MessageRef& a, const MessageRef& b) const
{
   if (a() == b()) return false;
   if ((a() == nullptr) || (b() == nullptr)) return true;

   // Past the nesting any reader accepts (or round a message that holds itself) equality
   // cannot be shown: call them different rather than recurse on.
   if (_messageCompareDepth > MESSAGE_MAX_NESTING_DEPTH) return true;
   _messageCompareDepth++;
   const bool ret = (*a() != *b());
   _messageCompareDepth--;
   return ret;
}

// ---- VariableSizeFlatObjectArray and StringDataArray ----

template <typename DataType> void VariableSizeFlatObjectArray<DataType>::Flatten(uint8* buffer) const
{
   uint32 offset  = 0;
   const uint32 n = this->GetNumItems();
   WriteLE32(buffer, offset, n);
   for (uint32 i = 0; i < n; i++)
   {
      const DataType& item = this->ItemAt(i);
      const uint32 s       = item.FlattenedSize();
      WriteLE32(buffer, offset, s);
      item.Flatten(buffer + offset);
      offset += s;
   }
}

template <typename DataType> uint32 VariableSizeFlatObjectArray<DataType>::FlattenedSize() const
{
   uint32 total   = (uint32) sizeof(uint32);
   const uint32 n = this->GetNumItems();
   for (uint32 i = 0; i < n; i++) total += (uint32) sizeof(uint32) + this->ItemAt(i).FlattenedSize();
   return total;
}

template <typename DataType>
StatusCode VariableSizeFlatObjectArray<DataType>::Unflatten(const uint8* buffer, uint32 numBytes)
{
   this->Clear(false);
   LEReader in(buffer, numBytes);
   uint32 numElements;
   PLOVEX_READ_LE32_OR_FAIL(in, numElements,
                            "VariableSizeFlatObjectArray %p:  Read of numElements failed (inputBufferBytes=%u)\n",
                            static_cast<const void*>(this), numBytes);

   // The count comes from outside: every element needs at least its 4-byte size and one byte,
   // so never reserve more than the remaining bytes could hold.
   const uint32 maxPossible = in.GetNumBytesRemaining() / 5;
   if (this->_data.EnsureSize((numElements < maxPossible) ? numElements : maxPossible) != STATUS_OK)
      return STATUS_ERROR;

   for (uint32 i = 0; i < numElements; i++)
   {
      uint32 elementSize;
      PLOVEX_READ_LE32_OR_FAIL(
         in, elementSize,
         "VariableSizeFlatObjectArray %p:  Read of element size failed (inputBufferBytes=%u, i=%u/%u)\n",
         static_cast<const void*>(this), numBytes, i, numElements);
      if (elementSize == 0)
      {
         LogTime(LOG_LEVEL_DEBUG,
                 "VariableSizeFlatObjectArray %p:  Element size was zero! (inputBufferBytes=%u, i=%u/%u)\n",
                 static_cast<const void*>(this), numBytes, i, numElements);
         return STATUS_ERROR;
      }
      const uint32 readOffset = in.GetOffset();
      const uint8* element    = in.Take(elementSize);
      DataType* slot          = element ? this->_data.AddTailAndGet() : nullptr;
      if ((slot == nullptr) || (slot->Unflatten(element, elementSize) != STATUS_OK))
      {
         LogTime(
            LOG_LEVEL_DEBUG,
            "VariableSizeFlatObjectArray %p:  Element size was too large! (inputBufferBytes=%u, i=%u/%u, readOffset=%u, elementSize=%u)\n",
            static_cast<const void*>(this), numBytes, i, numElements, readOffset, elementSize);
         return STATUS_ERROR;
      }
   }
   return STATUS_OK;
}

template class VariableSizeFlatObjectArray<String>;

uint32 StringDataArray::CalculateChecksum(bool) const
{
   const uint32 n = GetNumItems();
   uint32 ret     = TypeCode() + n;
   for (uint32 i = 0; i < n; i++) ret += (i + 1) * ItemAt(i).CalculateChecksum();
   return ret;
}

AbstractDataArrayRef StringDataArray::Clone() const
{
   return CloneFromPool(GetFieldArrayPool<StringDataArray>());
}

void StringDataArray::AddToString(String& s, uint32, int indentLevel) const
{
   const uint32 n = GetNumItems();
   for (uint32 i = 0; i < n; i++)
   {
      DoIndents(indentLevel, s);
      AppendFormatted(s, "    %u. [", i);
      s += ItemAt(i);
      s += "]\n";
   }
}

// ---- creation by type code ----

namespace {
template <class ArrayType> AbstractDataArray* ObtainFieldArray()
{
   return GetFieldArrayPool<ArrayType>().ObtainObject();
}
}  // namespace

AbstractDataArray* ObtainFieldArrayForTypeCode(uint32 typeCode)
{
   switch (typeCode)
   {
   case B_BOOL_TYPE: return ObtainFieldArray<BoolDataArray>();
   case B_INT8_TYPE: return ObtainFieldArray<Int8DataArray>();
   case B_INT16_TYPE: return ObtainFieldArray<Int16DataArray>();
   case B_INT32_TYPE: return ObtainFieldArray<Int32DataArray>();
   case B_INT64_TYPE: return ObtainFieldArray<Int64DataArray>();
   case B_FLOAT_TYPE: return ObtainFieldArray<FloatDataArray>();
   case B_DOUBLE_TYPE: return ObtainFieldArray<DoubleDataArray>();
   case B_POINTER_TYPE: return ObtainFieldArray<PointerDataArray>();
   case B_POINT_TYPE: return ObtainFieldArray<PointDataArray>();
   case B_RECT_TYPE: return ObtainFieldArray<RectDataArray>();
   case B_STRING_TYPE: return ObtainFieldArray<StringDataArray>();
   case B_MESSAGE_TYPE: return ObtainFieldArray<MessageDataArray>();
   case B_TAG_TYPE: return ObtainFieldArray<TagDataArray>();
   default: {
      ByteBufferDataArray* a = GetFieldArrayPool<ByteBufferDataArray>().ObtainObject();
      if (a) a->SetTypeCode(typeCode);
      return a;
   }
   }
}

AbstractDataArrayRef CreateFieldArrayForTypeCode(uint32 typeCode)
{
   AbstractDataArray* a = ObtainFieldArrayForTypeCode(typeCode);
   return a ? AbstractDataArrayRef(a) : AbstractDataArrayRef();
}

}  // namespace plovex
