#include "regex/QueryFilter.h"

#include <cstring>

#include "regex/QueryFilterFactory.h"

namespace plovex {

// Filters nest through archives, which may come from outside: restoring a filter tree deeper than
// a message may nest is refused instead of running the stack out.
static thread_local uint32 _restoreDepth = 0;

class RestoreDepthGuard
{
public:
   RestoreDepthGuard() { _restoreDepth++; }
   ~RestoreDepthGuard() { _restoreDepth--; }

   bool IsTooDeep() const { return (_restoreDepth > MESSAGE_MAX_NESTING_DEPTH); }
};

// Rebuilds a child filter from item (index) of the "kid" field through the global factory.
// STATUS_ERROR when there is no such item (setRet untouched); a null filter when there is one
// that cannot be turned into a filter.
static StatusCode RestoreChildFilter(const Message& archive, uint32 index, QueryFilterRef& setRet)
{
   MessageRef kid;
   if (archive.FindMessage("kid", index, kid) != STATUS_OK) return STATUS_ERROR;

   RestoreDepthGuard guard;
   if ((kid() == nullptr) || (guard.IsTooDeep())) setRet.Reset();
   else setRet = GetGlobalQueryFilterFactory()()->CreateQueryFilter(*kid());
   return STATUS_OK;
}

// Saves (filter) into a new pooled message and adds it under "kid".
static StatusCode SaveChildFilter(Message& archive, const QueryFilter& filter)
{
   MessageRef kid = GetMessageFromPool();
   if (kid() == nullptr) return STATUS_ERROR;
   if (filter.SaveToArchive(*kid()) != STATUS_OK) return STATUS_ERROR;
   return archive.AddMessage("kid", kid);
}

// ---- QueryFilter ----

StatusCode QueryFilter::SaveToArchive(Message& archive) const
{
   archive.what = TypeCode();
   return STATUS_OK;
}

StatusCode QueryFilter::SetFromArchive(const Message& archive)
{
   return AcceptsTypeCode(archive.what) ? STATUS_OK : STATUS_ERROR;
}

// ---- WhatCodeQueryFilter ----

StatusCode WhatCodeQueryFilter::SaveToArchive(Message& archive) const
{
   if ((QueryFilter::SaveToArchive(archive) != STATUS_OK) || (archive.AddInt32("min", (int32) _lowWhat) != STATUS_OK))
      return STATUS_ERROR;
   return (_highWhat != _lowWhat) ? archive.AddInt32("max", (int32) _highWhat) : STATUS_OK;
}

StatusCode WhatCodeQueryFilter::SetFromArchive(const Message& archive)
{
   if (QueryFilter::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;
   uint32 low;
   if (archive.FindInt32("min", low) != STATUS_OK) return STATUS_ERROR;
   _lowWhat = low;
   if (archive.FindInt32("max", _highWhat) != STATUS_OK) _highWhat = _lowWhat;
   return STATUS_OK;
}

bool WhatCodeQueryFilter::Matches(ConstRef<Message>& msg, const DataNode*) const
{
   const Message* m = msg();
   return ((m) && (m->what >= _lowWhat) && (m->what <= _highWhat));
}

// ---- ValueQueryFilter ----

StatusCode ValueQueryFilter::SaveToArchive(Message& archive) const
{
   if ((QueryFilter::SaveToArchive(archive) != STATUS_OK) || (archive.AddString("fn", _fieldName) != STATUS_OK))
      return STATUS_ERROR;
   return archive.CAddInt32("idx", (int32) _index);
}

StatusCode ValueQueryFilter::SetFromArchive(const Message& archive)
{
   if ((QueryFilter::SetFromArchive(archive) != STATUS_OK) || (archive.FindString("fn", _fieldName) != STATUS_OK))
      return STATUS_ERROR;
   if (archive.FindInt32("idx", _index) != STATUS_OK) _index = 0;
   return STATUS_OK;
}

// ---- ValueExistsQueryFilter ----

StatusCode ValueExistsQueryFilter::SaveToArchive(Message& archive) const
{
   if (ValueQueryFilter::SaveToArchive(archive) != STATUS_OK) return STATUS_ERROR;
   return archive.CAddInt32("type", (int32) _requiredType, (int32) B_ANY_TYPE);
}

StatusCode ValueExistsQueryFilter::SetFromArchive(const Message& archive)
{
   if (ValueQueryFilter::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;
   if (archive.FindInt32("type", _requiredType) != STATUS_OK) _requiredType = B_ANY_TYPE;
   return STATUS_OK;
}

bool ValueExistsQueryFilter::Matches(ConstRef<Message>& msg, const DataNode*) const
{
   if (msg() == nullptr) return false;
   uint32 tc;
   if (msg()->GetArrayAndTypeCode(GetFieldName(), 0, &tc) == nullptr) return false;
   return ((_requiredType == B_ANY_TYPE) || (tc == _requiredType));
}

// ---- StringQueryFilter ----

void StringQueryFilter::FreeMatcher() const
{
   delete _cachedMatcher;
   _cachedMatcher = nullptr;
}

StatusCode StringQueryFilter::SaveToArchive(Message& archive) const
{
   if ((ValueQueryFilter::SaveToArchive(archive) != STATUS_OK) || (archive.AddString("val", _operand) != STATUS_OK) ||
       ((_useDefault) && (archive.AddString("val", _defaultOperand) != STATUS_OK)))
      return STATUS_ERROR;
   return archive.AddInt8("op", (int8) _compareOp);
}

StatusCode StringQueryFilter::SetFromArchive(const Message& archive)
{
   FreeMatcher();
   _defaultOperand.Clear();

   const String* def;
   _useDefault = (archive.FindString("val", 1, def) == STATUS_OK);

   if ((ValueQueryFilter::SetFromArchive(archive) != STATUS_OK) ||
       (archive.FindString("val", 0, _operand) != STATUS_OK))
      return STATUS_ERROR;
   if ((_useDefault) && (_defaultOperand.SetFromString(*def) != STATUS_OK)) return STATUS_ERROR;

   uint8 op;
   if (archive.FindInt8("op", op) != STATUS_OK) return STATUS_ERROR;
   _compareOp = op;
   return STATUS_OK;
}

bool StringQueryFilter::Matches(ConstRef<Message>& msg, const DataNode*) const
{
   if (msg() == nullptr) return false;

   const String* found;
   if (msg()->FindString(GetFieldName(), GetIndex(), found) != STATUS_OK)
   {
      if (_useDefault == false) return false;
      found = &_defaultOperand;
   }
   const String& s = *found;
   const String& v = _operand;

   switch (_compareOp)
   {
   case 0: return (s == v);
   case 1: return (s < v);
   case 2: return (s > v);
   case 3: return (s <= v);
   case 4: return (s >= v);
   case 5: return (s != v);
   case 6: return s.StartsWith(v);
   case 7: return s.EndsWith(v);
   case 8: return (s.IndexOf(v) >= 0);
   case 9: return v.StartsWith(s);
   case 10: return v.EndsWith(s);
   case 11: return (v.IndexOf(s) >= 0);
   case 12: return s.EqualsIgnoreCase(v);
   case 13: return (s.CompareToIgnoreCase(v) < 0);
   case 14: return (s.CompareToIgnoreCase(v) > 0);
   case 15: return (s.CompareToIgnoreCase(v) <= 0);
   case 16: return (s.CompareToIgnoreCase(v) >= 0);
   case 17: return (s.EqualsIgnoreCase(v) == false);
   case 18: return s.StartsWithIgnoreCase(v);
   case 19: return s.EndsWithIgnoreCase(v);
   case 20: return (s.IndexOfIgnoreCase(v) >= 0);
   case 21: return v.StartsWithIgnoreCase(s);
   case 22: return v.EndsWithIgnoreCase(s);
   case 23: return (v.IndexOfIgnoreCase(s) >= 0);

   case 24:
   case 25:
      if (_cachedMatcher == nullptr)
      {
         _cachedMatcher = PlovexNew<StringMatcher>(v, (_compareOp == 24));
         if (_cachedMatcher == nullptr)
         {
            PLOVEX_WARN_OUT_OF_MEMORY;
            return false;
         }
      }
      return _cachedMatcher->Match(s);

   default: return false;
   }
}

// ---- MessageQueryFilter ----

StatusCode MessageQueryFilter::SaveToArchive(Message& archive) const
{
   if (ValueQueryFilter::SaveToArchive(archive) != STATUS_OK) return STATUS_ERROR;
   return _subFilter() ? SaveChildFilter(archive, *_subFilter()) : STATUS_OK;
}

StatusCode MessageQueryFilter::SetFromArchive(const Message& archive)
{
   if (ValueQueryFilter::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;

   QueryFilterRef sub;
   if (RestoreChildFilter(archive, 0, sub) == STATUS_OK)
   {
      if (sub() == nullptr) return STATUS_ERROR;
      _subFilter = sub;
   }
   else _subFilter.Reset();
   return STATUS_OK;
}

bool MessageQueryFilter::Matches(ConstRef<Message>& msg, const DataNode* optNode) const
{
   if (msg() == nullptr) return false;

   MessageRef sub;
   if ((msg()->FindMessage(GetFieldName(), GetIndex(), sub) != STATUS_OK) || (sub() == nullptr)) return false;
   if (_subFilter() == nullptr) return true;

   ConstMessageRef csub(sub);
   return _subFilter()->Matches(csub, optNode);
}

// ---- RawDataQueryFilter ----

// The bytes of item 0 of the field, decided by the class of the field's array rather than by a
// type code, so a wildcard type never makes one kind of item be read as another.  Nested
// messages and tags have no bytes of their own here and count as missing.
static bool FindRawBytes(const Message& msg, const String& name, uint32 requiredType, const uint8*& retBytes,
                         uint32& retNumBytes)
{
   uint32 tc;
   const AbstractDataArray* a = msg.GetArrayAndTypeCode(name, 0, &tc);
   if ((a == nullptr) || ((requiredType != B_ANY_TYPE) && (tc != requiredType))) return false;

   const void* p;
   if (a->FindDataItem(0, &p) != STATUS_OK) return false;

   if (dynamic_cast<const ByteBufferDataArray*>(a))
   {
      // Whether an empty pooled buffer still has storage depends on what it held before, so an
      // empty item counts as missing whatever its storage (and AddData() refuses empty items).
      const ByteBuffer* bb = dynamic_cast<const ByteBuffer*>((*static_cast<const FlatCountableRef*>(p))());
      if ((bb == nullptr) || (bb->GetBuffer() == nullptr) || (bb->GetNumBytes() == 0)) return false;
      retBytes    = bb->GetBuffer();
      retNumBytes = bb->GetNumBytes();
      return true;
   }
   if (dynamic_cast<const StringDataArray*>(a))
   {
      const String* s = static_cast<const String*>(p);
      retBytes        = reinterpret_cast<const uint8*>(s->Cstr());
      retNumBytes     = s->Length() + 1;  // with its NUL, as the string's flattened form
      return true;
   }
   if ((dynamic_cast<const MessageDataArray*>(a)) || (dynamic_cast<const TagDataArray*>(a)) ||
       (a->ElementsAreFixedSize() == false))
      return false;

   retBytes    = static_cast<const uint8*>(p);
   retNumBytes = a->GetItemSize(0);
   return true;
}

// A pooled copy of the bytes of item 0 of the raw field (name); a null reference when there is
// no such item, STATUS_ERROR when there is one that cannot be copied.
static StatusCode RestoreRawBytes(const Message& archive, const char* name, ByteBufferRef& setRet)
{
   const uint8* bytes;
   uint32 numBytes;
   if (FindRawBytes(archive, name, B_RAW_TYPE, bytes, numBytes) == false)
   {
      setRet.Reset();
      return STATUS_OK;
   }
   setRet = GetByteBufferFromPool(numBytes, bytes);
   return setRet() ? STATUS_OK : STATUS_ERROR;
}

StatusCode RawDataQueryFilter::SaveToArchive(Message& archive) const
{
   if ((ValueQueryFilter::SaveToArchive(archive) != STATUS_OK) ||
       (archive.AddInt8("op", (int8) _compareOp) != STATUS_OK) ||
       (archive.CAddInt32("type", (int32) _requiredType, (int32) B_ANY_TYPE) != STATUS_OK))
      return STATUS_ERROR;

   const ByteBuffer* op = _operand();
   if ((op) && (op->GetNumBytes() > 0) &&
       (archive.AddData("val", B_RAW_TYPE, op->GetBuffer(), op->GetNumBytes()) != STATUS_OK))
      return STATUS_ERROR;

   const ByteBuffer* def = _defaultOperand();
   if ((def) && (def->GetNumBytes() > 0) &&
       (archive.AddData("def", B_RAW_TYPE, def->GetBuffer(), def->GetNumBytes()) != STATUS_OK))
      return STATUS_ERROR;
   return STATUS_OK;
}

StatusCode RawDataQueryFilter::SetFromArchive(const Message& archive)
{
   if (ValueQueryFilter::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;

   uint8 op;
   if (archive.FindInt8("op", op) != STATUS_OK) return STATUS_ERROR;
   _compareOp = op;
   if (archive.FindInt32("type", _requiredType) != STATUS_OK) _requiredType = B_ANY_TYPE;

   if ((RestoreRawBytes(archive, "val", _operand) != STATUS_OK) ||
       (RestoreRawBytes(archive, "def", _defaultOperand) != STATUS_OK))
      return STATUS_ERROR;
   return STATUS_OK;
}

// memcmp() over (n) bytes, where n may be 0 and then either pointer may be NULL.
static int CompareBytes(const uint8* a, const uint8* b, uint32 n)
{
   return (n > 0) ? memcmp(a, b, n) : 0;
}

// True when (needle) occurs within (hay); an empty needle occurs everywhere.
static bool ContainsBytes(const uint8* hay, uint32 hayLen, const uint8* needle, uint32 needleLen)
{
   if (needleLen == 0) return true;
   if (needleLen > hayLen) return false;
   return (MemMem(hay, hayLen, needle, needleLen) != nullptr);
}

bool RawDataQueryFilter::Matches(ConstRef<Message>& msg, const DataNode*) const
{
   if (msg() == nullptr) return false;

   const uint8* h = nullptr;
   uint32 hLen    = 0;
   if (FindRawBytes(*msg(), GetFieldName(), _requiredType, h, hLen) == false)
   {
      const ByteBuffer* def = _defaultOperand();
      if ((def == nullptr) || (def->GetNumBytes() == 0)) return false;
      h    = def->GetBuffer();
      hLen = def->GetNumBytes();
   }

   const ByteBuffer* op = _operand();
   if ((op == nullptr) || (op->GetNumBytes() == 0)) return false;
   const uint8* m    = op->GetBuffer();
   const uint32 mLen = op->GetNumBytes();

   const uint32 n = (hLen < mLen) ? hLen : mLen;
   const int c    = CompareBytes(h, m, n);
   switch (_compareOp)
   {
   case 0: return ((hLen == mLen) && (c == 0));
   case 1: return ((c < 0) || ((c == 0) && (hLen < mLen)));
   case 2: return ((c > 0) || ((c == 0) && (hLen > mLen)));
   case 3: return ((c < 0) || ((c == 0) && (hLen <= mLen)));
   case 4: return ((c > 0) || ((c == 0) && (hLen >= mLen)));
   case 5: return ((hLen != mLen) || (c != 0));
   case 6: return ((mLen <= hLen) && (CompareBytes(h, m, mLen) == 0));
   case 7: return ((mLen <= hLen) && (CompareBytes(h + (hLen - mLen), m, mLen) == 0));
   case 8: return ContainsBytes(h, hLen, m, mLen);
   case 9: return ((hLen <= mLen) && (CompareBytes(m, h, hLen) == 0));
   case 10: return ((hLen <= mLen) && (CompareBytes(m + (mLen - hLen), h, hLen) == 0));
   case 11: return ContainsBytes(m, mLen, h, hLen);
   default: return false;
   }
}

// ---- MultiQueryFilter and the combining filters ----

StatusCode MultiQueryFilter::SaveToArchive(Message& archive) const
{
   if (QueryFilter::SaveToArchive(archive) != STATUS_OK) return STATUS_ERROR;
   for (uint32 i = 0; i < _children.GetNumItems(); i++)
   {
      const QueryFilter* kid = _children[i]();
      if ((kid) && (SaveChildFilter(archive, *kid) != STATUS_OK)) return STATUS_ERROR;
   }
   return STATUS_OK;
}

StatusCode MultiQueryFilter::SetFromArchive(const Message& archive)
{
   if (QueryFilter::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;

   _children.Clear();
   QueryFilterRef kid;
   for (uint32 i = 0; RestoreChildFilter(archive, i, kid) == STATUS_OK; i++)
   {
      if ((kid() == nullptr) || (_children.AddTail(kid) != STATUS_OK)) return STATUS_ERROR;
   }
   return STATUS_OK;
}

static bool ChildMatches(const ConstQueryFilterRef& kid, ConstRef<Message>& msg, const DataNode* optNode)
{
   return ((kid()) && (kid()->Matches(msg, optNode)));
}

StatusCode AndOrQueryFilter::SaveToArchive(Message& archive) const
{
   if (MultiQueryFilter::SaveToArchive(archive) != STATUS_OK) return STATUS_ERROR;
   return archive.CAddInt32("min", (int32) _atLeast, (int32) MUINT32_MAX);
}

StatusCode AndOrQueryFilter::SetFromArchive(const Message& archive)
{
   if (MultiQueryFilter::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;
   if (archive.FindInt32("min", _atLeast) != STATUS_OK) _atLeast = MUINT32_MAX;
   return STATUS_OK;
}

bool AndOrQueryFilter::Matches(ConstRef<Message>& msg, const DataNode* optNode) const
{
   const Queue<ConstQueryFilterRef>& kids = GetChildren();
   const uint32 n                         = kids.GetNumItems();
   const uint32 t                         = (_atLeast < n) ? _atLeast : n;
   if (t == 0) return false;

   uint32 count = 0;
   for (uint32 i = 0; i < n; i++)
   {
      if ((t - count) > (n - i)) return false;  // too few children left to reach t
      if ((ChildMatches(kids[i], msg, optNode)) && (++count >= t)) return true;
   }
   return false;
}

StatusCode NandNotQueryFilter::SaveToArchive(Message& archive) const
{
   if (MultiQueryFilter::SaveToArchive(archive) != STATUS_OK) return STATUS_ERROR;
   return archive.CAddInt32("max", (int32) _atMost);
}

StatusCode NandNotQueryFilter::SetFromArchive(const Message& archive)
{
   if (MultiQueryFilter::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;
   if (archive.FindInt32("max", _atMost) != STATUS_OK) _atMost = 0;
   return STATUS_OK;
}

bool NandNotQueryFilter::Matches(ConstRef<Message>& msg, const DataNode* optNode) const
{
   const Queue<ConstQueryFilterRef>& kids = GetChildren();
   const uint32 n                         = kids.GetNumItems();
   const uint32 t                         = (_atMost < n) ? _atMost : n;

   uint32 count = 0;
   for (uint32 i = 0; i < n; i++)
   {
      if ((t - count) > (n - i)) return true;  // too few children left to pass t
      if ((ChildMatches(kids[i], msg, optNode)) && (++count > t)) return false;
   }
   return (count < n);
}

bool XorQueryFilter::Matches(ConstRef<Message>& msg, const DataNode* optNode) const
{
   const Queue<ConstQueryFilterRef>& kids = GetChildren();
   uint32 count                           = 0;
   for (uint32 i = 0; i < kids.GetNumItems(); i++)
      if (ChildMatches(kids[i], msg, optNode)) count++;
   return ((count % 2) == 1);
}

}  // namespace plovex
