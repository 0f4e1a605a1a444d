// Path helpers over "/"-separated paths, and PathMatcher: a set of path patterns (one simple
// wildcard or ID-range matcher per clause), each optionally paired with a query filter.
#ifndef PLOVEX_REGEX_PATHMATCHER_H
#define PLOVEX_REGEX_PATHMATCHER_H

#include "support/PlovexSupport.h"
#include "util/String.h"
#include "util/Queue.h"
#include "util/Hashtable.h"
#include "util/RefCount.h"
#include "util/ObjectPool.h"
#include "util/StringMatcher.h"
#include "message/Message.h"
#include "regex/QueryFilter.h"

namespace plovex {

// The number of clauses: one leading "/" is skipped, a final empty segment does not count.
uint32 GetPathDepth(const char* path);

// Just behind the (depth)-th "/" of (path) (a leading "/" counts); (path) itself for a depth of
// 0 or less; NULL when there are fewer slashes.
const char* GetPathClause(int depth, const char* path);

// The clause from GetPathClause() up to the next "/"; empty when there is none.
String GetPathClauseString(int depth, const char* path);

// One matcher per clause of a pattern, in clause order; a null one stands for "*".
class StringMatcherQueue : public Queue<StringMatcherRef>, public RefCountable
{
public:
   StringMatcherQueue()
   { /* empty */
   }
   StringMatcherQueue(const StringMatcherQueue& rhs)
      : Queue<StringMatcherRef>(rhs)
      , RefCountable()
   { /* empty */
   }
   virtual ~StringMatcherQueue()
   { /* empty */
   }

   // Copies the references; the reference count stays as it is.
   StringMatcherQueue& operator=(const StringMatcherQueue& rhs)
   {
      Queue<StringMatcherRef>::operator=(rhs);
      return *this;
   }

   String ToString() const;
};

typedef Ref<StringMatcherQueue> StringMatcherQueueRef;

ObjectPool<StringMatcherQueue>& GetStringMatcherQueuePool();

// One stored pattern: its clause matchers and its optional filter (both shared, never copied).
class PathMatcherEntry
{
public:
   PathMatcherEntry()
   { /* empty */
   }
   PathMatcherEntry(const StringMatcherQueueRef& parser, const ConstQueryFilterRef& filter)
      : _parser(parser)
      , _filter(filter)
   { /* empty */
   }

   StringMatcherQueueRef GetParser() const { return _parser; }
   ConstQueryFilterRef GetFilter() const { return _filter; }
   void SetFilter(const ConstQueryFilterRef& filter) { _filter = filter; }

   String ToString() const;

private:
   StringMatcherQueueRef _parser;
   ConstQueryFilterRef _filter;
};

class PathMatcher : public RefCountable
{
public:
   PathMatcher()
   { /* empty */
   }

   const Hashtable<String, PathMatcherEntry>& GetEntries() const { return _entries; }

   // Stores (pattern), replacing an entry of the same text; adds nothing on failure.
   StatusCode PutPathString(const String& pattern, const ConstQueryFilterRef& filter);

   // PutPathString() of (pattern) after AdjustStringPrefix().
   StatusCode PutPathFromString(const String& pattern, const ConstQueryFilterRef& filter, const char* prefix);

   // Stores every string of (pathsField); item i of (optFiltersField) gives path i its filter
   // (a path without one keeps the last filter found).  Goes on after a failed path.
   StatusCode PutPathsFromMessage(const char* pathsField, const char* optFiltersField, const Message& msg,
                                  const char* prefix);

   // Shares every entry of (matcher); stops at the first failure.
   StatusCode PutPathsFromMatcher(const PathMatcher& matcher);

   StatusCode RemovePathString(const String& pattern) { return _entries.Remove(pattern); }

   StatusCode SetFilterForEntry(const String& pattern, const ConstQueryFilterRef& filter);

   // True when an entry matches (path) clause by clause and, if it has a filter and (optMessage)
   // is given, the filter accepts the message.
   bool MatchesPath(const char* path, const Message* optMessage, const DataNode* optNode) const;

   // "/x" becomes "x"; any other non-empty text becomes "prefix/text" when (prefix) is given.
   void AdjustStringPrefix(String& path, const char* prefix) const;

private:
   Hashtable<String, PathMatcherEntry> _entries;
};

typedef Ref<PathMatcher> PathMatcherRef;

}  // namespace plovex

#endif
