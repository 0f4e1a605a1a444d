#include "regex/QueryFilterFactory.h"

namespace plovex {

QueryFilterRef QueryFilterFactory::CreateQueryFilter(const Message& archive) const
{
   QueryFilterRef ret = CreateQueryFilter(archive.what);
   if ((ret()) && (ret()->SetFromArchive(archive) != STATUS_OK)) ret.Reset();
   return ret;
}

template <class FilterType, typename... Args> static QueryFilterRef NewFilter(Args&&... args)
{
   FilterType* f = PlovexNew<FilterType>(std::forward<Args>(args)...);
   if (f == nullptr)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return QueryFilterRef();
   }
   return QueryFilterRef(f);
}

QueryFilterRef PlovexQueryFilterFactory::CreateQueryFilter(uint32 typeCode) const
{
   switch (typeCode)
   {
   case QUERY_FILTER_TYPE_WHATCODE: return NewFilter<WhatCodeQueryFilter>(0u);
   case QUERY_FILTER_TYPE_VALUEEXISTS: return NewFilter<ValueExistsQueryFilter>((uint32) B_ANY_TYPE);
   case QUERY_FILTER_TYPE_BOOL: return NewFilter<BoolQueryFilter>();
   case QUERY_FILTER_TYPE_DOUBLE: return NewFilter<DoubleQueryFilter>();
   case QUERY_FILTER_TYPE_FLOAT: return NewFilter<FloatQueryFilter>();
   case QUERY_FILTER_TYPE_INT64: return NewFilter<Int64QueryFilter>();
   case QUERY_FILTER_TYPE_INT32: return NewFilter<Int32QueryFilter>();
   case QUERY_FILTER_TYPE_INT16: return NewFilter<Int16QueryFilter>();
   case QUERY_FILTER_TYPE_INT8: return NewFilter<Int8QueryFilter>();
   case QUERY_FILTER_TYPE_POINT: return NewFilter<PointQueryFilter>();
   case QUERY_FILTER_TYPE_RECT: return NewFilter<RectQueryFilter>();
   case QUERY_FILTER_TYPE_STRING: return NewFilter<StringQueryFilter>();
   case QUERY_FILTER_TYPE_MESSAGE: return NewFilter<MessageQueryFilter>();
   case QUERY_FILTER_TYPE_RAWDATA: return NewFilter<RawDataQueryFilter>();
   case QUERY_FILTER_TYPE_NANDNOT: return NewFilter<NandNotQueryFilter>(0u);
   case QUERY_FILTER_TYPE_ANDOR: return NewFilter<AndOrQueryFilter>(MUINT32_MAX);
   case QUERY_FILTER_TYPE_XOR: return NewFilter<XorQueryFilter>();
   default: return QueryFilterRef();
   }
}

// Both reached through functions, so they exist before any other global's constructor may ask
// for them and outlive every global built after them.
static PlovexQueryFilterFactory& GetDefaultQueryFilterFactory()
{
   static PlovexQueryFilterFactory _defaultQueryFilterFactory;
   return _defaultQueryFilterFactory;
}

static QueryFilterFactoryRef& GetCustomQueryFilterFactoryRef()
{
   static QueryFilterFactoryRef _customQueryFilterFactoryRef;
   return _customQueryFilterFactoryRef;
}

QueryFilterFactoryRef GetGlobalQueryFilterFactory()
{
   const QueryFilterFactoryRef& custom = GetCustomQueryFilterFactoryRef();
   return custom() ? custom : QueryFilterFactoryRef(&GetDefaultQueryFilterFactory(), false);
}

void SetGlobalQueryFilterFactory(const QueryFilterFactoryRef& newFactory)
{
   GetCustomQueryFilterFactoryRef() = newFactory;
}

}  // namespace plovex
