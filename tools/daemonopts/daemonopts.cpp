// Parses its own argv, applies the standard daemon options, then does what the remaining
// words ask:
//   report=<path>   writes "key=value" lines about the process (ids, descriptors, priority,
//                   log settings) to <path>
//   lines=<n>       logs n numbered lines at info level
//   print=<text>    writes the text to standard output and standard error
//   crash           raises SIGSEGV
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/ProcessSlots.h"
#include "util/Logging.h"
#include "util/MiscUtilityFunctions.h"

using namespace plovex;

static std::string LinkTarget(const char* path)
{
   char buf[PATH_MAX];
   const ssize_t n = readlink(path, buf, sizeof(buf) - 1);
   return (n < 0) ? std::string("?") : std::string(buf, (size_t) n);
}

static void WriteReport(const char* path)
{
   FILE* f = fopen(path, "w");
   if (f == nullptr) return;
   errno          = 0;
   const int prio = getpriority(PRIO_PROCESS, 0);
   fprintf(f, "pid=%d\nppid=%d\npgid=%d\nsid=%d\n", (int) getpid(), (int) getppid(), (int) getpgrp(), (int) getsid(0));
   fprintf(f, "fd0=%s\nfd1=%s\nfd2=%s\n", LinkTarget("/proc/self/fd/0").c_str(), LinkTarget("/proc/self/fd/1").c_str(),
           LinkTarget("/proc/self/fd/2").c_str());
   fprintf(f, "priority=%d\ndaemon=%d\ncatchsignals=%d\n", prio, IsDaemonProcess() ? 1 : 0,
           GetMainReflectServerCatchSignals() ? 1 : 0);
   fprintf(f, "consolelevel=%d\nfilelevel=%d\nmaxsize=%u\nmaxfiles=%u\ncompress=%d\n", GetConsoleLogLevel(),
           GetFileLogLevel(), GetFileLogMaximumSize(), GetMaxNumLogFiles(), GetFileLogCompressionEnabled() ? 1 : 0);
   fprintf(f, "end=1\n");
   fclose(f);
}

int main(int argc, char** argv)
{
   Message args;
   if (ParseArgs(argc, argv, args) != STATUS_OK)
   {
      fprintf(stderr, "daemonopts: could not parse the arguments\n");
      return 2;
   }
   HandleStandardDaemonArgs(args);

   const String* value;
   if (args.FindString("print", value) == STATUS_OK)
   {
      printf("%s\n", value->Cstr());
      fflush(stdout);
      fprintf(stderr, "%s\n", value->Cstr());
   }
   if (args.FindString("lines", value) == STATUS_OK)
   {
      const int n = atoi(value->Cstr());
      for (int i = 0; i < n; i++)
         (void) LogTime(LOG_LEVEL_INFO, "daemonopts line %04d %s\n", i,
                        "................................................................");
   }
   if (args.FindString("report", value) == STATUS_OK) WriteReport(value->Cstr());
   if (args.HasName("crash")) raise(SIGSEGV);
   return 0;
}
