// The library's two reporting entry points, both critical log lines through LogTime.
#include "support/PlovexSupport.h"

#include <cstdio>
#include <cstdlib>

#include "util/Logging.h"

namespace plovex {

void WarnOutOfMemory(const char* file, int line)
{
   // The slot holds 0xFFFFFFFF when no size was recorded, which prints as -1.
   (void) LogTime(LOG_LEVEL_CRITICAL, "ERROR--OUT OF MEMORY!  (%i bytes at %s:%i)\n",
                  (int) (int32) GetAndClearFailedMemoryRequestSize(), file ? file : "", line);
}

void PlovexAssertionFailed(const char* file, int line, const char* message)
{
   (void) LogTime(LOG_LEVEL_CRITICAL, "ASSERTION FAILED: (%s:%i) %s\n", file ? file : "", line, message ? message : "");
   (void) LogStackTrace(LOG_LEVEL_CRITICAL, 64);
   fflush(stdout);

   // Abort even in builds with NDEBUG, where assert() would do nothing and we must not return.
   abort();
}

}  // namespace plovex
