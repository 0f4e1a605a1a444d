#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "NetTestSupport.h"
#include "util/SocketMultiplexer.h"

using namespace plovex;

namespace {

// A connected pair whose first end has a full send buffer (so it is not writable)
// and whose second end is writable.
class MultiplexerTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, _fds), 0);
      net_test::FillSendSide(_fds[0]);
   }
   void TearDown() override
   {
      close(_fds[0]);
      close(_fds[1]);
   }

   int Full() const { return _fds[0]; }
   int Writable() const { return _fds[1]; }

   int _fds[2];
};

const uint64 MILLIS = 1000;

}  // namespace

TEST(SocketMultiplexer, RegistrationAcceptsOnlyWhatAnFdSetHolds)
{
   const struct
   {
      int fd;
      StatusCode expected;
   } cases[] = {
      {-1, STATUS_ERROR}, {0, STATUS_OK}, {1023, STATUS_OK}, {1024, STATUS_ERROR}, {100000, STATUS_ERROR},
   };
   for (const auto& c : cases)
   {
      SocketMultiplexer m;
      EXPECT_EQ(m.RegisterSocketForWriteReady(c.fd), c.expected) << "fd " << c.fd;
      EXPECT_FALSE(m.IsSocketReadyForWrite(c.fd)) << "fd " << c.fd << " before any wait";
   }
}

TEST(SocketMultiplexer, WithNothingRegisteredItSleepsUntilTheWakeTime)
{
   SocketMultiplexer m;
   const uint64 start = GetRunTime64();
   EXPECT_EQ(m.WaitForEvents(start + 50 * MILLIS), 0);
   EXPECT_GE(GetRunTime64() - start, 50 * MILLIS);
}

TEST_F(MultiplexerTest, AWakeTimeAlreadyPastPollsOnce)
{
   SocketMultiplexer m;
   ASSERT_EQ(m.RegisterSocketForWriteReady(Full()), STATUS_OK);
   EXPECT_EQ(m.WaitForEvents(0), 0);
   EXPECT_FALSE(m.IsSocketReadyForWrite(Full()));

   // Past, but with something ready: the poll still reports it.
   ASSERT_EQ(m.RegisterSocketForWriteReady(Writable()), STATUS_OK);
   EXPECT_EQ(m.WaitForEvents(GetRunTime64() > 0 ? GetRunTime64() - 1 : 0), 1);
   EXPECT_TRUE(m.IsSocketReadyForWrite(Writable()));
}

TEST_F(MultiplexerTest, ReadinessLastsUntilTheNextWaitOnly)
{
   SocketMultiplexer m;
   ASSERT_EQ(m.RegisterSocketForWriteReady(Writable()), STATUS_OK);
   ASSERT_EQ(m.RegisterSocketForWriteReady(Full()), STATUS_OK);
   EXPECT_EQ(m.WaitForEvents(TIME_NEVER), 1);
   EXPECT_TRUE(m.IsSocketReadyForWrite(Writable()));
   EXPECT_FALSE(m.IsSocketReadyForWrite(Full()));

   // The wait used up the registrations: a second wait watches nothing.
   EXPECT_EQ(m.WaitForEvents(0), 0);
   EXPECT_FALSE(m.IsSocketReadyForWrite(Writable()));

   // Registered again, it is reported again.
   ASSERT_EQ(m.RegisterSocketForWriteReady(Writable()), STATUS_OK);
   EXPECT_EQ(m.WaitForEvents(TIME_NEVER), 1);
   EXPECT_TRUE(m.IsSocketReadyForWrite(Writable()));
}

TEST_F(MultiplexerTest, AFailedWaitReportsNothingReady)
{
   SocketMultiplexer m;
   int fds[2];
   ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
   ASSERT_EQ(m.RegisterSocketForWriteReady(fds[0]), STATUS_OK);
   close(fds[0]);  // select() now fails with EBADF
   close(fds[1]);
   EXPECT_EQ(m.WaitForEvents(TIME_NEVER), -1);
   EXPECT_FALSE(m.IsSocketReadyForWrite(fds[0]));
}

namespace {

void NoteSignal(int)
{ /* only here to interrupt */
}

// Installs a handler without SA_RESTART, so the signal interrupts select().
void InstallInterruptingHandler(int sig)
{
   struct sigaction sa;
   memset(&sa, 0, sizeof(sa));
   sa.sa_handler = NoteSignal;
   sigemptyset(&sa.sa_mask);
   sa.sa_flags = 0;
   (void) sigaction(sig, &sa, nullptr);
}

}  // namespace

TEST_F(MultiplexerTest, ASignalDuringTheWaitReturnsZero)
{
   const int full = Full();
   EXPECT_CHILD_PASSES([full]() {
      InstallInterruptingHandler(SIGUSR1);
      const pthread_t waiter = pthread_self();
      pthread_t poker;
      // The poker keeps signalling the waiting thread until the wait is over, so a
      // signal sent before select() began cannot make the test hang.
      static volatile bool done = false;
      CHILD_CHECK(pthread_create(
                     &poker, nullptr,
                     [](void* arg) -> void* {
                        const pthread_t t = *static_cast<const pthread_t*>(arg);
                        while (!done)
                        {
                           (void) pthread_kill(t, SIGUSR1);
                           usleep(20000);
                        }
                        return nullptr;
                     },
                     const_cast<pthread_t*>(&waiter)) == 0);

      SocketMultiplexer m;
      CHILD_CHECK(m.RegisterSocketForWriteReady(full) == STATUS_OK);
      const int r = m.WaitForEvents(TIME_NEVER);  // only a signal can end this
      done        = true;
      (void) pthread_join(poker, nullptr);
      CHILD_CHECK(r == 0);
      CHILD_CHECK(!m.IsSocketReadyForWrite(full));
      return 0;
   });
}
