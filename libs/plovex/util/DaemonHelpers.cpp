#include "util/DaemonHelpers.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/Logging.h"
#include "util/NetworkUtilityFunctions.h"
#include "util/TimeUtilityFunctions.h"

namespace plovex {

static bool _isDaemonProcess = false;

bool IsDaemonProcess()
{
   return _isDaemonProcess;
}

// The leading decimal number of (text), as atol() reads it, but kept within [0, MUINT32_MAX]:
// a negative number gives 0 and a huge one MUINT32_MAX instead of wrapping.
static uint64 ParseCount(const char* text, uint64 limit)
{
   errno             = 0;
   const long long v = strtoll(text, nullptr, 10);
   if (v <= 0) return 0;
   return ((errno == ERANGE) || ((uint64) v > limit)) ? limit : (uint64) v;
}

// A value option: the first string of a "CSTR" field.
static bool FindValue(const Message& args, const char* name, const String*& retValue)
{
   return (args.FindString(name, retValue) == STATUS_OK);
}

// Points (fd) at /dev/null, or closes it when that cannot be opened.
static void SilenceDescriptor(int fd)
{
   const int devNull = open("/dev/null", O_RDWR);
   if (devNull < 0)
   {
      (void) close(fd);
      return;
   }
   if (devNull != fd)
   {
      (void) dup2(devNull, fd);
      (void) close(devNull);
   }
}

static void CrashSignalHandler(int sig)
{
   // First of all, so that a crash in here ends the process the default way.
   static const int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE};
   for (int s : crashSignals) (void) signal(s, SIG_DFL);

   printf(
      "PLOVEX CrashSignalHandler called with signal %i... I'm going to print a stack trace, then kill the process.\n",
      sig);
   (void) PrintStackTrace(stdout, 64);
   printf("Crashed PLOVEX process aborting now.... bye!\n");
   fflush(stdout);
   abort();
}

void HandleStandardDaemonArgs(const Message& args)
{
   const String* value;

   if (args.HasName("disablestderr"))
   {
      (void) LogTime(LOG_LEVEL_INFO, "Suppressing all further output to stderr!\n");
      fflush(stderr);
      SilenceDescriptor(2);
   }
   if (args.HasName("disablestdout"))
   {
      (void) LogTime(LOG_LEVEL_INFO, "Suppressing all further output to stdout!\n");
      fflush(stdout);
      SilenceDescriptor(1);
   }

   if (FindValue(args, "daemon", value))
   {
      (void) LogTime(LOG_LEVEL_INFO, "Spawning off a daemon-child...\n");
      if (BecomeDaemonProcess(nullptr, value->HasChars() ? value->Cstr() : "/dev/null", true) != STATUS_OK)
      {
         (void) LogTime(LOG_LEVEL_CRITICAL, "Could not spawn daemon-child process!\n");
         ExitWithoutCleanup(10);
      }
   }

   if (FindValue(args, "displaylevel", value))
   {
      const int level = ParseLogLevelKeyword(value->Cstr());
      if (level < 0) (void) LogTime(LOG_LEVEL_INFO, "Error, unknown display log level type [%s]\n", value->Cstr());
      else (void) SetConsoleLogLevel(level);
   }

   if ((FindValue(args, "oldlogfilespattern", value)) && (value->HasChars())) (void) SetOldLogFilesPattern(*value);

   if ((FindValue(args, "maxlogfiles", value)) || (FindValue(args, "maxnumlogfiles", value)))
   {
      const uint32 count = (uint32) ParseCount(value->Cstr(), MUINT32_MAX);
      if (count > 0) (void) SetMaxNumLogFiles(count);
      else (void) LogTime(LOG_LEVEL_ERRORS, "Please specify a maxnumlogfiles value that is greater than zero.\n");
   }

   if (FindValue(args, "logfile", value))
   {
      (void) SetFileLogName(*value);
      if (GetFileLogLevel() == LOG_LEVEL_NONE) (void) SetFileLogLevel(LOG_LEVEL_INFO);
   }

   if (FindValue(args, "filelevel", value))
   {
      const int level = ParseLogLevelKeyword(value->Cstr());
      if (level < 0) (void) LogTime(LOG_LEVEL_INFO, "Error, unknown file log level type [%s]\n", value->Cstr());
      else (void) SetFileLogLevel(level);
   }

   if (FindValue(args, "maxlogfilesize", value))
   {
      // MUINT32_MAX means "unlimited", so the largest limit is one byte less.
      const uint64 maxBytes = (uint64) MUINT32_MAX - 1;
      const uint64 kb       = ParseCount(value->Cstr(), MUINT32_MAX);
      if (kb > 0) (void) SetFileLogMaximumSize((uint32) (((kb * 1024) < maxBytes) ? (kb * 1024) : maxBytes));
      else
         (void) LogTime(LOG_LEVEL_ERRORS, "Please specify a maxlogfilesize in kilobytes, that is greater than zero.\n");
   }

   if ((args.HasName("compresslogfile")) || (args.HasName("compresslogfiles")))
      (void) SetFileLogCompressionEnabled(true);

   if (FindValue(args, "localhost", value))
   {
      const ip_address ip = Inet_AtoN(value->Cstr());
      if (IsValidAddress(ip))
      {
         (void) LogTime(LOG_LEVEL_INFO, "IP address [%s] will be used as the localhost address.\n",
                        Inet_NtoA(ip, false)());
         SetLocalHostIPOverride(ip);
      }
      else (void) LogTime(LOG_LEVEL_ERRORS, "Error parsing localhost IP address [%s]!\n", value->Cstr());
   }

   if (FindValue(args, "dnscache", value))
   {
      const uint64 micros = ParseHumanReadableTimeIntervalString(*value);
      if (micros > 0)
      {
         uint32 numEntries = 1024;
         const String* sizeValue;
         if (FindValue(args, "dnscachesize", sizeValue))
            numEntries = (uint32) ParseCount(sizeValue->Cstr(), MUINT32_MAX);
         (void) LogTime(LOG_LEVEL_INFO, "Setting DNS cache parameters to %u entries, expiration period is %s\n",
                        numEntries, GetHumanReadableTimeIntervalString(micros, MUINT32_MAX, 0, nullptr)());
         SetHostNameCacheSettings(numEntries, micros);
      }
      else
         (void) LogTime(LOG_LEVEL_ERRORS, "Unable to parse time interval string [%s] for dnscache argument!\n",
                        value->Cstr());
   }

   if ((args.HasName("debugcrashes")) || (args.HasName("debugcrash")))
   {
      (void) LogTime(LOG_LEVEL_INFO, "Enabling stack-trace printing when a crash occurs.\n");
      static const int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE};
      for (int s : crashSignals) (void) signal(s, CrashSignalHandler);
   }

   {
      int niceLevel = 0;
      if (FindValue(args, "nice", value)) niceLevel = value->HasChars() ? atoi(value->Cstr()) : 5;
      int meanLevel = 0;
      if (FindValue(args, "mean", value)) meanLevel = value->HasChars() ? atoi(value->Cstr()) : 5;

      const int change = niceLevel - meanLevel;
      if (change != 0)
      {
         errno         = 0;
         const int ret = nice(change);
         if (errno != 0)
            (void) LogTime(LOG_LEVEL_WARNINGS, "Could not change process execution priority to %i (ret=%i).\n", change,
                           ret);
         else
            (void) LogTime(LOG_LEVEL_INFO, "Process is now %s (niceLevel=%i)\n", (change < 0) ? "mean" : "nice",
                           change);
      }
   }

   if (args.HasName("catchsignals"))
   {
      (void) SetMainReflectServerCatchSignals(true);
      (void) LogTime(LOG_LEVEL_DEBUG, "Controlled shutdowns (via Control-C) enabled in the main thread.\n");
   }
}

StatusCode SpawnDaemonProcess(bool& retIsParent, const char* optNewDir, const char* optOutputTo, bool createIfNecessary)
{
   // Whatever is still buffered would otherwise be written once by each process.
   fflush(nullptr);

   const pid_t pid = fork();
   if (pid < 0) return STATUS_ERROR;
   if (pid > 0)
   {
      retIsParent = true;
      return STATUS_OK;
   }

   retIsParent = false;
   (void) setsid();
   (void) signal(SIGHUP, SIG_IGN);

   const pid_t pid2 = fork();
   if (pid2 < 0) return STATUS_ERROR;
   if (pid2 > 0) ExitWithoutCleanup(0);

   if ((optNewDir) && (chdir(optNewDir) != 0)) return STATUS_ERROR;

   (void) umask(0);

   const int nullFd = open("/dev/null", O_RDWR, 0644);
   if (nullFd >= 0)
   {
      (void) dup2(nullFd, 0);
      if (nullFd > 2) (void) close(nullFd);
   }

   if (optOutputTo)
   {
      // Appended: the daemon's output must not overwrite what the file already holds.
      const int outFd = open(optOutputTo, O_WRONLY | O_APPEND | (createIfNecessary ? O_CREAT : 0), 0644);
      if (outFd < 0)
         (void) LogTime(LOG_LEVEL_ERRORS, "BecomeDaemonProcess():  Could not open %s to redirect stdout, stderr\n",
                        optOutputTo);
      else
      {
         (void) dup2(outFd, 1);
         (void) dup2(outFd, 2);
         if (outFd > 2) (void) close(outFd);
      }
   }

   _isDaemonProcess = true;
   return STATUS_OK;
}

StatusCode BecomeDaemonProcess(const char* optNewDir, const char* optOutputTo, bool createIfNecessary)
{
   bool isParent        = false;
   const StatusCode ret = SpawnDaemonProcess(isParent, optNewDir, optOutputTo, createIfNecessary);
   if ((ret == STATUS_OK) && (isParent)) ExitWithoutCleanup(0);
   return ret;
}

// The number in (line) from its first decimal digit on, or -1.0 when it holds none.
static double ParseMemValue(const char* line)
{
   for (const char* p = line; *p != '\0'; p++)
      if (isdigit((unsigned char) *p)) return atof(p);
   return -1.0;
}

float GetSystemMemoryUsagePercentage()
{
   FILE* f = fopen("/proc/meminfo", "r");
   if (f == nullptr) return -1.0f;

   double inUse = 0.0, total = 0.0;
   bool haveTotal = false;
   char line[512];
   while (fgets(line, sizeof(line), f))
   {
      const bool isTotal = (strncmp(line, "MemTotal:", 9) == 0);
      const bool isInUse = (strncmp(line, "Active:", 7) == 0) || (strncmp(line, "Unevictable:", 12) == 0);
      if ((isTotal == false) && (isInUse == false)) continue;

      const double v = ParseMemValue(line);
      if (v < 0.0) continue;
      if (isTotal)
      {
         total     = v;
         haveTotal = true;
      }
      else inUse += v;
   }
   fclose(f);

   if ((haveTotal == false) || (total <= 0.0)) return -1.0f;
   const double ratio = inUse / total;
   return (float) ((ratio > 1.0) ? 1.0 : ratio);
}

bool ParseBool(const String& word, bool defaultValue)
{
   static const char* const trueWords[]  = {"on", "enable", "enabled", "true", "t", "y", "yes", "1"};
   static const char* const falseWords[] = {"off", "disable", "disabled", "false", "f", "n", "no", "0"};

   const String s = word.Trim().ToLowerCase();
   for (const char* w : trueWords)
      if (s == w) return true;
   for (const char* w : falseWords)
      if (s == w) return false;
   return defaultValue;
}

// Reads the port after the first ":" at or after (startIdx).
static StatusCode ParseConnectArgAux(const String& s, uint32 startIdx, uint16& retPort, bool portRequired)
{
   const int32 colon = s.IndexOf(':', startIdx);
   if ((colon >= 0) && (isdigit((unsigned char) s.Cstr()[colon + 1])))
   {
      const uint16 port = (uint16) strtoul(s.Cstr() + colon + 1, nullptr, 10);
      if (port > 0) retPort = port;
      return STATUS_OK;
   }
   return portRequired ? STATUS_ERROR : STATUS_OK;
}

StatusCode ParseConnectArg(const String& arg, String& retHost, uint16& retPort, bool portRequired)
{
   if (arg.StartsWith('['))
   {
      const int32 bracketEnd = arg.IndexOf(']');
      if (bracketEnd >= 0)
      {
         retHost = arg.Substring(1, (uint32) bracketEnd);
         return ParseConnectArgAux(arg, (uint32) bracketEnd, retPort, portRequired);
      }
   }

   const int32 colon = arg.IndexOf(':');
   if ((colon >= 0) && (arg.IndexOf(':', (uint32) colon + 1) < 0))
   {
      retHost = arg.Substring(0, (uint32) colon);
      return ParseConnectArgAux(arg, (uint32) colon, retPort, portRequired);
   }

   retHost = arg;  // no colon, or several as in a bare IPv6 address
   return portRequired ? STATUS_ERROR : STATUS_OK;
}

StatusCode ParseConnectArg(const Message& args, const String& fieldName, String& retHost, uint16& retPort,
                           bool portRequired, uint32 argIdx)
{
   const String* s;
   return (args.FindString(fieldName, argIdx, s) == STATUS_OK) ? ParseConnectArg(*s, retHost, retPort, portRequired)
                                                               : STATUS_ERROR;
}

StatusCode ParsePortArg(const Message& args, const String& fieldName, uint16& retPort, uint32 argIdx)
{
   const String* s;
   if (args.FindString(fieldName, argIdx, s) != STATUS_OK) return STATUS_ERROR;
   const uint16 port = (uint16) atoi(s->Cstr());
   if (port == 0) return STATUS_ERROR;
   retPort = port;
   return STATUS_OK;
}

}  // namespace plovex
