#include "message/Message.h"

#include "util/Logging.h"

namespace plovex {

// ---- the global pools ----

namespace {

// Built together, in this order, and destroyed in reverse: the message pool, the shared empty
// message, then one pool per array class.  Reached through a function-local static so that
// globals of other files may use it while they are constructed.
struct MessagePools
{
   MessagePools()
      : _emptyMsgRef(&_messagePool.GetDefaultObject(), false)
   { /* empty */
   }

   ObjectPool<Message> _messagePool{100};
   ConstMessageRef _emptyMsgRef;
   ObjectPool<TagDataArray> _poolTagDataArray{100};
   ObjectPool<PointDataArray> _poolPointDataArray{100};
   ObjectPool<RectDataArray> _poolRectDataArray{100};
   ObjectPool<Int8DataArray> _poolInt8DataArray{100};
   ObjectPool<BoolDataArray> _poolBoolDataArray{100};
   ObjectPool<Int16DataArray> _poolInt16DataArray{100};
   ObjectPool<Int32DataArray> _poolInt32DataArray{100};
   ObjectPool<Int64DataArray> _poolInt64DataArray{100};
   ObjectPool<FloatDataArray> _poolFloatDataArray{100};
   ObjectPool<DoubleDataArray> _poolDoubleDataArray{100};
   ObjectPool<PointerDataArray> _poolPointerDataArray{100};
   ObjectPool<ByteBufferDataArray> _poolByteBufferDataArray{100};
   ObjectPool<MessageDataArray> _poolMessageDataArray{100};
   ObjectPool<StringDataArray> _poolStringDataArray{100};
};

MessagePools& GetMessagePools()
{
   static MessagePools _pools;
   return _pools;
}

// Built at static initialisation time like the rest of the library's pools.
const bool _messagePoolsBuilt = (GetMessagePools(), true);

}  // namespace

ObjectPool<Message>& GetMessagePool()
{
   (void) _messagePoolsBuilt;
   return GetMessagePools()._messagePool;
}
const ConstMessageRef& GetEmptyMessageRef()
{
   return GetMessagePools()._emptyMsgRef;
}

template <> ObjectPool<TagDataArray>& GetFieldArrayPool<TagDataArray>()
{
   return GetMessagePools()._poolTagDataArray;
}
template <> ObjectPool<PointDataArray>& GetFieldArrayPool<PointDataArray>()
{
   return GetMessagePools()._poolPointDataArray;
}
template <> ObjectPool<RectDataArray>& GetFieldArrayPool<RectDataArray>()
{
   return GetMessagePools()._poolRectDataArray;
}
template <> ObjectPool<Int8DataArray>& GetFieldArrayPool<Int8DataArray>()
{
   return GetMessagePools()._poolInt8DataArray;
}
template <> ObjectPool<BoolDataArray>& GetFieldArrayPool<BoolDataArray>()
{
   return GetMessagePools()._poolBoolDataArray;
}
template <> ObjectPool<Int16DataArray>& GetFieldArrayPool<Int16DataArray>()
{
   return GetMessagePools()._poolInt16DataArray;
}
template <> ObjectPool<Int32DataArray>& GetFieldArrayPool<Int32DataArray>()
{
   return GetMessagePools()._poolInt32DataArray;
}
template <> ObjectPool<Int64DataArray>& GetFieldArrayPool<Int64DataArray>()
{
   return GetMessagePools()._poolInt64DataArray;
}
template <> ObjectPool<FloatDataArray>& GetFieldArrayPool<FloatDataArray>()
{
   return GetMessagePools()._poolFloatDataArray;
}
template <> ObjectPool<DoubleDataArray>& GetFieldArrayPool<DoubleDataArray>()
{
   return GetMessagePools()._poolDoubleDataArray;
}
template <> ObjectPool<PointerDataArray>& GetFieldArrayPool<PointerDataArray>()
{
   return GetMessagePools()._poolPointerDataArray;
}
template <> ObjectPool<ByteBufferDataArray>& GetFieldArrayPool<ByteBufferDataArray>()
{
   return GetMessagePools()._poolByteBufferDataArray;
}
template <> ObjectPool<MessageDataArray>& GetFieldArrayPool<MessageDataArray>()
{
   return GetMessagePools()._poolMessageDataArray;
}
template <> ObjectPool<StringDataArray>& GetFieldArrayPool<StringDataArray>()
{
   return GetMessagePools()._poolStringDataArray;
}

// ---- factories ----

MessageRef GetMessageFromPool(ObjectPool<Message>& pool, uint32 what)
{
   Message* m = pool.ObtainObject();
   if (m == nullptr) return MessageRef();
   m->what = what;
   return MessageRef(m);
}

MessageRef GetMessageFromPool(ObjectPool<Message>& pool, const Message& copyFrom)
{
   MessageRef ret = GetMessageFromPool(pool, 0);
   if (ret()) *ret() = copyFrom;
   return ret;
}

MessageRef GetMessageFromPool(ObjectPool<Message>& pool, const uint8* flatBytes, uint32 numBytes)
{
   MessageRef ret = GetMessageFromPool(pool, 0);
   if ((ret()) && (ret()->Unflatten(flatBytes, numBytes) != STATUS_OK)) ret.Reset();
   return ret;
}

MessageRef GetLightweightCopyOfMessageFromPool(ObjectPool<Message>& pool, const Message& copyFrom)
{
   MessageRef ret = GetMessageFromPool(pool, 0);
   if (ret()) ret()->BecomeLightweightCopyOf(copyFrom);
   return ret;
}

MessageRef GetMessageFromPool(uint32 what)
{
   return GetMessageFromPool(GetMessagePool(), what);
}
MessageRef GetMessageFromPool(const Message& copyFrom)
{
   return GetMessageFromPool(GetMessagePool(), copyFrom);
}
MessageRef GetMessageFromPool(const uint8* flatBytes, uint32 numBytes)
{
   return GetMessageFromPool(GetMessagePool(), flatBytes, numBytes);
}
MessageRef GetLightweightCopyOfMessageFromPool(const Message& copyFrom)
{
   return GetLightweightCopyOfMessageFromPool(GetMessagePool(), copyFrom);
}

// ---- lifetime and copying ----

namespace {
inline AbstractDataArray* ArrayOf(const RefCountableRef& ref)
{
   return static_cast<AbstractDataArray*>(ref());
}
}  // namespace

Message::Message(const Message& rhs)
   : FlatCountable()
   , Cloneable()
   , CountedObject<Message>()
   , what(0)
{
   *this = rhs;
}

Message::~Message()
{ /* the table releases the arrays */
}

Message& Message::operator=(const Message& rhs)
{
   if (this == &rhs) return *this;

   // (rhs) may live only through one of our fields (a nested message): keep it alive while
   // Clear() lets go of them.  A message that nothing counts (on the stack) is never held.
   ConstMessageRef hold;
   if (rhs.GetRefCount() > 0) hold.SetRef(&rhs);

   Clear(false);
   what = rhs.what;
   rhs._entries.ForEachPair([this](const String& name, const RefCountableRef& field) {
      // A field whose array cannot be cloned is left out: assignment has no way to report it.
      AbstractDataArrayRef clone = ArrayOf(field)->Clone();
      if (clone()) (void) _entries.Put(name, clone.GetRefCountableRef());
   });
   return *this;
}

Cloneable* Message::Clone() const
{
   Message* m = PlovexNew<Message>(*this);
   if (m == nullptr) PLOVEX_WARN_OUT_OF_MEMORY;
   return m;
}

StatusCode Message::CopyFromImplementation(const Flattenable& copyFrom)
{
   const Message* m = dynamic_cast<const Message*>(&copyFrom);
   if (m == nullptr) return Flattenable::CopyFromImplementation(copyFrom);
   *this = *m;
   return STATUS_OK;
}

void Message::BecomeLightweightCopyOf(const Message& rhs)
{
   if (this == &rhs) return;
   what     = rhs.what;
   _entries = rhs._entries;
}

void Message::SwapContents(Message& rhs)
{
   plovexSwap(what, rhs.what);
   _entries.SwapContents(rhs._entries);
}

void Message::Clear(bool releaseCachedBuffers)
{
   _entries.Clear(releaseCachedBuffers);
}

// ---- field table ----

AbstractDataArray* Message::GetArrayAux(const String& name, uint32 typeCode) const
{
   const RefCountableRef* ref = _entries.Get(name);
   if (ref == nullptr) return nullptr;
   AbstractDataArray* a = ArrayOf(*ref);
   return ((typeCode == B_ANY_TYPE) || (a->TypeCode() == typeCode)) ? a : nullptr;
}

AbstractDataArray* Message::GetArray(const String& name, uint32 typeCode)
{
   return GetArrayAux(name, typeCode);
}
const AbstractDataArray* Message::GetArray(const String& name, uint32 typeCode) const
{
   return GetArrayAux(name, typeCode);
}

const AbstractDataArray* Message::GetArrayAndTypeCode(const String& name, uint32 index, uint32* retTypeCode) const
{
   const AbstractDataArray* a = GetArrayAux(name, B_ANY_TYPE);
   if ((a == nullptr) || (index >= a->GetNumItems())) return nullptr;
   if (retTypeCode) *retTypeCode = a->TypeCode();
   return a;
}

AbstractDataArrayRef Message::GetArrayRef(const String& name, uint32 typeCode) const
{
   const RefCountableRef* ref = _entries.Get(name);
   if (ref == nullptr) return AbstractDataArrayRef();
   AbstractDataArray* a = ArrayOf(*ref);
   if ((typeCode != B_ANY_TYPE) && (a->TypeCode() != typeCode)) return AbstractDataArrayRef();
   return AbstractDataArrayRef(a, ref->IsRefCounting());
}

AbstractDataArray* Message::GetOrCreateArray(const String& name, uint32 typeCode)
{
   // One lookup (and one hash of the name) finds the field or puts the new array.
   bool existed;
   const RefCountableRef* ref = _entries.GetOrPutWith(
      name,
      [typeCode](RefCountableRef& r) -> bool {
         AbstractDataArray* newArray = ObtainFieldArrayForTypeCode(typeCode);
         if (newArray == nullptr) return false;
         r.SetRef(newArray);
         return true;
      },
      &existed);
   if (ref == nullptr) return nullptr;

   AbstractDataArray* a = ArrayOf(*ref);
   return ((existed == false) || (typeCode == B_ANY_TYPE) || (a->TypeCode() == typeCode))
             ? a
             : nullptr;  // else the name holds another type
}

uint32 Message::GetNumNames(uint32 typeCode) const
{
   if (typeCode == B_ANY_TYPE) return _entries.GetNumItems();
   uint32 ret = 0;
   _entries.ForEachPair([typeCode, &ret](const String&, const RefCountableRef& field) {
      if (ArrayOf(field)->TypeCode() == typeCode) ret++;
   });
   return ret;
}

uint32 Message::GetNumValuesInName(const String& name, uint32 typeCode) const
{
   const AbstractDataArray* a = GetArrayAux(name, typeCode);
   return a ? a->GetNumItems() : 0;
}

StatusCode Message::GetInfo(const String& name, uint32* optRetTypeCode, uint32* optRetNumItems,
                            bool* optRetIsFixedSize) const
{
   const AbstractDataArray* a = GetArrayAux(name, B_ANY_TYPE);
   if (a == nullptr) return STATUS_ERROR;
   if (optRetTypeCode) *optRetTypeCode = a->TypeCode();
   if (optRetNumItems) *optRetNumItems = a->GetNumItems();
   if (optRetIsFixedSize) *optRetIsFixedSize = a->ElementsAreFixedSize();
   return STATUS_OK;
}

StatusCode Message::Rename(const String& oldName, const String& newName)
{
   const RefCountableRef* ref = _entries.Get(oldName);
   if (ref == nullptr) return STATUS_ERROR;

   // Copies taken first: the names may be keys of this very table.
   const RefCountableRef saved(*ref);
   String newNameCopy, oldNameCopy;
   if ((newNameCopy.SetFromString(newName) != STATUS_OK) || (oldNameCopy.SetFromString(oldName) != STATUS_OK))
      return STATUS_ERROR;
   (void) _entries.Remove(newNameCopy);
   (void) _entries.Remove(oldNameCopy);
   return _entries.Put(newNameCopy, saved);
}

StatusCode Message::CopyName(const String& name, Message& target, const String& newName) const
{
   const AbstractDataArray* a = GetArrayAux(name, B_ANY_TYPE);
   if (a == nullptr) return STATUS_ERROR;
   AbstractDataArrayRef clone = a->Clone();
   if (clone() == nullptr) return STATUS_ERROR;
   return target._entries.Put(newName, clone.GetRefCountableRef());
}

StatusCode Message::ShareName(const String& name, Message& target, const String& newName) const
{
   const RefCountableRef* ref = _entries.Get(name);
   if (ref == nullptr) return STATUS_ERROR;
   const RefCountableRef saved(*ref);  // target may be this message
   return target._entries.Put(newName, saved);
}

StatusCode Message::MoveName(const String& name, Message& target, const String& newName)
{
   if (&target == this)
   {
      // (name) may be one of our keys, which the put can move: work from a copy.
      String nameCopy;
      if ((nameCopy.SetFromString(name) != STATUS_OK) || (ShareName(nameCopy, *this, newName) != STATUS_OK))
         return STATUS_ERROR;
      if (nameCopy != newName) (void) _entries.Remove(nameCopy);  // onto itself: nothing to remove
      return STATUS_OK;
   }
   if (ShareName(name, target, newName) != STATUS_OK) return STATUS_ERROR;
   (void) _entries.Remove(name);
   return STATUS_OK;
}

StatusCode Message::EnsureFieldIsPrivate(const String& name)
{
   const RefCountableRef* ref = _entries.Get(name);
   if (ref == nullptr) return STATUS_ERROR;
   if (ref->IsRefPrivate()) return STATUS_OK;
   String nameCopy;  // (name) may be the table's own key, which the put replaces
   if (nameCopy.SetFromString(name) != STATUS_OK) return STATUS_ERROR;
   return CopyName(nameCopy, *this, nameCopy);
}

void* Message::GetPointerToNormalizedFieldData(const String& name, uint32* optRetNumItems, uint32 typeCode)
{
   AbstractDataArray* a = GetArrayAux(name, typeCode);
   if ((a == nullptr) || (a->GetNumItems() == 0)) return nullptr;
   a->Normalize();
   const void* p;
   if (a->FindDataItem(0, &p) != STATUS_OK) return nullptr;
   if (optRetNumItems) *optRetNumItems = a->GetNumItems();
   return const_cast<void*>(p);
}

// ---- comparison ----

bool Message::operator==(const Message& rhs) const
{
   if (this == &rhs) return true;
   return (what == rhs.what) && (GetNumNames() == rhs.GetNumNames()) && (FieldsAreSubsetOf(rhs, true));
}

bool Message::FieldsAreSubsetOf(const Message& rhs, bool compareContents) const
{
   for (HashtableIterator<String, RefCountableRef> it(_entries, HTIT_FLAG_NOREGISTER); it.HasData(); it++)
   {
      const AbstractDataArray* theirs = rhs.GetArrayAux(it.GetKey(), B_ANY_TYPE);
      if ((theirs == nullptr) || (ArrayOf(it.GetValue())->IsEqualTo(theirs, compareContents) == false)) return false;
   }
   return true;
}

// ---- field-name iteration ----

MessageFieldNameIterator::MessageFieldNameIterator(const Message& msg, uint32 typeCode, uint32 flags)
   : _typeCode(typeCode)
   , _iter(msg._entries, flags)
{
   SkipNonMatchingFieldNames();
}

void MessageFieldNameIterator::SkipNonMatchingFieldNames()
{
   if (_typeCode == B_ANY_TYPE) return;
   while ((_iter.HasData()) && (ArrayOf(_iter.GetValue())->TypeCode() != _typeCode)) _iter++;
}

}  // namespace plovex
