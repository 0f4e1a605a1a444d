// Query filters: reference-counted predicates over a Message that travel as archive Messages.
//
// Every filter writes itself into an archive whose what code is its type code, and is rebuilt
// from one by the query-filter factory (QueryFilterFactory.h).  Filters are set up from an
// archive once and then shared read-only; only a string filter changes afterwards (it builds
// its pattern matcher on first use).
#ifndef PLOVEX_REGEX_QUERYFILTER_H
#define PLOVEX_REGEX_QUERYFILTER_H

#include "support/PlovexSupport.h"
#include "util/String.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/ByteBuffer.h"
#include "util/StringMatcher.h"
#include "message/Message.h"

namespace plovex {

class DataNode;  // opaque here: filters only hand it on

// The filter type codes (each the what code of the filter's archive).
enum : uint32 {
   QUERY_FILTER_TYPE_WHATCODE    = 0x71666C30,  // 'qfl0'
   QUERY_FILTER_TYPE_VALUEEXISTS = 0x71666C31,  // 'qfl1'
   QUERY_FILTER_TYPE_BOOL        = 0x71666C32,  // 'qfl2'
   QUERY_FILTER_TYPE_DOUBLE      = 0x71666C33,  // 'qfl3'
   QUERY_FILTER_TYPE_FLOAT       = 0x71666C34,  // 'qfl4'
   QUERY_FILTER_TYPE_INT64       = 0x71666C35,  // 'qfl5'
   QUERY_FILTER_TYPE_INT32       = 0x71666C36,  // 'qfl6'
   QUERY_FILTER_TYPE_INT16       = 0x71666C37,  // 'qfl7'
   QUERY_FILTER_TYPE_INT8        = 0x71666C38,  // 'qfl8'
   QUERY_FILTER_TYPE_POINT       = 0x71666C39,  // 'qfl9'
   QUERY_FILTER_TYPE_RECT        = 0x71666C3A,  // 'qfl:'
   QUERY_FILTER_TYPE_STRING      = 0x71666C3B,  // 'qfl;'
   QUERY_FILTER_TYPE_MESSAGE     = 0x71666C3C,  // 'qfl<'
   QUERY_FILTER_TYPE_RAWDATA     = 0x71666C3D,  // 'qfl='
   QUERY_FILTER_TYPE_NANDNOT     = 0x71666C3E,  // 'qfl>'
   QUERY_FILTER_TYPE_ANDOR       = 0x71666C3F,  // 'qfl?'
   QUERY_FILTER_TYPE_XOR         = 0x71666C40   // 'qfl@'
};

class QueryFilter : public RefCountable
{
public:
   QueryFilter()
   { /* empty */
   }
   virtual ~QueryFilter()
   { /* empty */
   }

   // Sets the archive's what code to TypeCode().
   virtual StatusCode SaveToArchive(Message& archive) const;

   // STATUS_ERROR unless the archive's what code is accepted.
   virtual StatusCode SetFromArchive(const Message& archive);

   virtual uint32 TypeCode() const = 0;

   // (msg) may be an empty reference, which no filter matches.
   virtual bool Matches(ConstRef<Message>& msg, const DataNode* optNode) const = 0;

   virtual bool AcceptsTypeCode(uint32 tc) const { return (tc == TypeCode()); }
};

typedef Ref<QueryFilter> QueryFilterRef;
typedef ConstRef<QueryFilter> ConstQueryFilterRef;

// Matches messages whose what code lies within [lowWhat, highWhat].
class WhatCodeQueryFilter : public QueryFilter
{
public:
   explicit WhatCodeQueryFilter(uint32 what = 0)
      : _lowWhat(what)
      , _highWhat(what)
   { /* empty */
   }

   StatusCode SaveToArchive(Message& archive) const override;
   StatusCode SetFromArchive(const Message& archive) override;
   uint32 TypeCode() const override { return QUERY_FILTER_TYPE_WHATCODE; }
   bool Matches(ConstRef<Message>& msg, const DataNode* optNode) const override;

private:
   uint32 _lowWhat;
   uint32 _highWhat;
};

// Base of the filters that look at one item of one field.
class ValueQueryFilter : public QueryFilter
{
public:
   ValueQueryFilter()
      : _index(0)
   { /* empty */
   }

   StatusCode SaveToArchive(Message& archive) const override;
   StatusCode SetFromArchive(const Message& archive) override;

   const String& GetFieldName() const { return _fieldName; }
   uint32 GetIndex() const { return _index; }

private:
   String _fieldName;
   uint32 _index;
};

// Matches messages that have item 0 in the named field, of the required type ('ANYT': any).
class ValueExistsQueryFilter : public ValueQueryFilter
{
public:
   explicit ValueExistsQueryFilter(uint32 requiredType = B_ANY_TYPE)
      : _requiredType(requiredType)
   { /* empty */
   }

   StatusCode SaveToArchive(Message& archive) const override;
   StatusCode SetFromArchive(const Message& archive) override;
   uint32 TypeCode() const override { return QUERY_FILTER_TYPE_VALUEEXISTS; }
   bool Matches(ConstRef<Message>& msg, const DataNode* optNode) const override;

private:
   uint32 _requiredType;
};

// Reads item (index) of the field (name) of type (typeCode) as a T; STATUS_ERROR when the field
// is missing, has another type, or its items are not T's.
template <typename T>
StatusCode FindQueryFilterValue(const Message& msg, const String& name, uint32 typeCode, uint32 index, T& ret)
{
   const FixedSizeDataArray<T>* a = dynamic_cast<const FixedSizeDataArray<T>*>(msg.GetArray(name, typeCode));
   const void* p;
   if ((a == nullptr) || (a->FindDataItem(index, &p) != STATUS_OK)) return STATUS_ERROR;
   ReadFieldItemRaw(ret, p);
   return STATUS_OK;
}

// The mask operations: 1 AND, 2 OR, 3 XOR, 4 NAND, 5 NOR, 6 XNOR; other codes leave the value.
template <typename T> inline T ApplyQueryFilterMask(T v, T mask, uint8 op)
{
   switch (op)
   {
   case 1: return (T) (v & mask);
   case 2: return (T) (v | mask);
   case 3: return (T) (v ^ mask);
   case 4: return (T) (~(v & mask));
   case 5: return (T) (~(v | mask));
   case 6: return (T) (~(v ^ mask));
   default: return v;
   }
}
template <> inline bool ApplyQueryFilterMask<bool>(bool v, bool mask, uint8 op)
{
   switch (op)
   {
   case 1: return (v && mask);
   case 2: return (v || mask);
   case 3: return (v != mask);
   case 4:
   case 5:
   case 6: return true;
   default: return v;
   }
}
// No mask operation combines floating-point or geometric values: every code gives the default.
template <> inline double ApplyQueryFilterMask<double>(double, double, uint8)
{
   return 0.0;
}
template <> inline float ApplyQueryFilterMask<float>(float, float, uint8)
{
   return 0.0f;
}
template <> inline Point ApplyQueryFilterMask<Point>(Point, Point, uint8)
{
   return Point();
}
template <> inline Rect ApplyQueryFilterMask<Rect>(Rect, Rect, uint8)
{
   return Rect();
}

// Compares one field item (or the default) with the operand after an optional mask operation.
template <typename DataType, uint32 DataTypeCode, uint32 ClassTypeCode>
class NumericQueryFilter : public ValueQueryFilter
{
public:
   NumericQueryFilter()
      : _operand()
      , _maskOperand()
      , _compareOp(0)
      , _maskOperation(0)
      , _useDefault(false)
      , _defaultOperand()
   { /* empty */
   }

   StatusCode SaveToArchive(Message& archive) const override
   {
      if ((ValueQueryFilter::SaveToArchive(archive) != STATUS_OK) ||
          (archive.CAddInt8("op", (int8) _compareOp) != STATUS_OK) ||
          (archive.CAddInt8("mop", (int8) _maskOperation) != STATUS_OK) ||
          (archive.AddData("val", DataTypeCode, &_operand, sizeof(_operand)) != STATUS_OK) ||
          ((_useDefault) &&
           (archive.AddData("val", DataTypeCode, &_defaultOperand, sizeof(_defaultOperand)) != STATUS_OK)) ||
          (archive.AddData("msk", DataTypeCode, &_maskOperand, sizeof(_maskOperand)) != STATUS_OK))
         return STATUS_ERROR;
      return STATUS_OK;
   }

   StatusCode SetFromArchive(const Message& archive) override
   {
      _useDefault = false;
      if (ValueQueryFilter::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;
      _compareOp     = (uint8) archive.GetInt8("op");
      _maskOperation = (uint8) archive.GetInt8("mop");
      if (FindQueryFilterValue(archive, "val", DataTypeCode, 0, _operand) != STATUS_OK) return STATUS_ERROR;
      _useDefault = (FindQueryFilterValue(archive, "val", DataTypeCode, 1, _defaultOperand) == STATUS_OK);
      if (FindQueryFilterValue(archive, "msk", DataTypeCode, 0, _maskOperand) != STATUS_OK) _maskOperand = DataType();
      return STATUS_OK;
   }

   uint32 TypeCode() const override { return ClassTypeCode; }

   bool Matches(ConstRef<Message>& msg, const DataNode*) const override
   {
      if (msg() == nullptr) return false;

      DataType v;
      if (FindQueryFilterValue(*msg(), GetFieldName(), DataTypeCode, GetIndex(), v) != STATUS_OK)
      {
         if (_useDefault == false) return false;
         v = _defaultOperand;
      }
      if (_maskOperation != 0) v = ApplyQueryFilterMask<DataType>(v, _maskOperand, _maskOperation);

      switch (_compareOp)
      {
      case 0: return (v == _operand);
      case 1: return (v < _operand);
      case 2: return (v > _operand);
      case 3: return (v <= _operand);
      case 4: return (v >= _operand);
      case 5: return (v != _operand);
      default: return false;
      }
   }

private:
   DataType _operand;
   DataType _maskOperand;
   uint8 _compareOp;
   uint8 _maskOperation;
   bool _useDefault;
   DataType _defaultOperand;
};

typedef NumericQueryFilter<bool, B_BOOL_TYPE, QUERY_FILTER_TYPE_BOOL> BoolQueryFilter;
typedef NumericQueryFilter<double, B_DOUBLE_TYPE, QUERY_FILTER_TYPE_DOUBLE> DoubleQueryFilter;
typedef NumericQueryFilter<float, B_FLOAT_TYPE, QUERY_FILTER_TYPE_FLOAT> FloatQueryFilter;
typedef NumericQueryFilter<int64, B_INT64_TYPE, QUERY_FILTER_TYPE_INT64> Int64QueryFilter;
typedef NumericQueryFilter<int32, B_INT32_TYPE, QUERY_FILTER_TYPE_INT32> Int32QueryFilter;
typedef NumericQueryFilter<int16, B_INT16_TYPE, QUERY_FILTER_TYPE_INT16> Int16QueryFilter;
typedef NumericQueryFilter<int8, B_INT8_TYPE, QUERY_FILTER_TYPE_INT8> Int8QueryFilter;
typedef NumericQueryFilter<Point, B_POINT_TYPE, QUERY_FILTER_TYPE_POINT> PointQueryFilter;
typedef NumericQueryFilter<Rect, B_RECT_TYPE, QUERY_FILTER_TYPE_RECT> RectQueryFilter;

// Compares one string item (or the default) with the operand: 26 operators, the last two by
// wildcard and by regular expression.
class StringQueryFilter : public ValueQueryFilter
{
public:
   StringQueryFilter()
      : _compareOp(0)
      , _useDefault(false)
      , _cachedMatcher(nullptr)
   { /* empty */
   }
   virtual ~StringQueryFilter() { FreeMatcher(); }

   StatusCode SaveToArchive(Message& archive) const override;
   StatusCode SetFromArchive(const Message& archive) override;
   uint32 TypeCode() const override { return QUERY_FILTER_TYPE_STRING; }
   bool Matches(ConstRef<Message>& msg, const DataNode* optNode) const override;

private:
   StringQueryFilter(const StringQueryFilter&)            = delete;
   StringQueryFilter& operator=(const StringQueryFilter&) = delete;

   void FreeMatcher() const;

   String _operand;
   uint8 _compareOp;
   bool _useDefault;
   String _defaultOperand;
   mutable StringMatcher* _cachedMatcher;
};

// Matches messages holding a message item in the named field, that the sub-filter (if any) matches.
class MessageQueryFilter : public ValueQueryFilter
{
public:
   MessageQueryFilter()
   { /* empty */
   }

   StatusCode SaveToArchive(Message& archive) const override;
   StatusCode SetFromArchive(const Message& archive) override;
   uint32 TypeCode() const override { return QUERY_FILTER_TYPE_MESSAGE; }
   bool Matches(ConstRef<Message>& msg, const DataNode* optNode) const override;

private:
   ConstQueryFilterRef _subFilter;
};

// Compares the bytes of item 0 of the named field (or the default bytes) with the operand bytes.
class RawDataQueryFilter : public ValueQueryFilter
{
public:
   RawDataQueryFilter()
      : _compareOp(0)
      , _requiredType(B_ANY_TYPE)
   { /* empty */
   }

   StatusCode SaveToArchive(Message& archive) const override;
   StatusCode SetFromArchive(const Message& archive) override;
   uint32 TypeCode() const override { return QUERY_FILTER_TYPE_RAWDATA; }
   bool Matches(ConstRef<Message>& msg, const DataNode* optNode) const override;

private:
   ByteBufferRef _operand;
   uint8 _compareOp;
   uint32 _requiredType;
   ByteBufferRef _defaultOperand;
};

// Base of the filters that combine child filters.
class MultiQueryFilter : public QueryFilter
{
public:
   MultiQueryFilter()
   { /* empty */
   }

   StatusCode SaveToArchive(Message& archive) const override;
   StatusCode SetFromArchive(const Message& archive) override;

   const Queue<ConstQueryFilterRef>& GetChildren() const { return _children; }

private:
   Queue<ConstQueryFilterRef> _children;
};

// True when at least (atLeast) children match: 1 is an OR, the default an AND of all of them.
class AndOrQueryFilter : public MultiQueryFilter
{
public:
   explicit AndOrQueryFilter(uint32 atLeast = MUINT32_MAX)
      : _atLeast(atLeast)
   { /* empty */
   }

   StatusCode SaveToArchive(Message& archive) const override;
   StatusCode SetFromArchive(const Message& archive) override;
   uint32 TypeCode() const override { return QUERY_FILTER_TYPE_ANDOR; }
   bool Matches(ConstRef<Message>& msg, const DataNode* optNode) const override;

private:
   uint32 _atLeast;
};

// True when at most (atMost) children match, and not all of them: the default 0 is a NOR.
class NandNotQueryFilter : public MultiQueryFilter
{
public:
   explicit NandNotQueryFilter(uint32 atMost = 0)
      : _atMost(atMost)
   { /* empty */
   }

   StatusCode SaveToArchive(Message& archive) const override;
   StatusCode SetFromArchive(const Message& archive) override;
   uint32 TypeCode() const override { return QUERY_FILTER_TYPE_NANDNOT; }
   bool Matches(ConstRef<Message>& msg, const DataNode* optNode) const override;

private:
   uint32 _atMost;
};

// True when an odd number of children match.
class XorQueryFilter : public MultiQueryFilter
{
public:
   XorQueryFilter()
   { /* empty */
   }

   uint32 TypeCode() const override { return QUERY_FILTER_TYPE_XOR; }
   bool Matches(ConstRef<Message>& msg, const DataNode* optNode) const override;
};

}  // namespace plovex

#endif
