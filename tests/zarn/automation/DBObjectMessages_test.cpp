#include <gtest/gtest.h>

#include "automation/DBObjectMessages.h"
#include "db/ZarnVexoplan.h"
#include "WatcherFixtures.h"

using namespace zarn_test;

namespace {

template <class T> ZarnDBObjectRef Record(const MessageRef& archive)
{
   T* obj = new T;
   EXPECT_EQ(obj->SetFromArchive(*archive()), STATUS_OK);
   return ZarnDBObjectRef(obj);
}

}  // namespace

TEST(DBObjectMessages, BundlesRoundTrip)
{
   Hashtable<int32, ZarnDBObjectRef> records;
   EXPECT_TRUE(MakeDBObjectMessage(records)() == nullptr) << "an empty table makes no bundle";

   (void) records.Put(12, Record<ZarnSpaceNode>(NodeArchive(1.0f, 2.0f, 3, 4, -6.0f)));
   (void) records.Put(-3, Record<ZarnSpaceLink>(LinkArchive(1, 12, 0.5f)));
   (void) records.Put(7, Record<ZarnTriset>(TrisetArchive(12, 13, 14, "seven")));
   const MessageRef bundle = MakeDBObjectMessage(records);
   ASSERT_TRUE(bundle() != nullptr);
   EXPECT_EQ(bundle()->what, ZARN_TYPE_CODE_TRISET) << "the what code is that of the last record";
   ASSERT_EQ(bundle()->GetNumValuesInName("drg_key"), 3u);
   EXPECT_EQ(bundle()->GetInt32("drg_key", 0, 1), -3);

   Hashtable<int32, MessageRef> archives;
   (void) archives.Put(99, GetMessageFromPool(1));
   ASSERT_EQ(ParseDBObjectMessage(*bundle(), archives), STATUS_OK);
   EXPECT_EQ(archives.GetNumItems(), 4u) << "the out table is not emptied first";
   for (auto it = records.GetIterator(); it.HasData(); it++)
   {
      const MessageRef a = archives.GetWithDefault(it.GetKey());
      ASSERT_TRUE(a() != nullptr) << it.GetKey();
      EXPECT_EQ(a()->what, it.GetValue()()->TypeCode());
   }
   ZarnTriset back;
   ASSERT_EQ(back.SetFromArchive(*archives.GetWithDefault(7)()), STATUS_OK);
   EXPECT_TRUE(back.IsEqualTo(*records.GetWithDefault(7)()));

   // An entry with the same key is replaced
   ASSERT_EQ(ParseDBObjectMessage(*bundle(), archives), STATUS_OK);
   EXPECT_EQ(archives.GetNumItems(), 4u);
}

TEST(DBObjectMessages, ParseStopsAtAMissingKey)
{
   Message m;
   (void) m.AddInt32("drg_key", 5);
   (void) m.AddMessage("drg_obj", GetMessageFromPool(1));
   (void) m.AddMessage("drg_obj", GetMessageFromPool(2));
   Hashtable<int32, MessageRef> out;
   EXPECT_EQ(ParseDBObjectMessage(m, out), STATUS_ERROR);
   EXPECT_EQ(out.GetNumItems(), 1u) << "what was put before the failure stays";

   Message empty;
   EXPECT_EQ(ParseDBObjectMessage(empty, out), STATUS_OK);
}

TEST(DBObjectMessages, Descriptions)
{
   struct Case
   {
      uint32 records;
      const char* expected;
   };
   const Case cases[] = {{0, "many"}, {1, "one"}, {2, "many"}};
   for (const Case& c : cases)
   {
      Message m;
      for (uint32 i = 0; i < c.records; i++) (void) m.AddMessage("drg_obj", GetMessageFromPool(i));
      String desc;
      EXPECT_EQ(ParseDBObjectDescription(m, desc), STATUS_ERROR);
      ASSERT_EQ(AddDBObjectDescription(m, "one", "many"), STATUS_OK);
      ASSERT_EQ(ParseDBObjectDescription(m, desc), STATUS_OK);
      EXPECT_EQ(desc, c.expected) << c.records;
   }
}

TEST(DBObjectMessages, LastGeneratedIDTokens)
{
   EXPECT_EQ(GetLastGeneratedIDTokenForType("maps/nodes"), "%lgid=maps_nodes%");
   EXPECT_EQ(GetLastGeneratedIDTokenForType(""), "%lgid=%");
   EXPECT_EQ(GetCreateObjectMagicIDToken(), "^TBD^");

   Hashtable<String, uint32> ids;
   (void) ids.Put("maps/nodes", 17);
   (void) ids.Put("maps", 4000000000u);

   struct Case
   {
      const char* text;
      bool inBatch;
      StatusCode result;
      const char* expected;
   };
   const Case cases[] = {
      {"a %lgid=maps_nodes% b %lgid=maps_nodes%", true, STATUS_OK, "a 17 b 17"},
      {"%lgid=maps%/%lgid=maps_nodes%", true, STATUS_OK, "4000000000/17"},
      {"%lgid=sets% %lgid=maps%", true, STATUS_OK, "%lgid=sets% %lgid=maps%"},  // an unknown first type stops there
      {"%lgid=maps% %lgid=sets% %lgid=maps_nodes%", true, STATUS_OK, "4000000000 %lgid=sets% %lgid=maps_nodes%"},
      {"no tokens here", false, STATUS_OK, "no tokens here"},
      {"%lgid=%", false, STATUS_OK, "%lgid=%"},        // a type name needs a character
      {"%lgid=maps", false, STATUS_OK, "%lgid=maps"},  // no closing "%"
      {"x %lgid=maps_nodes%", false, STATUS_ERROR, "x %lgid=maps_nodes%"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      ScopedLogCapture log;
      String text(c.text);
      EXPECT_EQ(ExpandLastGeneratedIDTokens(text, ids, c.inBatch), c.result);
      EXPECT_EQ(text, c.expected);
      if (c.result == STATUS_ERROR)
      {
         ASSERT_EQ(log->lines.size(), 1u);
         EXPECT_EQ(log->lines[0], std::string("ExpandLastGeneratedIDTokens:  Tried to expand [") + c.text +
                                     "] outside of a command batch!\n");
         EXPECT_EQ(log->levels[0], LOG_LEVEL_CRITICAL);
      }
      else EXPECT_TRUE(log->lines.empty());
   }
}
