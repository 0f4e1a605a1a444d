// Feeds outside text to the interval and time-string parsers and to the token expander,
// and checks that a printed interval parses back to the same value.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "util/TimeUtilityFunctions.h"

using namespace plovex;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   // A zone with daylight saving, fixed so that runs are repeatable.
   setenv("TZ", "Europe/Berlin", 1);
   tzset();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size > 4096) return 0;
   const String text((const char*) data, (uint32) size);  // stops at the first NUL

   const uint64 interval = ParseHumanReadableTimeIntervalString(text);
   bool accurate         = (interval == TIME_NEVER);  // "forever" leaves the flag alone
   const String printed  = GetHumanReadableTimeIntervalString(interval, MUINT32_MAX, 0, &accurate);
   if ((!accurate) || (ParseHumanReadableTimeIntervalString(printed) != interval)) abort();

   const uint32 types[] = {TIMEZONE_UTC, TIMEZONE_LOCAL};
   for (uint32 type : types)
   {
      const uint64 when = ParseHumanReadableTimeString(text, type);
      (void) GetHumanReadableTimeString(when, type);

      HumanReadableTimeValues v;
      if (GetHumanReadableTimeValues(when, v, type) == STATUS_OK)
      {
         uint64 back;
         (void) GetTimeStampFromHumanReadableTimeValues(v, back, type);
         (void) v.ExpandTokens(text);
      }
   }
   return 0;
}
