#include "regex/PathMatcher.h"

#include <cstdio>
#include <cstring>

#include "util/StringTokenizer.h"
#include "regex/QueryFilterFactory.h"

namespace plovex {

uint32 GetPathDepth(const char* path)
{
   if (*path == '/') path++;
   if (*path == '\0') return 0;

   uint32 depth  = 1;
   const char* p = path;
   for (; *p; p++)
      if (*p == '/') depth++;
   if (p[-1] == '/') depth--;  // a final empty segment does not count
   return depth;
}

const char* GetPathClause(int depth, const char* path)
{
   for (int i = 0; i < depth; i++)
   {
      path = strchr(path, '/');
      if (path == nullptr) return nullptr;
      path++;
   }
   return path;
}

String GetPathClauseString(int depth, const char* path)
{
   const char* clause = GetPathClause(depth, path);
   if (clause == nullptr) return String();

   const char* slash = strchr(clause, '/');
   return slash ? String(clause, (uint32) (slash - clause)) : String(clause);
}

String StringMatcherQueue::ToString() const
{
   String ret;
   for (uint32 i = 0; i < GetNumItems(); i++)
   {
      const StringMatcher* m = (*this)[i]();
      if (ret.HasChars()) ret += ' ';
      ret += m ? m->ToString() : String("(null)");
   }
   return ret;
}

ObjectPool<StringMatcherQueue>& GetStringMatcherQueuePool()
{
   // the queues hold pooled matchers, so the matcher pool must be built first and go last
   (void) GetStringMatcherPool();
   static ObjectPool<StringMatcherQueue> _stringMatcherQueuePool(100);
   return _stringMatcherQueuePool;
}

String PathMatcherEntry::ToString() const
{
   String ret;
   if (_parser())
   {
      ret += "Parser=[";
      ret += _parser()->ToString();
      ret += "]";
   }
   if (_filter())
   {
      char buf[64];
      snprintf(buf, sizeof(buf), "%sfilter=%p", ret.HasChars() ? " " : "", static_cast<const void*>(_filter()));
      ret += buf;
   }
   return ret;
}

void PathMatcher::AdjustStringPrefix(String& path, const char* prefix) const
{
   if (path.IsEmpty()) return;
   if (path[0] == '/') path = path.Substring(1);
   else if (prefix)
   {
      String s(prefix);
      s += '/';
      s += path;
      path = s;
   }
}

StatusCode PathMatcher::PutPathString(const String& pattern, const ConstQueryFilterRef& filter)
{
   if (pattern.IsEmpty()) return STATUS_ERROR;

   StringMatcherQueueRef q(GetStringMatcherQueuePool().ObtainObject());
   if (q() == nullptr) return STATUS_ERROR;

   const char* clause = pattern();
   while (true)
   {
      const char* slash = strchr(clause, '/');
      const uint32 len  = slash ? (uint32) (slash - clause) : (uint32) strlen(clause);

      StringMatcherRef m;
      if ((len != 1) || (clause[0] != '*'))
      {
         m = GetStringMatcherFromPool(String(clause, len), true);
         if (m() == nullptr) return STATUS_ERROR;
      }
      if (q()->AddTail(m) != STATUS_OK) return STATUS_ERROR;

      if (slash == nullptr) break;
      clause = slash + 1;
   }

   return _entries.Put(pattern, PathMatcherEntry(q, filter));
}

StatusCode PathMatcher::PutPathFromString(const String& pattern, const ConstQueryFilterRef& filter, const char* prefix)
{
   String s(pattern);
   AdjustStringPrefix(s, prefix);
   return PutPathString(s, filter);
}

StatusCode PathMatcher::PutPathsFromMessage(const char* pathsField, const char* optFiltersField, const Message& msg,
                                            const char* prefix)
{
   StatusCode ret = STATUS_OK;
   ConstQueryFilterRef filter;  // kept from path to path
   const String* path;
   for (uint32 i = 0; msg.FindString(pathsField, i, path) == STATUS_OK; i++)
   {
      MessageRef filterMsg;
      if ((optFiltersField) && (msg.FindMessage(optFiltersField, i, filterMsg) == STATUS_OK))
      {
         if (filterMsg()) filter = GetGlobalQueryFilterFactory()()->CreateQueryFilter(*filterMsg());
         else filter.Reset();
      }
      if (PutPathFromString(*path, filter, prefix) != STATUS_OK) ret = STATUS_ERROR;
   }
   return ret;
}

StatusCode PathMatcher::PutPathsFromMatcher(const PathMatcher& matcher)
{
   if (&matcher == this) return STATUS_OK;
   for (HashtableIterator<String, PathMatcherEntry> it(matcher._entries); it.HasData(); it++)
   {
      if (_entries.Put(it.GetKey(), it.GetValue()) != STATUS_OK) return STATUS_ERROR;
   }
   return STATUS_OK;
}

StatusCode PathMatcher::SetFilterForEntry(const String& pattern, const ConstQueryFilterRef& filter)
{
   PathMatcherEntry* e = _entries.Get(pattern);
   if (e == nullptr) return STATUS_ERROR;
   e->SetFilter(filter);
   return STATUS_OK;
}

bool PathMatcher::MatchesPath(const char* path, const Message* optMessage, const DataNode* optNode) const
{
   const uint32 depth   = GetPathDepth(path);
   const char* segments = (path[0] == '/') ? (path + 1) : path;

   for (HashtableIterator<String, PathMatcherEntry> it(_entries); it.HasData(); it++)
   {
      const PathMatcherEntry& e          = it.GetValue();
      const StringMatcherQueueRef parser = e.GetParser();
      const StringMatcherQueue* q        = parser();
      if ((q == nullptr) || (q->GetNumItems() != depth)) continue;

      StringTokenizer tok(segments, "/");
      bool clausesMatch = true;
      for (uint32 i = 0; i < depth; i++)
      {
         const char* seg        = tok();
         const StringMatcher* m = (*q)[i]();
         if ((seg == nullptr) || ((m) && (m->Match(seg) == false)))
         {
            clausesMatch = false;
            break;
         }
      }
      if (clausesMatch == false) continue;

      const ConstQueryFilterRef filter = e.GetFilter();
      if ((filter()) && (optMessage))
      {
         ConstMessageRef msgRef(optMessage, false);
         if (filter()->Matches(msgRef, optNode) == false) continue;
      }
      return true;
   }
   return false;
}

}  // namespace plovex
