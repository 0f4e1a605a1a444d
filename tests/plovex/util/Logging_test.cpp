#include "util/Logging.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace plovex;

namespace {

// Sends fd 1 into a temp file while it lives; Text() reads what arrived so far.
class StdoutCapture
{
public:
   StdoutCapture()
   {
      fflush(stdout);
      _file    = tmpfile();
      _savedFd = dup(1);
      dup2(fileno(_file), 1);
   }

   ~StdoutCapture()
   {
      fflush(stdout);
      dup2(_savedFd, 1);
      close(_savedFd);
      fclose(_file);
   }

   std::string Text() const
   {
      fflush(stdout);
      return plovex_test::ReadFileText("/proc/self/fd/" + std::to_string(fileno(_file)));
   }

private:
   FILE* _file;
   int _savedFd;
};

// Remembers what each call formatted (and, optionally, what stdout held at that moment).
class RecordingCallback : public plovex_test::LogRecorder
{
public:
   explicit RecordingCallback(std::vector<std::string>* shared = nullptr, const char* tag = "")
      : _shared(shared)
      , _tag(tag)
   {}

   void Log(const LogCallbackArgs& a) override
   {
      plovex_test::LogRecorder::Log(a);  // the text and the level
      _whens.push_back(a.GetWhen());
      if (_capture) _stdoutAtCall.push_back(_capture->Text());
      if (_shared) _shared->push_back(_tag + lines.back());
   }

   void Flush() override { _numFlushes++; }

   std::vector<int64> _whens;
   std::vector<std::string> _stdoutAtCall;
   const StdoutCapture* _capture = nullptr;
   int _numFlushes               = 0;

private:
   std::vector<std::string>* _shared;
   std::string _tag;
};

class RecordingLineCallback : public LogLineCallback
{
public:
   std::vector<std::string> _lines;
   std::vector<int> _levels;

protected:
   void EmitLine(const LogCallbackArgs& a) override
   {
      _lines.push_back(a.GetText());
      _levels.push_back(a.GetLogLevel());
   }
};

// Calls a sink's Log() directly with a real argument list.
void SendTo(LogCallback& cb, int level, const char* fmt, ...)
{
   va_list args;
   va_start(args, fmt);
   cb.Log(LogCallbackArgs((int64) time(nullptr), level, "", "", -1, fmt, &args));
   va_end(args);
}

// Every test starts and ends with the default settings and no callbacks.
class LoggingTest : public testing::Test
{
protected:
   void SetUp() override { ResetLogging(); }
   void TearDown() override { ResetLogging(); }

   static void ResetLogging()
   {
      StdoutCapture quiet;
      (void) SetConsoleLogLevel(LOG_LEVEL_INFO);
      (void) ClearLogCallbacks();
   }
};

const char* const PREFIX_RE = "\\[[NCEWIDT] [0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\] ";

bool Matches(const std::string& s, const std::string& re)
{
   return std::regex_match(s, std::regex(re));
}

}  // namespace

// ---------------------------------------------------------------------------
// Levels

TEST(LogLevels, NamesAndKeywords)
{
   struct Case
   {
      int level;
      const char* keyword;
      const char* name;
   };
   const Case cases[] = {
      {LOG_LEVEL_NONE, "none", "None"},
      {LOG_LEVEL_CRITICAL, "critical", "Critical Errors Only"},
      {LOG_LEVEL_ERRORS, "errors", "Errors Only"},
      {LOG_LEVEL_WARNINGS, "warnings", "Warnings and Errors Only"},
      {LOG_LEVEL_INFO, "info", "Informational"},
      {LOG_LEVEL_DEBUG, "debug", "Debug"},
      {LOG_LEVEL_TRACE, "trace", "Trace"},
   };
   for (const Case& c : cases)
   {
      EXPECT_STREQ(GetLogLevelKeyword(c.level), c.keyword);
      EXPECT_STREQ(GetLogLevelName(c.level), c.name);
      EXPECT_EQ(ParseLogLevelKeyword(c.keyword), c.level);
   }
   EXPECT_STREQ(GetLogLevelName(-1), "???");
   EXPECT_STREQ(GetLogLevelName(7), "???");
   EXPECT_STREQ(GetLogLevelKeyword(7), "???");
   EXPECT_EQ(ParseLogLevelKeyword("Debug"), -1);  // case matters
   EXPECT_EQ(ParseLogLevelKeyword(" debug"), -1);
   EXPECT_EQ(ParseLogLevelKeyword(""), -1);
   EXPECT_EQ(ParseLogLevelKeyword(nullptr), -1);
}

// ---------------------------------------------------------------------------
// The line prefix

TEST(LogPreamble, FormatUnderFixedZone)
{
   const char* oldTZ       = getenv("TZ");
   const std::string saved = oldTZ ? oldTZ : "";
   setenv("TZ", "Europe/Berlin", 1);
   tzset();

   struct Case
   {
      int level;
      const char* expected;
   };
   const Case cases[] = {
      {LOG_LEVEL_WARNINGS, "[W 03/05 14:05:09] "},
      {LOG_LEVEL_CRITICAL, "[C 03/05 14:05:09] "},
      {LOG_LEVEL_TRACE, "[T 03/05 14:05:09] "},
      {LOG_LEVEL_NONE, "[N 03/05 14:05:09] "},
      {42, "[? 03/05 14:05:09] "},
   };
   for (const Case& c : cases)
   {
      char buf[MAX_LOG_LINE_PREAMBLE_SIZE];
      const LogCallbackArgs a(1772715909 /* 2026-03-05 13:05:09 UTC */, c.level, "", "", -1, "", nullptr);
      EXPECT_EQ(GetStandardLogLinePreamble(buf, a), (int) strlen(c.expected));
      EXPECT_STREQ(buf, c.expected);
   }

   // The buffer bounds the output.
   char small[6];
   memset(small, 'x', sizeof(small));
   const LogCallbackArgs a(1772715909, LOG_LEVEL_WARNINGS, "", "", -1, "", nullptr);
   EXPECT_EQ(GetStandardLogLinePreamble(small, sizeof(small) - 1, a), 4);
   EXPECT_STREQ(small, "[W 0");
   EXPECT_EQ(small[5], 'x');
   EXPECT_EQ(GetStandardLogLinePreamble(small, 0, a), 0);

   if (oldTZ) setenv("TZ", saved.c_str(), 1);
   else unsetenv("TZ");
   tzset();
}

TEST(LogCallbackArgsTest, Defaults)
{
   const LogCallbackArgs a;
   EXPECT_EQ(a.GetWhen(), 0);
   EXPECT_EQ(a.GetLogLevel(), LOG_LEVEL_INFO);
   EXPECT_STREQ(a.GetSourceFile(), "");
   EXPECT_STREQ(a.GetSourceFunction(), "");
   EXPECT_EQ(a.GetSourceLine(), 0);
   EXPECT_STREQ(a.GetText(), "");
   EXPECT_EQ(a.GetArgList(), nullptr);
}

// ---------------------------------------------------------------------------
// The console logger

TEST_F(LoggingTest, ConsoleWritesPrefixAndTextUpToItsLevel)
{
   StdoutCapture cap;
   EXPECT_EQ(LogTime(LOG_LEVEL_INFO, "hello %s %d\n", "world", 5), STATUS_OK);
   EXPECT_TRUE(Matches(cap.Text(), std::string(PREFIX_RE) + "hello world 5\n")) << cap.Text();
   EXPECT_EQ(cap.Text().substr(0, 2), "[I");

   EXPECT_EQ(LogTime(LOG_LEVEL_DEBUG, "not shown\n"), STATUS_OK);
   EXPECT_EQ(LogTime(LOG_LEVEL_TRACE, "not shown\n"), STATUS_OK);
   EXPECT_EQ(cap.Text().find("not shown"), std::string::npos);
   EXPECT_EQ(GetConsoleLogLevel(), LOG_LEVEL_INFO);
   EXPECT_EQ(GetMaxLogLevel(), LOG_LEVEL_INFO);  // the file logger is off
}

TEST_F(LoggingTest, LogWritesTheTextAlone)
{
   StdoutCapture cap;
   EXPECT_EQ(Log(LOG_LEVEL_WARNINGS, "%d%%", 100), STATUS_OK);
   EXPECT_EQ(Log(LOG_LEVEL_DEBUG, "hidden"), STATUS_OK);
   EXPECT_EQ(cap.Text(), "100%");
}

TEST_F(LoggingTest, ConsoleLevelIsRespected)
{
   struct Case
   {
      int consoleLevel;
      int lineLevel;
      bool shown;
   };
   const Case cases[] = {
      {LOG_LEVEL_ERRORS, LOG_LEVEL_CRITICAL, true},  {LOG_LEVEL_ERRORS, LOG_LEVEL_ERRORS, true},
      {LOG_LEVEL_ERRORS, LOG_LEVEL_WARNINGS, false}, {LOG_LEVEL_NONE, LOG_LEVEL_CRITICAL, false},
      {LOG_LEVEL_TRACE, LOG_LEVEL_TRACE, true},      {LOG_LEVEL_DEBUG, LOG_LEVEL_TRACE, false},
   };
   for (const Case& c : cases)
   {
      {
         StdoutCapture quiet;
         ASSERT_EQ(SetConsoleLogLevel(c.consoleLevel), STATUS_OK);
      }
      StdoutCapture cap;
      (void) LogTime(c.lineLevel, "line\n");
      EXPECT_EQ(cap.Text().find("line") != std::string::npos, c.shown) << c.consoleLevel << " " << c.lineLevel;
      EXPECT_EQ(GetMaxLogLevel(), c.consoleLevel);
   }
}

TEST_F(LoggingTest, SettingTheConsoleLevelConfirmsAtDebug)
{
   {
      StdoutCapture cap;
      EXPECT_EQ(SetConsoleLogLevel(LOG_LEVEL_DEBUG), STATUS_OK);
      // logged after storing, so it already obeys the new level
      EXPECT_TRUE(Matches(cap.Text(), std::string(PREFIX_RE) + "Console logging level set to: Debug\n")) << cap.Text();
   }
   StdoutCapture cap;
   EXPECT_EQ(SetConsoleLogLevel(LOG_LEVEL_INFO), STATUS_OK);
   EXPECT_EQ(cap.Text(), "");
   EXPECT_EQ(GetConsoleLogLevel(), LOG_LEVEL_INFO);
}

// ---------------------------------------------------------------------------
// Callbacks

TEST_F(LoggingTest, CallbackGetsTextWithoutPrefixAfterTheConsole)
{
   StdoutCapture cap;
   RecordingCallback* rec = new RecordingCallback;
   LogCallbackRef ref(rec);
   rec->_capture = &cap;
   ASSERT_EQ(PutLogCallback(ref), STATUS_OK);

   const int64 before = (int64) time(nullptr);
   (void) LogTime(LOG_LEVEL_WARNINGS, "warn %i\n", 7);
   (void) LogTime(LOG_LEVEL_TRACE, "trace %s\n", "t");  // the console suppresses it; the callback does not
   (void) Log(LOG_LEVEL_ERRORS, "plain");

   ASSERT_EQ(rec->lines.size(), 3u);
   EXPECT_EQ(rec->lines[0], "warn 7\n");
   EXPECT_EQ(rec->lines[1], "trace t\n");
   EXPECT_EQ(rec->lines[2], "plain");
   EXPECT_EQ(rec->levels, (std::vector<int>{LOG_LEVEL_WARNINGS, LOG_LEVEL_TRACE, LOG_LEVEL_ERRORS}));
   EXPECT_GE(rec->_whens[0], before);

   // the console had the line before the callback was called
   EXPECT_NE(rec->_stdoutAtCall[0].find("warn 7\n"), std::string::npos);
   EXPECT_EQ(cap.Text().find("trace"), std::string::npos);
}

TEST_F(LoggingTest, RegistryOrderDuplicatesAndRemoval)
{
   StdoutCapture quiet;
   std::vector<std::string> calls;
   LogCallbackRef a(new RecordingCallback(&calls, "A:"));
   LogCallbackRef b(new RecordingCallback(&calls, "B:"));
   LogCallbackRef c(new RecordingCallback(&calls, "C:"));

   EXPECT_EQ(PutLogCallback(b), STATUS_OK);
   EXPECT_EQ(PutLogCallback(a), STATUS_OK);
   EXPECT_EQ(PutLogCallback(b), STATUS_OK);  // again: no change
   EXPECT_EQ(PutLogCallback(c), STATUS_OK);
   EXPECT_EQ(b()->GetRefCount(), 2u);

   // every sink formats from its own copy of the arguments
   (void) LogTime(LOG_LEVEL_INFO, "%s-%d", "x", 1);
   EXPECT_EQ(calls, (std::vector<std::string>{"B:x-1", "A:x-1", "C:x-1"}));

   calls.clear();
   EXPECT_EQ(RemoveLogCallback(a), STATUS_OK);
   EXPECT_EQ(RemoveLogCallback(a), STATUS_ERROR);
   (void) LogTime(LOG_LEVEL_INFO, "y");
   EXPECT_EQ(calls, (std::vector<std::string>{"B:y", "C:y"}));

   calls.clear();
   EXPECT_EQ(ClearLogCallbacks(), STATUS_OK);
   EXPECT_EQ(ClearLogCallbacks(), STATUS_OK);
   (void) LogTime(LOG_LEVEL_INFO, "z");
   EXPECT_TRUE(calls.empty());
   EXPECT_EQ(b()->GetRefCount(), 1u);  // the table let go of its references
}

TEST_F(LoggingTest, RegistryUnchangedWhenMemoryRunsOut)
{
   std::vector<std::string> calls;
   LogCallbackRef first(new RecordingCallback(&calls, "1:"));
   std::vector<LogCallbackRef> more;
   StatusCode growRet = STATUS_OK;
   std::string printed;
   {
      StdoutCapture cap;
      ASSERT_EQ(PutLogCallback(first), STATUS_OK);

      // Register more until one has to grow the table, and make that growth fail.
      for (int i = 0; (i < 1000) && (growRet == STATUS_OK); i++)
      {
         more.push_back(LogCallbackRef(new RecordingCallback));
         SetAllocationFailureCountdown(1);
         growRet = PutLogCallback(more.back());
         SetAllocationFailureCountdown(0);
      }
      calls.clear();
      (void) Log(LOG_LEVEL_INFO, "after");
      printed = cap.Text();
   }
   EXPECT_EQ(growRet, STATUS_ERROR);
   EXPECT_NE(printed.find("ERROR--OUT OF MEMORY!  (-1 bytes at "), std::string::npos) << printed;
   EXPECT_EQ(more.back()()->GetRefCount(), 1u);  // not held by the table
   EXPECT_EQ(more.front()()->GetRefCount(), 2u);
   EXPECT_EQ(calls, (std::vector<std::string>{"1:after"}));
   EXPECT_EQ(ClearLogCallbacks(), STATUS_OK);
}

TEST_F(LoggingTest, LogFlushFlushesEveryCallback)
{
   RecordingCallback* r1 = new RecordingCallback;
   RecordingCallback* r2 = new RecordingCallback;
   LogCallbackRef ref1(r1), ref2(r2);
   ASSERT_EQ(PutLogCallback(ref1), STATUS_OK);
   ASSERT_EQ(PutLogCallback(ref2), STATUS_OK);
   EXPECT_EQ(LogFlush(), STATUS_OK);
   EXPECT_EQ(LogFlush(), STATUS_OK);
   EXPECT_EQ(r1->_numFlushes, 2);
   EXPECT_EQ(r2->_numFlushes, 2);
}

namespace {

// Unregisters itself from inside its own Log() while the table holds its last reference.
class SelfRemovingCallback : public LogCallback
{
public:
   explicit SelfRemovingCallback(int* numCalls)
      : _numCalls(numCalls)
   {}
   void Log(const LogCallbackArgs&) override
   {
      (*_numCalls)++;
      (void) RemoveLogCallback(LogCallbackRef(this));
      _stillAlive = 42;  // must not touch freed memory
   }
   void Flush() override {}

private:
   int* _numCalls;
   int _stillAlive = 0;
};

}  // namespace

TEST_F(LoggingTest, CallbackMayUnregisterItselfWhileLogging)
{
   StdoutCapture quiet;
   int numCalls = 0;
   ASSERT_EQ(PutLogCallback(LogCallbackRef(new SelfRemovingCallback(&numCalls))), STATUS_OK);
   std::vector<std::string> calls;
   LogCallbackRef after(new RecordingCallback(&calls));
   ASSERT_EQ(PutLogCallback(after), STATUS_OK);

   (void) LogTime(LOG_LEVEL_INFO, "one");
   (void) LogTime(LOG_LEVEL_INFO, "two");
   EXPECT_EQ(numCalls, 1);
   EXPECT_EQ(calls, (std::vector<std::string>{"one", "two"}));  // the next callback still got both
   EXPECT_EQ(ClearLogCallbacks(), STATUS_OK);                   // before (calls) goes away
}

// ---------------------------------------------------------------------------
// LogLineCallback

TEST(LogLineCallbackTest, AssemblesLines)
{
   struct Case
   {
      std::vector<const char*> pieces;
      bool flush;
      std::vector<std::string> lines;
   };
   const Case cases[] = {
      {{"ab", "c\nd\n"}, false, {"abc", "d"}},
      {{"x"}, true, {"x"}},
      {{"x"}, false, {}},
      {{"a\n\nb\n"}, false, {"a", "", "b"}},
      {{"a\nb", "c"}, true, {"a", "bc"}},
      {{"", "\n"}, false, {""}},
      {{}, true, {}},  // nothing pending: Flush emits nothing
      {{"100%% sure\n"}, false, {"100% sure"}},
   };
   for (const Case& c : cases)
   {
      RecordingLineCallback cb;
      for (const char* p : c.pieces) SendTo(cb, LOG_LEVEL_INFO, p);
      if (c.flush) cb.Flush();
      EXPECT_EQ(cb._lines, c.lines) << (c.pieces.empty() ? "" : c.pieces[0]);
   }
}

TEST(LogLineCallbackTest, FormatsArgumentsAndKeepsTheLevel)
{
   RecordingLineCallback cb;
   SendTo(cb, LOG_LEVEL_WARNINGS, "%s=%d", "n", 3);
   SendTo(cb, LOG_LEVEL_ERRORS, ", %s\n", "done");
   SendTo(cb, LOG_LEVEL_DEBUG, "tail");
   cb.Flush();
   EXPECT_EQ(cb._lines, (std::vector<std::string>{"n=3, done", "tail"}));
   EXPECT_EQ(cb._levels, (std::vector<int>{LOG_LEVEL_ERRORS, LOG_LEVEL_DEBUG}));
}

TEST(LogLineCallbackTest, LongOutputIsCutAt2046Characters)
{
   // one call far longer than the buffer: cut, the rest of that call lost
   {
      RecordingLineCallback cb;
      const std::string big(3000, 'a');
      SendTo(cb, LOG_LEVEL_INFO, "%s\n", big.c_str());
      SendTo(cb, LOG_LEVEL_INFO, "next\n");
      ASSERT_EQ(cb._lines.size(), 2u);
      EXPECT_EQ(cb._lines[0], std::string(2046, 'a'));
      EXPECT_EQ(cb._lines[1], "next");
   }
   // pending text plus a call that does not fit
   {
      RecordingLineCallback cb;
      SendTo(cb, LOG_LEVEL_INFO, "%s", std::string(2000, 'p').c_str());
      SendTo(cb, LOG_LEVEL_INFO, "%s\n", std::string(100, 'q').c_str());
      ASSERT_EQ(cb._lines.size(), 1u);
      EXPECT_EQ(cb._lines[0], std::string(2000, 'p') + std::string(46, 'q'));
      cb.Flush();
      EXPECT_EQ(cb._lines.size(), 1u);  // the buffer was emptied
   }
   // exactly 2046 characters, newline included, still fit
   {
      RecordingLineCallback cb;
      SendTo(cb, LOG_LEVEL_INFO, "%s\n", std::string(2045, 'e').c_str());
      ASSERT_EQ(cb._lines.size(), 1u);
      EXPECT_EQ(cb._lines[0], std::string(2045, 'e'));
   }
   // many short pieces that never end a line fill the buffer up, then go out cut
   {
      RecordingLineCallback cb;
      for (int i = 0; i < 300; i++) SendTo(cb, LOG_LEVEL_INFO, "0123456789");
      ASSERT_GE(cb._lines.size(), 1u);
      EXPECT_EQ(cb._lines[0].size(), 2046u);
   }
}

TEST_F(LoggingTest, LineCallbackThroughTheRegistry)
{
   StdoutCapture quiet;
   RecordingLineCallback* lines = new RecordingLineCallback;
   LogCallbackRef ref(lines);
   ASSERT_EQ(PutLogCallback(ref), STATUS_OK);
   (void) LogTime(LOG_LEVEL_INFO, "first %d", 1);
   (void) LogTime(LOG_LEVEL_DEBUG, " and more\nsecond");
   EXPECT_EQ(lines->_lines, (std::vector<std::string>{"first 1 and more"}));
   EXPECT_EQ(LogFlush(), STATUS_OK);
   EXPECT_EQ(lines->_lines, (std::vector<std::string>{"first 1 and more", "second"}));
}

// ---------------------------------------------------------------------------
// NestCount

TEST(NestCountTest, CountsNesting)
{
   NestCount nc;
   EXPECT_FALSE(nc.IsInBatch());
   EXPECT_TRUE(nc.Increment());
   EXPECT_FALSE(nc.Increment());
   EXPECT_TRUE(nc.IsInBatch());
   EXPECT_FALSE(nc.Decrement());
   EXPECT_TRUE(nc.Decrement());
   EXPECT_FALSE(nc.IsInBatch());
   {
      NestCountGuard g(nc);
      EXPECT_TRUE(nc.IsInBatch());
   }
   EXPECT_FALSE(nc.IsInBatch());
   EXPECT_FALSE(_inLogPreamble.IsInBatch());
}

TEST(NestCountDeathTest, DecrementBelowZeroAsserts)
{
   EXPECT_ASSERTION(
      {
         NestCount nc;
         (void) nc.Decrement();
      },
      "ASSERTION FAILED: \\(.*\\) NestCount Decremented to below zero!");
}

// ---------------------------------------------------------------------------
// Out-of-memory report and assertion report

TEST_F(LoggingTest, WarnOutOfMemoryPrintsMinusOneWithoutARecordedSize)
{
   StdoutCapture cap;
   LogCallbackRef rec(new RecordingCallback);
   ASSERT_EQ(PutLogCallback(rec), STATUS_OK);

   WarnOutOfMemory("some/file.cpp", 123);
   EXPECT_TRUE(
      Matches(cap.Text(), std::string(PREFIX_RE) + "ERROR--OUT OF MEMORY!  \\(-1 bytes at some/file.cpp:123\\)\n"))
      << cap.Text();
   EXPECT_EQ(cap.Text().substr(0, 2), "[C");

   // a recorded size is printed once, then the slot is clear again
   SetFailedMemoryRequestSize(4096);
   WarnOutOfMemory("f.cpp", 1);
   WarnOutOfMemory("f.cpp", 2);
   const RecordingCallback* r = static_cast<const RecordingCallback*>(rec());
   ASSERT_EQ(r->lines.size(), 3u);
   EXPECT_EQ(r->lines[1], "ERROR--OUT OF MEMORY!  (4096 bytes at f.cpp:1)\n");
   EXPECT_EQ(r->lines[2], "ERROR--OUT OF MEMORY!  (-1 bytes at f.cpp:2)\n");
   EXPECT_EQ(r->levels[0], LOG_LEVEL_CRITICAL);
}

TEST(LoggingDeathTest, AssertionReportLogsMessageAndStackTraceThenAborts)
{
   EXPECT_ASSERTION(PLOVEX_ASSERT(1 + 1 == 3, "the sky fell"),
                    "\\[C [0-9/: ]+\\] ASSERTION FAILED: \\(.*Logging_test\\.cpp:[0-9]+\\) the sky fell\n"
                    "\\[C [0-9/: ]+\\] --Stack trace follows \\([0-9]+ frames\\):");
}

TEST(LoggingDeathTest, AssertionReportReachesCallbacksEvenWithTheConsoleOff)
{
   EXPECT_DEATH(
      {
         {
            StdoutCapture quiet;
            (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
         }
         // a callback that writes straight to stderr
         class StderrCallback : public LogCallback
         {
         public:
            void Log(const LogCallbackArgs& a) override
            {
               va_list args;
               va_copy(args, *a.GetArgList());
               vfprintf(stderr, a.GetText(), args);
               va_end(args);
            }
            void Flush() override {}
         };
         (void) PutLogCallback(LogCallbackRef(new StderrCallback));
         PlovexAssertionFailed("x.cpp", 9, "checked");
      },
      "ASSERTION FAILED: \\(x.cpp:9\\) checked\n--Stack trace follows \\([0-9]+ frames\\):\n(  .*\n)+--End Stack trace\n");
}

// ---------------------------------------------------------------------------
// Stack traces

TEST(StackTraceTest, GetStackTraceAppends)
{
   String s("before:");
   ASSERT_EQ(GetStackTrace(s, 3), STATUS_OK);
   const std::string t = s.Cstr();
   EXPECT_TRUE(Matches(t, "before:--Stack trace follows \\(3 frames\\):(\n  [^\n]*){3}\n--End Stack trace\n")) << t;
}

TEST(StackTraceTest, PrintStackTraceWritesToTheFile)
{
   const std::string t = plovex_test::PrintedBy([](FILE* f) { ASSERT_EQ(PrintStackTrace(f, 2), STATUS_OK); });
   EXPECT_TRUE(Matches(t, "--Stack trace follows \\(2 frames\\):\n(  [^\n]*\n){2}--End Stack trace\n")) << t;

   // NULL means standard output
   StdoutCapture cap;
   ASSERT_EQ(PrintStackTrace(nullptr, 1), STATUS_OK);
   EXPECT_TRUE(Matches(cap.Text(), "--Stack trace follows \\(1 frames\\):\n  [^\n]*\n--End Stack trace\n"))
      << cap.Text();
}

TEST_F(LoggingTest, LogStackTraceGoesThroughLogTime)
{
   StdoutCapture cap;
   RecordingCallback* rec = new RecordingCallback;
   LogCallbackRef ref(rec);
   ASSERT_EQ(PutLogCallback(ref), STATUS_OK);

   ASSERT_EQ(LogStackTrace(LOG_LEVEL_DEBUG, 100000), STATUS_OK);  // far above the 256-frame cap
   ASSERT_GE(rec->lines.size(), 3u);
   EXPECT_TRUE(Matches(rec->lines.front(), "--Stack trace follows \\([0-9]+ frames\\):\n"));
   EXPECT_EQ(rec->lines.back(), "--End Stack trace\n");
   EXPECT_LE(rec->lines.size(), 256u + 2u);
   for (size_t i = 1; i + 1 < rec->lines.size(); i++) EXPECT_EQ(rec->lines[i].substr(0, 2), "  ");
   EXPECT_EQ(cap.Text(), "");  // debug lines stay off the console
}

// ---------------------------------------------------------------------------
// Logging at unload

namespace {

bool _logAtUnload = false;

// Built before main(), so it is destroyed after everything the logging facility made on first use.
struct LogsWhenDestroyed
{
   ~LogsWhenDestroyed()
   {
      if (_logAtUnload) (void) LogTime(LOG_LEVEL_CRITICAL, "late line from a global destructor\n");
   }
} _logsWhenDestroyed;

// Logs from its destructor, which runs while the registry itself is being torn down at unload.
class LogsWhenReleased : public LogCallback
{
public:
   ~LogsWhenReleased() override { (void) LogTime(LOG_LEVEL_CRITICAL, "callback released\n"); }
   void Log(const LogCallbackArgs&) override {}
   void Flush() override {}
};

}  // namespace

TEST(LoggingUnloadDeathTest, GlobalsMayLogAfterTheLoggingStateIsGone)
{
   EXPECT_EXIT(
      {
         dup2(2, 1);
         (void) PutLogCallback(LogCallbackRef(new LogsWhenReleased));  // the registry exists and holds something
         _logAtUnload = true;
         exit(0);
      },
      testing::ExitedWithCode(0), "callback released\n(.|\n)*late line from a global destructor");
}
