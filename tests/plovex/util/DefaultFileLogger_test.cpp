#include "util/DefaultFileLogger.h"
#include "util/Directory.h"
#include "util/Logging.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace plovex;
using plovex_test::ReadFileText;
using plovex_test::ScopedLogRecorder;

namespace {

// The process-wide logger keeps some state for good (a failed open, the old-file list), so
// every case that changes its settings runs in a forked child; gtest failures in the child
// become its exit status.
void InChild(const std::function<void()>& body, bool normalExit = false)
{
   fflush(stdout);
   const pid_t pid = fork();
   ASSERT_GE(pid, 0);
   if (pid == 0)
   {
      setenv("TZ", "UTC", 1);
      tzset();
      body();
      fflush(stdout);
      const int code = ::testing::Test::HasFailure() ? 1 : 0;
      if (normalExit) exit(code);  // runs the exit handlers, as a program ending normally does
      _exit(code);
   }
   int status = 0;
   ASSERT_EQ(waitpid(pid, &status, 0), pid);
   ASSERT_TRUE(WIFEXITED(status)) << "child died with status " << status;
   EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (see above)";
}

void LogTo(DefaultFileLogger& logger, int64 when, int level, const char* fmt, ...)
{
   va_list args;
   va_start(args, fmt);
   logger.Log(LogCallbackArgs(when, level, "", "", -1, fmt, &args));
   va_end(args);
}

std::vector<std::string> ListDir(const std::string& dir)
{
   std::vector<std::string> names;
   Directory d(dir.c_str());
   for (const char* n; (n = d.GetCurrentFileName()) != NULL; d++) if ((strcmp(n, ".") != 0) && (strcmp(n, "..") != 0)) names.push_back(n);
   std::sort(names.begin(), names.end());
   return names;
}

bool EndsWith(const std::string& s, const std::string& suffix)
{
   return (s.size() >= suffix.size()) && (s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// Decompresses with Debian's gzip, not with our zlib calls; empty (and a failure) on a bad file.
std::string GunzipWithSystemTool(const std::string& path)
{
   const std::string test = "gzip -t '" + path + "'";
   EXPECT_EQ(system(test.c_str()), 0) << path << " is not a valid gzip file";

   const std::string cmd = "gzip -dc '" + path + "'";
   FILE* p = popen(cmd.c_str(), "r");
   EXPECT_NE(p, nullptr);
   if (p == NULL) return std::string();
   const std::string text = plovex_test::ReadRest(p);
   EXPECT_EQ(pclose(p), 0) << cmd;
   return text;
}

std::vector<std::string> SplitLines(const std::string& text)
{
   std::vector<std::string> lines;
   size_t start = 0;
   for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) lines.push_back(text.substr(start, nl - start));
   EXPECT_EQ(start, text.size()) << "text does not end with a whole line";
   return lines;
}

// "line 007 xxxx..." of a length that varies with the number.
std::string NumberedText(int i)
{
   char buf[16];
   snprintf(buf, sizeof(buf), "line %03d ", i);
   return std::string(buf) + std::string(40 + ((i * 37) % 120), 'x');
}

int LineNumberOf(const std::string& line)
{
   const size_t pos = line.find("line ");
   return (pos == std::string::npos) ? -1 : atoi(line.c_str() + pos + 5);
}

class LogFileTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      char tmpl[] = "/tmp/plovex_logfile_XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      _dir = tmpl;
   }

   void TearDown() override
   {
      EXPECT_EQ(Directory::DeleteDirectory(_dir.c_str(), true), STATUS_OK);
   }

   std::string P(const std::string& rel) const {return _dir + "/" + rel;}

   std::string _dir;
};

TEST_F(LogFileTest, NoFileAtLevelNone)
{
   InChild([&] {
      EXPECT_EQ(GetFileLogLevel(), LOG_LEVEL_NONE);
      EXPECT_EQ(SetFileLogName((P("x_%r.log")).c_str()), STATUS_OK);
      (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
      for (int level = LOG_LEVEL_CRITICAL; level <= LOG_LEVEL_TRACE; level++) (void) LogTime(level, "nothing %d\n", level);
      EXPECT_TRUE(ListDir(_dir).empty());
      EXPECT_TRUE(GetDefaultFileLogger().GetActiveLogFileName().IsEmpty());
   });
}

TEST_F(LogFileTest, DefaultPatternNamesTheFileAfterTheLinesTime)
{
   InChild([&] {
      ASSERT_EQ(chdir(_dir.c_str()), 0);

      DefaultFileLogger logger;
      logger.SetFileLogLevel(LOG_LEVEL_INFO);
      LogTo(logger, 1772715909, LOG_LEVEL_INFO, "hello %d\n", 7);  // 2026-03-05 13:05:09 UTC
      LogTo(logger, 1772715999, LOG_LEVEL_DEBUG, "above the level\n");
      LogTo(logger, 1772715999, LOG_LEVEL_ERRORS, "%s\n", "same file");
      EXPECT_EQ(std::string(logger.GetActiveLogFileName()()), "2026-03-05_13h05m09.log");
      EXPECT_EQ(ListDir("."), (std::vector<std::string>{"2026-03-05_13h05m09.log"}));
      EXPECT_EQ(ReadFileText("2026-03-05_13h05m09.log"), "hello 7\nsame file\n");

      logger.CloseLogFile();
      EXPECT_TRUE(logger.GetActiveLogFileName().IsEmpty());
      EXPECT_TRUE(logger.GetOldLogFileNames().IsEmpty());  // unlimited count: no list kept
   });
}

TEST_F(LogFileTest, GlobalFileBeginsWithItsCreatedLine)
{
   InChild([&] {
      ASSERT_EQ(chdir(_dir.c_str()), 0);
      (void) SetConsoleLogLevel(LOG_LEVEL_NONE);

      const time_t t0 = time(NULL);
      EXPECT_EQ(SetFileLogLevel(LOG_LEVEL_DEBUG), STATUS_OK);  // its own confirmation creates the file
      (void) LogTime(LOG_LEVEL_INFO, "first %s\n", "line");
      const time_t t1 = time(NULL);

      const std::vector<std::string> files = ListDir(".");
      ASSERT_EQ(files.size(), 1u);
      bool nameFits = false;
      for (time_t t = t0; t <= t1; t++)
      {
         struct tm f;
         gmtime_r(&t, &f);
         char expected[64];
         snprintf(expected, sizeof(expected), "%04d-%02d-%02d_%02dh%02dm%02d.log", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
         if (files[0] == expected) nameFits = true;
      }
      EXPECT_TRUE(nameFits) << files[0];

      const std::vector<std::string> lines = SplitLines(ReadFileText(files[0]));
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_TRUE(EndsWith(lines[0], "] Created Log file [" + files[0] + "]")) << lines[0];
      EXPECT_EQ(lines[0].substr(0, 3), "[D ");
      EXPECT_TRUE(EndsWith(lines[1], "] File logging level set to: Debug")) << lines[1];
      EXPECT_TRUE(EndsWith(lines[2], "] first line")) << lines[2];
      EXPECT_EQ(lines[2].substr(0, 3), "[I ");
   });
}

TEST_F(LogFileTest, SettersConfirmThemselvesAndKeepTheirValues)
{
   InChild([&] {
      ScopedLogRecorder rec;
      (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
      rec.Clear();

      struct Case {std::function<StatusCode()> set; std::string line;};
      const Case cases[] = {
         {[] {return SetFileLogName("logs/%Y.log");},             "File log name set to: logs/%Y.log\n"},
         {[] {return SetFileLogMaximumSize(4096);},               "File log maximum size set to: 4096 bytes.\n"},
         {[] {return SetFileLogMaximumSize(MUINT32_MAX);},        "File log maximum size set to: (unlimited).\n"},
         {[] {return SetMaxNumLogFiles(5);},                      "Maximum number of log files to: 5\n"},
         {[] {return SetMaxNumLogFiles(MUINT32_MAX);},            "Maximum number of log files set to: (unlimited).\n"},
         {[] {return SetFileLogCompressionEnabled(true);},        "File log compression enabled.\n"},
         {[] {return SetFileLogCompressionEnabled(false);},       "File log compression disabled.\n"},
         {[] {return SetFileLogLevel(LOG_LEVEL_NONE);},           "File logging level set to: None\n"},
         {[] {return SetConsoleLogLevel(LOG_LEVEL_WARNINGS);},    "Console logging level set to: Warnings and Errors Only\n"},
         {[&] {return SetOldLogFilesPattern((P("none*.log")).c_str());}, "Old Log Files pattern set to: [" + P("none*.log") + "] (0 files matched)\n"},
      };
      for (const Case& c : cases)
      {
         rec.Clear();
         EXPECT_EQ(c.set(), STATUS_OK);
         ASSERT_EQ(rec.Lines().size(), 1u) << c.line;
         EXPECT_EQ(rec.Lines()[0], c.line);
         EXPECT_EQ(rec.Levels()[0], LOG_LEVEL_DEBUG);
      }

      (void) SetFileLogName("a.log");
      (void) SetFileLogMaximumSize(777);
      (void) SetMaxNumLogFiles(9);
      (void) SetFileLogCompressionEnabled(true);
      (void) SetFileLogLevel(LOG_LEVEL_NONE);
      EXPECT_EQ(std::string(GetFileLogName()()), "a.log");
      EXPECT_EQ(GetFileLogMaximumSize(), 777u);
      EXPECT_EQ(GetMaxNumLogFiles(), 9u);
      EXPECT_TRUE(GetFileLogCompressionEnabled());
      EXPECT_EQ(GetFileLogLevel(), LOG_LEVEL_NONE);
      EXPECT_EQ(GetMaxLogLevel(), LOG_LEVEL_WARNINGS);
      EXPECT_EQ(SetFileLogLevel(LOG_LEVEL_TRACE), STATUS_OK);
      EXPECT_EQ(GetMaxLogLevel(), LOG_LEVEL_TRACE);
      EXPECT_TRUE(ListDir(_dir).empty());
   });
}

TEST_F(LogFileTest, RotatesAfterTheLineThatReachesTheLimit)
{
   const int numLines = 60;
   InChild([&] {
      (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
      (void) SetFileLogName((P("rot_%r.log")).c_str());
      (void) SetFileLogMaximumSize(1000);
      (void) SetFileLogLevel(LOG_LEVEL_INFO);
      for (int i = 0; i < numLines; i++) (void) LogTime(LOG_LEVEL_INFO, "%s\n", NumberedText(i).c_str());
      GetDefaultFileLogger().CloseLogFile();
   });

   // Every file holds whole lines with their prefixes; every file but the last reached the limit
   // with its last line, and not before it.
   const std::vector<std::string> files = ListDir(_dir);
   ASSERT_GE(files.size(), 5u);
   std::map<int, std::vector<std::string>> byFirstLine;
   int numBelowLimit = 0;
   for (const std::string& f : files)
   {
      const std::string text = ReadFileText(P(f));
      const std::vector<std::string> lines = SplitLines(text);
      if (lines.empty()) {numBelowLimit++; continue;}  // the one opened after the last line reached the limit
      for (const std::string& l : lines) EXPECT_EQ(l.substr(0, 3), "[I ") << f << ": " << l;
      const size_t lastLen = lines.back().size() + 1;
      if (text.size() < 1000) numBelowLimit++;
                         else EXPECT_LT(text.size() - lastLen, 1000u) << f;
      byFirstLine[LineNumberOf(lines[0])] = lines;
   }
   EXPECT_EQ(numBelowLimit, 1);

   int expected = 0;
   for (const auto& entry : byFirstLine)
   {
      for (const std::string& l : entry.second)
      {
         EXPECT_EQ(LineNumberOf(l), expected);
         EXPECT_TRUE(EndsWith(l, "] " + NumberedText(expected))) << l;
         expected++;
      }
   }
   EXPECT_EQ(expected, numLines);
}

TEST_F(LogFileTest, LimitBelowOneLineStillEnds)
{
   InChild([&] {
      (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
      (void) SetFileLogName((P("tiny_%r.log")).c_str());
      (void) SetFileLogMaximumSize(10);
      (void) SetFileLogLevel(LOG_LEVEL_DEBUG);  // each new file starts with a "Created" line longer than the limit
      for (int i = 0; i < 3; i++) (void) LogTime(LOG_LEVEL_INFO, "%s\n", NumberedText(i).c_str());
      GetDefaultFileLogger().CloseLogFile();
   });
   const std::vector<std::string> files = ListDir(_dir);
   EXPECT_GE(files.size(), 3u);
   EXPECT_LE(files.size(), 12u);

   // A prefix alone never rotates: every line sits whole in one file, each logged line once.
   std::map<int, int> seen;
   for (const std::string& f : files)
   {
      for (const std::string& l : SplitLines(ReadFileText(P(f))))
      {
         EXPECT_EQ(l[0], '[') << f << ": " << l;
         EXPECT_NE(l.find("] "), std::string::npos) << f << ": " << l;
         const int n = LineNumberOf(l);
         if ((n >= 0) && (l.find("Log file") == std::string::npos)) {EXPECT_TRUE(EndsWith(l, "] " + NumberedText(n))) << l; seen[n]++;}
      }
   }
   EXPECT_EQ(seen, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));
}

TEST_F(LogFileTest, PatternWithoutTimeTokensReopensTheSameFile)
{
   DefaultFileLogger logger;
   logger.SetFileLogLevel(LOG_LEVEL_INFO);
   logger.SetLogFileName((P("same.log")).c_str());
   logger.SetMaxLogFileSize(100);
   for (int i = 0; i < 5; i++) LogTo(logger, 1000, LOG_LEVEL_INFO, "%s\n", NumberedText(i).c_str());
   logger.CloseLogFile();
   EXPECT_EQ(ListDir(_dir), (std::vector<std::string>{"same.log"}));
   // Lines 1 to 3 each reached the limit and were lost to the truncation that followed.
   EXPECT_EQ(ReadFileText(P("same.log")), NumberedText(4) + "\n");
}

TEST_F(LogFileTest, KeepsAtMostNCompressedFilesAndAnExitingChildCompletesItsLast)
{
   const int numLines = 80;
   InChild([&] {
      ScopedLogRecorder rec;
      (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
      (void) SetFileLogName((P("cmp_%r.log")).c_str());
      (void) SetFileLogMaximumSize(1000);
      (void) SetMaxNumLogFiles(3);
      (void) SetFileLogCompressionEnabled(true);
      (void) SetFileLogLevel(LOG_LEVEL_INFO);
      for (int i = 0; i < numLines; i++) (void) LogTime(LOG_LEVEL_INFO, "%s\n", NumberedText(i).c_str());

      // The file in use and the two newest .gz files.
      const std::vector<std::string> files = ListDir(_dir);
      ASSERT_EQ(files.size(), 3u);
      int numGz = 0;
      for (const std::string& f : files) if (EndsWith(f, ".log.gz")) numGz++;
      EXPECT_EQ(numGz, 2);
      EXPECT_GE(rec->CountContaining("Deleted old Log file ["), 3u);
      EXPECT_EQ(rec->CountContaining("Error"), 0u);
      EXPECT_EQ(rec->CountContaining("Could not"), 0u);
   }, true);

   // The exit handler closed and compressed the last file.
   const std::vector<std::string> files = ListDir(_dir);
   ASSERT_EQ(files.size(), 3u);
   std::map<int, std::vector<std::string>> byFirstLine;
   for (const std::string& f : files)
   {
      ASSERT_TRUE(EndsWith(f, ".log.gz")) << f;
      const std::vector<std::string> lines = SplitLines(GunzipWithSystemTool(P(f)));
      ASSERT_FALSE(lines.empty()) << f;
      byFirstLine[LineNumberOf(lines[0])] = lines;
   }

   // Oldest deleted first: what is left is an unbroken run that ends with the last line logged.
   int expected = byFirstLine.begin()->first;
   EXPECT_GT(expected, 0);
   for (const auto& entry : byFirstLine)
   {
      for (const std::string& l : entry.second)
      {
         EXPECT_TRUE(EndsWith(l, "] " + NumberedText(expected))) << l;
         expected++;
      }
   }
   EXPECT_EQ(expected, numLines);
}

TEST_F(LogFileTest, FailedCompressionKeepsThePlainFile)
{
   ScopedLogRecorder rec;
   ASSERT_EQ(mkdir(P("plain.log.gz").c_str(), 0755), 0);  // gzopen cannot write there

   DefaultFileLogger logger;
   logger.SetFileLogLevel(LOG_LEVEL_INFO);
   logger.SetLogFileName((P("plain.log")).c_str());
   logger.SetFileCompressionEnabled(true);
   logger.SetMaxNumLogFiles(4);
   LogTo(logger, 1000, LOG_LEVEL_INFO, "kept %s\n", "text");
   logger.CloseLogFile();

   EXPECT_EQ(ReadFileText(P("plain.log")), "kept text\n");
   EXPECT_EQ(rec->CountContaining("Could not open compressed Log file [" + P("plain.log.gz") + "]!"), 1u);
   ASSERT_EQ(logger.GetOldLogFileNames().GetNumItems(), 1u);
   EXPECT_EQ(std::string(logger.GetOldLogFileNames()[0]()), P("plain.log"));
   EXPECT_EQ(rmdir(P("plain.log.gz").c_str()), 0);

   // And a successful one replaces the plain file by the .gz that decompresses to the same lines.
   logger.SetLogFileName((P("good.log")).c_str());
   LogTo(logger, 1000, LOG_LEVEL_INFO, "%s\n", "one");
   LogTo(logger, 1000, LOG_LEVEL_INFO, "%s%%\n", "two");
   logger.CloseLogFile();
   EXPECT_EQ(ListDir(_dir), (std::vector<std::string>{"good.log.gz", "plain.log"}));
   EXPECT_EQ(GunzipWithSystemTool(P("good.log.gz")), "one\ntwo%\n");
   EXPECT_EQ(std::string(logger.GetOldLogFileNames()[1]()), P("good.log.gz"));
}

TEST_F(LogFileTest, UnwritableDirectoryFailsOnceAndNeverRetries)
{
   InChild([&] {
      FILE* notADir = fopen(P("notadir").c_str(), "w");
      ASSERT_NE(notADir, nullptr);
      fclose(notADir);

      // The console's output goes to a file we read afterwards.
      const int consoleFd = open(P("console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(consoleFd, 0);
      ASSERT_EQ(dup2(consoleFd, 1), 1);
      close(consoleFd);

      const std::string badName = P("notadir/x.log");
      (void) SetFileLogName(badName.c_str());
      (void) SetFileLogLevel(LOG_LEVEL_INFO);
      for (int i = 0; i < 3; i++) (void) LogTime(LOG_LEVEL_WARNINGS, "attempt %d\n", i);

      // A new name does not reset the failure.
      (void) SetFileLogName((P("good.log")).c_str());
      (void) LogTime(LOG_LEVEL_WARNINGS, "after the new name\n");
      fflush(stdout);

      const std::string console = ReadFileText(P("console.txt"));
      const std::string failure = "Failed to open Log file [" + badName + "], logging to file is now disabled.\n";
      size_t count = 0;
      for (size_t pos = console.find(failure); pos != std::string::npos; pos = console.find(failure, pos + 1)) count++;
      EXPECT_EQ(count, 1u) << console;
      EXPECT_NE(console.find("] attempt 2\n"), std::string::npos);
      EXPECT_EQ(ListDir(_dir), (std::vector<std::string>{"console.txt", "notadir"}));
   });
}

TEST_F(LogFileTest, OldLogFilesPatternTakesOnlyMatchingRegularFilesOldestFirst)
{
   ASSERT_EQ(mkdir(P("logs").c_str(), 0755), 0);
   // Created in an order that is not the names' order.
   for (const char* name : {"app_b.log", "app_a.log", "app_c.log", "other.txt", "app_b.log.txt"})
   {
      FILE* f = fopen(P(std::string("logs/") + name).c_str(), "w");
      ASSERT_NE(f, nullptr);
      fclose(f);
      usleep(20000);
   }
   ASSERT_EQ(mkdir(P("logs/app_dir.log").c_str(), 0755), 0);

   const std::string pattern = P("logs/app*.log");
   {
      DefaultFileLogger logger;
      EXPECT_EQ(logger.AddPreExistingLogFiles(pattern.c_str()), 3u);
      ASSERT_EQ(logger.GetOldLogFileNames().GetNumItems(), 3u);
      EXPECT_EQ(std::string(logger.GetOldLogFileNames()[0]()), P("logs/app_b.log"));
      EXPECT_EQ(std::string(logger.GetOldLogFileNames()[1]()), P("logs/app_a.log"));
      EXPECT_EQ(std::string(logger.GetOldLogFileNames()[2]()), P("logs/app_c.log"));

      EXPECT_EQ(logger.AddPreExistingLogFiles((P("logs") + "/").c_str()), 0u);      // no file-name pattern
      EXPECT_EQ(logger.AddPreExistingLogFiles(P("nowhere/app*.log").c_str()), 0u);
      EXPECT_EQ(logger.GetOldLogFileNames().GetNumItems(), 3u);
   }

   InChild([&] {
      ScopedLogRecorder rec;
      (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
      EXPECT_EQ(SetOldLogFilesPattern(pattern.c_str()), STATUS_OK);
      EXPECT_TRUE(rec.Has("Old Log Files pattern set to: [" + pattern + "] (3 files matched)\n"));

      // The next new file trims the list to make room for itself, oldest first.
      (void) SetMaxNumLogFiles(2);
      (void) SetFileLogName((P("logs/new.log")).c_str());
      (void) SetFileLogLevel(LOG_LEVEL_INFO);
      (void) LogTime(LOG_LEVEL_INFO, "new\n");
      EXPECT_EQ(ListDir(P("logs")), (std::vector<std::string>{"app_b.log.txt", "app_c.log", "app_dir.log", "new.log", "other.txt"}));
      EXPECT_TRUE(rec.Has("Deleted old Log file [" + P("logs/app_b.log") + "]\n"));
      EXPECT_TRUE(rec.Has("Deleted old Log file [" + P("logs/app_a.log") + "]\n"));
   });
}

TEST_F(LogFileTest, OutsideNamesAreNeverFormats)
{
   // A file name full of conversions must come out literally in every line that names it.
   ScopedLogRecorder rec;
   const std::string name = P("pct%n%p.log");  // no time tokens among these
   DefaultFileLogger logger;
   logger.SetFileLogLevel(LOG_LEVEL_INFO);
   logger.SetLogFileName(name.c_str());
   LogTo(logger, 1000, LOG_LEVEL_INFO, "%s\n", "text");
   logger.CloseLogFile();
   EXPECT_EQ(ListDir(_dir).size(), 1u);
   EXPECT_TRUE(rec.Has("Created Log file [" + name + "]\n"));
   EXPECT_TRUE(rec.Has("Closing Log file [" + name + "]\n"));
}

}  // namespace
