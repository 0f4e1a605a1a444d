#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "NetTestSupport.h"
#include "../util/SubstituteResolver.h"
#include "util/NetworkSockets.h"

using namespace plovex;

namespace {

// A connected loopback TCP pair (client, server) in the given blocking mode.
struct TCPPair
{
   TCPPair(bool blocking, const ip_address& ip = localhostIP_IPv4)
   {
      uint16 port             = 0;
      ConstSocketRef listener = CreateAcceptingSocket(0, 1, &port, ip);
      EXPECT_NE(listener(), nullptr);
      client = Connect(ip, port);
      server = Accept(listener);
      EXPECT_NE(client(), nullptr);
      EXPECT_NE(server(), nullptr);
      EXPECT_EQ(SetSocketBlockingEnabled(client, blocking), STATUS_OK);
      EXPECT_EQ(SetSocketBlockingEnabled(server, blocking), STATUS_OK);
   }
   ConstSocketRef client, server;
};

// A datagram socket bound to a port the system chose.
ConstSocketRef BoundUDPSocket(uint16& retPort, const ip_address& from = invalidIP)
{
   ConstSocketRef s = CreateUDPSocket();
   EXPECT_NE(s(), nullptr);
   EXPECT_EQ(BindUDPSocket(s, 0, &retPort, from), STATUS_OK);
   EXPECT_NE(retPort, 0);
   return s;
}

}  // namespace

TEST(Transfers, TheReturnConventionOnStreams)
{
   // (blocking use) x (situation): what ReceiveData reports.
   for (bool blocking : {true, false})
   {
      SCOPED_TRACE(blocking ? "blocking" : "non-blocking");
      char buf[16];

      TCPPair p(blocking);
      EXPECT_EQ(ReceiveData(p.server, buf, 0, blocking), 0) << "size 0";
      EXPECT_EQ(SendData(p.client, "abc", 0, blocking), 0) << "size 0";
      EXPECT_EQ(SendData(p.client, "abc", 3, blocking), 3);
      int32 got = 0;
      while (got < 3)
      {
         const int32 r = ReceiveData(p.server, buf + got, sizeof(buf) - got, blocking);
         ASSERT_GE(r, 0);
         got += r;
      }
      EXPECT_EQ(std::string(buf, 3), "abc");

      if (!blocking)
      {
         EXPECT_EQ(ReceiveData(p.server, buf, sizeof(buf), false), 0) << "would block";
      }

      p.client.Reset();  // the peer closes
      usleep(10000);
      EXPECT_EQ(ReceiveData(p.server, buf, sizeof(buf), blocking), -1) << "peer closed";
      EXPECT_EQ(ReceiveData(p.server, buf, 0, blocking), 0) << "size 0 after the close";
   }

   // A non-blocking socket used as if blocking: moving nothing is an error.
   TCPPair p(false);
   char b;
   EXPECT_EQ(ReceiveData(p.server, &b, 1, true), -1);

   // A full send side: 0 in non-blocking use, -1 in blocking use.
   net_test::FillSendSide(p.client.GetFileDescriptor());
   EXPECT_EQ(SendData(p.client, "x", 1, false), 0);
   EXPECT_EQ(SendData(p.client, "x", 1, true), -1);

   for (const ConstSocketRef& none : {ConstSocketRef(), GetInvalidSocket()})
   {
      EXPECT_EQ(ReceiveData(none, &b, 1, true), -1);
      EXPECT_EQ(SendData(none, &b, 1, true), -1);
      EXPECT_EQ(ReadData(none, &b, 1, true), -1);
      EXPECT_EQ(WriteData(none, &b, 1, true), -1);
   }
}

TEST(Transfers, ReceivingZeroBytesAsksTheSocketWithoutWaiting)
{
   // In a child with a time limit: a zero-byte receive that waited for data would hang.
   EXPECT_CHILD_PASSES(
      []() {
         char buf[4];
         for (bool blocking : {true, false})
         {
            TCPPair p(blocking);
            CHILD_CHECK(ReceiveData(p.server, buf, 0, blocking) == 0);  // nothing waiting

            // Waiting bytes stay waiting.
            CHILD_CHECK(SendData(p.client, "abc", 3, true) == 3);
            usleep(10000);
            CHILD_CHECK(ReceiveData(p.server, buf, 0, blocking) == 0);
            CHILD_CHECK(ReceiveData(p.server, buf, sizeof(buf), blocking) == 3);
         }

         // A datagram waiting on a socket handed to ReceiveData is not consumed either.
         uint16 rxPort     = 0;
         ConstSocketRef rx = BoundUDPSocket(rxPort, localhostIP_IPv4);
         ConstSocketRef tx = CreateUDPSocket();
         CHILD_CHECK(SendDataUDP(tx, "xy", 2, true, localhostIP_IPv4, rxPort) == 2);
         usleep(10000);
         CHILD_CHECK(ReceiveData(rx, buf, 0, true) == 0);
         CHILD_CHECK(ReceiveDataUDP(rx, buf, sizeof(buf), true) == 2);
         return 0;
      },
      20);
}

TEST(Transfers, ReceivingZeroBytesFromASocketThatCannotReceiveFails)
{
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 1, &port, localhostIP_IPv4);
   ASSERT_NE(listener(), nullptr);

   const int unconnected = socket(AF_INET6, SOCK_STREAM, 0);
   ASSERT_GE(unconnected, 0);
   const int closed = dup(unconnected);
   ASSERT_GE(closed, 0);
   ASSERT_EQ(close(closed), 0);

   const struct
   {
      const char* name;
      ConstSocketRef sock;
   } cases[] = {
      {"never connected", GetConstSocketRefFromPool(unconnected)},      // ENOTCONN
      {"listening", listener},                                          // ENOTCONN
      {"closed descriptor", GetConstSocketRefFromPool(closed, false)},  // EBADF
   };
   char buf[1];
   for (const auto& c : cases)
   {
      for (bool blocking : {true, false})
      {
         EXPECT_EQ(ReceiveData(c.sock, buf, 0, blocking), -1) << c.name << (blocking ? ", blocking use" : "");
      }
   }
}

TEST(Transfers, ReadAndWriteDataWorkOnAnyDescriptor)
{
   int fds[2];
   ASSERT_EQ(pipe(fds), 0);
   ConstSocketRef r = GetConstSocketRefFromPool(fds[0]);
   ConstSocketRef w = GetConstSocketRefFromPool(fds[1]);
   EXPECT_EQ(WriteData(w, "hello", 5, true), 5);
   char buf[8];
   EXPECT_EQ(ReadData(r, buf, sizeof(buf), true), 5);
   EXPECT_EQ(std::string(buf, 5), "hello");
   (void) fcntl(fds[0], F_SETFL, O_NONBLOCK);
   EXPECT_EQ(ReadData(r, buf, sizeof(buf), false), 0);  // would block
   w.Reset();
   EXPECT_EQ(ReadData(r, buf, sizeof(buf), false), -1);  // writer gone

   ConstSocketRef a, b;
   ASSERT_EQ(CreateConnectedSocketPair(a, b, true), STATUS_OK);
   EXPECT_EQ(WriteData(a, "hi", 2, true), 2);
   EXPECT_EQ(ReadData(b, buf, sizeof(buf), true), 2);
}

TEST(Transfers, AWriteToAClosedPeerReturnsMinusOneAndTheProcessLivesOn)
{
   // SIGPIPE at its default action, as in a program nobody set up: it would end the child.
   EXPECT_CHILD_PASSES([]() {
      CHILD_CHECK(signal(SIGPIPE, SIG_DFL) != SIG_ERR);
      sigset_t none;
      sigemptyset(&none);
      CHILD_CHECK(sigprocmask(SIG_SETMASK, &none, nullptr) == 0);

      char buf[1024] = {0};
      {
         TCPPair p(true);
         p.server.Reset();
         usleep(10000);
         // The first write may still be taken; the reset that answers it makes the next ones fail.
         for (int i = 0; i < 3; i++) (void) SendData(p.client, buf, sizeof(buf), true);
         CHILD_CHECK(SendData(p.client, buf, sizeof(buf), true) == -1);
         CHILD_CHECK(WriteData(p.client, buf, sizeof(buf), true) == -1);
         CHILD_CHECK(SendData(p.client, buf, sizeof(buf), false) == -1);
      }
      {
         ConstSocketRef a, b;
         CHILD_CHECK(CreateConnectedSocketPair(a, b, true) == STATUS_OK);
         b.Reset();
         CHILD_CHECK(SendData(a, buf, sizeof(buf), true) == -1);
         CHILD_CHECK(WriteData(a, buf, sizeof(buf), false) == -1);
      }
      {
         // A pipe is no socket: WriteData still must not raise the signal, nor leave it pending.
         int fds[2];
         CHILD_CHECK(pipe(fds) == 0);
         ConstSocketRef w = GetConstSocketRefFromPool(fds[1]);
         close(fds[0]);
         CHILD_CHECK(WriteData(w, buf, sizeof(buf), true) == -1);
         sigset_t pending;
         CHILD_CHECK(sigpending(&pending) == 0);
         CHILD_CHECK(sigismember(&pending, SIGPIPE) == 0);
      }
      {
         // A refused async connect, finalized twice: the second zero-byte send meets a dead socket.
         uint16 port = 0;
         {
            ConstSocketRef l = CreateAcceptingSocket(0, 1, &port, localhostIP_IPv4);
         }
         bool ready;
         ConstSocketRef s = ConnectAsync(localhostIP_IPv4, port, ready);
         if (s())
         {
            usleep(50000);
            CHILD_CHECK(FinalizeAsyncConnect(s) == STATUS_ERROR);
            CHILD_CHECK(FinalizeAsyncConnect(s) == STATUS_ERROR);
         }
      }
      return 0;
   });
}

TEST(Datagrams, SenderAddressAndPortAndTheMappedIPv4Destination)
{
   ASSERT_TRUE(GetAutomaticIPv4AddressMappingEnabled());
   const struct
   {
      const char* name;
      ip_address ip;
   } cases[] = {
      {"127.0.0.1, plain form", localhostIP_IPv4},
      {"::1", localhostIP},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.name);
      uint16 rxPort = 0, txPort = 0;
      ConstSocketRef rx = BoundUDPSocket(rxPort);
      ConstSocketRef tx = BoundUDPSocket(txPort);

      // A v6 socket reaches a plain IPv4 destination only if we send to its mapped form.
      ASSERT_EQ(SendDataUDP(tx, "datagram", 8, true, c.ip, rxPort), 8);
      char buf[32];
      ip_address from = invalidIP;
      uint16 fromPort = 0;
      ASSERT_EQ(ReceiveDataUDP(rx, buf, sizeof(buf), true, &from, &fromPort), 8);
      EXPECT_EQ(std::string(buf, 8), "datagram");
      EXPECT_EQ(from, c.ip) << Inet_NtoA(from)();
      EXPECT_EQ(fromPort, txPort);

      // Only the port out-parameter.
      ASSERT_EQ(SendDataUDP(tx, "x", 1, true, c.ip, rxPort), 1);
      fromPort = 0;
      ASSERT_EQ(ReceiveDataUDP(rx, buf, sizeof(buf), true, nullptr, &fromPort), 1);
      EXPECT_EQ(fromPort, txPort);
   }
}

TEST(Datagrams, AnEmptyDatagramIsZeroBytesNotAnError)
{
   for (bool blocking : {true, false})
   {
      uint16 rxPort     = 0;
      ConstSocketRef rx = BoundUDPSocket(rxPort);
      ConstSocketRef tx = CreateUDPSocket();
      ASSERT_EQ(SetSocketBlockingEnabled(rx, blocking), STATUS_OK);
      ASSERT_EQ(SendDataUDP(tx, "", 0, blocking, localhostIP_IPv4, rxPort), 0);
      ASSERT_EQ(SendDataUDP(tx, "z", 1, blocking, localhostIP_IPv4, rxPort), 1);
      usleep(10000);
      char buf[4];
      ip_address from;
      EXPECT_EQ(ReceiveDataUDP(rx, buf, sizeof(buf), blocking, &from), 0);
      EXPECT_EQ(from, localhostIP_IPv4);
      EXPECT_EQ(ReceiveDataUDP(rx, buf, sizeof(buf), blocking), 1);  // the next one is still there
   }

   // Nothing waiting, non-blocking use: 0, with or without the sender asked for.
   uint16 port         = 0;
   ConstSocketRef idle = BoundUDPSocket(port);
   ASSERT_EQ(SetSocketBlockingEnabled(idle, false), STATUS_OK);
   char b;
   ip_address from = broadcastIP;
   EXPECT_EQ(ReceiveDataUDP(idle, &b, 1, false), 0);
   EXPECT_EQ(ReceiveDataUDP(idle, &b, 1, false, &from), 0);
   EXPECT_EQ(from, broadcastIP);  // untouched
   EXPECT_EQ(ReceiveDataUDP(idle, &b, 1, true), -1);
   EXPECT_EQ(ReceiveDataUDP(ConstSocketRef(), &b, 1, false), -1);
   EXPECT_EQ(SendDataUDP(ConstSocketRef(), &b, 1, false, localhostIP, port), -1);
}

TEST(Datagrams, TheConnectedTargetFillsInWhatIsMissing)
{
   uint16 portA = 0, portB = 0;
   ConstSocketRef a  = BoundUDPSocket(portA);
   ConstSocketRef b  = BoundUDPSocket(portB);
   ConstSocketRef tx = CreateUDPSocket();
   char buf[8];

   // Without a target, half a destination gives -1.
   EXPECT_EQ(SendDataUDP(tx, "1", 1, true, invalidIP, portA), -1);
   EXPECT_EQ(SendDataUDP(tx, "1", 1, true, localhostIP_IPv4, 0), -1);

   ASSERT_EQ(SetUDPSocketTarget(tx, localhostIP_IPv4, portA), STATUS_OK);
   EXPECT_EQ(SendDataUDP(tx, "2", 1, true), 1);  // to the target
   EXPECT_EQ(ReceiveDataUDP(a, buf, sizeof(buf), true), 1);
   EXPECT_EQ(buf[0], '2');

   // A Linux datagram socket takes only its connected peer's datagrams, but may send anywhere.
   EXPECT_EQ(SendDataUDP(tx, "3", 1, true, invalidIP, portB), 1);  // the target's address, another port
   EXPECT_EQ(ReceiveDataUDP(b, buf, sizeof(buf), true), 1);
   EXPECT_EQ(buf[0], '3');

   // By name: "localhost" (127.0.0.1 or ::1, both reach the receiver).
   ASSERT_EQ(SetUDPSocketTarget(tx, "localhost", portB), STATUS_OK);
   EXPECT_EQ(SendDataUDP(tx, "4", 1, true), 1);
   EXPECT_EQ(ReceiveDataUDP(b, buf, sizeof(buf), true), 1);
   EXPECT_EQ(buf[0], '4');
   EXPECT_EQ(SetUDPSocketTarget(tx, "nosuchhost.example", portB), STATUS_ERROR);
   EXPECT_EQ(SetUDPSocketTarget(ConstSocketRef(), localhostIP, portB), STATUS_ERROR);
}

TEST(Datagrams, BindingReportsThePortAndRespectsSharing)
{
   uint16 port          = 0;
   ConstSocketRef first = CreateUDPSocket();
   ASSERT_EQ(BindUDPSocket(first, 0, &port, localhostIP_IPv4, true), STATUS_OK);
   ASSERT_NE(port, 0);

   ConstSocketRef shared = CreateUDPSocket();
   EXPECT_EQ(BindUDPSocket(shared, port, nullptr, localhostIP_IPv4, true), STATUS_OK);
   ConstSocketRef exclusive = CreateUDPSocket();
   EXPECT_EQ(BindUDPSocket(exclusive, port, nullptr, localhostIP_IPv4, false), STATUS_ERROR);
   EXPECT_EQ(BindUDPSocket(ConstSocketRef(), 0), STATUS_ERROR);
}

TEST(SocketOptions, SetAndReadBack)
{
   TCPPair p(true);
   const ConstSocketRef& tcp = p.client;
   ConstSocketRef udp        = CreateUDPSocket();
   ASSERT_NE(udp(), nullptr);

   EXPECT_TRUE(GetSocketNaglesAlgorithmEnabled(tcp));  // the system's default
   EXPECT_EQ(SetSocketNaglesAlgorithmEnabled(tcp, false), STATUS_OK);
   EXPECT_FALSE(GetSocketNaglesAlgorithmEnabled(tcp));
   int noDelay   = 0;
   socklen_t len = sizeof(noDelay);
   ASSERT_EQ(getsockopt(tcp.GetFileDescriptor(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
   EXPECT_EQ(noDelay, 1);
   EXPECT_EQ(SetSocketNaglesAlgorithmEnabled(tcp, true), STATUS_OK);
   EXPECT_TRUE(GetSocketNaglesAlgorithmEnabled(tcp));

   for (bool on : {true, false})
   {
      EXPECT_EQ(SetUDPSocketBroadcastEnabled(udp, on), STATUS_OK);
      EXPECT_EQ(GetUDPSocketBroadcastEnabled(udp), on);
      EXPECT_EQ(SetSocketMulticastToSelf(udp, on), STATUS_OK);
      EXPECT_EQ(GetSocketMulticastToSelf(udp), on);
   }

   // Linux keeps twice what it is asked for (room for its own bookkeeping).
   EXPECT_EQ(SetSocketSendBufferSize(tcp, 32768), STATUS_OK);
   EXPECT_GE(GetSocketSendBufferSize(tcp), 32768);
   EXPECT_EQ(SetSocketReceiveBufferSize(tcp, 40000), STATUS_OK);
   EXPECT_GE(GetSocketReceiveBufferSize(tcp), 40000);

   for (uint8 ttl : {1, 7, 255})
   {
      EXPECT_EQ(SetSocketMulticastTimeToLive(udp, ttl), STATUS_OK);
      EXPECT_EQ(GetSocketMulticastTimeToLive(udp), ttl);
   }

   EXPECT_EQ(GetSocketMulticastSendInterfaceIndex(udp), 0);
   EXPECT_EQ(SetSocketMulticastSendInterfaceIndex(udp, 1), STATUS_OK);  // loopback is interface 1
   EXPECT_EQ(GetSocketMulticastSendInterfaceIndex(udp), 1);
   EXPECT_EQ(SetSocketMulticastSendInterfaceIndex(udp, 0), STATUS_OK);
   EXPECT_EQ(GetSocketMulticastSendInterfaceIndex(udp), 0);
   EXPECT_EQ(SetSocketMulticastSendInterfaceIndex(udp, 999999), STATUS_ERROR);

   // Without a descriptor every setter fails and every getter gives its failure value.
   for (const ConstSocketRef& none : {ConstSocketRef(), GetInvalidSocket()})
   {
      EXPECT_EQ(SetUDPSocketBroadcastEnabled(none, true), STATUS_ERROR);
      EXPECT_FALSE(GetUDPSocketBroadcastEnabled(none));
      EXPECT_EQ(SetSocketNaglesAlgorithmEnabled(none, true), STATUS_ERROR);
      EXPECT_FALSE(GetSocketNaglesAlgorithmEnabled(none));
      EXPECT_EQ(SetSocketSendBufferSize(none, 1024), STATUS_ERROR);
      EXPECT_EQ(GetSocketSendBufferSize(none), -1);
      EXPECT_EQ(SetSocketReceiveBufferSize(none, 1024), STATUS_ERROR);
      EXPECT_EQ(GetSocketReceiveBufferSize(none), -1);
      EXPECT_EQ(SetSocketMulticastSendInterfaceIndex(none, 1), STATUS_ERROR);
      EXPECT_EQ(GetSocketMulticastSendInterfaceIndex(none), -1);
      EXPECT_EQ(SetSocketMulticastToSelf(none, true), STATUS_ERROR);
      EXPECT_FALSE(GetSocketMulticastToSelf(none));
      EXPECT_EQ(SetSocketMulticastTimeToLive(none, 3), STATUS_ERROR);
      EXPECT_EQ(GetSocketMulticastTimeToLive(none), 0);
      EXPECT_EQ(AddSocketToMulticastGroup(none, broadcastIP), STATUS_ERROR);
      EXPECT_EQ(RemoveSocketFromMulticastGroup(none, broadcastIP), STATUS_ERROR);
   }

   // An IPv6 option on a stream socket still reads; on a local pair it fails.
   ConstSocketRef a, b;
   ASSERT_EQ(CreateConnectedSocketPair(a, b), STATUS_OK);
   EXPECT_EQ(GetSocketMulticastSendInterfaceIndex(a), -1);
   EXPECT_EQ(GetSocketMulticastTimeToLive(a), 0);
}

TEST(Datagrams, WithMappingOffAddressesCrossTheBoundaryAsTheyAre)
{
   // The setting is process-wide: change it in a child only.
   EXPECT_CHILD_PASSES([]() {
      uint16 rxPort = 0, txPort = 0;
      ConstSocketRef rx = CreateUDPSocket();  // made while mapping is on: they carry IPv4
      ConstSocketRef tx = CreateUDPSocket();
      CHILD_CHECK(BindUDPSocket(rx, 0, &rxPort) == STATUS_OK);
      CHILD_CHECK(BindUDPSocket(tx, 0, &txPort) == STATUS_OK);

      SetAutomaticIPv4AddressMappingEnabled(false);
      const ip_address mapped = Inet_AtoN("::ffff:127.0.0.1");
      CHILD_CHECK(mapped.GetLowBits() == 0x0000FFFF7F000001ULL);
      CHILD_CHECK(SendDataUDP(tx, "m", 1, true, mapped, rxPort) == 1);
      char b;
      ip_address from;
      uint16 fromPort = 0;
      CHILD_CHECK(ReceiveDataUDP(rx, &b, 1, true, &from, &fromPort) == 1);
      CHILD_CHECK(from == mapped);  // not cut back to the plain form
      CHILD_CHECK(fromPort == txPort);
      return 0;
   });
}
