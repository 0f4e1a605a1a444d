#include "util/TimeUtilityFunctions.h"

#include <sys/select.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace plovex {

// Constant-initialised, so it is there before any static constructor and never destroyed.
static const struct
{
   uint64 micros;
   const char* name;
} _timeUnits[NUM_TIME_UNITS] = {
   {1ULL, "microsecond"},           {1000ULL, "millisecond"},          {1000000ULL, "second"},
   {60000000ULL, "minute"},         {3600000000ULL, "hour"},           {MICROS_PER_DAY, "day"},
   {7ULL * MICROS_PER_DAY, "week"}, {30ULL * MICROS_PER_DAY, "month"}, {365ULL * MICROS_PER_DAY, "year"},
};

uint64 GetTimeUnitMicros(uint32 unitIndex)
{
   return (unitIndex < NUM_TIME_UNITS) ? _timeUnits[unitIndex].micros : 0;
}

const char* GetTimeUnitName(uint32 unitIndex)
{
   return (unitIndex < NUM_TIME_UNITS) ? _timeUnits[unitIndex].name : nullptr;
}

uint64 GetRunTime64()
{
   struct timespec ts;
   if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;  // never happens on Linux
   return (((uint64) ts.tv_sec) * 1000000ULL) + (((uint64) ts.tv_nsec) / 1000ULL);
}

uint64 GetCurrentTime64(uint32 timeType)
{
   struct timeval tv;
   gettimeofday(&tv, nullptr);
   uint64 now = ConvertTimeValTo64(tv);
   if (timeType == TIMEZONE_LOCAL)
   {
      time_t t = time(nullptr);
      struct tm gmtm;
      if (gmtime_r(&t, &gmtm) != nullptr)
      {
         // mktime() takes the UTC fields as local standard time, so the difference is the
         // standard offset; daylight saving adds its hour on top.
         now += SecondsToMicros((int64) (t - mktime(&gmtm)));
         if (gmtm.tm_isdst > 0) now += HoursToMicros(1);
      }
   }
   return now;
}

StatusCode Snooze64(uint64 micros)
{
   if (micros == TIME_NEVER)
   {
      while (Snooze64(DaysToMicros(1)) == STATUS_OK)
      { /* empty */
      }
   }

   struct timeval waitTime;
   Convert64ToTimeVal(micros, waitTime);
   return (select(0, nullptr, nullptr, nullptr, &waitTime) >= 0) ? STATUS_OK : STATUS_ERROR;
}

StatusCode GetHumanReadableTimeValues(uint64 micros, HumanReadableTimeValues& out, uint32 timeType)
{
   if (micros == TIME_NEVER) return STATUS_ERROR;

   const time_t seconds   = (time_t) MicrosToSeconds(micros);
   const int32 microsLeft = (int32) (micros % 1000000ULL);

   struct tm fields;
   // A UTC value needs converting to local fields; a local value already is local.
   struct tm* ret = (timeType == TIMEZONE_UTC) ? localtime_r(&seconds, &fields) : gmtime_r(&seconds, &fields);
   if (ret == nullptr) return STATUS_ERROR;

   out = HumanReadableTimeValues(fields.tm_year + 1900, fields.tm_mon, fields.tm_mday - 1, fields.tm_wday,
                                 fields.tm_hour, fields.tm_min, fields.tm_sec, microsLeft);
   return STATUS_OK;
}

StatusCode GetTimeStampFromHumanReadableTimeValues(const HumanReadableTimeValues& v, uint64& out, uint32 timeType)
{
   // Fields that would overflow the int fields of struct tm can name no time we could convert.
   if ((v.GetYear() < INT_MIN + 1900) || (v.GetDayOfMonth() == INT_MAX)) return STATUS_ERROR;

   struct tm fields;
   memset(&fields, 0, sizeof(fields));
   fields.tm_sec   = v.GetSecond();
   fields.tm_min   = v.GetMinute();
   fields.tm_hour  = v.GetHour();
   fields.tm_mday  = v.GetDayOfMonth() + 1;
   fields.tm_mon   = v.GetMonth();
   fields.tm_year  = v.GetYear() - 1900;
   fields.tm_wday  = v.GetDayOfWeek();
   fields.tm_isdst = -1;  // let the C library decide

   const time_t t = (timeType == TIMEZONE_LOCAL) ? timegm(&fields) : mktime(&fields);
   if (t == (time_t) -1) return STATUS_ERROR;

   out = SecondsToMicros((int64) t);
   return STATUS_OK;
}

static void ReplaceToken(String& s, const char* token, const char* replacement)
{
   (void) s.Replace(String(token), String(replacement));
}

static void ReplaceTokenWithInt(String& s, const char* token, const char* format, int32 value)
{
   if (s.IndexOf(token) < 0) return;  // spares the formatting
   char buf[32];
   snprintf(buf, sizeof(buf), format, (int) value);
   ReplaceToken(s, token, buf);
}

String HumanReadableTimeValues::ExpandTokens(const String& pattern) const
{
   if (pattern.IndexOf('%') < 0) return pattern;

   static const char* const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
   static const char* const dayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

   // One number per expansion, the same for every %r of the pattern.
   const uint64 r1                       = (uint64) rand();
   const uint64 r2                       = (uint64) rand();
   const unsigned long long randomNumber = (unsigned long long) ((r1 << 32) | r2);

   String s = pattern;
   ReplaceToken(s, "%%", "%");
   ReplaceToken(s, "%T", "%Q %D %Y %h:%m:%s");
   ReplaceToken(s, "%t", "%Y/%M/%D %h:%m:%s");
   ReplaceToken(s, "%f", "%Y-%M-%D_%hh%mm%s");
   ReplaceTokenWithInt(s, "%Y", "%i", _year);
   ReplaceTokenWithInt(s, "%M", "%02i", _month + 1);
   ReplaceToken(s, "%Q", monthNames[(_month < 0) ? 0 : ((_month > 11) ? 11 : _month)]);
   ReplaceTokenWithInt(s, "%D", "%02i", _dayOfMonth + 1);
   ReplaceTokenWithInt(s, "%d", "%02i", _dayOfMonth + 1);
   ReplaceTokenWithInt(s, "%W", "%02i", _dayOfWeek + 1);
   ReplaceTokenWithInt(s, "%w", "%02i", _dayOfWeek + 1);
   ReplaceToken(s, "%q", dayNames[(_dayOfWeek < 0) ? 0 : ((_dayOfWeek > 6) ? 6 : _dayOfWeek)]);
   ReplaceTokenWithInt(s, "%h", "%02i", _hour);
   ReplaceTokenWithInt(s, "%m", "%02i", _minute);
   ReplaceTokenWithInt(s, "%s", "%02i", _second);
   ReplaceTokenWithInt(s, "%x", "%06i", _microsecond);
   if (s.IndexOf("%r") >= 0)
   {
      char buf[32];
      snprintf(buf, sizeof(buf), "%llu", randomNumber);
      ReplaceToken(s, "%r", buf);
   }
   return s;
}

String HumanReadableTimeValues::ToString() const
{
   return ExpandTokens("%T");
}

String GetHumanReadableTimeString(uint64 micros, uint32 timeType)
{
   if (micros == TIME_NEVER) return "(never)";

   HumanReadableTimeValues v;
   if (GetHumanReadableTimeValues(micros, v, timeType) != STATUS_OK) return String();

   char buf[128];
   snprintf(buf, sizeof(buf), "%02i/%02i/%02i %02i:%02i:%02i", (int) v.GetYear(), (int) (v.GetMonth() + 1),
            (int) (v.GetDayOfMonth() + 1), (int) v.GetHour(), (int) v.GetMinute(), (int) v.GetSecond());
   return buf;
}

static bool ContainsIgnoreCase(const char* text, const char* word)
{
   const size_t wordLen = strlen(word);
   for (const char* p = text; *p != '\0'; p++)
      if (strncasecmp(p, word, wordLen) == 0) return true;
   return false;
}

// atoi() without its undefined behaviour on overflow: the value is clamped to what the
// calendar arithmetic below can take without overflowing an int.
static int ParseClampedInt(const char* s)
{
   const long long limit = 100000000LL;
   long long v           = strtoll(s, nullptr, 10);
   if (v > limit) v = limit;
   if (v < -limit) v = -limit;
   return (int) v;
}

uint64 ParseHumanReadableTimeString(const String& text, uint32 timeType)
{
   const char* s = text.Cstr();
   if (ContainsIgnoreCase(s, "never")) return TIME_NEVER;

   // year, month, day, hour, minute, second; runs of separators make no empty tokens
   int values[6]   = {0, 0, 0, 0, 0, 0};
   bool present[6] = {false, false, false, false, false, false};
   {
      char token[64];
      uint32 numTokens = 0;
      const char* p    = s;
      while ((numTokens < 6) && (*p != '\0'))
      {
         while ((*p == '/') || (*p == ':') || (*p == ' ')) p++;
         if (*p == '\0') break;
         size_t len = 0;
         while ((p[len] != '\0') && (p[len] != '/') && (p[len] != ':') && (p[len] != ' ')) len++;
         const size_t copyLen = (len < sizeof(token) - 1) ? len : (sizeof(token) - 1);
         memcpy(token, p, copyLen);
         token[copyLen]     = '\0';
         values[numTokens]  = ParseClampedInt(token);
         present[numTokens] = true;
         numTokens++;
         p += len;
      }
   }

   struct tm fields;
   memset(&fields, 0, sizeof(fields));
   fields.tm_sec  = values[5];
   fields.tm_min  = values[4];
   fields.tm_hour = values[3];
   fields.tm_mday = values[2];
   fields.tm_mon  = present[1] ? (values[1] - 1) : 0;
   fields.tm_year = present[0] ? (values[0] - 1900) : 0;

   time_t t;
   if (timeType == TIMEZONE_LOCAL)
   {
      // A local value is the UTC value shifted by the local offset, so its fields are taken as they are.
      t = timegm(&fields);
   }
   else
   {
      // Standard time forced here would be an hour off in summer; let the C library decide.
      fields.tm_isdst = -1;
      t               = mktime(&fields);
   }

   // Nothing before 1970 (or a failed conversion) fits an unsigned time value, nor does
   // anything past TIME_NEVER: those are clamped rather than wrapped.
   if (t < 0) return 0;
   if ((uint64) t >= TIME_NEVER / 1000000ULL) return TIME_NEVER;
   return SecondsToMicros((int64) t);
}

static inline bool IsAsciiDigit(char c)
{
   return ((c >= '0') && (c <= '9'));
}
static inline bool IsAsciiLetter(char c)
{
   return (((c >= 'a') && (c <= 'z')) || ((c >= 'A') && (c <= 'Z')));
}

static uint64 SaturatingAdd(uint64 a, uint64 b)
{
   return (a > TIME_NEVER - b) ? TIME_NEVER : (a + b);
}

static uint64 SaturatingMultiply(uint64 a, uint64 b)
{
   if ((a != 0) && (b > TIME_NEVER / a)) return TIME_NEVER;
   return a * b;
}

// Picks the unit by the prefix of the (lower-cased) unit word.
static uint64 GetUnitForWord(const char* word)
{
   char lower[8];
   uint32 i = 0;
   for (; (i + 1 < sizeof(lower)) && (word[i] != '\0'); i++)
      lower[i] = (char) ((word[i] >= 'A' && word[i] <= 'Z') ? (word[i] - 'A' + 'a') : word[i]);
   lower[i] = '\0';

   static const struct
   {
      const char* prefix;
      uint32 unit;
   } prefixes[] = {
      {"us", TIME_UNIT_MICROSECOND}, {"micro", TIME_UNIT_MICROSECOND},
      {"ms", TIME_UNIT_MILLISECOND}, {"milli", TIME_UNIT_MILLISECOND},
      {"mo", TIME_UNIT_MONTH},       {"s", TIME_UNIT_SECOND},
      {"m", TIME_UNIT_MINUTE},       {"h", TIME_UNIT_HOUR},
      {"d", TIME_UNIT_DAY},          {"w", TIME_UNIT_WEEK},
      {"y", TIME_UNIT_YEAR},
   };
   for (size_t j = 0; j < sizeof(prefixes) / sizeof(prefixes[0]); j++)
   {
      if (strncmp(lower, prefixes[j].prefix, strlen(prefixes[j].prefix)) == 0)
         return _timeUnits[prefixes[j].unit].micros;
   }
   return _timeUnits[TIME_UNIT_SECOND].micros;
}

// True for a clause (up to the next comma) that is "forever" or "never", or that starts with "inf".
static bool IsForeverClause(const char* s)
{
   while ((*s == ' ') || (*s == '\t')) s++;
   if (strncasecmp(s, "inf", 3) == 0) return true;
   for (const char* word : {"forever", "never"})
   {
      const size_t len = strlen(word);
      if (strncasecmp(s, word, len) != 0) continue;
      const char* after = s + len;
      while ((*after == ' ') || (*after == '\t')) after++;
      if ((*after == '\0') || (*after == ',')) return true;
   }
   return false;
}

// Value of one clause starting at s; *retRest is set to the text after the clause (NULL when none).
static uint64 ParseOneIntervalClause(const char* s, const char** retRest)
{
   *retRest = nullptr;

   const char* number = s;
   while ((*number != '\0') && (!IsAsciiDigit(*number))) number++;
   if (*number == '\0') return 0;

   const char* unitWord = s;
   while ((*unitWord != '\0') && (!IsAsciiLetter(*unitWord))) unitWord++;
   if (*unitWord == '\0') unitWord = "s";
   const uint64 unit = GetUnitForWord(unitWord);

   // A clause after a comma that says "forever" makes the whole sum forever, even when
   // the unit word's trailing letters would otherwise swallow it.
   bool foreverFollows   = false;
   const char* clauseEnd = unitWord;
   while ((*clauseEnd == ',') || (*clauseEnd == ' ') || (*clauseEnd == '\t') || (IsAsciiLetter(*clauseEnd)))
   {
      if ((*clauseEnd == ',') && (IsForeverClause(clauseEnd + 1))) foreverFollows = true;
      clauseEnd++;
   }
   if (foreverFollows) return TIME_NEVER;
   if (*clauseEnd != '\0') *retRest = clauseEnd;

   const char* afterDigits = number;
   while (IsAsciiDigit(*afterDigits)) afterDigits++;
   if (*afterDigits == '.')
   {
      const double d = atof(number) * (double) unit;
      // 2^64 as a double; anything at or above it would overflow the conversion
      if (!(d < 18446744073709551616.0)) return TIME_NEVER;
      return (d > 0.0) ? (uint64) d : 0;
   }
   else
   {
      uint64 count = 0;
      for (const char* p = number; p < afterDigits; p++)
         count = SaturatingAdd(SaturatingMultiply(count, 10), (uint64) (*p - '0'));
      return SaturatingMultiply(count, unit);
   }
}

uint64 ParseHumanReadableTimeIntervalString(const String& text)
{
   const char* s = text.Cstr();
   if ((strcasecmp(s, "forever") == 0) || (strcasecmp(s, "never") == 0) || (strncasecmp(s, "inf", 3) == 0))
      return TIME_NEVER;

   // Clause after clause in a loop, so long outside text cannot run the stack down.
   uint64 total = 0;
   while (s != nullptr)
   {
      const char* rest;
      total = SaturatingAdd(total, ParseOneIntervalClause(s, &rest));
      s     = rest;
   }
   return total;
}

String GetHumanReadableTimeIntervalString(uint64 micros, uint32 maxClauses, uint64 minPrecision, bool* optRetIsAccurate)
{
   if (micros == TIME_NEVER) return "forever";

   uint32 whichUnit = TIME_UNIT_MICROSECOND;
   for (uint32 i = NUM_TIME_UNITS - 1; i > TIME_UNIT_MICROSECOND; i--)
   {
      if (micros >= _timeUnits[i].micros)
      {
         whichUnit = i;
         break;
      }
   }

   const uint64 unitMicros = _timeUnits[whichUnit].micros;
   const uint64 count      = micros / unitMicros;
   char buf[128];
   snprintf(buf, sizeof(buf), "%llu %s%s", (unsigned long long) count, _timeUnits[whichUnit].name,
            (count == 1) ? "" : "s");
   String ret = buf;

   const uint64 remainder = micros % unitMicros;
   if (remainder == 0)
   {
      if (optRetIsAccurate) *optRetIsAccurate = true;
   }
   else if ((remainder > minPrecision) && (maxClauses >= 2))
   {
      ret += ", ";
      ret += GetHumanReadableTimeIntervalString(remainder, maxClauses - 1, minPrecision, optRetIsAccurate);
   }
   else if (optRetIsAccurate) *optRetIsAccurate = false;

   return ret;
}

}  // namespace plovex
