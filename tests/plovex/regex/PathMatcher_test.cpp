#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "regex/PathMatcher.h"
#include "regex/QueryFilterFactory.h"

using namespace plovex;

namespace {

TEST(PathHelpersTest, GetPathDepth)
{
   struct Case
   {
      const char* path;
      uint32 depth;
   };
   const Case cases[] = {
      {"", 0},
      {"/", 0},
      {"a", 1},
      {"/a", 1},
      {"a/", 1},
      {"a/b", 2},
      {"a/b/", 2},
      {"/a/b/", 2},
      {"a//b", 3},
      {"//", 1},
      {"default/maps/3/nodes/17", 5},
   };
   for (const Case& c : cases) EXPECT_EQ(GetPathDepth(c.path), c.depth) << "'" << c.path << "'";
}

TEST(PathHelpersTest, GetPathClause)
{
   struct Case
   {
      int depth;
      const char* path;
      int offset;
   };  // offset into path, -1 for NULL
   const Case cases[] = {
      {1, "a/b/c", 2}, {2, "a/b/c", 4}, {3, "a/b", -1},  {0, "a/b", 0}, {-4, "a/b", 0},
      {1, "/a/b", 1},  {2, "a/b/", 4},  {3, "a/b/", -1}, {1, "", -1},
   };
   for (const Case& c : cases)
   {
      const char* r = GetPathClause(c.depth, c.path);
      if (c.offset < 0)
      {
         EXPECT_TRUE(r == nullptr) << c.depth << " '" << c.path << "'";
      }
      else
      {
         EXPECT_EQ(r, c.path + c.offset) << c.depth << " '" << c.path << "'";
      }
   }
}

TEST(PathHelpersTest, GetPathClauseString)
{
   struct Case
   {
      int depth;
      const char* path;
      const char* clause;
   };
   const Case cases[] = {
      {1, "a/b/c", "b"},
      {5, "a", ""},
      {0, "a/b", "a"},
      {2, "a/b/c", "c"},
      {1, "a//b", ""},
      {1, "/a", "a"},
      {3, "default/maps/3/nodes/17", "nodes"},
      {4, "default/maps/3/nodes/17", "17"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(GetPathClauseString(c.depth, c.path), String(c.clause)) << c.depth << " '" << c.path << "'";
}

// A what-code filter archive, rebuilt through the global factory.
ConstQueryFilterRef WhatFilter(uint32 what)
{
   WhatCodeQueryFilter proto(what);
   Message arc;
   EXPECT_EQ(proto.SaveToArchive(arc), STATUS_OK);
   return GetGlobalQueryFilterFactory()()->CreateQueryFilter(arc);
}

TEST(PathMatcherTest, MatchesPathTable)
{
   struct Case
   {
      std::vector<const char*> patterns;
      const char* path;
      bool expected;
   };
   const Case cases[] = {
      {{"a/*/c"}, "a/x/c", true},
      {{"a/*/c"}, "/a/x/c", true},
      {{"a/*/c"}, "a/x", false},
      {{"a/*/c"}, "a/x/c/d", false},
      {{"a/*/c"}, "a/x/c/", true},
      {{"a/<1-5>"}, "a/3", true},
      {{"a/<1-5>"}, "a/7", false},
      {{"a/~<1-5>"}, "a/7", true},
      {{"a/b*"}, "a/bcd", true},
      {{"a/b*"}, "a/cbd", false},
      {{"a/b,c"}, "a/c", true},
      {{"*/*"}, "x/y", true},
      {{"*/*"}, "x", false},
      {{"a/*/b"}, "a//b", false},  // the empty middle segment is skipped, so never matches
      {{"a//b"}, "a//b", false},
      {{"x", "a/*"}, "a/q", true},  // any entry may match
      {{"/a/b"}, "a/b", false},     // a leading "/" in a pattern is an empty first clause
      {{"/a/b"}, "/x/b", false},
      {{"a/"}, "a", false},
      {{"default/maps/<3>/nodes/*"}, "default/maps/3/nodes/17", true},
      {{"default/maps/<3>/nodes/*"}, "default/maps/4/nodes/17", false},
      {{}, "a", false},
      {{"a"}, "", false},
   };
   for (const Case& c : cases)
   {
      PathMatcher pm;
      std::string label;
      for (const char* p : c.patterns)
      {
         ASSERT_EQ(pm.PutPathString(p, ConstQueryFilterRef()), STATUS_OK) << p;
         label += std::string(p) + " ";
      }
      EXPECT_EQ(pm.MatchesPath(c.path, nullptr, nullptr), c.expected) << label << "on '" << c.path << "'";
   }
}

TEST(PathMatcherTest, Filters)
{
   Message seven(7);
   Message eight(8);

   PathMatcher pm;
   ASSERT_EQ(pm.PutPathString("a/*", WhatFilter(7)), STATUS_OK);
   EXPECT_TRUE(pm.MatchesPath("a/x", &seven, nullptr));
   EXPECT_FALSE(pm.MatchesPath("a/x", &eight, nullptr));
   EXPECT_TRUE(pm.MatchesPath("a/x", nullptr, nullptr)) << "no message, no filter consulted";

   // a later entry without a filter still matches
   ASSERT_EQ(pm.PutPathString("*/x", ConstQueryFilterRef()), STATUS_OK);
   EXPECT_TRUE(pm.MatchesPath("a/x", &eight, nullptr));
   EXPECT_FALSE(pm.MatchesPath("a/y", &eight, nullptr));

   // the filter of an entry can be swapped; a missing entry cannot
   ASSERT_EQ(pm.SetFilterForEntry("a/*", WhatFilter(8)), STATUS_OK);
   EXPECT_TRUE(pm.MatchesPath("a/y", &eight, nullptr));
   EXPECT_FALSE(pm.MatchesPath("a/y", &seven, nullptr));
   EXPECT_EQ(pm.SetFilterForEntry("b/*", WhatFilter(8)), STATUS_ERROR);
}

TEST(PathMatcherTest, PutRemoveAndReplace)
{
   PathMatcher pm;
   EXPECT_EQ(pm.PutPathString("", ConstQueryFilterRef()), STATUS_ERROR);
   EXPECT_EQ(pm.PutPathString("a/[", ConstQueryFilterRef()), STATUS_ERROR);
   EXPECT_EQ(pm.PutPathString("[/*", ConstQueryFilterRef()), STATUS_ERROR);
   EXPECT_EQ(pm.GetEntries().GetNumItems(), 0u) << "failed patterns add nothing";

   ASSERT_EQ(pm.PutPathString("a/b", ConstQueryFilterRef()), STATUS_OK);
   ASSERT_EQ(pm.PutPathString("c", ConstQueryFilterRef()), STATUS_OK);
   ASSERT_EQ(pm.PutPathString("a/b", WhatFilter(1)), STATUS_OK);
   EXPECT_EQ(pm.GetEntries().GetNumItems(), 2u) << "same text replaces";
   EXPECT_TRUE(pm.GetEntries().Get("a/b")->GetFilter()() != nullptr);

   EXPECT_EQ(pm.RemovePathString("a/b"), STATUS_OK);
   EXPECT_EQ(pm.RemovePathString("a/b"), STATUS_ERROR);
   EXPECT_FALSE(pm.MatchesPath("a/b", nullptr, nullptr));
   EXPECT_TRUE(pm.MatchesPath("c", nullptr, nullptr));
}

TEST(PathMatcherTest, PrefixAdjustment)
{
   struct Case
   {
      const char* pattern;
      const char* prefix;
      const char* stored;
   };
   const Case cases[] = {
      {"/x/y", "p", "x/y"},
      {"x/y", "p", "p/x/y"},
      {"x/y", nullptr, "x/y"},
      {"/x", nullptr, "x"},
   };
   for (const Case& c : cases)
   {
      PathMatcher pm;
      ASSERT_EQ(pm.PutPathFromString(c.pattern, ConstQueryFilterRef(), c.prefix), STATUS_OK) << c.pattern;
      EXPECT_TRUE(pm.GetEntries().ContainsKey(c.stored)) << c.pattern << " with " << (c.prefix ? c.prefix : "(null)");
      EXPECT_EQ(pm.GetEntries().GetNumItems(), 1u);
   }

   PathMatcher pm;
   String empty;
   pm.AdjustStringPrefix(empty, "p");
   EXPECT_EQ(empty, String(""));
   EXPECT_EQ(pm.PutPathFromString("", ConstQueryFilterRef(), "p"), STATUS_ERROR);
}

TEST(PathMatcherTest, PutPathsFromMessage)
{
   WhatCodeQueryFilter proto(7);
   Message msg;
   for (const char* p : {"a/*", "b/*", "c/*"}) ASSERT_EQ(msg.AddString("paths", p), STATUS_OK);
   ASSERT_EQ(msg.AddArchiveMessage("filters", proto), STATUS_OK);

   // one filter message at index 0 is kept for the paths after it
   PathMatcher pm;
   ASSERT_EQ(pm.PutPathsFromMessage("paths", "filters", msg, "r"), STATUS_OK);
   ASSERT_EQ(pm.GetEntries().GetNumItems(), 3u);
   for (const char* p : {"r/a/*", "r/b/*", "r/c/*"})
   {
      const PathMatcherEntry* e = pm.GetEntries().Get(p);
      ASSERT_TRUE(e != nullptr) << p;
      EXPECT_TRUE(e->GetFilter()() != nullptr) << p;
   }
   Message eight(8);
   EXPECT_FALSE(pm.MatchesPath("r/c/x", &eight, nullptr));

   // without a filters field the paths have none
   PathMatcher plain;
   ASSERT_EQ(plain.PutPathsFromMessage("paths", nullptr, msg, nullptr), STATUS_OK);
   EXPECT_TRUE(plain.GetEntries().Get("a/*")->GetFilter()() == nullptr);

   // a bad path fails the call, the others are stored all the same
   Message withBad;
   for (const char* p : {"a/*", "[", "c/*"}) ASSERT_EQ(withBad.AddString("paths", p), STATUS_OK);
   PathMatcher partial;
   EXPECT_EQ(partial.PutPathsFromMessage("paths", nullptr, withBad, nullptr), STATUS_ERROR);
   EXPECT_EQ(partial.GetEntries().GetNumItems(), 2u);

   // a filter archive the factory cannot rebuild leaves that path without a filter
   Message badFilter;
   ASSERT_EQ(badFilter.AddString("paths", "a"), STATUS_OK);
   ASSERT_EQ(badFilter.AddMessage("filters", GetMessageFromPool(0x71666C41)), STATUS_OK);
   PathMatcher unfiltered;
   EXPECT_EQ(unfiltered.PutPathsFromMessage("paths", "filters", badFilter, nullptr), STATUS_OK);
   EXPECT_TRUE(unfiltered.GetEntries().Get("a")->GetFilter()() == nullptr);
}

TEST(PathMatcherTest, PutPathsFromMatcherSharesEntries)
{
   PathMatcher src;
   ASSERT_EQ(src.PutPathString("a/*", WhatFilter(7)), STATUS_OK);
   ASSERT_EQ(src.PutPathString("b", ConstQueryFilterRef()), STATUS_OK);

   PathMatcher dst;
   ASSERT_EQ(dst.PutPathString("z", ConstQueryFilterRef()), STATUS_OK);
   ASSERT_EQ(dst.PutPathsFromMatcher(src), STATUS_OK);
   ASSERT_EQ(dst.GetEntries().GetNumItems(), 3u);
   EXPECT_EQ(dst.GetEntries().Get("a/*")->GetParser()(), src.GetEntries().Get("a/*")->GetParser()());
   EXPECT_EQ(dst.GetEntries().Get("a/*")->GetFilter()(), src.GetEntries().Get("a/*")->GetFilter()());
   EXPECT_TRUE(dst.MatchesPath("b", nullptr, nullptr));
   EXPECT_EQ(dst.PutPathsFromMatcher(dst), STATUS_OK);
   EXPECT_EQ(dst.GetEntries().GetNumItems(), 3u);
}

TEST(PathMatcherTest, ToString)
{
   PathMatcher pm;
   const ConstQueryFilterRef f = WhatFilter(1);
   ASSERT_EQ(pm.PutPathString("a/*", f), STATUS_OK);
   ASSERT_EQ(pm.PutPathString("~x/<3,1-5>", ConstQueryFilterRef()), STATUS_OK);

   char addr[64];
   snprintf(addr, sizeof(addr), "%p", static_cast<const void*>(f()));
   EXPECT_EQ(pm.GetEntries().Get("a/*")->ToString(), String("Parser=[a (null)] filter=") + addr);
   EXPECT_EQ(pm.GetEntries().Get("~x/<3,1-5>")->ToString(), String("Parser=[~x <3,1-5>]"));

   EXPECT_EQ(PathMatcherEntry().ToString(), String(""));
   EXPECT_EQ(PathMatcherEntry(StringMatcherQueueRef(), f).ToString(), String("filter=") + addr);
}

TEST(PathMatcherTest, FactoryThatKnowsNothing)
{
   class NothingFactory : public QueryFilterFactory
   {
   public:
      using QueryFilterFactory::CreateQueryFilter;
      QueryFilterRef CreateQueryFilter(uint32) const override { return QueryFilterRef(); }
   };

   WhatCodeQueryFilter proto(7);
   Message msg;
   ASSERT_EQ(msg.AddString("paths", "a"), STATUS_OK);
   ASSERT_EQ(msg.AddArchiveMessage("filters", proto), STATUS_OK);

   SetGlobalQueryFilterFactory(QueryFilterFactoryRef(new NothingFactory));
   PathMatcher pm;
   const StatusCode ret = pm.PutPathsFromMessage("paths", "filters", msg, nullptr);
   SetGlobalQueryFilterFactory(QueryFilterFactoryRef());

   EXPECT_EQ(ret, STATUS_OK);
   ASSERT_TRUE(pm.GetEntries().Get("a") != nullptr);
   EXPECT_TRUE(pm.GetEntries().Get("a")->GetFilter()() == nullptr);
}

TEST(PathMatcherTest, AllocationFailureAddsNothing)
{
   // fail each allocation of a put in turn (the pools drained first, so they must allocate too):
   // the put either succeeds or leaves the table as it was
   for (uint32 n = 1; n < 20; n++)
   {
      PathMatcher pm;
      (void) GetStringMatcherPool().Drain();
      (void) GetStringMatcherQueuePool().Drain();
      SetAllocationFailureCountdown(n);
      const StatusCode ret = pm.PutPathString("a/b/c/d/e", ConstQueryFilterRef());
      SetAllocationFailureCountdown(0);
      EXPECT_EQ(pm.GetEntries().GetNumItems(), (ret == STATUS_OK) ? 1u : 0u) << n;
      EXPECT_EQ(pm.MatchesPath("a/b/c/d/e", nullptr, nullptr), ret == STATUS_OK) << n;
      if (n == 1)
      {
         EXPECT_EQ(ret, STATUS_ERROR);
      }
   }
}

}  // namespace
