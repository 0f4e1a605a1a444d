#include "util/MiscUtilityFunctions.h"
#include "util/Logging.h"
#include "util/Directory.h"
#include "util/NetworkUtilityFunctions.h"
#include "support/ProcessSlots.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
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

// ---- the small helpers ----

TEST(DaemonHelpersTest, ParseBool)
{
   struct Case
   {
      const char* word;
      bool def;
      bool expected;
   };
   const Case cases[] = {
      {" YES ", false, true}, {"on", false, true},       {"Enabled", false, true}, {"t", false, true},
      {"1", false, true},     {"enable", false, true},   {"true", false, true},    {"y", false, true},
      {"off", true, false},   {"Disabled", true, false}, {" no", true, false},     {"0", true, false},
      {"F", true, false},     {"maybe", true, true},     {"maybe", false, false},  {"", true, true},
      {"yess", false, false},
   };
   for (const Case& c : cases) EXPECT_EQ(ParseBool(c.word, c.def), c.expected) << "[" << c.word << "]";
}

TEST(DaemonHelpersTest, ParseConnectArg)
{
   struct Case
   {
      const char* text;
      bool portRequired;
      StatusCode ret;
      const char* host;
      uint16 port;
   };
   const Case cases[] = {
      {"[::1]:2960", false, STATUS_OK, "::1", 2960},
      {"[::1]", false, STATUS_OK, "::1", 7},
      {"[::1]", true, STATUS_ERROR, "::1", 7},
      {"host:80", false, STATUS_OK, "host", 80},
      {"host:80", true, STATUS_OK, "host", 80},
      {"fe80::1", false, STATUS_OK, "fe80::1", 7},
      {"fe80::1", true, STATUS_ERROR, "fe80::1", 7},
      {"host:0", true, STATUS_OK, "host", 7},  // succeeds, port unchanged
      {"host:x", false, STATUS_OK, "host", 7},
      {"host:x", true, STATUS_ERROR, "host", 7},
      {"host", true, STATUS_ERROR, "host", 7},
      {"host:70000", false, STATUS_OK, "host", 4464},  // cut to 16 bits
      {"[::1", false, STATUS_OK, "[::1", 7},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      String host("unset");
      uint16 port = 7;
      EXPECT_EQ(ParseConnectArg(c.text, host, port, c.portRequired), c.ret);
      EXPECT_STREQ(host(), c.host);
      EXPECT_EQ(port, c.port);
   }

   Message args;
   ASSERT_EQ(ParseArgs("connect=a:1 connect=[b]:2 port=99 port=0 port=x", args), STATUS_OK);
   String host;
   uint16 port = 0;
   EXPECT_EQ(ParseConnectArg(args, "connect", host, port, true, 1), STATUS_OK);
   EXPECT_STREQ(host(), "b");
   EXPECT_EQ(port, 2);
   EXPECT_EQ(ParseConnectArg(args, "connect", host, port, false, 2), STATUS_ERROR);
   EXPECT_EQ(ParseConnectArg(args, "missing", host, port), STATUS_ERROR);

   EXPECT_EQ(ParsePortArg(args, "port", port), STATUS_OK);
   EXPECT_EQ(port, 99);
   EXPECT_EQ(ParsePortArg(args, "port", port, 1), STATUS_ERROR);
   EXPECT_EQ(ParsePortArg(args, "port", port, 2), STATUS_ERROR);
   EXPECT_EQ(ParsePortArg(args, "port", port, 3), STATUS_ERROR);
   EXPECT_EQ(port, 99);
}

TEST(DaemonHelpersTest, MemoryUsageIsAFraction)
{
   const float used = GetSystemMemoryUsagePercentage();
   EXPECT_GT(used, 0.0f);
   EXPECT_LE(used, 1.0f);
}

// ---- the options' log lines and settings, in a forked child (they change process-wide state) ----

void InChild(const std::function<void()>& body)
{
   fflush(stdout);
   const pid_t pid = fork();
   ASSERT_GE(pid, 0);
   if (pid == 0)
   {
      body();
      fflush(stdout);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
   }
   int status = 0;
   ASSERT_EQ(waitpid(pid, &status, 0), pid);
   ASSERT_TRUE(WIFEXITED(status));
   EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (see above)";
}

TEST(DaemonHelpersTest, OptionLinesAndSettings)
{
   struct Case
   {
      const char* line;
      const char* logged;
      uint32 maxSize;
      uint32 maxFiles;
   };
   const Case cases[] = {
      {"maxlogfilesize=100", "File log maximum size set to: 102400 bytes.\n", 102400, MUINT32_MAX},
      {"maxlogfilesize=0", "Please specify a maxlogfilesize in kilobytes, that is greater than zero.\n", MUINT32_MAX,
       MUINT32_MAX},
      {"maxlogfilesize=abc", "Please specify a maxlogfilesize in kilobytes, that is greater than zero.\n", MUINT32_MAX,
       MUINT32_MAX},
      {"maxlogfilesize=-3", "Please specify a maxlogfilesize in kilobytes, that is greater than zero.\n", MUINT32_MAX,
       MUINT32_MAX},
      {"maxlogfilesize=4194303", "File log maximum size set to: 4294966272 bytes.\n", 4294966272u, MUINT32_MAX},
      {"maxlogfilesize=4194304", "File log maximum size set to: 4294967294 bytes.\n", 0xFFFFFFFEu,
       MUINT32_MAX},  // not wrapped to 0
      {"maxlogfilesize=99999999999999999999", "File log maximum size set to: 4294967294 bytes.\n", 0xFFFFFFFEu,
       MUINT32_MAX},
      {"maxlogfiles=0", "Please specify a maxnumlogfiles value that is greater than zero.\n", MUINT32_MAX, MUINT32_MAX},
      {"maxlogfiles=7 maxnumlogfiles=9", "Maximum number of log files to: 7\n", MUINT32_MAX, 7},
      {"maxnumlogfiles=9", "Maximum number of log files to: 9\n", MUINT32_MAX, 9},
      {"localhost=bogus%s", "Error parsing localhost IP address [bogus%s]!\n", MUINT32_MAX, MUINT32_MAX},
      {"dnscache=\"10 minutes\"", "Setting DNS cache parameters to 1024 entries, expiration period is 10 minutes\n",
       MUINT32_MAX, MUINT32_MAX},
      {"dnscache=1h dnscachesize=5", "Setting DNS cache parameters to 5 entries, expiration period is 1 hour\n",
       MUINT32_MAX, MUINT32_MAX},
      {"dnscache=xyz", "Unable to parse time interval string [xyz] for dnscache argument!\n", MUINT32_MAX, MUINT32_MAX},
      {"displaylevel=Info", "Error, unknown display log level type [Info]\n", MUINT32_MAX, MUINT32_MAX},
      {"filelevel=loud", "Error, unknown file log level type [loud]\n", MUINT32_MAX, MUINT32_MAX},
      {"catchsignals", "Controlled shutdowns (via Control-C) enabled in the main thread.\n", MUINT32_MAX, MUINT32_MAX},
      {"compresslogfile", "File log compression enabled.\n", MUINT32_MAX, MUINT32_MAX},
      {"nice=3 mean=3", nullptr, MUINT32_MAX, MUINT32_MAX},
   };
   for (const Case& c : cases)
   {
      InChild([&] {
         SCOPED_TRACE(c.line);
         (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
         Message args;
         ASSERT_EQ(ParseArgs(c.line, args), STATUS_OK);
         ScopedLogRecorder rec;
         HandleStandardDaemonArgs(args);
         if (c.logged)
         {
            ASSERT_EQ(rec.Lines().size(), 1u) << rec.Text();
            EXPECT_EQ(rec.Lines()[0], c.logged);
         }
         else EXPECT_TRUE(rec.Lines().empty()) << rec.Text();
         EXPECT_EQ(GetFileLogMaximumSize(), c.maxSize);
         EXPECT_EQ(GetMaxNumLogFiles(), c.maxFiles);
      });
   }

   InChild([] {
      (void) SetConsoleLogLevel(LOG_LEVEL_NONE);
      Message args;
      ASSERT_EQ(ParseArgs("localhost=127.0.0.1 catchsignals", args), STATUS_OK);
      ScopedLogRecorder rec;
      EXPECT_FALSE(GetMainReflectServerCatchSignals());
      HandleStandardDaemonArgs(args);
      ASSERT_GE(rec.Lines().size(), 1u);
      EXPECT_EQ(rec.Lines()[0].rfind("IP address [", 0), 0u) << rec.Lines()[0];
      EXPECT_NE(rec.Lines()[0].find("127.0.0.1] will be used as the localhost address.\n"), std::string::npos)
         << rec.Lines()[0];
      EXPECT_TRUE(IsValidAddress(GetLocalHostIPOverride()));
      EXPECT_TRUE(GetMainReflectServerCatchSignals());
   });
}

// ---- the options in a real program ----

// Where the build put the daemonopts program (set by the test's CMake list).
std::string ProgramPath()
{
   return PLOVEX_DAEMONOPTS_PROGRAM;
}

struct RunResult
{
   int status = -1;
   std::string out, err;
};

class DaemonOptionsTest : public plovex_test::TempDirTest
{
protected:
   void SetUp() override
   {
      TempDirTest::SetUp();
      if (HasFatalFailure()) return;
      _program = ProgramPath();
      ASSERT_EQ(access(_program.c_str(), X_OK), 0)
         << "the daemonopts program is missing at " << _program << " (build the daemonopts target)";
   }

   // Runs the program with (args), its standard output and error in files of their own.
   RunResult Run(const std::vector<std::string>& args)
   {
      const std::string outPath = P("stdout.txt"), errPath = P("stderr.txt");
      fflush(stdout);
      const pid_t pid = fork();
      if (pid == 0)
      {
         const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         if ((outFd < 0) || (errFd < 0)) _exit(126);
         dup2(outFd, 1);
         dup2(errFd, 2);
         // Under AddressSanitizer its own SIGSEGV handler would turn a crash into an exit code.
         const char* asan              = getenv("ASAN_OPTIONS");
         const std::string asanOptions = std::string(asan ? asan : "") + (asan ? ":" : "") + "handle_segv=0";
         setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
         std::vector<char*> argv;
         argv.push_back(const_cast<char*>(_program.c_str()));
         for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
         argv.push_back(nullptr);
         execv(_program.c_str(), argv.data());
         _exit(127);
      }
      RunResult r;
      if (pid < 0) return r;
      (void) waitpid(pid, &r.status, 0);
      r.out = ReadFileText(outPath);
      r.err = ReadFileText(errPath);
      return r;
   }

   // The report the program wrote, once it is complete (a daemon writes it some time later).
   std::map<std::string, std::string> WaitForReport(const std::string& path)
   {
      std::map<std::string, std::string> kv;
      for (int i = 0; i < 2000; i++)
      {
         const std::string text = ReadFileText(path);
         if (text.find("end=1\n") != std::string::npos)
         {
            size_t start = 0;
            for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            {
               const std::string line = text.substr(start, nl - start);
               const size_t eq        = line.find('=');
               if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
            }
            return kv;
         }
         usleep(10000);
      }
      ADD_FAILURE() << "no complete report at " << path;
      return kv;
   }

   std::string _program;
};

TEST_F(DaemonOptionsTest, DaemonDetachesAndAppendsToItsOutputFile)
{
   const std::string outFile = P("daemon-out.txt");
   const std::string old     = "OLD LINE 1\nOLD LINE 2, LONGER THAN ANYTHING THE DAEMON WRITES\n";
   {
      FILE* f = fopen(outFile.c_str(), "w");
      ASSERT_NE(f, nullptr);
      fputs(old.c_str(), f);
      fclose(f);
   }

   const RunResult r = Run({"daemon=" + outFile, "report=" + P("report.txt"), "print=hello from the daemon"});
   ASSERT_TRUE(WIFEXITED(r.status));
   EXPECT_EQ(WEXITSTATUS(r.status), 0);
   EXPECT_NE(r.out.find("Spawning off a daemon-child...\n"), std::string::npos) << r.out;

   std::map<std::string, std::string> rep = WaitForReport(P("report.txt"));
   EXPECT_NE(rep["pgid"], std::to_string(getpgrp()));  // left our process group and session
   EXPECT_NE(rep["sid"], std::to_string(getsid(0)));
   EXPECT_EQ(rep["fd0"], "/dev/null");
   EXPECT_EQ(rep["fd1"], outFile);
   EXPECT_EQ(rep["fd2"], outFile);
   EXPECT_EQ(rep["daemon"], "1");

   // Old content kept whole, the daemon's output after it (once on stdout, once on stderr).
   const std::string text = ReadFileText(outFile);
   EXPECT_EQ(text.substr(0, old.size()), old);
   EXPECT_EQ(text.substr(old.size()), "hello from the daemon\nhello from the daemon\n");
}

TEST_F(DaemonOptionsTest, BareDaemonWritesToDevNull)
{
   const RunResult r = Run({"daemon", "report=" + P("report.txt")});
   ASSERT_TRUE(WIFEXITED(r.status));
   EXPECT_EQ(WEXITSTATUS(r.status), 0);
   std::map<std::string, std::string> rep = WaitForReport(P("report.txt"));
   EXPECT_EQ(rep["fd0"], "/dev/null");
   EXPECT_EQ(rep["fd1"], "/dev/null");
   EXPECT_EQ(rep["fd2"], "/dev/null");
}

TEST_F(DaemonOptionsTest, RotatedCompressedLogFiles)
{
   const RunResult r = Run({"logfile=" + P("app_%r.log"), "maxlogfilesize=1", "maxlogfiles=3", "compresslogfiles",
                            "displaylevel=none", "lines=100", "report=" + P("report.txt")});
   ASSERT_TRUE(WIFEXITED(r.status));
   EXPECT_EQ(WEXITSTATUS(r.status), 0);

   std::map<std::string, std::string> rep = WaitForReport(P("report.txt"));
   EXPECT_EQ(rep["filelevel"], "4");  // "logfile" alone turns file logging on at info
   EXPECT_EQ(rep["maxsize"], "1024");
   EXPECT_EQ(rep["maxfiles"], "3");
   EXPECT_EQ(rep["compress"], "1");

   std::vector<std::string> gz;
   Directory d(_dir.c_str());
   for (const char* n; (n = d.GetCurrentFileName()) != nullptr; d++)
      if (strncmp(n, "app_", 4) == 0) gz.push_back(n);
   ASSERT_EQ(gz.size(), 3u);

   std::string all;
   for (const std::string& name : gz)
   {
      ASSERT_GT(name.size(), 7u);
      ASSERT_EQ(name.substr(name.size() - 7), ".log.gz") << name;
      EXPECT_EQ(system(("gzip -t '" + P(name) + "'").c_str()), 0) << name;
      FILE* p = popen(("gzip -dc '" + P(name) + "'").c_str(), "r");
      ASSERT_NE(p, nullptr);
      const std::string text = plovex_test::ReadRest(p);
      EXPECT_EQ(pclose(p), 0);
      if (!text.empty())
      {
         EXPECT_EQ(text.back(), '\n');
      }  // the file opened after the last rotation may stay empty
      all += text;
   }
   EXPECT_NE(all.find("] daemonopts line 0099 "), std::string::npos);  // the newest lines were kept
   EXPECT_EQ(all.find("] daemonopts line 0000 "), std::string::npos);  // the oldest file went first
}

// "logfile=/dev/null compresslogfiles" as root: the device is written to, never replaced.
TEST_F(DaemonOptionsTest, LogFileThatIsADeviceIsNeverRotatedOrDeleted)
{
   const std::string node = P("null");
   if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      GTEST_SKIP() << "cannot make a device node here: " << strerror(errno);

   const RunResult r = Run(
      {"logfile=" + node, "maxlogfilesize=1", "maxlogfiles=1", "compresslogfiles", "displaylevel=none", "lines=100"});
   ASSERT_TRUE(WIFEXITED(r.status));
   EXPECT_EQ(WEXITSTATUS(r.status), 0);

   struct stat st;
   ASSERT_EQ(lstat(node.c_str(), &st), 0);
   EXPECT_TRUE(S_ISCHR(st.st_mode)) << std::oct << st.st_mode;
   EXPECT_EQ(st.st_rdev, makedev(1, 3));
   std::vector<std::string> names;
   Directory d(_dir.c_str());
   for (const char* n; (n = d.GetCurrentFileName()) != nullptr; d++)
      if (n[0] != '.') names.push_back(n);
   std::sort(names.begin(), names.end());
   EXPECT_EQ(names, (std::vector<std::string>{"null", "stderr.txt", "stdout.txt"}));
}

TEST_F(DaemonOptionsTest, DisplayAndFileLevels)
{
   struct Case
   {
      std::vector<std::string> args;
      const char* console;
      const char* file;
      const char* printed;
   };
   const Case cases[] = {
      {{"displaylevel=debug", "filelevel=trace", "logfile=" + P("x.log")},
       "5",
       "6",
       "File logging level set to: Trace\n"},
      {{"logfile=" + P("x.log"), "filelevel=debug"}, "4", "5", nullptr},
      {{"displaylevel=bogus"}, "4", "0", "Error, unknown display log level type [bogus]\n"},
      {{"filelevel=Debug"}, "4", "0", "Error, unknown file log level type [Debug]\n"},
      {{"displaylevel=critical", "filelevel=loud"}, "1", "0", nullptr},
   };
   for (const Case& c : cases)
   {
      std::vector<std::string> args = c.args;
      args.push_back("report=" + P("report.txt"));
      (void) unlink(P("report.txt").c_str());
      const RunResult r = Run(args);
      ASSERT_TRUE(WIFEXITED(r.status));
      std::map<std::string, std::string> rep = WaitForReport(P("report.txt"));
      EXPECT_EQ(rep["consolelevel"], c.console) << args[0];
      EXPECT_EQ(rep["filelevel"], c.file) << args[0];
      if (c.printed)
      {
         EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
      }
   }
}

TEST_F(DaemonOptionsTest, NiceAndMean)
{
   auto priorityAfter = [&](const std::vector<std::string>& extra, std::string* out) {
      std::vector<std::string> args = extra;
      args.push_back("report=" + P("report.txt"));
      (void) unlink(P("report.txt").c_str());
      const RunResult r = Run(args);
      if (out) *out = r.out;
      return atoi(WaitForReport(P("report.txt"))["priority"].c_str());
   };

   std::string out;
   const int base = priorityAfter({}, &out);
   EXPECT_EQ(priorityAfter({"nice"}, &out), base + 5);
   EXPECT_NE(out.find("Process is now nice (niceLevel=5)\n"), std::string::npos) << out;

   EXPECT_EQ(priorityAfter({"nice=3", "mean=3"}, &out), base);
   EXPECT_EQ(out.find("Process is now"), std::string::npos) << out;

   const int meaner = priorityAfter({"mean=2"}, &out);
   if (out.find("Process is now mean (niceLevel=-2)\n") != std::string::npos)
   {
      EXPECT_EQ(meaner, base - 2);
   }
   else
   {
      EXPECT_NE(out.find("Could not change process execution priority to -2 (ret="), std::string::npos) << out;
      EXPECT_EQ(meaner, base);
   }
}

TEST_F(DaemonOptionsTest, DebugCrashesPrintsATraceAndAborts)
{
   const RunResult plain = Run({"crash"});
   ASSERT_TRUE(WIFSIGNALED(plain.status));
   EXPECT_EQ(WTERMSIG(plain.status), SIGSEGV);

   const RunResult r = Run({"debugcrashes", "crash"});
   ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
   EXPECT_EQ(WTERMSIG(r.status), SIGABRT);
   EXPECT_NE(r.out.find("Enabling stack-trace printing when a crash occurs.\n"), std::string::npos);
   const size_t first = r.out.find(
      "PLOVEX CrashSignalHandler called with signal 11... I'm going to print a stack trace, then kill the process.\n");
   const size_t trace = r.out.find("--Stack trace follows (");
   const size_t end   = r.out.find("--End Stack trace\n");
   const size_t last  = r.out.find("Crashed PLOVEX process aborting now.... bye!\n");
   ASSERT_NE(first, std::string::npos) << r.out;
   ASSERT_NE(trace, std::string::npos) << r.out;
   ASSERT_NE(end, std::string::npos) << r.out;
   ASSERT_NE(last, std::string::npos) << r.out;
   EXPECT_LT(first, trace);
   EXPECT_LT(trace, end);
   EXPECT_LT(end, last);
}

TEST_F(DaemonOptionsTest, DisableStdoutAndStderr)
{
   const RunResult r = Run({"disablestderr", "disablestdout", "print=should not appear"});
   ASSERT_TRUE(WIFEXITED(r.status));
   EXPECT_EQ(WEXITSTATUS(r.status), 0);
   EXPECT_NE(r.out.find("Suppressing all further output to stderr!\n"), std::string::npos) << r.out;
   EXPECT_NE(r.out.find("Suppressing all further output to stdout!\n"), std::string::npos) << r.out;
   EXPECT_EQ(r.out.find("should not appear"), std::string::npos) << r.out;
   EXPECT_EQ(r.err.find("should not appear"), std::string::npos) << r.err;

   // A log file opened afterwards does not take over standard output's descriptor: each line
   // is in it once, and nothing of the console's.
   const RunResult logged = Run({"disablestdout", "logfile=" + P("z.log"), "lines=3"});
   ASSERT_TRUE(WIFEXITED(logged.status));
   const std::string log = ReadFileText(P("z.log"));
   for (const char* line : {"daemonopts line 0000", "daemonopts line 0001", "daemonopts line 0002"})
   {
      const size_t pos = log.find(line);
      EXPECT_NE(pos, std::string::npos) << log;
      EXPECT_EQ(log.find(line, pos + 1), std::string::npos) << log;
   }
   EXPECT_EQ(logged.out.find("daemonopts line"), std::string::npos);
}

TEST_F(DaemonOptionsTest, CatchSignals)
{
   const RunResult r = Run({"displaylevel=debug", "catchsignals", "report=" + P("report.txt")});
   ASSERT_TRUE(WIFEXITED(r.status));
   EXPECT_EQ(WaitForReport(P("report.txt"))["catchsignals"], "1");
   EXPECT_NE(r.out.find("Controlled shutdowns (via Control-C) enabled in the main thread.\n"), std::string::npos)
      << r.out;

   const RunResult without = Run({"report=" + P("report.txt")});
   ASSERT_TRUE(WIFEXITED(without.status));
   EXPECT_EQ(WaitForReport(P("report.txt"))["catchsignals"], "0");
}

}  // namespace
