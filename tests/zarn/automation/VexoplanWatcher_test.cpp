#include <gtest/gtest.h>

#include "automation/VexoplanWatcherHolder.h"
#include "WatcherFixtures.h"

using namespace zarn_test;

namespace {

// Counts the change notices a watcher sends.
class CountingHolder : public VexoplanWatcherHolder
{
public:
   CountingHolder()
      : VexoplanWatcherHolder(nullptr, nullptr)
      , changes(0)
   {}
   virtual void VexoplanChanged() override { changes++; }
   int changes;
};

enum Table { NONE, NODE, LINK, TRISET };

}  // namespace

TEST(VexoplanWatcher, RoutesRecordsByPath)
{
   struct Case
   {
      const char* path;
      Table table;
      int64 key;
   };
   const Case cases[] = {
      {"default/maps/0/nodes/7", NODE, 7},
      {"default/maps/3/nodes/12", NODE, 12},  // the map number is not checked
      {"default/maps/0/nodes/7/3", LINK, 0x0000000700000003LL},
      {"default/maps/0/nodes", NONE, 0},
      {"default/maps/0/nodes/7/3/1", NONE, 0},
      {"default/maps/0/sets/5", TRISET, 5},
      {"default/maps/0/sets", TRISET, 0},  // no digits after the last "/"
      {"sets", TRISET, 0},
      {"default/sets/0/nodes/9", NODE, 9},  // "nodes" wins over "sets"
      {"default/maps/0/other/9", NONE, 0},
      {"", NONE, 0},
      // A negative link ID keeps the node half of the key
      {"default/maps/0/nodes/7/-1", LINK, 0x00000007FFFFFFFFLL},
      {"default/maps/0/nodes/-2/5", LINK, (int64) 0xFFFFFFFE00000005ULL},
      // IDs too long for 32 bits keep their low 32 bits instead of overflowing
      {"default/maps/0/nodes/4294967297", NODE, 1},
      {"default/maps/0/nodes/99999999999", NODE, 1215752191},
      {"default/maps/0/nodes/99999999999999999999999", NODE, -1},
      {"default/maps/0/nodes/1/4294967298", LINK, 0x0000000100000002LL},
      // One leading "/" and a trailing "/" do not shift the clauses
      {"/default/maps/0/nodes/7/3", LINK, 0x0000000700000003LL},
      {"/default/maps/0/nodes/8", NODE, 8},
      {"default/maps/0/nodes/7/", NODE, 7},
      {"default/maps/0/sets/5/", TRISET, 5},  // not triset 0: that one may already exist
      {"/default/maps/0/sets/6", TRISET, 6},
   };

   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.path);
      VexoplanWatcher w(0, nullptr);
      MessageRef rec = (c.table == LINK)
                          ? LinkArchive(0, 1, 1.0f)
                          : ((c.table == TRISET) ? TrisetArchive(1, 2, 3) : NodeArchive(1.0f, 2.0f, 1, 1));
      w.AutomationEntryUpdated(c.path, rec);

      const VexoplanWatcher::NodeTable nodes  = w.GetVexoplanNodeItems();
      const VexoplanWatcher::LinkTable links  = w.GetVexoplanLinkItems();
      const VexoplanWatcher::TrisetTable sets = w.GetVexoplanTrisets();
      EXPECT_EQ(nodes.GetNumItems(), (c.table == NODE) ? 1u : 0u);
      EXPECT_EQ(links.GetNumItems(), (c.table == LINK) ? 1u : 0u);
      EXPECT_EQ(sets.GetNumItems(), (c.table == TRISET) ? 1u : 0u);
      switch (c.table)
      {
      case NODE: EXPECT_TRUE(nodes.ContainsKey((int32) c.key)); break;
      case LINK: EXPECT_TRUE(links.ContainsKey(c.key)); break;
      case TRISET: EXPECT_TRUE(sets.ContainsKey((int32) c.key)); break;
      default: break;
      }
   }
}

TEST(VexoplanWatcher, LinkKeyHalvesAreRawThirtyTwoBitPatterns)
{
   const int32 ids[] = {0, 1, -1, 7, INT32_MAX, INT32_MIN};
   for (int32 node : ids)
   {
      for (int32 link : ids)
      {
         const int64 key = MakeLinkKey(node, link);
         EXPECT_EQ(GetNodeIDFromLinkKey(key), node);
         EXPECT_EQ(GetLinkIDFromLinkKey(key), link);
      }
   }
}

TEST(VexoplanWatcher, NegativeLinkIDsOfDifferentNodesStayApart)
{
   VexoplanWatcher w(0, nullptr);
   Replay(w, {
                {LinkPath(0, -1), LinkArchive(0, 10, 1.0f)},
                {LinkPath(1, -1), LinkArchive(0, 11, 2.0f)},
                {LinkPath(5, -1), LinkArchive(1, 12, 4.0f)},
             });
   const VexoplanWatcher::LinkTable links = w.GetVexoplanLinkItems();
   ASSERT_EQ(links.GetNumItems(), 3u);
   EXPECT_EQ(links.GetWithDefault(MakeLinkKey(1, -1))()->GetTargetSpeakerID(), 11);

   // The metadata finds each link under its own source node
   const Hashtable<int32, VexoplanWatcher::LinkMetaData>& md0 = w.GetLinkMetaData(0);
   ASSERT_EQ(md0.GetNumItems(), 2u);
   EXPECT_EQ(md0.GetWithDefault(0).GetLinkIDs()[0], -1);
   EXPECT_EQ(md0.GetWithDefault(1).GetWeightSum(), 2.0f);
   EXPECT_EQ(w.GetLinkMetaData(1).GetWithDefault(5).GetWeightSum(), 4.0f);
}

TEST(VexoplanWatcher, UpdatesInPlaceAndRemoves)
{
   VexoplanWatcher w(0, nullptr);
   Replay(w, {{NodePath(7), NodeArchive(1.0f, 2.0f, 1, 4)}, {NodePath(8), NodeArchive(0.0f, 0.0f, 2, -1)}});
   const ZarnSpaceNodeRef held = w.GetVexoplanNodeItems().GetWithDefault(7);
   ASSERT_TRUE(held() != nullptr);

   // The same ID again changes the stored object: holders of it see the new values
   Replay(w, {{NodePath(7), NodeArchive(5.0f, 6.0f, 3, 9)}});
   VexoplanWatcher::NodeTable nodes = w.GetVexoplanNodeItems();
   ASSERT_EQ(nodes.GetNumItems(), 2u);
   EXPECT_EQ(nodes.GetWithDefault(7)(), held());
   EXPECT_EQ(held()->GetPosition(), Point(5.0f, 6.0f));
   EXPECT_EQ(held()->GetOutput(), 9);
   EXPECT_EQ(nodes.GetIterator().GetKey(), 7) << "an update keeps its place";

   ScopedLogCapture log;
   w.AutomationEntryUpdated(NodePath(7), MessageRef());
   EXPECT_FALSE(w.GetVexoplanNodeItems().ContainsKey(7));
   EXPECT_EQ(held()->GetOutput(), 9) << "a removed record lives on in its other holders";
   w.AutomationEntryUpdated(NodePath(7), MessageRef());
   w.AutomationEntryUpdated(LinkPath(7, 1), MessageRef());
   w.AutomationEntryUpdated(SetPath(7), MessageRef());
   EXPECT_TRUE(log->lines.empty()) << "removing an absent record is silent";
}

TEST(VexoplanWatcher, CountsAndLinkMetaDataAtBatchEnd)
{
   VexoplanWatcher w(0, nullptr);
   w.AutomationUpdateBatchBeginning();
   const int32 types[] = {0, 1, 1, 2, 3, 4, 4, 4, 7, -1};
   for (int32 i = 0; i < (int32) ARRAYITEMS(types); i++)
      w.AutomationEntryUpdated(NodePath(i), NodeArchive(0.0f, 0.0f, types[i], 1));
   w.AutomationEntryUpdated(LinkPath(3, 2), LinkArchive(0, 1, 0.25f));
   w.AutomationEntryUpdated(LinkPath(3, 1), LinkArchive(0, 2, 0.5f));
   w.AutomationEntryUpdated(LinkPath(4, 9), LinkArchive(1, 1, 2.0f));
   w.AutomationEntryUpdated(LinkPath(4, 8), LinkArchive(2, 1, 2.0f));  // stored, but no metadata

   // Nothing is derived before the batch ends
   EXPECT_EQ(w.GetNodeTypeCount(1), 0u);
   EXPECT_TRUE(w.GetLinkMetaData(0).IsEmpty());
   w.AutomationUpdateBatchEnding();

   const uint32 expectedCounts[] = {1, 2, 1, 1, 3};
   for (int32 t = 0; t < 5; t++) EXPECT_EQ(w.GetNodeTypeCount(t), expectedCounts[t]) << "type " << t;
   EXPECT_EQ(w.GetNodeTypeCount(7), 0u);
   EXPECT_EQ(w.GetVexoplanLinkItems().GetNumItems(), 4u);

   const VexoplanWatcher::LinkMetaData& md = w.GetLinkMetaData(0).GetWithDefault(3);
   ASSERT_EQ(md.GetLinkIDs().GetNumItems(), 2u);
   EXPECT_EQ(md.GetLinkIDs()[0], 2) << "link IDs are queued in link-table order";
   EXPECT_EQ(md.GetLinkIDs()[1], 1);
   EXPECT_EQ(md.GetWeightSum(), 0.75f);
   ASSERT_EQ(w.GetLinkMetaData(1).GetNumItems(), 1u);
   EXPECT_EQ(w.GetLinkMetaData(1).GetWithDefault(4).GetLinkIDs().GetNumItems(), 1u);

   // A later batch that retypes a link moves it between the metadata tables
   Replay(w, {{LinkPath(3, 1), LinkArchive(1, 2, 0.5f)}, {NodePath(1), MessageRef()}});
   EXPECT_EQ(w.GetLinkMetaData(0).GetWithDefault(3).GetLinkIDs().GetNumItems(), 1u);
   EXPECT_EQ(w.GetLinkMetaData(1).GetNumItems(), 2u);
   EXPECT_EQ(w.GetNodeTypeCount(1), 1u);
}

TEST(VexoplanWatcher, HoldersHearOfEveryChangedBatch)
{
   VexoplanWatcher w(0, nullptr);
   CountingHolder h1, h2;
   ASSERT_EQ(w.RegisterHolder(&h1), STATUS_OK);
   ASSERT_EQ(w.RegisterHolder(&h2), STATUS_OK);
   EXPECT_TRUE(w.HasRegisteredHolders());

   Replay(w, ThreeSpeakerMap());
   EXPECT_EQ(h1.changes, 1);

   // A batch of trisets only: counts and link metadata stay, the holders are told
   Replay(w, {{SetPath(4), TrisetArchive(0, 1, 2)}});
   EXPECT_EQ(h1.changes, 2);
   EXPECT_EQ(h2.changes, 2);
   EXPECT_EQ(w.GetNodeTypeCount(1), 3u);

   // Nothing changed (an absent record removed, an ignored path): no notice
   Replay(w, {{NodePath(99), MessageRef()}, {"default/maps/0/nodes", NodeArchive(0.0f, 0.0f, 1, 1)}});
   EXPECT_EQ(h1.changes, 2);

   EXPECT_EQ(w.UnregisterHolder(&h1), STATUS_OK);
   EXPECT_EQ(w.UnregisterHolder(&h1), STATUS_ERROR);
   Replay(w, {{SetPath(5), TrisetArchive(0, 1, 2)}});
   EXPECT_EQ(h1.changes, 2);
   EXPECT_EQ(h2.changes, 3);

   // A connection-state change empties the map without telling anyone
   w.AutomationGatewayConnectionStateChanged();
   EXPECT_EQ(h2.changes, 3);
   EXPECT_TRUE(w.GetVexoplanNodeItems().IsEmpty());
   EXPECT_TRUE(w.GetVexoplanTrisets().IsEmpty());
   EXPECT_EQ(w.GetNodeTypeCount(1), 0u);
   EXPECT_EQ(w.CalculateChecksum(), 0u);
   EXPECT_EQ(w.UnregisterHolder(&h2), STATUS_OK);
}

TEST(VexoplanWatcher, SpeakerOutputs)
{
   VexoplanWatcher w(0, nullptr);
   Replay(w, {
                {NodePath(1), NodeArchive(0.0f, 0.0f, 1, 4)},
                {NodePath(2), NodeArchive(0.0f, 0.0f, 1, 4)},
                {NodePath(3), NodeArchive(0.0f, 0.0f, 3, -1)},
                {NodePath(4), NodeArchive(0.0f, 0.0f, 3, 6, 0.0f, (int16) 0x800C)},
                {NodePath(5), NodeArchive(0.0f, 0.0f, 2, 8)},
             });
   const Hashtable<int32, Void> outs = w.GetVexoplanSpeakerOutputs();
   ASSERT_EQ(outs.GetNumItems(), 2u);
   auto it = outs.GetIterator();
   EXPECT_EQ(it.GetKey(), 4);
   it++;
   EXPECT_EQ(it.GetKey(), 6);
}

TEST(VexoplanWatcher, ReplayingTheSameRecordsTwiceChangesNothing)
{
   std::vector<MapRecord> map = ThreeSpeakerMap();
   map.push_back({LinkPath(0, 1), LinkArchive(0, 2, 0.5f)});

   VexoplanWatcher w(0, nullptr);
   EXPECT_EQ(w.CalculateChecksum(), 0u);
   Replay(w, map);
   const uint32 sum = w.CalculateChecksum();
   Replay(w, map);
   EXPECT_EQ(w.CalculateChecksum(), sum);
   EXPECT_EQ(w.GetVexoplanNodeItems().GetNumItems(), 3u);

   // The checksum adds every key (a link's lower half) and every record's own checksum
   uint32 expected                         = 0;
   const VexoplanWatcher::NodeTable nodes  = w.GetVexoplanNodeItems();
   const VexoplanWatcher::TrisetTable sets = w.GetVexoplanTrisets();
   for (auto it = nodes.GetIterator(); it.HasData(); it++)
      expected += (uint32) it.GetKey() + it.GetValue()()->CalculateChecksum();
   for (auto it = sets.GetIterator(); it.HasData(); it++)
      expected += (uint32) it.GetKey() + it.GetValue()()->CalculateChecksum();
   expected += 1u + w.GetVexoplanLinkItems().GetWithDefault(MakeLinkKey(0, 1))()->CalculateChecksum();
   EXPECT_EQ(sum, expected);
}

TEST(VexoplanWatcher, CopiesContentsSharingRecords)
{
   VexoplanWatcher src(1, nullptr);
   Replay(src, ThreeSpeakerMap());
   Replay(src, {{LinkPath(0, 1), LinkArchive(1, 2, 0.5f)}});

   VexoplanWatcher dst(2, nullptr);
   CountingHolder h;
   ASSERT_EQ(dst.RegisterHolder(&h), STATUS_OK);
   Replay(dst, {{NodePath(50), NodeArchive(0.0f, 0.0f, 1, 1)}});
   EXPECT_EQ(h.changes, 1);

   ASSERT_EQ(dst.CopyVexoplanContentsFrom(src), STATUS_OK);
   EXPECT_EQ(dst.GetVexoplanID(), 2u);
   EXPECT_FALSE(dst.GetVexoplanNodeItems().ContainsKey(50));
   EXPECT_EQ(dst.GetVexoplanNodeItems().GetWithDefault(0)(), src.GetVexoplanNodeItems().GetWithDefault(0)());
   EXPECT_EQ(dst.CalculateChecksum(), src.CalculateChecksum());
   // Clean metadata comes along as it is
   EXPECT_EQ(dst.GetNodeTypeCount(1), 3u);
   EXPECT_EQ(dst.GetLinkMetaData(1).GetNumItems(), 1u);
   EXPECT_EQ(h.changes, 1) << "holders hear of the copy at the next metadata update";
   dst.EnsureMetaDataUpdated();
   EXPECT_EQ(h.changes, 2);

   // Pending changes of the source are taken over as pending, and rebuilt here
   src.AutomationEntryUpdated(NodePath(9), NodeArchive(0.0f, 0.0f, 4, 1));
   src.AutomationEntryUpdated(LinkPath(9, 1), LinkArchive(0, 0, 1.0f));
   ASSERT_EQ(dst.CopyVexoplanContentsFrom(src), STATUS_OK);
   dst.EnsureMetaDataUpdated();
   EXPECT_EQ(dst.GetNodeTypeCount(4), 1u);
   EXPECT_EQ(dst.GetLinkMetaData(0).GetNumItems(), 1u);
   EXPECT_EQ(dst.UnregisterHolder(&h), STATUS_OK);
}

TEST(VexoplanWatcher, PrintsOneLinePerRecord)
{
   VexoplanWatcher w(0, nullptr);
   Replay(w, {{NodePath(7), NodeArchive(1.0f, 2.0f, 1, 4)},
              {SetPath(2), TrisetArchive(7, 7, 7, "t")},
              {LinkPath(7, -3), LinkArchive(0, 7, 1.0f)}});

   testing::internal::CaptureStdout();
   w.PrintToStream();
   const std::string out = testing::internal::GetCapturedStdout();
   const std::string expected =
      std::string("  SpaceNode ID=7: ") + w.GetVexoplanNodeItems().GetWithDefault(7)()->ToString()() + "\n" +
      "  Triset ID=2: " + w.GetVexoplanTrisets().GetWithDefault(2)()->ToString()() + "\n" +
      "  SpaceLink ID=4294967293: " + w.GetVexoplanLinkItems().GetWithDefault(MakeLinkKey(7, -3))()->ToString()() +
      "\n";
   EXPECT_EQ(out, expected);
}

TEST(VexoplanWatcher, SubscribesThroughItsGateway)
{
   RecordingGateway g;
   {
      VexoplanWatcher w(5, &g);
      const std::vector<std::string> expected = {
         "RegisterSubscriber",
         "BeginGatewayOperationBatch",
         "AddAutomationSubscription:default/maps/5/nodes/*",
         "AddAutomationSubscription:default/maps/5/nodes/*/*",
         "AddAutomationSubscription:default/maps/5/sets/*",
         "EndGatewayOperationBatch",
      };
      EXPECT_EQ(g.calls, expected);
      EXPECT_EQ(g.lastSubscriber, &w);
      EXPECT_FALSE(g.lastFlag);
      EXPECT_TRUE(g.lastFilter() == nullptr);
   }
   EXPECT_TRUE(g.subscribers.empty());
   EXPECT_EQ(g.calls.back(), "UnregisterSubscriber") << "subscriptions are not removed, the watcher only leaves";

   // Refused subscriptions are logged and the watcher goes on
   ScopedLogCapture log;
   g.result = STATUS_ERROR;
   VexoplanWatcher w(4294967295u, &g);
   const std::vector<std::string> expectedLines = {
      "VexoplanWatcher could not subscribe to nodes of map #-1!\n",
      "VexoplanWatcher could not subscribe to links of map #-1!\n",
      "VexoplanWatcher could not subscribe to trisets of map #-1!\n",
   };
   EXPECT_EQ(log->lines, expectedLines);
   for (int level : log->levels) EXPECT_EQ(level, LOG_LEVEL_ERRORS);
   EXPECT_EQ(g.calls[g.calls.size() - 4], "AddAutomationSubscription:default/maps/4294967295/nodes/*");

   // Without a gateway nothing is asked for
   g.calls.clear();
   VexoplanWatcher alone(1, nullptr);
   EXPECT_FALSE(alone.IsAutomationGatewayValid());
   EXPECT_EQ(log->lines.size(), 3u);
}

TEST(VexoplanWatcher, StoreFailureIsLoggedAndLeavesTheTable)
{
   VexoplanWatcher w(0, nullptr);
   Replay(w, {{NodePath(1), NodeArchive(0.0f, 0.0f, 1, 1)}});
   CountingHolder h;
   ASSERT_EQ(w.RegisterHolder(&h), STATUS_OK);

   struct Case
   {
      String path;
      MessageRef record;
      const char* line;
   };
   const Case cases[] = {
      {NodePath(7), NodeArchive(0.0f, 0.0f, 1, 1), "VexoplanWatcher:  Error storing node #7\n"},
      {LinkPath(7, 3), LinkArchive(0, 1, 1.0f), "VexoplanWatcher:  Error storing link #3\n"},
      {SetPath(-4), TrisetArchive(1, 1, 1), "VexoplanWatcher:  Error storing triset #-4\n"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.line);
      ScopedLogCapture log;
      const uint32 before = w.CalculateChecksum();
      SetAllocationFailureCountdown(1);
      w.AutomationEntryUpdated(c.path, c.record);
      SetAllocationFailureCountdown(0);
      EXPECT_EQ(w.CalculateChecksum(), before);
      EXPECT_EQ(log->CountContaining(c.line), 1u);
      w.EnsureMetaDataUpdated();
      EXPECT_EQ(h.changes, 0) << "a failed store changes no flag";
   }
   EXPECT_EQ(w.UnregisterHolder(&h), STATUS_OK);
}
