// Cases that need more than loopback run in a forked child inside a private network namespace
// with a veth pair of documentation addresses; nothing leaves that namespace.
#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "NetTestSupport.h"
#include "../util/SubstituteResolver.h"
#include "TestSupport.h"
#include "util/NetworkSockets.h"

using namespace plovex;

namespace {

// In the child: the namespace, or a printed reason and the "skipped" exit code.
#define CHILD_ENTER_NAMESPACE_OR_SKIP()                                                \
   do {                                                                                \
      std::string _why;                                                                \
      if (!net_test::EnterPrivateNetworkNamespace(_why))                               \
      {                                                                                \
         fprintf(stderr, "skipped: no private network namespace: %s\n", _why.c_str()); \
         return net_test::CHILD_SKIPPED;                                               \
      }                                                                                \
   } while (0)

// Sends (what) until the receiver has a datagram (the veth link may need a moment to come up).
int32 SendUntilReceived(const std::function<int32()>& send, const ConstSocketRef& rx, char* buf, uint32 size,
                        ip_address& from)
{
   for (int i = 0; i < 100; i++)
   {
      if (send() < 0) return -2;
      usleep(20000);
      const int32 r = ReceiveDataUDP(rx, buf, size, false, &from);
      if (r != 0) return r;
   }
   return -3;
}

}  // namespace

TEST(PrivateNamespace, MulticastThroughTheInterfaceTheDestinationNames)
{
   EXPECT_CHILD_PASSES([]() {
      CHILD_ENTER_NAMESPACE_OR_SKIP();
      const uint32 idxA = if_nametoindex("pva");
      const uint32 idxB = if_nametoindex("pvb");
      CHILD_CHECK((idxA > 0) && (idxB > 0));

      // The receiver hears only what arrives on pvb, so a datagram it gets went out through pva.
      ConstSocketRef rx = CreateUDPSocket();
      CHILD_CHECK(rx() != nullptr);
      CHILD_CHECK(setsockopt(rx.GetFileDescriptor(), SOL_SOCKET, SO_BINDTODEVICE, "pvb", 4) == 0);
      uint16 port = 0;
      CHILD_CHECK(BindUDPSocket(rx, 0, &port) == STATUS_OK);
      CHILD_CHECK(SetSocketBlockingEnabled(rx, false) == STATUS_OK);

      ip_address group = Inet_AtoN("ff02::114");
      group.SetInterfaceIndex(idxB);
      CHILD_CHECK(AddSocketToMulticastGroup(rx, group) == STATUS_OK);

      ConstSocketRef tx = CreateUDPSocket();
      CHILD_CHECK(tx() != nullptr);
      CHILD_CHECK(SetSocketMulticastToSelf(tx, false) == STATUS_OK);
      CHILD_CHECK(GetSocketMulticastSendInterfaceIndex(tx) == 0);

      for (const char* dest : {"ff02::1", "ff02::114"})
      {
         ip_address to = Inet_AtoN(dest);
         to.SetInterfaceIndex(idxA);
         char buf[16];
         ip_address from;
         const int32 r = SendUntilReceived([&]() { return SendDataUDP(tx, "multi", 5, true, to, port); }, rx, buf,
                                           sizeof(buf), from);
         if (r != 5) fprintf(stderr, "%s: got %d\n", dest, (int) r);
         CHILD_CHECK(r == 5);
         CHILD_CHECK(std::string(buf, 5) == "multi");
         CHILD_CHECK((from.GetHighBits() >> 48) == 0xFE80);           // pva's link-local address...
         CHILD_CHECK(from.GetInterfaceIndex() == idxB);               // ...as seen from pvb
         CHILD_CHECK(GetSocketMulticastSendInterfaceIndex(tx) == 0);  // set for that one send only
      }

      // A send interface of the socket's own stays as it is.
      CHILD_CHECK(SetSocketMulticastSendInterfaceIndex(tx, idxA) == STATUS_OK);
      ip_address to = broadcastIP;
      to.SetInterfaceIndex(idxA);
      CHILD_CHECK(SendDataUDP(tx, "again", 5, true, to, port) == 5);
      CHILD_CHECK(GetSocketMulticastSendInterfaceIndex(tx) == (int32) idxA);

      // An interface that does not exist: the send fails and the send interface is unchanged.
      ConstSocketRef tx2 = CreateUDPSocket();
      to.SetInterfaceIndex(9999);
      CHILD_CHECK(SendDataUDP(tx2, "x", 1, true, to, port) == -1);
      CHILD_CHECK(GetSocketMulticastSendInterfaceIndex(tx2) == 0);

      CHILD_CHECK(RemoveSocketFromMulticastGroup(rx, group) == STATUS_OK);
      CHILD_CHECK(RemoveSocketFromMulticastGroup(rx, group) == STATUS_ERROR);  // no longer a member
      return 0;
   });
}

TEST(PrivateNamespace, DatagramsAndStreamsBetweenTheTwoEnds)
{
   EXPECT_CHILD_PASSES([]() {
      CHILD_ENTER_NAMESPACE_OR_SKIP();
      for (const char* pair : {"192.0.2.1 192.0.2.2", "2001:db8::1 2001:db8::2"})
      {
         const std::string p(pair);
         const ip_address a = Inet_AtoN(p.substr(0, p.find(' ')).c_str());
         const ip_address b = Inet_AtoN(p.substr(p.find(' ') + 1).c_str());
         CHILD_CHECK((IsValidAddress(a)) && (IsValidAddress(b)));

         uint16 port       = 0;
         ConstSocketRef rx = CreateUDPSocket();
         CHILD_CHECK(BindUDPSocket(rx, 0, &port, b) == STATUS_OK);
         ConstSocketRef tx = CreateUDPSocket();
         CHILD_CHECK(BindUDPSocket(tx, 0, nullptr, a) == STATUS_OK);
         CHILD_CHECK(SendDataUDP(tx, "dg", 2, true, b, port) == 2);
         char buf[4];
         ip_address from;
         CHILD_CHECK(ReceiveDataUDP(rx, buf, sizeof(buf), true, &from) == 2);
         CHILD_CHECK(from == a);  // plain form for IPv4 while mapping is on

         uint16 tcpPort          = 0;
         ConstSocketRef listener = CreateAcceptingSocket(0, 5, &tcpPort, b);
         CHILD_CHECK(listener() != nullptr);
         ConstSocketRef c = Connect(b, tcpPort, nullptr, nullptr, false, SecondsToMicros(10));
         CHILD_CHECK(c() != nullptr);
         ip_address local;
         ConstSocketRef s = Accept(listener, &local);
         CHILD_CHECK(s() != nullptr);
         CHILD_CHECK(local == b);
         uint16 peerPort = 0;
         CHILD_CHECK(GetPeerIPAddress(c, false, &peerPort) == b);
         CHILD_CHECK(peerPort == tcpPort);
      }
      return 0;
   });
}

TEST(PrivateNamespace, ATimedConnectToAnUnansweredAddressRunsIntoItsLimit)
{
   EXPECT_CHILD_PASSES([]() {
      CHILD_ENTER_NAMESPACE_OR_SKIP();
      plovex_test::ScopedLogRecorder rec;
      const uint64 limit = SecondsToMicros(1);
      const uint64 start = GetRunTime64();
      // 192.0.2.99 is on pva's network but nobody answers for it.
      CHILD_CHECK(Connect(Inet_AtoN("192.0.2.99"), 80, nullptr, "Unanswered", false, limit)() == nullptr);
      CHILD_CHECK(GetRunTime64() - start >= limit);
      CHILD_CHECK(rec.Has("Unanswered: Connecting to "));
      CHILD_CHECK(rec.Has("Connection failed!\n"));
      return 0;
   });
}
