#include "system/SetupSystem.h"
#include "util/ObjectPool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace plovex;

namespace {

std::string _events;  // what ran, in order

void AppendA()
{
   _events += "A ";
}
void AppendB()
{
   _events += "B ";
}
void AppendC()
{
   _events += "C ";
}

class LoggingCallback : public GenericCallback
{
public:
   LoggingCallback(const char* tag, StatusCode result)
      : _tag(tag)
      , _result(result)
   {}
   StatusCode Callback(void* arg) override
   {
      _events += _tag;
      _events += (arg == nullptr) ? " " : "(arg) ";
      return _result;
   }
   const char* _tag;
   StatusCode _result;
};

// A pooled type whose destruction shows when the pools are flushed.
class FlushWitness : public RefCountable
{
public:
   virtual ~FlushWitness()
   {
      if (_logDestruction) _events += "flushed ";
   }
   static bool _logDestruction;
};
bool FlushWitness::_logDestruction = false;

StatusCode ReturnsArgAsStatus(void* arg)
{
   return *static_cast<StatusCode*>(arg);
}

TEST(SetupSystemTest, CleanupCallbacksRunLastAddedFirstThenThePoolsAreFlushed)
{
   ObjectPool<FlushWitness> pool;
   {
      Ref<FlushWitness> w(pool.ObtainObject());  // released: one slab stays cached
   }
   _events.clear();
   FlushWitness::_logDestruction = true;
   {
      CompleteSetupSystem css;
      Queue<Ref<GenericCallback>>& q = css.GetCleanupCallbacks();
      EXPECT_TRUE(q.IsEmpty());
      ASSERT_EQ(q.AddTail(Ref<GenericCallback>(new FunctionCallback(AppendA))), STATUS_OK);
      ASSERT_EQ(q.AddTail(Ref<GenericCallback>(new LoggingCallback("fails", STATUS_ERROR))), STATUS_OK);
      ASSERT_EQ(q.AddTail(Ref<GenericCallback>(new FunctionCallback(AppendB))), STATUS_OK);
      static FunctionCallback notCounted(AppendC);  // as a component with a static callback does
      ASSERT_EQ(q.AddTail(Ref<GenericCallback>(&notCounted, false)), STATUS_OK);
      EXPECT_EQ(_events, "");
   }
   FlushWitness::_logDestruction = false;

   const std::string flushes = [] {
      std::string s;
      for (uint32 i = 0; i < ObjectPool<FlushWitness>::NUM_OBJECTS_PER_SLAB; i++) s += "flushed ";
      return s;
   }();
   EXPECT_EQ(_events, "C B fails A " + flushes);
   EXPECT_EQ(pool.GetNumCachedObjects(), 0u);
}

// A callback that queues another one while the queue is being emptied.
class RequeueingCallback : public GenericCallback
{
public:
   StatusCode Callback(void*) override
   {
      _events += "requeue ";
      CompleteSetupSystem* css = CompleteSetupSystem::GetCurrentCompleteSetupSystem();
      if (css) (void) css->GetCleanupCallbacks().AddTail(Ref<GenericCallback>(new FunctionCallback(AppendC)));
      return STATUS_OK;
   }
};

TEST(SetupSystemTest, CallbackAddedDuringCleanupStillRuns)
{
   _events.clear();
   {
      CompleteSetupSystem css;
      (void) css.GetCleanupCallbacks().AddTail(Ref<GenericCallback>(new FunctionCallback(AppendA)));
      (void) css.GetCleanupCallbacks().AddTail(Ref<GenericCallback>(new RequeueingCallback));
   }
   EXPECT_EQ(_events, "requeue C A ");
}

TEST(SetupSystemTest, NestedSetupSystemsFormAStack)
{
   EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), nullptr);
   EXPECT_EQ(GetGlobalPlovexLock(), nullptr);
   {
      CompleteSetupSystem outer;
      EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), &outer);
      Mutex* lock = GetGlobalPlovexLock();
      EXPECT_NE(lock, nullptr);
      {
         CompleteSetupSystem inner(true);
         EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), &inner);
         EXPECT_EQ(GetGlobalPlovexLock(), lock);  // the first one's lock stays published
      }
      EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), &outer);
      EXPECT_EQ(GetGlobalPlovexLock(), lock);
   }
   EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), nullptr);
   EXPECT_EQ(GetGlobalPlovexLock(), nullptr);
}

TEST(SetupSystemTest, SetupSystemDestroyedOutOfOrderLeavesNoDanglingCurrent)
{
   CompleteSetupSystem* first  = new CompleteSetupSystem;
   CompleteSetupSystem* second = new CompleteSetupSystem;
   CompleteSetupSystem* third  = new CompleteSetupSystem;
   delete second;  // the middle one first
   EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), third);
   delete third;
   EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), first);
   CompleteSetupSystem* fourth = new CompleteSetupSystem;
   delete first;  // the bottom one while another is current
   EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), fourth);
   delete fourth;
   EXPECT_EQ(CompleteSetupSystem::GetCurrentCompleteSetupSystem(), nullptr);
}

TEST(SetupSystemTest, FunctionCallbackForms)
{
   _events.clear();
   FunctionCallback plain(AppendA);
   int dummy = 0;
   EXPECT_EQ(plain.Callback(&dummy), STATUS_OK);  // the argument is ignored
   EXPECT_EQ(_events, "A ");

   StatusCode stored = STATUS_ERROR;
   FunctionCallback withArg(ReturnsArgAsStatus, &stored);
   EXPECT_EQ(withArg.Callback(nullptr), STATUS_ERROR);
   stored = STATUS_OK;
   EXPECT_EQ(withArg.Callback(nullptr), STATUS_OK);

   FunctionCallback none(static_cast<FunctionCallback::VoidFunc>(nullptr));
   EXPECT_EQ(none.Callback(nullptr), STATUS_ERROR);
}

bool IsSigpipeIgnored()
{
   struct sigaction sa;
   return (sigaction(SIGPIPE, nullptr, &sa) == 0) && (sa.sa_handler == SIG_IGN);
}

// In a child: the broken-pipe signal is ignored by the first set-up object only,
// and a write to a pipe nobody reads then fails instead of killing the process.
TEST(SetupSystemDeathTest, BrokenPipeSignalIsIgnored)
{
   EXPECT_EXIT(
      {
         signal(SIGPIPE, SIG_DFL);
         int code = 0;
         {
            CompleteSetupSystem outer;
            if (IsSigpipeIgnored() == false) code |= 1;

            int fds[2];
            if (pipe(fds) != 0) code |= 2;
            close(fds[0]);
            if ((write(fds[1], "x", 1) != -1) || (errno != EPIPE)) code |= 4;
            close(fds[1]);

            signal(SIGPIPE, SIG_DFL);
            {
               CompleteSetupSystem inner;
               if (IsSigpipeIgnored()) code |= 8;  // set once, by the first
            }
         }
         _exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SetupSystemTest, SanityChecksPassOnThisHost)
{
   SanitySetupSystem sanity;  // would have ended the process otherwise
   const uint32 v       = 0x01020304;
   const uint32 swapped = 0x04030201;
   SanitySetupSystem::CheckOp(sizeof(v), &v, &swapped, &swapped, &v, &v, "never printed");
   SanitySetupSystem::CheckOp(sizeof(v), &v, nullptr, nullptr, nullptr, nullptr, "never printed");
   SUCCEED();
}

struct ChildResult
{
   int exitCode;  // -1 when the child did not exit normally
   std::string output;
};

// Runs (fn) in a child process with its standard output captured.
template <typename Fn> ChildResult RunInChild(Fn fn)
{
   ChildResult ret = {-1, ""};
   int fds[2];
   if (pipe(fds) != 0) return ret;
   fflush(stdout);
   const pid_t pid = fork();
   if (pid == 0)
   {
      close(fds[0]);
      dup2(fds[1], 1);
      fn();
      _exit(99);  // the check did not end the process
   }
   close(fds[1]);
   char buf[512];
   ssize_t n;
   while ((n = read(fds[0], buf, sizeof(buf))) > 0) ret.output.append(buf, n);
   close(fds[0]);
   int status = 0;
   if ((pid > 0) && (waitpid(pid, &status, 0) == pid) && (WIFEXITED(status))) ret.exitCode = WEXITSTATUS(status);
   return ret;
}

TEST(SetupSystemTest, FailedSanityCheckPrintsThreeLinesAndExitsWith10)
{
   static const uint16 value   = 0x1234;
   static const uint16 swapped = 0x3412;
   static const uint16 wrong   = 0x1235;
   struct Case
   {
      const char* label;
      const void* swapOne;
      const void* swapTwo;
      const void* origOne;
      const void* origTwo;
   };
   const Case cases[] = {
      {"(swapOne)", &value, &swapped, &value, &value},  // not swapped at all
      {"(swapTwo)", &swapped, &wrong, &value, &value},
      {"(origOne)", &swapped, &swapped, &wrong, &value},
      {"(origTwo)", nullptr, nullptr, nullptr, &swapped},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.label);
      const ChildResult r = RunInChild([&c] {
         SanitySetupSystem::CheckOp(sizeof(value), &value, c.swapOne, c.swapTwo, c.origOne, c.origTwo,
                                    "16-bit swap macro does not work!");
      });
      EXPECT_EQ(r.exitCode, 10);
      EXPECT_EQ(r.output, std::string("SanitySetupSystem:  PLOVEX COMPILATION RUNTIME SANITY CHECK FAILED!\n") +
                             "REASON:  16-bit swap macro does not work! " + c.label + "\n" +
                             "PLEASE CHECK YOUR COMPILATION SETTINGS!  THIS PROGRAM WILL NOW EXIT.\n");
   }

   // Without a label the reason line still has its separating blank.
   const ChildResult r = RunInChild([] {
      printf("buffered before ");  // exit without cleanup must not lose what the check flushed
      SanitySetupSystem::GoInsane("PLOVEX is compiled for a little-endian CPU, but host CPU is big-endian!?");
   });
   EXPECT_EQ(r.exitCode, 10);
   EXPECT_EQ(r.output, "buffered before SanitySetupSystem:  PLOVEX COMPILATION RUNTIME SANITY CHECK FAILED!\n"
                       "REASON:  PLOVEX is compiled for a little-endian CPU, but host CPU is big-endian!? \n"
                       "PLEASE CHECK YOUR COMPILATION SETTINGS!  THIS PROGRAM WILL NOW EXIT.\n");
}

// The sanity check ends the process at once: no exit handlers, no destructors.
void ExitHandlerThatMustNotRun()
{
   printf("exit handler ran\n");
   fflush(stdout);
}

TEST(SetupSystemTest, FailedSanityCheckRunsNoCleanup)
{
   const ChildResult r = RunInChild([] {
      atexit(ExitHandlerThatMustNotRun);
      CompleteSetupSystem css;
      (void) css.GetCleanupCallbacks().AddTail(Ref<GenericCallback>(new FunctionCallback(ExitHandlerThatMustNotRun)));
      SanitySetupSystem::GoInsane("reason", "(label)");
   });
   EXPECT_EQ(r.exitCode, 10);
   EXPECT_EQ(r.output.find("exit handler ran"), std::string::npos);
}

}  // namespace
