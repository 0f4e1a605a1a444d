// The typed Add, Prepend, Find, Replace and Remove members of Message.
#include "message/Message.h"

namespace plovex {

uint32 Message::GetElementSize(uint32 typeCode)
{
   switch (typeCode)
   {
   case B_BOOL_TYPE: return sizeof(bool);
   case B_INT8_TYPE: return sizeof(int8);
   case B_INT16_TYPE: return sizeof(int16);
   case B_INT32_TYPE: return sizeof(int32);
   case B_FLOAT_TYPE: return sizeof(float);
   case B_INT64_TYPE: return sizeof(int64);
   case B_DOUBLE_TYPE: return sizeof(double);
   case B_POINTER_TYPE: return sizeof(void*);
   case B_POINT_TYPE: return sizeof(Point);
   case B_MESSAGE_TYPE: return sizeof(MessageRef);
   case B_RECT_TYPE: return sizeof(Rect);
   case B_STRING_TYPE: return sizeof(String);
   default: return 0;
   }
}

namespace {

// A String of at most (numBytes) characters of (data), stopping at the first NUL.
StatusCode MakeBoundedString(const void* data, uint32 numBytes, String& ret)
{
   return ret.SetCstr(static_cast<const char*>(data), numBytes);
}

}  // namespace

// ---- Add and Prepend ----

StatusCode Message::AddTypedAux(const String& name, uint32 typeCode, const void* item, uint32 itemSize, bool prepend)
{
   const bool existed   = _entries.ContainsKey(name);
   AbstractDataArray* a = GetOrCreateArray(name, typeCode);
   if (a == nullptr) return STATUS_ERROR;

   const StatusCode ret = prepend ? a->PrependDataItem(item, itemSize) : a->AddDataItem(item, itemSize);
   if ((ret != STATUS_OK) && (existed == false) && (a->IsEmpty()))
      (void) _entries.Remove(name);  // leave no empty field behind
   return ret;
}

StatusCode Message::AddStringAux(const String& name, const String& val, bool prepend)
{
   return AddTypedAux(name, B_STRING_TYPE, &val, sizeof(val), prepend);
}

StatusCode Message::AddRefAux(const String& name, uint32 typeCode, const RefCountable* obj, const void* item,
                              uint32 itemSize, bool prepend)
{
   return obj ? AddTypedAux(name, typeCode, item, itemSize, prepend) : STATUS_ERROR;
}

StatusCode Message::AddFlatRef(const String& name, const FlatCountableRef& flat, bool prepend)
{
   const FlatCountable* fc = flat();
   if (fc == nullptr) return STATUS_ERROR;

   const uint32 tc = fc->TypeCode();
   if (tc == B_MESSAGE_TYPE)
   {
      Message* m = dynamic_cast<Message*>(flat());
      if (m == nullptr) return STATUS_ERROR;
      const MessageRef msgRef(m, flat.IsRefCounting());
      return prepend ? PrependMessage(name, msgRef) : AddMessage(name, msgRef);
   }

   // Types held by value (and tags and the wildcard) cannot take an object reference.
   if ((GetElementSize(tc) != 0) || (tc == B_TAG_TYPE) || (tc == B_ANY_TYPE)) return STATUS_ERROR;
   return AddFlatAux(name, flat, tc, prepend);
}

StatusCode Message::AddFlatAux(const String& name, const FlatCountableRef& flat, uint32 typeCode, bool prepend)
{
   const bool existed   = _entries.ContainsKey(name);
   AbstractDataArray* a = GetOrCreateArray(name, typeCode);
   if (dynamic_cast<ByteBufferDataArray*>(a) == nullptr) return STATUS_ERROR;

   const StatusCode ret = prepend ? a->PrependDataItem(&flat, sizeof(flat)) : a->AddDataItem(&flat, sizeof(flat));
   if ((ret != STATUS_OK) && (existed == false) && (a->IsEmpty())) (void) _entries.Remove(name);
   return ret;
}

StatusCode Message::AddDataAux(const String& name, const void* data, uint32 numBytes, uint32 typeCode, bool prepend)
{
   if (numBytes == 0) return STATUS_ERROR;

   if (typeCode == B_STRING_TYPE)
   {
      String s;
      if (MakeBoundedString(data, numBytes, s) != STATUS_OK) return STATUS_ERROR;
      return prepend ? PrependString(name, s) : AddString(name, s);
   }

   const uint32 elementSize = GetElementSize(typeCode);
   const uint32 itemSize    = (elementSize > 0) ? elementSize : numBytes;
   if ((numBytes % itemSize) != 0) return STATUS_ERROR;

   const bool existed   = _entries.ContainsKey(name);
   AbstractDataArray* a = GetOrCreateArray(name, typeCode);
   if (a == nullptr) return STATUS_ERROR;

   StatusCode ret = STATUS_OK;
   if (elementSize == 0)
   {
      // Only a raw-data array holds byte buffers ("ANYT" may have found any other field).
      if (dynamic_cast<ByteBufferDataArray*>(a) == nullptr) ret = STATUS_ERROR;
      else
      {
         const FlatCountableRef flat(GetByteBufferFromPool(numBytes, static_cast<const uint8*>(data)));
         if (flat() == nullptr)
         {
            PLOVEX_WARN_OUT_OF_MEMORY;
            ret = STATUS_ERROR;
         }
         else ret = prepend ? a->PrependDataItem(&flat, sizeof(flat)) : a->AddDataItem(&flat, sizeof(flat));
      }
   }
   else
   {
      const uint32 numItems = numBytes / itemSize;
      for (uint32 k = 0; k < numItems; k++)
      {
         const void* item = data ? (static_cast<const uint8*>(data) + ((size_t) k * itemSize)) : nullptr;
         ret              = prepend ? a->PrependDataItem(item, itemSize) : a->AddDataItem(item, itemSize);
         if (ret != STATUS_OK) break;  // the items already added stay
      }
   }

   if ((ret != STATUS_OK) && (existed == false) && (a->IsEmpty())) (void) _entries.Remove(name);
   return ret;
}

// ---- Find ----

StatusCode Message::FindDataItemAux(const String& name, uint32 index, uint32 typeCode, void* setValue,
                                    uint32 valueSize) const
{
   const AbstractDataArray* a = GetArrayAux(name, typeCode);
   const void* p;
   if ((a == nullptr) || (a->FindDataItem(index, &p) != STATUS_OK)) return STATUS_ERROR;
   memcpy(setValue, p, valueSize);
   return STATUS_OK;
}

StatusCode Message::FindString(const String& name, uint32 index, const String*& retStr) const
{
   const AbstractDataArray* a = GetArrayAux(name, B_STRING_TYPE);
   const void* p;
   if ((a == nullptr) || (a->FindDataItem(index, &p) != STATUS_OK)) return STATUS_ERROR;
   retStr = static_cast<const String*>(p);
   return STATUS_OK;
}

StatusCode Message::FindString(const String& name, uint32 index, String& retStr) const
{
   const String* s;
   return (FindString(name, index, s) == STATUS_OK) ? retStr.SetFromString(*s) : STATUS_ERROR;
}

StatusCode Message::FindString(const String& name, uint32 index, const char*& retStr) const
{
   const String* s;
   if (FindString(name, index, s) != STATUS_OK) return STATUS_ERROR;
   retStr = s->Cstr();
   return STATUS_OK;
}

StatusCode Message::FindTag(const String& name, uint32 index, RefCountableRef& ret) const
{
   const AbstractDataArray* a = GetArrayAux(name, B_TAG_TYPE);
   const void* p;
   if ((a == nullptr) || (a->FindDataItem(index, &p) != STATUS_OK)) return STATUS_ERROR;
   ret = *static_cast<const RefCountableRef*>(p);
   return STATUS_OK;
}

StatusCode Message::FindMessage(const String& name, uint32 index, MessageRef& ret) const
{
   const AbstractDataArray* a = GetArrayAux(name, B_MESSAGE_TYPE);
   const void* p;
   if ((a == nullptr) || (a->FindDataItem(index, &p) != STATUS_OK)) return STATUS_ERROR;
   ret = *static_cast<const MessageRef*>(p);
   return STATUS_OK;
}

StatusCode Message::FindMessage(const String& name, uint32 index, Message& ret) const
{
   // Held while copying: (ret) may be the message that keeps the nested one alive.
   MessageRef found;
   if ((FindMessage(name, index, found) != STATUS_OK) || (found() == nullptr)) return STATUS_ERROR;
   ret = *found();
   return STATUS_OK;
}

StatusCode Message::FindFlat(const String& name, uint32 index, FlatCountableRef& ret) const
{
   const AbstractDataArray* a = GetArrayAux(name, B_ANY_TYPE);
   if ((a == nullptr) || (index >= a->GetNumItems())) return STATUS_ERROR;

   const ByteBufferDataArray* bda = dynamic_cast<const ByteBufferDataArray*>(a);
   if (bda)
   {
      ret = bda->ItemAt(index);
      return STATUS_OK;
   }

   const MessageDataArray* mda = dynamic_cast<const MessageDataArray*>(a);
   if (mda)
   {
      const MessageRef& m = mda->ItemAt(index);
      ret                 = FlatCountableRef(m(), m.IsRefCounting());
      return STATUS_OK;
   }
   return STATUS_ERROR;
}

StatusCode Message::FindFlatAux(const AbstractDataArray* array, uint32 index, uint32& retNumBytes,
                                FlatCountableRef* optRetFlat, const void** retData) const
{
   const void* p;
   if ((array == nullptr) || (array->FindDataItem(index, &p) != STATUS_OK)) return STATUS_ERROR;

   const ByteBufferDataArray* bda = dynamic_cast<const ByteBufferDataArray*>(array);
   if (bda)
   {
      const FlatCountableRef& fc = bda->ItemAt(index);
      const ByteBuffer* bb       = dynamic_cast<const ByteBuffer*>(fc());
      if (bb)
      {
         *retData    = bb->GetBuffer();
         retNumBytes = bb->GetNumBytes();
      }
      else
      {
         *retData    = nullptr;
         retNumBytes = fc() ? fc()->FlattenedSize() : 0;
         if (optRetFlat) *optRetFlat = fc;
      }
      return STATUS_OK;
   }

   *retData    = p;
   retNumBytes = array->GetItemSize(index);
   return STATUS_OK;
}

StatusCode Message::FindData(const String& name, uint32 typeCode, uint32 index, const void** data,
                             uint32* optNumBytes) const
{
   const AbstractDataArray* a = GetArrayAux(name, typeCode);
   const void* p;
   if ((a == nullptr) || (a->FindDataItem(index, &p) != STATUS_OK)) return STATUS_ERROR;

   // Decided by the array's class, never by the code asked for: with "ANYT" any field may answer.
   if (dynamic_cast<const StringDataArray*>(a))
   {
      const String* s = static_cast<const String*>(p);
      *data           = s->Cstr();
      if (optNumBytes) *optNumBytes = s->Length() + 1;
      return STATUS_OK;
   }
   if (dynamic_cast<const ByteBufferDataArray*>(a))
   {
      const ByteBuffer* bb = dynamic_cast<const ByteBuffer*>(static_cast<const FlatCountableRef*>(p)->GetItemPointer());
      if (bb == nullptr) return STATUS_ERROR;
      *data = bb->GetBuffer();
      if (optNumBytes) *optNumBytes = bb->GetNumBytes();
      return STATUS_OK;
   }
   if (dynamic_cast<const TagDataArray*>(a)) return STATUS_ERROR;  // tags have no byte form

   *data = p;
   if (optNumBytes) *optNumBytes = GetElementSize(a->TypeCode());
   return STATUS_OK;
}

StatusCode Message::FindDataPointer(const String& name, uint32 typeCode, uint32 index, void** data,
                                    uint32* optNumBytes) const
{
   const void* p;
   const StatusCode ret = FindData(name, typeCode, index, &p, optNumBytes);
   if (ret == STATUS_OK) *data = const_cast<void*>(p);
   return ret;
}

String Message::GetString(const String& name, const String& defVal, uint32 index) const
{
   const String* s;
   return (FindString(name, index, s) == STATUS_OK) ? *s : defVal;
}

const String* Message::GetStringPointer(const String& name, const String* defVal, uint32 index) const
{
   const String* s;
   return (FindString(name, index, s) == STATUS_OK) ? s : defVal;
}

// ---- Replace ----

StatusCode Message::ReplaceTypedAux(bool okayToAdd, const String& name, uint32 index, uint32 typeCode, const void* item,
                                    uint32 itemSize)
{
   AbstractDataArray* a = GetArrayAux(name, typeCode);
   if ((okayToAdd) && ((a == nullptr) || (index >= a->GetNumItems())))
      return AddTypedAux(name, typeCode, item, itemSize, false);
   if (a == nullptr) return STATUS_ERROR;
   return a->ReplaceDataItem(index, item, itemSize);
}

StatusCode Message::ReplaceString(bool okayToAdd, const String& name, uint32 index, const String& val)
{
   return ReplaceTypedAux(okayToAdd, name, index, B_STRING_TYPE, &val, sizeof(val));
}

StatusCode Message::ReplaceTag(bool okayToAdd, const String& name, uint32 index, const RefCountableRef& tag)
{
   return tag() ? ReplaceTypedAux(okayToAdd, name, index, B_TAG_TYPE, &tag, sizeof(tag)) : STATUS_ERROR;
}

StatusCode Message::ReplaceMessage(bool okayToAdd, const String& name, uint32 index, const MessageRef& msg)
{
   return msg() ? ReplaceTypedAux(okayToAdd, name, index, B_MESSAGE_TYPE, &msg, sizeof(msg)) : STATUS_ERROR;
}

StatusCode Message::ReplaceFlat(bool okayToAdd, const String& name, uint32 index, const FlatCountableRef& flat)
{
   if (flat() == nullptr) return STATUS_ERROR;

   const uint32 tc      = flat()->TypeCode();
   AbstractDataArray* a = GetArrayAux(name, tc);
   if ((okayToAdd) && ((a == nullptr) || (index >= a->GetNumItems()))) return AddFlat(name, flat);
   if (a == nullptr) return STATUS_ERROR;

   if (tc == B_MESSAGE_TYPE)
   {
      Message* m = dynamic_cast<Message*>(flat());
      return m ? ReplaceMessage(okayToAdd, name, index, MessageRef(m, flat.IsRefCounting())) : STATUS_ERROR;
   }
   if ((GetElementSize(tc) == 0) && (dynamic_cast<ByteBufferDataArray*>(a)))
      return a->ReplaceDataItem(index, &flat, sizeof(flat));
   return STATUS_ERROR;
}

StatusCode Message::ReplaceDataAux(bool okayToAdd, const String& name, uint32 index, const void* data, uint32 numBytes,
                                   uint32 typeCode)
{
   AbstractDataArray* a = GetArrayAux(name, typeCode);
   if ((okayToAdd) && ((a == nullptr) || (index >= a->GetNumItems())))
      return AddDataAux(name, data, numBytes, typeCode, false);
   if (a == nullptr) return STATUS_ERROR;
   return a->ReplaceDataItem(index, data, numBytes);
}

StatusCode Message::ReplaceFlatAux(bool okayToAdd, const String& name, uint32 index, const ByteBufferRef& bufRef,
                                   uint32 typeCode)
{
   const FlatCountableRef flat(bufRef);
   AbstractDataArray* a = GetArrayAux(name, typeCode);
   if ((okayToAdd) && ((a == nullptr) || (index >= a->GetNumItems()))) return AddFlatAux(name, flat, typeCode, false);
   if (dynamic_cast<ByteBufferDataArray*>(a) == nullptr) return STATUS_ERROR;
   return a->ReplaceDataItem(index, &flat, sizeof(flat));
}

StatusCode Message::ReplaceData(bool okayToAdd, const String& name, uint32 typeCode, uint32 index, const void* data,
                                uint32 numBytes)
{
   if (typeCode == B_STRING_TYPE)
   {
      String s;
      if (MakeBoundedString(data, numBytes, s) != STATUS_OK) return STATUS_ERROR;
      return ReplaceString(okayToAdd, name, index, s);
   }

   AbstractDataArray* a = GetArrayAux(name, typeCode);
   if ((okayToAdd) && ((a == nullptr) || (index >= a->GetNumItems())))
      return AddDataAux(name, data, numBytes, typeCode, false);
   if (a == nullptr) return STATUS_ERROR;

   const uint32 elementSize = GetElementSize(typeCode);
   const uint32 itemSize    = (elementSize > 0) ? elementSize : numBytes;
   if ((itemSize == 0) || ((numBytes % itemSize) != 0)) return STATUS_ERROR;

   if (elementSize == 0)
   {
      if (dynamic_cast<ByteBufferDataArray*>(a) == nullptr) return STATUS_ERROR;
      const FlatCountableRef flat(GetByteBufferFromPool(numBytes, static_cast<const uint8*>(data)));
      if (flat() == nullptr)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return STATUS_ERROR;
      }
      return a->ReplaceDataItem(index, &flat, sizeof(flat));
   }

   const uint32 numItems = numBytes / itemSize;
   for (uint32 k = 0; k < numItems; k++)
   {
      if (k > MUINT32_MAX - index) return STATUS_ERROR;  // index + k would wrap onto earlier values
      const void* item = data ? (static_cast<const uint8*>(data) + ((size_t) k * itemSize)) : nullptr;
      if (a->ReplaceDataItem(index + k, item, itemSize) != STATUS_OK) return STATUS_ERROR;
   }
   return STATUS_OK;
}

// ---- Remove ----

StatusCode Message::RemoveData(const String& name, uint32 index)
{
   AbstractDataArray* a = GetArrayAux(name, B_ANY_TYPE);
   if (a == nullptr) return STATUS_ERROR;
   const StatusCode ret = a->RemoveDataItem(index);
   if ((ret == STATUS_OK) && (a->IsEmpty())) return RemoveName(name);
   return ret;
}

}  // namespace plovex
