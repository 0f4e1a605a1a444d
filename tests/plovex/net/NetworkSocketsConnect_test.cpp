#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "../util/SubstituteResolver.h"
#include "TestSupport.h"
#include "util/NetworkSockets.h"
#include "util/SocketMultiplexer.h"

using namespace plovex;

namespace {

bool IsOpen(int fd)
{
   return (fd >= 0) && (fcntl(fd, F_GETFD) != -1);
}

// A port on which nothing listens right now (the system chose it for a listener we dropped).
uint16 GetUnusedPort()
{
   uint16 port      = 0;
   ConstSocketRef s = CreateAcceptingSocket(0, 1, &port, localhostIP);
   EXPECT_NE(s(), nullptr);
   return port;
}

// Sends (text) one way and expects it to come out at the other end.
void ExpectBytesFlow(const ConstSocketRef& from, const ConstSocketRef& to)
{
   const char msg[] = "ping";
   ASSERT_EQ(SendData(from, msg, sizeof(msg), true), (int32) sizeof(msg));
   char buf[sizeof(msg)] = {0};
   uint32 got            = 0;
   while (got < sizeof(msg))
   {
      const int32 r = ReceiveData(to, buf + got, sizeof(msg) - got, true);
      ASSERT_GT(r, 0);
      got += r;
   }
   EXPECT_STREQ(buf, msg);
}

// Records every creation event and can veto one event code.
class RecordingCallback : public GlobalSocketCallback
{
public:
   explicit RecordingCallback(uint32 vetoEvent = NUM_SOCKET_EVENTS)
      : _veto(vetoEvent)
   {
      SetGlobalSocketCallback(this);
   }
   ~RecordingCallback() override { SetGlobalSocketCallback(nullptr); }

   StatusCode HandleSocketEvent(uint32 eventType, const ConstSocketRef& sock) override
   {
      _events.push_back(eventType);
      _fds.push_back(sock.GetFileDescriptor());
      return (eventType == _veto) ? STATUS_ERROR : STATUS_OK;
   }

   std::vector<uint32> _events;
   std::vector<int> _fds;

private:
   uint32 _veto;
};

}  // namespace

TEST(CreateAcceptingSocket, PortZeroReportsThePortTheSystemChose)
{
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
   ASSERT_NE(listener(), nullptr);
   EXPECT_NE(port, 0);

   // Something does listen there, on IPv4 and IPv6 loopback alike.
   for (const ip_address& ip : {localhostIP_IPv4, localhostIP})
   {
      ConstSocketRef c = Connect(ip, port);
      ASSERT_NE(c(), nullptr) << Inet_NtoA(ip)();
      ConstSocketRef a = Accept(listener);
      ASSERT_NE(a(), nullptr);
      ExpectBytesFlow(c, a);
   }
}

TEST(CreateAcceptingSocket, AnAddressOfAnotherMachineOrAPortInUseFails)
{
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port, localhostIP_IPv4);
   ASSERT_NE(listener(), nullptr);

   const int before = net_test::CountOpenFileDescriptors();
   EXPECT_EQ(CreateAcceptingSocket(port, 5, nullptr, localhostIP_IPv4)(), nullptr);     // taken
   EXPECT_EQ(CreateAcceptingSocket(0, 5, nullptr, Inet_AtoN("192.0.2.1"))(), nullptr);  // not ours
   EXPECT_EQ(net_test::CountOpenFileDescriptors(), before);
}

TEST(SocketCallback, EveryCreationRoadRaisesItsEventAndAVetoClosesTheSocket)
{
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port, localhostIP);
   ASSERT_NE(listener(), nullptr);

   struct Case
   {
      const char* name;
      uint32 event;
      std::function<ConstSocketRef()> make;
   };
   const Case cases[] = {
      {"CreateUDPSocket", SOCKET_EVENT_UDP_CREATED, [] { return CreateUDPSocket(); }},
      {"CreateAcceptingSocket", SOCKET_EVENT_ACCEPTING_CREATED, [] { return CreateAcceptingSocket(0); }},
      {"Connect", SOCKET_EVENT_CONNECTING_CREATED, [port] { return Connect(localhostIP, port); }},
      {"timed Connect", SOCKET_EVENT_CONNECTING_CREATED,
       [port] { return Connect(localhostIP, port, nullptr, nullptr, false, SecondsToMicros(10)); }},
      {"ConnectAsync", SOCKET_EVENT_CONNECTING_CREATED,
       [port] {
          bool ready;
          return ConnectAsync(localhostIP, port, ready);
       }},
   };
   for (const Case& c : cases)
   {
      {
         RecordingCallback allow;
         ConstSocketRef s = c.make();
         EXPECT_NE(s(), nullptr) << c.name;
         ASSERT_EQ(allow._events.size(), 1u) << c.name;
         EXPECT_EQ(allow._events[0], c.event) << c.name;
         EXPECT_EQ(allow._fds[0], s.GetFileDescriptor()) << c.name;
      }
      {
         RecordingCallback veto(c.event);
         const int before = net_test::CountOpenFileDescriptors();
         EXPECT_EQ(c.make()(), nullptr) << c.name;
         ASSERT_EQ(veto._fds.size(), 1u) << c.name;
         EXPECT_FALSE(IsOpen(veto._fds[0])) << c.name;
         EXPECT_EQ(net_test::CountOpenFileDescriptors(), before) << c.name;
      }
      while (true)  // drop what the connects left in the queue
      {
         (void) SetSocketBlockingEnabled(listener, false);
         if (Accept(listener)() == nullptr) break;
      }
      (void) SetSocketBlockingEnabled(listener, true);
   }
}

TEST(SocketCallback, AVetoedAcceptClosesTheNewConnection)
{
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port, localhostIP);
   ASSERT_NE(listener(), nullptr);
   ConstSocketRef c = Connect(localhostIP, port);
   ASSERT_NE(c(), nullptr);

   RecordingCallback veto(SOCKET_EVENT_ACCEPTED);
   EXPECT_EQ(Accept(listener)(), nullptr);
   ASSERT_EQ(veto._events.size(), 1u);
   EXPECT_FALSE(IsOpen(veto._fds[0]));
   char b;
   EXPECT_EQ(ReceiveData(c, &b, 1, true), -1);  // the peer sees the connection end
}

TEST(SocketCallback, ASocketPairRaisesNoEvent)
{
   RecordingCallback veto(SOCKET_EVENT_CONNECTING_CREATED);
   ConstSocketRef a, b;
   ASSERT_EQ(CreateConnectedSocketPair(a, b, true), STATUS_OK);
   EXPECT_TRUE(veto._events.empty());
   ExpectBytesFlow(a, b);
   ExpectBytesFlow(b, a);
}

TEST(Accept, ReportsTheLocalAddressInPlainFormWhileMappingIsOn)
{
   ASSERT_TRUE(GetAutomaticIPv4AddressMappingEnabled());
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
   ASSERT_NE(listener(), nullptr);

   const struct
   {
      ip_address target;
   } cases[] = {{localhostIP_IPv4}, {localhostIP}};
   for (const auto& c : cases)
   {
      ConstSocketRef client = Connect(c.target, port);
      ASSERT_NE(client(), nullptr);
      ip_address local      = broadcastIP;
      ConstSocketRef server = Accept(listener, &local);
      ASSERT_NE(server(), nullptr);
      EXPECT_EQ(local, c.target) << Inet_NtoA(local)();

      // Each side sees the other by the same address.
      uint16 peerPort = 0;
      EXPECT_EQ(GetPeerIPAddress(client, false, &peerPort), c.target);
      EXPECT_EQ(peerPort, port);
      EXPECT_EQ(GetPeerIPAddress(server, false), c.target);
   }
   EXPECT_EQ(Accept(ConstSocketRef())(), nullptr);
   EXPECT_EQ(Accept(GetInvalidSocket())(), nullptr);
}

TEST(GetPeerIPAddress, IsInvalidWithoutAnIPv6Peer)
{
   ConstSocketRef a, b;
   ASSERT_EQ(CreateConnectedSocketPair(a, b), STATUS_OK);
   uint16 port = 1234;
   EXPECT_EQ(GetPeerIPAddress(a, false, &port), invalidIP);  // a local pair has no IP peer
   EXPECT_EQ(port, 1234);
   EXPECT_EQ(GetPeerIPAddress(ConstSocketRef(), false), invalidIP);
}

TEST(Connect, EveryRoadThatSucceedsGivesABlockingSocket)
{
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
   ASSERT_NE(listener(), nullptr);

   const struct
   {
      const char* name;
      uint64 limit;
   } cases[] = {
      {"no limit", TIME_NEVER},
      {"10 s", SecondsToMicros(10)},
      {"huge", TIME_NEVER - 1},
   };
   for (const auto& c : cases)
   {
      for (const ip_address& ip : {localhostIP_IPv4, localhostIP})
      {
         ConstSocketRef s = Connect(ip, port, nullptr, nullptr, false, c.limit);
         ASSERT_NE(s(), nullptr) << c.name;
         EXPECT_TRUE(GetSocketBlockingEnabled(s)) << c.name;
         ConstSocketRef a = Accept(listener);
         ASSERT_NE(a(), nullptr);
         ExpectBytesFlow(s, a);
      }
   }

   // By name: "localhost" (127.0.0.1 or ::1, both reach the listener).
   ConstSocketRef byName = Connect("localhost", port, nullptr, false, SecondsToMicros(10));
   ASSERT_NE(byName(), nullptr);
   EXPECT_TRUE(GetSocketBlockingEnabled(byName));
}

TEST(ConnectAsync, ASocketThatCompletesWhileWaitingIsFinalized)
{
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
   ASSERT_NE(listener(), nullptr);

   bool ready       = true;
   ConstSocketRef s = ConnectAsync(localhostIP_IPv4, port, ready);
   ASSERT_NE(s(), nullptr);
   EXPECT_FALSE(GetSocketBlockingEnabled(s));
   if (!ready)
   {
      SocketMultiplexer m;
      ASSERT_EQ(m.RegisterSocketForWriteReady(s.GetFileDescriptor()), STATUS_OK);
      ASSERT_EQ(m.WaitForEvents(GetRunTime64() + SecondsToMicros(10)), 1);
      ASSERT_TRUE(m.IsSocketReadyForWrite(s.GetFileDescriptor()));
   }
   EXPECT_EQ(FinalizeAsyncConnect(s), STATUS_OK);
   EXPECT_EQ(FinalizeAsyncConnect(ConstSocketRef()), STATUS_ERROR);
   EXPECT_EQ(FinalizeAsyncConnect(GetInvalidSocket()), STATUS_ERROR);
}

TEST(ConnectAsync, ARefusedConnectionIsReportedAsFailed)
{
   const uint16 port = GetUnusedPort();
   for (const ip_address& ip : {localhostIP_IPv4, localhostIP})
   {
      bool ready       = false;
      ConstSocketRef s = ConnectAsync(ip, port, ready);
      if (s() == nullptr) continue;  // refused at once: also a failure
      ASSERT_FALSE(ready);
      SocketMultiplexer m;
      ASSERT_EQ(m.RegisterSocketForWriteReady(s.GetFileDescriptor()), STATUS_OK);
      ASSERT_EQ(m.WaitForEvents(GetRunTime64() + SecondsToMicros(10)), 1);  // an error makes it writable
      EXPECT_EQ(FinalizeAsyncConnect(s), STATUS_ERROR) << Inet_NtoA(ip)();
   }
}

TEST(Connect, ARefusedTimedConnectFailsAtOnceAndSaysSo)
{
   const uint16 port  = GetUnusedPort();
   const uint64 limit = SecondsToMicros(60);
   plovex_test::ScopedLogRecorder rec;

   const uint64 start = GetRunTime64();
   EXPECT_EQ(Connect(localhostIP_IPv4, port, nullptr, "Refused", false, limit)(), nullptr);
   EXPECT_EQ(Connect(localhostIP, port, "myhost", "Quiet", true, limit)(), nullptr);
   EXPECT_LT(GetRunTime64() - start, limit);  // the refusal ended it, not the deadline

   char expectedQuiet[128];
   snprintf(expectedQuiet, sizeof(expectedQuiet), "Quiet: connect() to [myhost]:%u failed!\n", port);
   EXPECT_TRUE(rec.Has("Refused: Connecting to "));
   EXPECT_TRUE(rec.Has("Connection failed!\n"));
   EXPECT_TRUE(rec.Has(expectedQuiet)) << rec.Text();
   EXPECT_FALSE(rec.Has("Quiet: Connecting"));
   EXPECT_FALSE(rec.Has("Connected!"));
}

TEST(Connect, TitledLinesOfASuccessfulConnect)
{
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
   ASSERT_NE(listener(), nullptr);
   plovex_test::ScopedLogRecorder rec;

   ConstSocketRef s = Connect(localhostIP_IPv4, port, "box", "Title");
   ASSERT_NE(s(), nullptr);
   char expected[64];
   snprintf(expected, sizeof(expected), "Title: Connecting to [box]:%u: ", port);
   ASSERT_EQ(rec.Lines().size(), 2u) << rec.Text();
   EXPECT_EQ(rec.Lines()[0], expected);
   EXPECT_EQ(rec.Lines()[1], "Connected!\n");

   rec.Clear();
   ConstSocketRef quiet = Connect(localhostIP_IPv4, port, "box", "Title", true);  // errors only
   ASSERT_NE(quiet(), nullptr);
   ConstSocketRef untitled = Connect(localhostIP_IPv4, port);
   ASSERT_NE(untitled(), nullptr);
   EXPECT_TRUE(rec.Lines().empty()) << rec.Text();
}

TEST(Connect, AFailedNameLookupIsLoggedWithATitle)
{
   plovex_test::ScopedLogRecorder rec;
   EXPECT_EQ(Connect("nosuchhost.example", 80, "Lookup")(), nullptr);
   EXPECT_TRUE(rec.Has("Lookup: hostname lookup for [nosuchhost.example] failed!\n")) << rec.Text();
   rec.Clear();
   EXPECT_EQ(Connect(static_cast<const char*>(nullptr), 80)(), nullptr);
   EXPECT_TRUE(rec.Lines().empty());
}

TEST(Connect, ALimitedConnectThatCanOnlyTimeOutFailsAfterItsLimit)
{
   // A listener whose accept queue is full and which never accepts: the system drops
   // further handshakes, so a new connect can only run into its deadline.
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 0, &port, localhostIP_IPv4);
   ASSERT_NE(listener(), nullptr);
   std::vector<ConstSocketRef> fillers;
   for (int i = 0; i < 4; i++)
   {
      bool ready;
      fillers.push_back(ConnectAsync(localhostIP_IPv4, port, ready));
   }
   usleep(100000);  // let the handshakes that fit complete

   plovex_test::ScopedLogRecorder rec;
   const uint64 limit = SecondsToMicros(1);
   const uint64 start = GetRunTime64();
   const int before   = net_test::CountOpenFileDescriptors();
   EXPECT_EQ(Connect(localhostIP_IPv4, port, nullptr, "Stuck", false, limit)(), nullptr);
   EXPECT_GE(GetRunTime64() - start, limit);
   EXPECT_EQ(net_test::CountOpenFileDescriptors(), before);
   EXPECT_TRUE(rec.Has("Stuck: Connecting to "));
   EXPECT_TRUE(rec.Has("Connection failed!\n"));
}

TEST(Connect, ATimedConnectWorksOnADescriptorPastWhatSelectHolds)
{
   // A busy process: every descriptor number below FD_SETSIZE is taken.
   EXPECT_CHILD_PASSES([]() {
      uint16 port             = 0;
      ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port);
      CHILD_CHECK(listener() != nullptr);
      const uint16 closedPort = GetUnusedPort();
      std::string why;
      if (!net_test::TakeEveryDescriptorBelowFDSetSize(why))
      {
         fprintf(stderr, "skipped: %s\n", why.c_str());
         return net_test::CHILD_SKIPPED;
      }

      for (const ip_address& ip : {localhostIP_IPv4, localhostIP})
      {
         ConstSocketRef s = Connect(ip, port, nullptr, nullptr, false, SecondsToMicros(10));
         CHILD_CHECK(s() != nullptr);
         CHILD_CHECK(s.GetFileDescriptor() >= FD_SETSIZE);
         CHILD_CHECK(GetSocketBlockingEnabled(s));
         ConstSocketRef a = Accept(listener);
         CHILD_CHECK(a() != nullptr);
         CHILD_CHECK(SendData(s, "ping", 4, true) == 4);
         char buf[4];
         CHILD_CHECK(ReceiveData(a, buf, sizeof(buf), true) == 4);

         CHILD_CHECK(Connect(ip, closedPort, nullptr, nullptr, false, SecondsToMicros(10))() == nullptr);  // refused
      }

      // A connect that can only time out still runs until its deadline.
      uint16 stuckPort     = 0;
      ConstSocketRef stuck = CreateAcceptingSocket(0, 0, &stuckPort, localhostIP_IPv4);
      CHILD_CHECK(stuck() != nullptr);
      std::vector<ConstSocketRef> fillers;
      for (int i = 0; i < 4; i++)
      {
         bool ready;
         fillers.push_back(ConnectAsync(localhostIP_IPv4, stuckPort, ready));
      }
      usleep(100000);
      const uint64 limit = 500000;  // half a second
      const uint64 start = GetRunTime64();
      CHILD_CHECK(Connect(localhostIP_IPv4, stuckPort, nullptr, nullptr, false, limit)() == nullptr);
      CHILD_CHECK(GetRunTime64() - start >= limit);
      return 0;
   });
}

TEST(ShutdownSocket, NeitherFlagTouchesNothing)
{
   ConstSocketRef a, b;
   ASSERT_EQ(CreateConnectedSocketPair(a, b, true), STATUS_OK);
   EXPECT_EQ(ShutdownSocket(a, false, false), STATUS_OK);
   ExpectBytesFlow(a, b);
   ExpectBytesFlow(b, a);

   EXPECT_EQ(ShutdownSocket(a, false, true), STATUS_OK);  // stop sending: b reads the end
   char c;
   EXPECT_EQ(ReceiveData(b, &c, 1, true), -1);
   ExpectBytesFlow(b, a);  // the other way still works

   EXPECT_EQ(ShutdownSocket(ConstSocketRef(), false, false), STATUS_ERROR);
   EXPECT_EQ(ShutdownSocket(GetInvalidSocket(), true, true), STATUS_ERROR);
}

TEST(SocketBlocking, SetAndReadBack)
{
   for (bool blocking : {false, true})
   {
      ConstSocketRef a, b;
      ASSERT_EQ(CreateConnectedSocketPair(a, b, blocking), STATUS_OK);
      EXPECT_EQ(GetSocketBlockingEnabled(a), blocking);
      EXPECT_EQ(GetSocketBlockingEnabled(b), blocking);
      EXPECT_EQ(SetSocketBlockingEnabled(a, !blocking), STATUS_OK);
      EXPECT_EQ(GetSocketBlockingEnabled(a), !blocking);
   }
   EXPECT_EQ(SetSocketBlockingEnabled(ConstSocketRef(), true), STATUS_ERROR);
   EXPECT_FALSE(GetSocketBlockingEnabled(ConstSocketRef()));
   EXPECT_FALSE(GetSocketBlockingEnabled(GetInvalidSocket()));
}

TEST(SocketDescriptors, TenThousandFailuresLeakNothing)
{
   uint16 port             = 0;
   ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port, localhostIP_IPv4);
   ASSERT_NE(listener(), nullptr);
   ASSERT_EQ(SetSocketBlockingEnabled(listener, false), STATUS_OK);
   const uint16 closedPort = GetUnusedPort();
   const int N             = 10000;

   const int before = net_test::CountOpenFileDescriptors();
   ASSERT_GT(before, 0);
   int failures = 0;
   for (int i = 0; i < N; i++)
   {
      bool ready;
      failures += (Connect(localhostIP_IPv4, closedPort)() == nullptr);
      failures += (Connect(localhostIP, closedPort, nullptr, nullptr, false, SecondsToMicros(10))() == nullptr);
      ConstSocketRef async = ConnectAsync(localhostIP_IPv4, closedPort, ready);
      if (async()) (void) FinalizeAsyncConnect(async);
      failures += (Accept(listener)() == nullptr);                                           // nothing is waiting
      failures += (CreateAcceptingSocket(port, 5, nullptr, localhostIP_IPv4)() == nullptr);  // port taken
   }
   EXPECT_EQ(failures, 4 * N);
   EXPECT_EQ(net_test::CountOpenFileDescriptors(), before);
}

TEST(SocketDescriptors, NoSocketObjectMeansTheDescriptorIsClosed)
{
   const int before = net_test::CountOpenFileDescriptors();
   const struct
   {
      const char* name;
      std::function<bool()> fails;
   } cases[] = {
      {"CreateUDPSocket", [] { return CreateUDPSocket()() == nullptr; }},
      {"CreateAcceptingSocket", [] { return CreateAcceptingSocket(0)() == nullptr; }},
      {"socket pair",
       [] {
          ConstSocketRef a, b;
          return (CreateConnectedSocketPair(a, b) == STATUS_ERROR) && (a() == nullptr) && (b() == nullptr);
       }},
   };
   for (const auto& c : cases)
   {
      ASSERT_EQ(GetSocketPool().Drain(), STATUS_OK);  // the next Socket needs a new slab
      plovex_test::AllocationFailureScope failNext(1);
      EXPECT_TRUE(c.fails()) << c.name;
      EXPECT_EQ(net_test::CountOpenFileDescriptors(), before) << c.name;
   }
}

TEST(GetPeerIPAddress, ExpansionReplacesALoopbackPeer)
{
   // The override is process-wide: set it in a child only.
   EXPECT_CHILD_PASSES([]() {
      uint16 port             = 0;
      ConstSocketRef listener = CreateAcceptingSocket(0, 5, &port, localhostIP_IPv4);
      ConstSocketRef c        = Connect(localhostIP_IPv4, port);
      CHILD_CHECK(c() != nullptr);
      const ip_address override = Inet_AtoN("192.0.2.7");
      SetLocalHostIPOverride(override);
      CHILD_CHECK(GetPeerIPAddress(c, false) == localhostIP_IPv4);
      CHILD_CHECK(GetPeerIPAddress(c, true) == override);
      return 0;
   });
}

namespace {

volatile sig_atomic_t _signalsSeen = 0;
void CountSignal(int)
{
   _signalsSeen = _signalsSeen + 1;
}

}  // namespace

TEST(Connect, ABlockingConnectInterruptedByASignalStillConnects)
{
   // A listener whose one-slot accept queue is full holds our handshake back; signals
   // (without SA_RESTART) interrupt the blocked connect(), then the queue is drained
   // so that the retransmitted handshake gets through.  Then the same where every descriptor
   // number select() could hold is taken.
   for (bool pastFDSetSize : {false, true})
   {
      SCOPED_TRACE(pastFDSetSize ? "descriptor past FD_SETSIZE" : "low descriptor");
      EXPECT_CHILD_PASSES([pastFDSetSize]() {
         std::string why;
         if ((pastFDSetSize) && (!net_test::TakeEveryDescriptorBelowFDSetSize(why)))
         {
            fprintf(stderr, "skipped: %s\n", why.c_str());
            return net_test::CHILD_SKIPPED;
         }
         struct sigaction sa;
         memset(&sa, 0, sizeof(sa));
         sa.sa_handler = CountSignal;
         sigemptyset(&sa.sa_mask);
         CHILD_CHECK(sigaction(SIGUSR1, &sa, nullptr) == 0);

         uint16 port = 0;
         static ConstSocketRef listener;
         listener = CreateAcceptingSocket(0, 0, &port, localhostIP_IPv4);
         CHILD_CHECK(listener() != nullptr);
         CHILD_CHECK(SetSocketBlockingEnabled(listener, false) == STATUS_OK);
         std::vector<ConstSocketRef> fillers;
         for (int i = 0; i < 2; i++)
         {
            bool ready;
            fillers.push_back(ConnectAsync(localhostIP_IPv4, port, ready));
         }
         usleep(100000);

         static volatile bool done = false;
         static pthread_t waiter;
         waiter = pthread_self();
         pthread_t helper;
         CHILD_CHECK(pthread_create(
                        &helper, nullptr,
                        [](void*) -> void* {
                           for (int i = 0; i < 10; i++)
                           {
                              (void) pthread_kill(waiter, SIGUSR1);
                              usleep(50000);
                           }
                           std::vector<ConstSocketRef> accepted;
                           while (!done)
                           {
                              ConstSocketRef a = Accept(listener);
                              if (a()) accepted.push_back(a);
                              else usleep(20000);
                           }
                           return nullptr;
                        },
                        nullptr) == 0);

         ConstSocketRef s               = Connect(localhostIP_IPv4, port);  // no time limit: a blocking connect()
         const int signalsDuringConnect = _signalsSeen;
         const ip_address peer =
            GetPeerIPAddress(s, false);  // before the listener goes: it would reset a connection not yet accepted
         done = true;
         (void) pthread_join(helper, nullptr);
         listener.Reset();

         if (signalsDuringConnect == 0) fprintf(stderr, "no signal arrived during the connect\n");
         CHILD_CHECK(signalsDuringConnect > 0);
         CHILD_CHECK(s() != nullptr);
         CHILD_CHECK(GetSocketBlockingEnabled(s));
         CHILD_CHECK(peer == localhostIP_IPv4);
         CHILD_CHECK((s.GetFileDescriptor() >= FD_SETSIZE) == pastFDSetSize);
         return 0;
      });
   }
}
