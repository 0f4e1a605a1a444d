// Turns archived query filters back into live ones.  The library keeps one global factory,
// which an application may replace with its own.
#ifndef PLOVEX_REGEX_QUERYFILTERFACTORY_H
#define PLOVEX_REGEX_QUERYFILTERFACTORY_H

#include "regex/QueryFilter.h"

namespace plovex {

class QueryFilterFactory : public RefCountable
{
public:
   QueryFilterFactory()
   { /* empty */
   }
   virtual ~QueryFilterFactory()
   { /* empty */
   }

   // A new filter of that type in its constructed state; null for an unknown code.
   virtual QueryFilterRef CreateQueryFilter(uint32 typeCode) const = 0;

   // A new filter set from (archive); null when the type is unknown or the archive is refused.
   QueryFilterRef CreateQueryFilter(const Message& archive) const;
};

typedef Ref<QueryFilterFactory> QueryFilterFactoryRef;

// Knows every filter type of this library.
class PlovexQueryFilterFactory : public QueryFilterFactory
{
public:
   PlovexQueryFilterFactory()
   { /* empty */
   }

   using QueryFilterFactory::CreateQueryFilter;
   QueryFilterRef CreateQueryFilter(uint32 typeCode) const override;
};

// The custom factory when one is set, else a non-counting reference to the built-in one.
QueryFilterFactoryRef GetGlobalQueryFilterFactory();

// A null reference brings the built-in factory back.
void SetGlobalQueryFilterFactory(const QueryFilterFactoryRef& newFactory);

}  // namespace plovex

#endif
