#include <functional>

#include <gtest/gtest.h>

#include "automation/ProxyAutomationUpdateGateway.h"
#include "WatcherFixtures.h"

using namespace zarn_test;

namespace {

class PlainSubscriber : public IAutomationSubscriber
{
public:
   explicit PlainSubscriber(IAutomationUpdateGateway* gw)
      : IAutomationSubscriber(gw)
   {}
};

// One forwarded gateway operation, called through the proxy's gateway interface.
struct ForwardCase
{
   const char* expectedCall;  // what the target writes down
   std::function<StatusCode(IAutomationUpdateGateway&, IAutomationSubscriber*)> call;
};

std::vector<ForwardCase> StatusOperations()
{
   const ConstQueryFilterRef noFilter;
   return {
      {"SendMessageToGateway",
       [](IAutomationUpdateGateway& g, IAutomationSubscriber* s) {
          return g.SendMessageToGateway(GetMessageFromPool(1), s);
       }},
      {"AddAutomationSubscription:a/*",
       [=](IAutomationUpdateGateway& g, IAutomationSubscriber* s) {
          return g.AddAutomationSubscription("a/*", noFilter, s, true);
       }},
      {"RemoveAutomationSubscription:a/*",
       [=](IAutomationUpdateGateway& g, IAutomationSubscriber* s) {
          return g.RemoveAutomationSubscription("a/*", noFilter, s);
       }},
      {"RemoveAllAutomationSubscriptions",
       [](IAutomationUpdateGateway& g, IAutomationSubscriber* s) { return g.RemoveAllAutomationSubscriptions(s); }},
      {"RequestAutomationNodeValues:b",
       [=](IAutomationUpdateGateway& g, IAutomationSubscriber*) {
          return g.RequestAutomationNodeValues("b", noFilter);
       }},
      {"RequestAutomationNodeSubtrees:t",
       [](IAutomationUpdateGateway& g, IAutomationSubscriber* s) {
          Queue<String> p;
          (void) p.AddTail("x");
          Queue<ConstQueryFilterRef> f;
          return g.RequestAutomationNodeSubtrees(p, f, "t", 4, s);
       }},
      {"CancelAutomationNodeSubtreesRequest:t",
       [](IAutomationUpdateGateway& g, IAutomationSubscriber* s) {
          return g.CancelAutomationNodeSubtreesRequest("t", s);
       }},
      {"UploadAutomationNodeValues:c",
       [](IAutomationUpdateGateway& g, IAutomationSubscriber*) {
          return g.UploadAutomationNodeValues("c", GetMessageFromPool(2));
       }},
      {"UploadAutomationNodeValue:d|e|f",
       [](IAutomationUpdateGateway& g, IAutomationSubscriber* s) {
          return g.UploadAutomationNodeValue("d", GetMessageFromPool(3), s, 9, "e", "f");
       }},
      {"UpdateLastInsertedNodes",
       [](IAutomationUpdateGateway& g, IAutomationSubscriber*) {
          return g.UpdateLastInsertedNodes(GetMessageFromPool(4));
       }},
      {"MoveIndexEntry:g|-",
       [](IAutomationUpdateGateway& g, IAutomationSubscriber*) { return g.MoveIndexEntry("g", nullptr); }},
      {"PingServer:p",
       [](IAutomationUpdateGateway& g, IAutomationSubscriber* s) { return g.PingServer("p", true, s); }},
      {"SetSubscriberWantsStatusUpdates",
       [](IAutomationUpdateGateway& g, IAutomationSubscriber* s) {
          return g.SetSubscriberWantsStatusUpdates(true, s);
       }},
   };
}

// Destroyed at exit, after the dummy gateway was first used: it still talks to the dummy then.
PlainSubscriber _staticSubscriber(nullptr);

}  // namespace

TEST(AutomationSubscriber, StaticSubscriberMayKeepTheDummyUntilExit)
{
   EXPECT_EXIT(
      {
         _staticSubscriber.SetAutomationGateway(GetDummyAutomationGateway());
         exit(_staticSubscriber.IsAutomationGatewayValid() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(AutomationSubscriber, RegistersWithOneGatewayAtATime)
{
   RecordingGateway a, b;
   {
      PlainSubscriber s(&a);
      EXPECT_TRUE(s.IsAutomationGatewayValid());
      EXPECT_EQ(s.GetAutomationGateway(), &a);
      ASSERT_EQ(a.subscribers.size(), 1u);

      // The same gateway again: no unregister/register round trip
      a.calls.clear();
      s.SetAutomationGateway(&a);
      EXPECT_TRUE(a.calls.empty());

      s.SetAutomationGateway(&b);
      EXPECT_TRUE(a.subscribers.empty());
      ASSERT_EQ(b.subscribers.size(), 1u);
      EXPECT_EQ(b.subscribers[0], &s);

      s.SetAutomationGateway(nullptr);
      EXPECT_TRUE(b.subscribers.empty());
      EXPECT_FALSE(s.IsAutomationGatewayValid());
      EXPECT_EQ(s.GetAutomationGateway(), GetDummyAutomationGateway());

      s.SetAutomationGateway(&b);
   }
   EXPECT_TRUE(b.subscribers.empty()) << "a destroyed subscriber must leave its gateway";
}

TEST(AutomationSubscriber, DummyGatewayIsNeverValid)
{
   PlainSubscriber none(nullptr);
   PlainSubscriber dummy(GetDummyAutomationGateway());
   EXPECT_FALSE(none.IsAutomationGatewayValid());
   EXPECT_FALSE(dummy.IsAutomationGatewayValid());
   EXPECT_FALSE(GetDummyAutomationGateway()->IsRegisteredSubscriber(&dummy));
   EXPECT_FALSE(GetDummyAutomationGateway()->IsConnected());

   // Every status operation of the dummy refuses
   for (const ForwardCase& c : StatusOperations())
      EXPECT_EQ(c.call(*GetDummyAutomationGateway(), &none), STATUS_ERROR) << c.expectedCall;
}

TEST(AutomationSubscriber, DefaultCallbacks)
{
   PlainSubscriber s(nullptr);
   EXPECT_EQ(s.MiscMessageReceivedFromGateway(GetMessageFromPool(1)), STATUS_ERROR);

   RecordingGateway g;
   EXPECT_TRUE(g.IsAccessAllowed(0, nullptr));

   // Shutting down makes the subscriber forget the gateway without calling it
   s.SetAutomationGateway(&g);
   g.calls.clear();
   g.ShutDownSubscribers();
   EXPECT_FALSE(s.IsAutomationGatewayValid());
   EXPECT_TRUE(g.calls.empty());
}

TEST(ProxyAutomationUpdateGateway, ForwardsEveryOperationToItsTarget)
{
   RecordingGateway target;
   target.result = 42;
   ProxyAutomationUpdateGateway proxy(&target, 7);
   ASSERT_EQ(target.subscribers.size(), 1u) << "the proxy registers with its target";
   PlainSubscriber sub(nullptr);

   for (const ForwardCase& c : StatusOperations())
   {
      target.calls.clear();
      target.lastSubscriber = nullptr;
      EXPECT_EQ(c.call(proxy, &sub), 42) << c.expectedCall;
      ASSERT_EQ(target.calls.size(), 1u) << c.expectedCall;
      EXPECT_EQ(target.calls[0], c.expectedCall);
   }

   // The arguments arrive untouched
   EXPECT_EQ(proxy.PingServer("x", true, &sub), 42);
   EXPECT_EQ(target.lastSubscriber, &sub);
   EXPECT_TRUE(target.lastFlag);
   MessageRef m = GetMessageFromPool(5);
   EXPECT_EQ(proxy.UploadAutomationNodeValue("p", m, &sub, 11, nullptr, "tag"), 42);
   EXPECT_EQ(target.lastMessage, m);
   EXPECT_EQ(target.lastCount, 11u);
   EXPECT_EQ(target.calls.back(), "UploadAutomationNodeValue:p|-|tag");

   target.calls.clear();
   proxy.BeginGatewayOperationBatch("b");
   proxy.EndGatewayOperationBatch(nullptr);
   target.connected = false;
   EXPECT_FALSE(proxy.IsConnected());
   target.connected = true;
   EXPECT_TRUE(proxy.IsConnected());
   proxy.GatewayShutdown();
   const std::vector<std::string> expected = {"BeginGatewayOperationBatch:b", "EndGatewayOperationBatch", "IsConnected",
                                              "IsConnected", "GatewayShutdown"};
   EXPECT_EQ(target.calls, expected);

   // Subscribers that come through the proxy are the target's
   {
      PlainSubscriber viaProxy(&proxy);
      EXPECT_EQ(target.subscribers.size(), 2u);
      EXPECT_TRUE(proxy.IsRegisteredSubscriber(&viaProxy));
   }
   EXPECT_EQ(target.subscribers.size(), 1u);
}

TEST(ProxyAutomationUpdateGateway, AnswersWithItsErrorCodeWithoutTarget)
{
   ProxyAutomationUpdateGateway proxy(7);
   PlainSubscriber sub(nullptr);
   for (const ForwardCase& c : StatusOperations()) EXPECT_EQ(c.call(proxy, &sub), 7) << c.expectedCall;
   EXPECT_FALSE(proxy.IsConnected());

   // Registering through a proxy without target goes nowhere
   PlainSubscriber viaProxy(&proxy);
   EXPECT_FALSE(proxy.IsRegisteredSubscriber(&viaProxy));
   proxy.GatewayShutdown();  // nothing to call: no crash
}

TEST(ProxyAutomationUpdateGateway, TargetShutdownLeavesTheProxyWithoutTarget)
{
   RecordingGateway target;
   ProxyAutomationUpdateGateway proxy(&target, 9);
   EXPECT_EQ(proxy.PingServer("before", false, nullptr), STATUS_OK);

   target.ShutDownSubscribers();
   target.calls.clear();
   EXPECT_EQ(proxy.PingServer("after", false, nullptr), 9);
   EXPECT_FALSE(proxy.IsConnected());
   EXPECT_TRUE(target.calls.empty()) << "the old target must not be called";
}

TEST(ProxyAutomationUpdateGateway, DestructionLeavesTheTarget)
{
   RecordingGateway target;
   {
      ProxyAutomationUpdateGateway proxy(&target, 1);
      EXPECT_EQ(target.subscribers.size(), 1u);
   }
   EXPECT_TRUE(target.subscribers.empty());
}
