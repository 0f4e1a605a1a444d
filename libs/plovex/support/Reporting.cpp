// Until the logging facility exists these write to stderr.
#include "support/PlovexSupport.h"

#include <cstdio>
#include <cstdlib>

namespace plovex {

void WarnOutOfMemory(const char* file, int line)
{
   fprintf(stderr, "ERROR--OUT OF MEMORY!  (%i bytes at %s:%i)\n", -1, file, line);
}

void PlovexAssertionFailed(const char* file, int line, const char* message)
{
   fprintf(stderr, "ASSERTION FAILED: (%s:%i) %s\n", file, line, message);
   abort();
}

}  // namespace plovex
