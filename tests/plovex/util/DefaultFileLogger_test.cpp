#include "util/DefaultFileLogger.h"
#include "util/Directory.h"
#include "util/Logging.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include <cerrno>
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
   for (const char* n; (n = d.GetCurrentFileName()) != nullptr; d++)
      if ((strcmp(n, ".") != 0) && (strcmp(n, "..") != 0)) names.push_back(n);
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
   FILE* p               = popen(cmd.c_str(), "r");
   EXPECT_NE(p, nullptr);
   if (p == nullptr) return std::string();
   const std::string text = plovex_test::ReadRest(p);
   EXPECT_EQ(pclose(p), 0) << cmd;
   return text;
}

// Decompresses with zlib's own gz reader; empty on a file it cannot open.
std::string InflateWithZlib(const std::string& path)
{
   gzFile gz = gzopen(path.c_str(), "rb");
   EXPECT_NE(gz, nullptr) << path;
   if (gz == nullptr) return std::string();
   std::string text;
   char buf[4096];
   int n;
   while ((n = gzread(gz, buf, sizeof(buf))) > 0) text.append(buf, (size_t) n);
   EXPECT_EQ(n, 0) << path << " is not a whole gzip file";
   EXPECT_EQ(gzclose(gz), Z_OK) << path;
   return text;
}

std::vector<std::string> SplitLines(const std::string& text)
{
   std::vector<std::string> lines;
   size_t start = 0;
   for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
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

// The directory goes through the library's own DeleteDirectory, which must manage it.
class LogFileTest : public plovex_test::TempDirTest
{
protected:
   void TearDown() override
   {
      EXPECT_EQ(Directory::DeleteDirectory(_dir.c_str(), true), STATUS_OK);
      TempDirTest::TearDown();
   }
};

TEST_F(LogFileTest, NoFileAtLevelNone)
{
   InChild([&] {
      EXPECT_EQ(GetFileLogLevel(), LOG_LEVEL_NONE);
      EXPECT_EQ(SetFileLogName((P("x_%r.log")).c_str()), STATUS_OK);
      (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
      for (int level = LOG_LEVEL_CRITICAL; level <= LOG_LEVEL_TRACE; level++)
         (void) LogTime(level, "nothing %d\n", level);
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

      const time_t t0 = time(nullptr);
      EXPECT_EQ(SetFileLogLevel(LOG_LEVEL_DEBUG), STATUS_OK);  // its own confirmation creates the file
      (void) LogTime(LOG_LEVEL_INFO, "first %s\n", "line");
      const time_t t1 = time(nullptr);

      const std::vector<std::string> files = ListDir(".");
      ASSERT_EQ(files.size(), 1u);
      bool nameFits = false;
      for (time_t t = t0; t <= t1; t++)
      {
         struct tm f;
         gmtime_r(&t, &f);
         char expected[64];
         snprintf(expected, sizeof(expected), "%04d-%02d-%02d_%02dh%02dm%02d.log", f.tm_year + 1900, f.tm_mon + 1,
                  f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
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

      struct Case
      {
         std::function<StatusCode()> set;
         std::string line;
      };
      const Case cases[] = {
         {[] { return SetFileLogName("logs/%Y.log"); }, "File log name set to: logs/%Y.log\n"},
         {[] { return SetFileLogMaximumSize(4096); }, "File log maximum size set to: 4096 bytes.\n"},
         {[] { return SetFileLogMaximumSize(MUINT32_MAX); }, "File log maximum size set to: (unlimited).\n"},
         {[] { return SetMaxNumLogFiles(5); }, "Maximum number of log files to: 5\n"},
         {[] { return SetMaxNumLogFiles(MUINT32_MAX); }, "Maximum number of log files set to: (unlimited).\n"},
         {[] { return SetFileLogCompressionEnabled(true); }, "File log compression enabled.\n"},
         {[] { return SetFileLogCompressionEnabled(false); }, "File log compression disabled.\n"},
         {[] { return SetFileLogLevel(LOG_LEVEL_NONE); }, "File logging level set to: None\n"},
         {[] { return SetConsoleLogLevel(LOG_LEVEL_WARNINGS); },
          "Console logging level set to: Warnings and Errors Only\n"},
         {[&] { return SetOldLogFilesPattern((P("none*.log")).c_str()); },
          "Old Log Files pattern set to: [" + P("none*.log") + "] (0 files matched)\n"},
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
      const std::string text               = ReadFileText(P(f));
      const std::vector<std::string> lines = SplitLines(text);
      if (lines.empty())
      {
         numBelowLimit++;
         continue;
      }  // the one opened after the last line reached the limit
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
         if ((n >= 0) && (l.find("Log file") == std::string::npos))
         {
            EXPECT_TRUE(EndsWith(l, "] " + NumberedText(n))) << l;
            seen[n]++;
         }
      }
   }
   EXPECT_EQ(seen, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));
}

TEST_F(LogFileTest, PatternWithoutTimeTokensCountsTheNamesItWouldReuse)
{
   DefaultFileLogger logger;
   logger.SetFileLogLevel(LOG_LEVEL_INFO);
   logger.SetLogFileName((P("same.log")).c_str());
   logger.SetMaxLogFileSize(100);
   for (int i = 0; i < 5; i++) LogTo(logger, 1000, LOG_LEVEL_INFO, "%s\n", NumberedText(i).c_str());
   logger.CloseLogFile();
   // Lines 1 to 3 each reached the limit; the file after each gets a counter instead of
   // truncating the one just closed.
   EXPECT_EQ(ListDir(_dir), (std::vector<std::string>{"same-1.log", "same-2.log", "same-3.log", "same.log"}));
   EXPECT_EQ(ReadFileText(P("same.log")), NumberedText(0) + "\n" + NumberedText(1) + "\n");
   EXPECT_EQ(ReadFileText(P("same-1.log")), NumberedText(2) + "\n");
   EXPECT_EQ(ReadFileText(P("same-2.log")), NumberedText(3) + "\n");
   EXPECT_EQ(ReadFileText(P("same-3.log")), NumberedText(4) + "\n");
}

TEST_F(LogFileTest, KeepsAtMostNCompressedFilesAndAnExitingChildCompletesItsLast)
{
   const int numLines = 80;
   InChild(
      [&] {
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
         for (const std::string& f : files)
            if (EndsWith(f, ".log.gz")) numGz++;
         EXPECT_EQ(numGz, 2);
         EXPECT_GE(rec->CountContaining("Deleted old Log file ["), 3u);
         EXPECT_EQ(rec->CountContaining("Error"), 0u);
         EXPECT_EQ(rec->CountContaining("Could not"), 0u);
      },
      true);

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
      size_t count              = 0;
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

      EXPECT_EQ(logger.AddPreExistingLogFiles((P("logs") + "/").c_str()), 0u);  // no file-name pattern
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
      EXPECT_EQ(ListDir(P("logs")),
                (std::vector<std::string>{"app_b.log.txt", "app_c.log", "app_dir.log", "new.log", "other.txt"}));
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

// A device node or a FIFO as the log target is written to, but never rotated, compressed or
// deleted, whatever the size limit, compression and file count say.
TEST_F(LogFileTest, NonRegularTargetIsWrittenButNeverRotatedCompressedOrDeleted)
{
   struct Case
   {
      const char* what;
      bool device;
      bool compress;
      uint32 maxNumFiles;
   };
   const Case cases[] = {
      {"device, compressed", true, true, MUINT32_MAX},
      {"device, one file", true, false, 1},
      {"device, compressed, one file", true, true, 1},
      {"fifo, compressed", false, true, MUINT32_MAX},
      {"fifo, one file", false, false, 1},
      {"fifo, compressed, one file", false, true, 1},
   };
   const int numLines = 10;
   std::string allLines;
   for (int i = 0; i < numLines; i++) allLines += NumberedText(i) + "\n";

   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      const std::string node = P("target");
      if (c.device)
      {
         if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)  // the same device as /dev/null
         {
            printf("skipping case [%s]: cannot make a device node here (%s)\n", c.what, strerror(errno));
            continue;
         }
      }
      else ASSERT_EQ(mkfifo(node.c_str(), 0666), 0);

      // A reader that is there from the start, so the logger's open for writing never waits.
      const int reader = c.device ? -1 : open(node.c_str(), O_RDONLY | O_NONBLOCK);
      if (!c.device)
      {
         ASSERT_GE(reader, 0);
      }

      InChild([&] {
         alarm(60);  // a FIFO reopened for reading would wait for a writer for ever
         ScopedLogRecorder rec;
         (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
         DefaultFileLogger logger;
         logger.SetFileLogLevel(LOG_LEVEL_INFO);
         logger.SetLogFileName(node.c_str());
         logger.SetMaxLogFileSize(100);
         logger.SetFileCompressionEnabled(c.compress);
         logger.SetMaxNumLogFiles(c.maxNumFiles);
         for (int i = 0; i < numLines; i++) LogTo(logger, 1000, LOG_LEVEL_INFO, "%s\n", NumberedText(i).c_str());
         EXPECT_EQ(std::string(logger.GetActiveLogFileName()()), node);
         logger.CloseLogFile();
         EXPECT_TRUE(logger.GetOldLogFileNames().IsEmpty());
         EXPECT_EQ(rec->CountContaining("Log file [" + node + "] is not a regular file"), 1u) << rec.Text();
         EXPECT_EQ(rec->CountContaining("Created Log file ["), 1u);
      });

      struct stat st;
      ASSERT_EQ(lstat(node.c_str(), &st), 0);
      EXPECT_TRUE(c.device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode)) << std::oct << st.st_mode;
      if (c.device)
      {
         EXPECT_EQ(st.st_rdev, makedev(1, 3));
      }
      EXPECT_EQ(ListDir(_dir), (std::vector<std::string>{"target"}));
      if (!c.device)
      {
         std::string got;
         char buf[4096];
         for (ssize_t n; (n = read(reader, buf, sizeof(buf))) > 0;) got.append(buf, (size_t) n);
         EXPECT_EQ(got, allLines);
         close(reader);
      }
      ASSERT_EQ(unlink(node.c_str()), 0);
   }
}

// A name the logger would delete or compress into that is no longer a regular file (a listed old
// file, or the .gz name, replaced by a FIFO) is left in place.
TEST_F(LogFileTest, NamesThatAreNoLongerRegularFilesAreLeftAlone)
{
   ScopedLogRecorder rec;
   const std::string oldName = P("old.log"), newName = P("new.log"), gzName = P("new.log.gz");
   FILE* f = fopen(oldName.c_str(), "w");
   ASSERT_NE(f, nullptr);
   fclose(f);
   ASSERT_EQ(mkfifo(gzName.c_str(), 0666), 0);
   const int reader = open(gzName.c_str(), O_RDONLY | O_NONBLOCK);  // so an open for writing would not wait
   ASSERT_GE(reader, 0);

   DefaultFileLogger logger;
   ASSERT_EQ(logger.AddPreExistingLogFiles(P("old*.log").c_str()), 1u);
   ASSERT_EQ(unlink(oldName.c_str()), 0);
   ASSERT_EQ(mkfifo(oldName.c_str(), 0666), 0);

   logger.SetFileLogLevel(LOG_LEVEL_INFO);
   logger.SetLogFileName(newName.c_str());
   logger.SetFileCompressionEnabled(true);
   logger.SetMaxNumLogFiles(1);
   LogTo(logger, 1000, LOG_LEVEL_INFO, "%s\n", "kept");
   EXPECT_TRUE(rec.Has("Old Log file [" + oldName + "] is not a regular file, leaving it in place.\n"));
   logger.CloseLogFile();
   EXPECT_EQ(rec->CountContaining("Could not open compressed Log file [" + gzName + "]!"), 1u);

   for (const std::string& name : {oldName, gzName})
   {
      struct stat st;
      ASSERT_EQ(lstat(name.c_str(), &st), 0) << name;
      EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
   }
   EXPECT_EQ(ReadFileText(newName), "kept\n");
   char c;
   EXPECT_EQ(read(reader, &c, 1), 0);  // nothing was written into the FIFO
   close(reader);
}

// Every line of a burst of rotations within one second stays on disk: a file name already used
// (or its .gz) gets a counter before its extension instead of being truncated or replaced.
TEST_F(LogFileTest, RotationsWithinOneSecondKeepEveryLine)
{
   struct Case
   {
      const char* pattern;
      const char* base;
      bool compress;
      uint32 maxNumFiles;
   };
   const Case cases[] = {
      {"", "2026-03-05_13h05m09", false, MUINT32_MAX},  // the default pattern
      {"", "2026-03-05_13h05m09", true, MUINT32_MAX},
      {"burst.log", "burst", false, MUINT32_MAX},  // no time tokens at all
      {"burst.log", "burst", true, MUINT32_MAX},
      {"", "2026-03-05_13h05m09", true, 3},
      {"burst.log", "burst", false, 3},
   };
   const int numLines = 40;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string("[") + c.pattern + "] compress=" + std::to_string(c.compress) +
                   " max=" + std::to_string(c.maxNumFiles));
      InChild([&] {
         ASSERT_EQ(chdir(_dir.c_str()), 0);
         DefaultFileLogger logger;
         logger.SetFileLogLevel(LOG_LEVEL_INFO);
         logger.SetLogFileName(c.pattern);
         logger.SetMaxLogFileSize(300);
         logger.SetFileCompressionEnabled(c.compress);
         logger.SetMaxNumLogFiles(c.maxNumFiles);
         for (int i = 0; i < numLines; i++) LogTo(logger, 1772715909, LOG_LEVEL_INFO, "%s\n", NumberedText(i).c_str());
         logger.CloseLogFile();
      });

      const std::vector<std::string> files = ListDir(_dir);
      const std::string ext                = c.compress ? ".log.gz" : ".log";
      std::map<int, std::vector<std::string>> byFirstLine;
      for (const std::string& f : files)
      {
         ASSERT_TRUE(EndsWith(f, ext)) << f;
         const std::vector<std::string> lines = SplitLines(c.compress ? InflateWithZlib(P(f)) : ReadFileText(P(f)));
         if (lines.empty()) continue;
         EXPECT_EQ(byFirstLine.count(LineNumberOf(lines[0])), 0u) << f;
         byFirstLine[LineNumberOf(lines[0])] = lines;
      }

      // What is kept is an unbroken run of lines that ends with the last one logged.
      ASSERT_FALSE(byFirstLine.empty());
      int expected = byFirstLine.begin()->first;
      for (const auto& entry : byFirstLine)
      {
         for (const std::string& l : entry.second) EXPECT_EQ(l, NumberedText(expected++));
      }
      EXPECT_EQ(expected, numLines);

      if (c.maxNumFiles == MUINT32_MAX)
      {
         // Nothing lost, the first file keeps its plain name and the others count up from 1.
         EXPECT_EQ(byFirstLine.begin()->first, 0);
         ASSERT_GE(files.size(), 5u);
         std::vector<std::string> names = {std::string(c.base) + ext};
         for (size_t i = 1; i < files.size(); i++) names.push_back(std::string(c.base) + "-" + std::to_string(i) + ext);
         std::sort(names.begin(), names.end());
         EXPECT_EQ(files, names);

         // The counted names still end in the extension an old-files pattern looks for.
         DefaultFileLogger lister;
         EXPECT_EQ(lister.AddPreExistingLogFiles(P("*" + ext).c_str()), files.size());
      }
      else
      {
         // The oldest files went first, as many as the count allows.
         EXPECT_GT(byFirstLine.begin()->first, 0);
         EXPECT_EQ(files.size(), (size_t) c.maxNumFiles);
      }
      for (const std::string& f : files) ASSERT_EQ(unlink(P(f).c_str()), 0);
   }
}

// With at most one file, the file opened by a rotation (or listed by the old-files pattern before
// it was opened) is never the one the count deletes.
TEST_F(LogFileTest, CapOfOneNeverDeletesTheOpenFile)
{
   struct Case
   {
      const char* what;
      bool compress;
      bool listedBeforeOpen;
   };
   const Case cases[] = {
      {"plain", false, false},
      {"compressed", true, false},
      {"listed by the pattern", false, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      const std::string name = P("one.log");
      DefaultFileLogger logger;
      if (c.listedBeforeOpen)
      {
         FILE* f = fopen(name.c_str(), "w");
         ASSERT_NE(f, nullptr);
         fputs("from an earlier run\n", f);
         fclose(f);
         ASSERT_EQ(logger.AddPreExistingLogFiles(P("one*.log").c_str()), 1u);
      }
      logger.SetFileLogLevel(LOG_LEVEL_INFO);
      logger.SetLogFileName(name.c_str());
      logger.SetMaxLogFileSize(100);
      logger.SetFileCompressionEnabled(c.compress);
      logger.SetMaxNumLogFiles(1);
      for (int i = 0; i < 10; i++)
      {
         LogTo(logger, 1000, LOG_LEVEL_INFO, "%s\n", NumberedText(i).c_str());
         const std::string active = logger.GetActiveLogFileName()();
         struct stat st;
         ASSERT_EQ(stat(active.c_str(), &st), 0) << "line " << i << ": the open file " << active << " is gone";
         const std::string text = ReadFileText(active);
         EXPECT_TRUE(text.empty() || EndsWith(text, NumberedText(i) + "\n")) << "line " << i << ": " << text;
         EXPECT_EQ(ListDir(_dir).size(), 1u) << "line " << i;
      }
      logger.CloseLogFile();
      for (const std::string& f : ListDir(_dir)) ASSERT_EQ(unlink(P(f).c_str()), 0);
   }
}

// A file that lands exactly on its size limit rotates before the next line; one byte less does
// not. Through LogTime every line carries the fixed 19-byte prefix "[I 03/05 13:05:09] ".
TEST_F(LogFileTest, RotatesWhenTheFileLandsExactlyOnItsLimit)
{
   struct Case
   {
      bool viaLogTime;
      uint32 limit;
      std::vector<size_t> lineSizes;
      std::vector<size_t> sizesAfter;
   };
   const Case cases[] = {
      {false, 100, {60, 40, 5}, {60, 0, 5}},   // exactly 100: rotated before the 5-byte line
      {false, 100, {60, 39, 5}, {60, 99, 0}},  // 99 stays, the next line goes past and rotates
      {false, 100, {100, 7}, {0, 7}},          // a single line on the limit
      {false, 100, {99, 1, 3}, {99, 0, 3}},    // the last byte alone
      {false, 1, {1, 1}, {0, 0}},              // every line fills a file
      {true, 100, {50, 50, 30}, {50, 0, 30}},  // prefixes count: 2 x (19 + 31) bytes
      {true, 101, {50, 50, 30}, {50, 100, 0}},
      {true, 50, {50, 20}, {0, 20}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.viaLogTime ? "LogTime" : "direct") + ", limit " + std::to_string(c.limit));
      ASSERT_EQ(c.lineSizes.size(), c.sizesAfter.size());
      InChild([&] {
         (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
         const size_t prefixSize = c.viaLogTime ? 19 : 0;
         DefaultFileLogger local;
         DefaultFileLogger& logger = c.viaLogTime ? GetDefaultFileLogger() : local;
         logger.SetLogFileName(P("edge_%r.log").c_str());
         logger.SetMaxLogFileSize(c.limit);
         logger.SetFileLogLevel(LOG_LEVEL_INFO);  // no "Created" lines in the files
         for (size_t i = 0; i < c.lineSizes.size(); i++)
         {
            const std::string text = std::string(c.lineSizes[i] - prefixSize - 1, (char) ('a' + i)) + "\n";
            if (c.viaLogTime) (void) LogTime(LOG_LEVEL_INFO, "%s", text.c_str());
            else LogTo(logger, 1772715909, LOG_LEVEL_INFO, "%s", text.c_str());
            EXPECT_EQ(ReadFileText(logger.GetActiveLogFileName()()).size(), c.sizesAfter[i]) << "after line " << i;
         }
      });
      for (const std::string& f : ListDir(_dir)) ASSERT_EQ(unlink(P(f).c_str()), 0);
   }
}

}  // namespace
