#include <gtest/gtest.h>

#include "automation/VexoplanWatcherHolder.h"
#include "WatcherFixtures.h"

using namespace zarn_test;

namespace {

class Holder : public VexoplanWatcherHolder
{
public:
   Holder(IAutomationUpdateGateway* gw, SharedWatcherTable* table)
      : VexoplanWatcherHolder(gw, table)
      , changes(0)
   {}
   virtual void VexoplanChanged() override { changes++; }
   RefCountableVexoplanWatcher* Watcher() const { return GetVexoplanWatcher()(); }
   int changes;
};

}  // namespace

TEST(VexoplanWatcherHolder, HoldersShareOneWatcherPerMap)
{
   ScopedLogCapture log;  // their watchers talk to the dummy gateway and log their refused subscriptions
   VexoplanWatcherHolder::SharedWatcherTable table;
   Holder a(nullptr, &table), b(nullptr, &table);

   a.SetVexoplanID(3);
   b.SetVexoplanID(3);
   ASSERT_TRUE(a.Watcher() != nullptr);
   EXPECT_EQ(a.Watcher(), b.Watcher());
   EXPECT_EQ(table.GetNumItems(), 1u);
   EXPECT_EQ(table.GetWithDefault(3)(), a.Watcher());

   // Both hear of a change of the shared map
   Replay(*a.Watcher(), ThreeSpeakerMap());
   EXPECT_EQ(a.changes, 1);
   EXPECT_EQ(b.changes, 1);

   RefCountableVexoplanWatcherRef map3 = b.GetVexoplanWatcher();
   a.SetVexoplanID(4);
   EXPECT_EQ(table.GetNumItems(), 2u);
   EXPECT_EQ(b.Watcher(), map3());
   EXPECT_EQ(a.Watcher()->GetVexoplanID(), 4u);
   EXPECT_EQ(map3()->GetVexoplanNodeItems().GetNumItems(), 3u);

   b.SetVexoplanID(-1);
   EXPECT_TRUE(b.Watcher() == nullptr);
   EXPECT_FALSE(table.ContainsKey(3)) << "the last holder to leave a map takes it out of the table";
   EXPECT_FALSE(map3()->HasRegisteredHolders());
   map3.Reset();

   // Three refused subscriptions per watcher made
   EXPECT_EQ(log->CountContaining("could not subscribe"), 6u);
}

TEST(VexoplanWatcherHolder, SettingTheSameMapChangesNothing)
{
   ScopedLogCapture log;
   VexoplanWatcherHolder::SharedWatcherTable table;
   Holder h(nullptr, &table);
   h.SetVexoplanID(-1);
   EXPECT_TRUE(h.Watcher() == nullptr);
   EXPECT_TRUE(table.IsEmpty());

   h.SetVexoplanID(8);
   RefCountableVexoplanWatcher* w = h.Watcher();
   h.SetVexoplanID(8);
   EXPECT_EQ(h.Watcher(), w);
   EXPECT_EQ(log->CountContaining("could not subscribe"), 3u);

   // The ID 0xFFFFFFFF is "no map" for the comparison, and negative for the switch
   h.SetVexoplanID((int32) 0xFFFFFFFF);
   EXPECT_TRUE(h.Watcher() == nullptr);
}

TEST(VexoplanWatcherHolder, WithoutSharedTableEveryHolderHasItsOwnWatcher)
{
   ScopedLogCapture log;
   Holder a(nullptr, nullptr), b(nullptr, nullptr);
   a.SetVexoplanID(1);
   b.SetVexoplanID(1);
   ASSERT_TRUE((a.Watcher() != nullptr) && (b.Watcher() != nullptr));
   EXPECT_NE(a.Watcher(), b.Watcher());
}

TEST(VexoplanWatcherHolder, WatcherSubscribesThroughTheHoldersGateway)
{
   RecordingGateway g;
   VexoplanWatcherHolder::SharedWatcherTable table;
   {
      Holder h(&g, &table);
      EXPECT_EQ(g.subscribers.size(), 1u);
      h.SetVexoplanID(2);
      ASSERT_EQ(g.subscribers.size(), 2u);
      EXPECT_EQ(g.subscribers[1], static_cast<IAutomationSubscriber*>(h.Watcher()));
      EXPECT_EQ(g.calls[4], "AddAutomationSubscription:default/maps/2/nodes/*/*");
   }
   EXPECT_TRUE(g.subscribers.empty()) << "holder and watcher both leave the gateway";
   EXPECT_TRUE(table.IsEmpty());
}

TEST(VexoplanWatcherHolder, LeavingRemovesOnlyItsOwnWatcherFromTheTable)
{
   ScopedLogCapture log;
   VexoplanWatcherHolder::SharedWatcherTable table;
   Holder a(nullptr, &table), b(nullptr, &table);
   a.SetVexoplanID(5);

   // The client put another watcher under the same map in the meantime; b takes that one
   RefCountableVexoplanWatcherRef other(new RefCountableVexoplanWatcher(5, nullptr));
   ASSERT_EQ(table.Put(5, other), STATUS_OK);
   b.SetVexoplanID(5);
   EXPECT_EQ(b.Watcher(), other());

   a.SetVexoplanID(-1);
   EXPECT_EQ(table.GetWithDefault(5)(), other()) << "a's leaving must not drop b's watcher";
   b.SetVexoplanID(-1);
   EXPECT_FALSE(table.ContainsKey(5));
}

TEST(VexoplanWatcherHolder, TrisetNameForPosition)
{
   ScopedLogCapture log;
   Holder h(nullptr, nullptr);
   int32 id = 77;
   EXPECT_EQ(h.GetTrisetNameForPosition(Point(0.1f, 0.1f), 0, id), "none");
   EXPECT_EQ(id, 77) << "without a watcher the ID is left alone";

   h.SetVexoplanID(0);
   Replay(*h.Watcher(), ThreeSpeakerMap());
   EXPECT_EQ(h.GetTrisetNameForPosition(Point(0.1f, 0.1f), 0, id), "front");
   EXPECT_EQ(id, 0);
}

TEST(VexoplanWatcherHolder, AllocationFailureLeavesNoWatcher)
{
   ScopedLogCapture log;
   VexoplanWatcherHolder::SharedWatcherTable table;
   Holder h(nullptr, &table);
   SetAllocationFailureCountdown(1);
   h.SetVexoplanID(5);
   SetAllocationFailureCountdown(0);
   EXPECT_TRUE(h.Watcher() == nullptr);
   EXPECT_TRUE(table.IsEmpty());
   EXPECT_EQ(log->CountContaining("OUT OF MEMORY"), 1u);

   h.SetVexoplanID(5);
   EXPECT_TRUE(h.Watcher() != nullptr);
}
