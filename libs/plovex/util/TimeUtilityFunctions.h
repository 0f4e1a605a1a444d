// Time values of the library: unsigned 64-bit microseconds everywhere, with
// TIME_NEVER (all bits set) standing for "no time at all".
#ifndef PLOVEX_UTIL_TIMEUTILITYFUNCTIONS_H
#define PLOVEX_UTIL_TIMEUTILITYFUNCTIONS_H

#include <sys/time.h>

#include "support/PlovexSupport.h"
#include "util/String.h"

namespace plovex {

static const uint64 TIME_NEVER     = ~((uint64) 0);
static const uint64 MICROS_PER_DAY = 86400000000ULL;

// Time type argument of the wall-clock and time-string functions.
enum { TIMEZONE_UTC = 0, TIMEZONE_LOCAL, NUM_TIMEZONES };

// Indices into the time-unit table (GetTimeUnitMicros / GetTimeUnitName).
enum {
   TIME_UNIT_MICROSECOND = 0,
   TIME_UNIT_MILLISECOND,
   TIME_UNIT_SECOND,
   TIME_UNIT_MINUTE,
   TIME_UNIT_HOUR,
   TIME_UNIT_DAY,
   TIME_UNIT_WEEK,
   TIME_UNIT_MONTH,
   TIME_UNIT_YEAR,
   NUM_TIME_UNITS
};

// Length of a unit in microseconds, or 0 for an index out of range.
uint64 GetTimeUnitMicros(uint32 unitIndex);
// Singular name of a unit ("second"), or NULL for an index out of range.
const char* GetTimeUnitName(uint32 unitIndex);

// Monotonic clock with an arbitrary origin.
uint64 GetRunTime64();

// Microseconds since 1970-01-01 00:00 UTC; for TIMEZONE_LOCAL shifted by the
// local offset so that breaking it down without conversion gives local fields.
uint64 GetCurrentTime64(uint32 timeType = TIMEZONE_UTC);

// Sleeps for the given time; TIME_NEVER sleeps for good.
StatusCode Snooze64(uint64 micros);

// The multiplications wrap in unsigned arithmetic instead of overflowing a signed value.
inline uint64 SecondsToMicros(int64 s)
{
   return ((uint64) s) * 1000000ULL;
}
inline uint64 MinutesToMicros(int64 m)
{
   return SecondsToMicros((int64) (((uint64) m) * 60ULL));
}
inline uint64 HoursToMicros(int64 h)
{
   return MinutesToMicros((int64) (((uint64) h) * 60ULL));
}
inline uint64 DaysToMicros(int64 d)
{
   return HoursToMicros((int64) (((uint64) d) * 24ULL));
}
inline int64 MicrosToSeconds(uint64 micros)
{
   return ((int64) micros) / 1000000;
}

inline uint64 ConvertTimeValTo64(const struct timeval& tv)
{
   return (((uint64) tv.tv_sec) * 1000000ULL) + (uint64) tv.tv_usec;
}

// The seconds are kept to 32 signed bits, so TIME_NEVER turns into a negative timeout.
inline void Convert64ToTimeVal(uint64 micros, struct timeval& tv)
{
   tv.tv_sec  = (int32) (micros / 1000000ULL);
   tv.tv_usec = (suseconds_t) (micros % 1000000ULL);
}

// Calendar fields of a time; month and day of month are zero-based.
class HumanReadableTimeValues
{
public:
   HumanReadableTimeValues()
      : _year(0)
      , _month(0)
      , _dayOfMonth(0)
      , _dayOfWeek(0)
      , _hour(0)
      , _minute(0)
      , _second(0)
      , _microsecond(0)
   { /* empty */
   }

   HumanReadableTimeValues(int32 year, int32 month, int32 dayOfMonth, int32 dayOfWeek, int32 hour, int32 minute,
                           int32 second, int32 microsecond)
      : _year(year)
      , _month(month)
      , _dayOfMonth(dayOfMonth)
      , _dayOfWeek(dayOfWeek)
      , _hour(hour)
      , _minute(minute)
      , _second(second)
      , _microsecond(microsecond)
   { /* empty */
   }

   int32 GetYear() const { return _year; }
   int32 GetMonth() const { return _month; }
   int32 GetDayOfMonth() const { return _dayOfMonth; }
   int32 GetDayOfWeek() const { return _dayOfWeek; }
   int32 GetHour() const { return _hour; }
   int32 GetMinute() const { return _minute; }
   int32 GetSecond() const { return _second; }
   int32 GetMicrosecond() const { return _microsecond; }

   // Replaces the time tokens (%Y, %M, %D, %h, %m, %s, %T, %f, ...) in the pattern.
   String ExpandTokens(const String& pattern) const;

   String ToString() const;

private:
   int32 _year;
   int32 _month;
   int32 _dayOfMonth;
   int32 _dayOfWeek;
   int32 _hour;
   int32 _minute;
   int32 _second;
   int32 _microsecond;
};

// Breaks the time into local calendar fields; STATUS_ERROR for TIME_NEVER or a failed conversion.
StatusCode GetHumanReadableTimeValues(uint64 micros, HumanReadableTimeValues& out, uint32 timeType = TIMEZONE_UTC);

// The inverse of the above (whole seconds only).
StatusCode GetTimeStampFromHumanReadableTimeValues(const HumanReadableTimeValues& values, uint64& out,
                                                   uint32 timeType = TIMEZONE_UTC);

// "YYYY/MM/DD hh:mm:ss", "(never)" for TIME_NEVER, empty when the breakdown fails.
String GetHumanReadableTimeString(uint64 micros, uint32 timeType = TIMEZONE_UTC);

// Reads the form above back; any text containing "never" gives TIME_NEVER.
uint64 ParseHumanReadableTimeString(const String& text, uint32 timeType = TIMEZONE_UTC);

// Reads "1 hour, 30 minutes", "250ms", "1.5h", "forever"...; a result too large
// for 64 bits is clamped to TIME_NEVER.
uint64 ParseHumanReadableTimeIntervalString(const String& text);

// Writes an interval as "1 minute, 30 seconds" with at most maxClauses clauses;
// remainders not above minPrecision are dropped. *optRetIsAccurate tells whether nothing was dropped.
String GetHumanReadableTimeIntervalString(uint64 micros, uint32 maxClauses = MUINT32_MAX, uint64 minPrecision = 0,
                                          bool* optRetIsAccurate = nullptr);

}  // namespace plovex

#endif
