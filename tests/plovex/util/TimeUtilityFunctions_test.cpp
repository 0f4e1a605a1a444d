#include "util/TimeUtilityFunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace plovex;

namespace {

const uint64 SEC  = 1000000ULL;
const uint64 MIN  = 60 * SEC;
const uint64 HOUR = 60 * MIN;
const uint64 DAY  = 24 * HOUR;

// 2026-03-05 13:05:09 UTC (a Thursday) and 2026-07-15 12:00:00 UTC (summer time in both zones below).
const int64 MARCH_5_2026_130509_UTC = 1772715909;
const int64 JULY_15_2026_120000_UTC = 1784116800;

// Runs a test under a fixed time zone and puts the old one back afterwards.
class TimeZoneTest : public testing::Test
{
protected:
   void TearDown() override
   {
      if (_hadOld) setenv("TZ", _oldTZ.c_str(), 1);
      else unsetenv("TZ");
      tzset();
   }

   void SetTimeZone(const char* tz)
   {
      if (!_saved)
      {
         const char* old = getenv("TZ");
         _hadOld         = (old != nullptr);
         if (old) _oldTZ = old;
         _saved = true;
      }
      setenv("TZ", tz, 1);
      tzset();
   }

private:
   bool _saved  = false;
   bool _hadOld = false;
   std::string _oldTZ;
};

std::string S(const String& s)
{
   return std::string(s.Cstr());
}

}  // namespace

// ---------------------------------------------------------------------------
// Interval strings

TEST(TimeIntervalParse, Table)
{
   struct Case
   {
      const char* text;
      uint64 expected;
   };
   const Case cases[] = {
      {"1 hour, 30 minutes", 90 * MIN},
      {"1h 30m", 90 * MIN},
      {"1.5 h", 90 * MIN},
      {"250ms", 250000},
      {"250 milliseconds", 250000},
      {"7 us", 7},
      {"7 microseconds", 7},
      {"3 months", 90 * DAY},
      {"2 Weeks", 14 * DAY},
      {"1 year", 365 * DAY},
      {"2d", 2 * DAY},
      {"10", 10 * SEC},
      {"10 seconds", 10 * SEC},
      {"5 minutes", 5 * MIN},
      {"-5s", 5 * SEC},  // signs are not recognised
      {"", 0},
      {"soon", 0},
      {"0 hours", 0},
      {"0.5 seconds", 500000},
      {"1 day, 2 hours, 3 minutes, 4 seconds", DAY + 2 * HOUR + 3 * MIN + 4 * SEC},
      {"5 xyz", 5 * SEC},  // unknown unit word: seconds
   };
   for (const Case& c : cases)
      EXPECT_EQ(ParseHumanReadableTimeIntervalString(c.text), c.expected) << "text: " << c.text;
}

TEST(TimeIntervalParse, ForeverWords)
{
   const char* words[] = {"forever", "FOREVER", "never", "Never", "inf", "INFINITE", "infinity and beyond", "Inf5"};
   for (const char* w : words) EXPECT_EQ(ParseHumanReadableTimeIntervalString(w), TIME_NEVER) << w;

   // only the whole text or its start count
   EXPECT_NE(ParseHumanReadableTimeIntervalString("5 seconds forever"), TIME_NEVER);
   EXPECT_NE(ParseHumanReadableTimeIntervalString("never again"), TIME_NEVER);
}

TEST(TimeIntervalParse, LaterForeverClauseMakesTheSumForever)
{
   struct Case
   {
      const char* text;
      uint64 expected;
   };
   const Case cases[] = {
      {"1 hour, inf", TIME_NEVER},
      {"1 hour,INFINITE", TIME_NEVER},
      {"1 hour, forever", TIME_NEVER},
      {"2 days, Never", TIME_NEVER},
      {"1 hour, forever, 5 s", TIME_NEVER},
      {"1 hour, 30 minutes, inf", TIME_NEVER},
      {"1 hour, 30 minutes,  never ", TIME_NEVER},
      {"1 hour, never again", HOUR},  // not a clause of its own
      {"1 hour, foreverish", HOUR},
      {"1 hour forever", HOUR},  // no comma: part of the unit word
      {"1 hour, 30 minutes", 90 * MIN},
   };
   for (const Case& c : cases)
      EXPECT_EQ(ParseHumanReadableTimeIntervalString(c.text), c.expected) << "text: " << c.text;
}

TEST(TimeIntervalParse, ClampsInsteadOfOverflowing)
{
   const char* texts[] = {
      "99999999999999999999999999 years",  // digit run beyond 64 bits
      "100000000 years",                   // product beyond 64 bits
      "1.0e300 years",                     // fraction form far beyond 64 bits
      "18446744073709551615 seconds",
      "500000 years, 500000 years",  // each fits, the sum does not
   };
   for (const char* t : texts) EXPECT_EQ(ParseHumanReadableTimeIntervalString(t), TIME_NEVER) << t;

   // the largest count that fits is still exact
   EXPECT_EQ(ParseHumanReadableTimeIntervalString("18446744073709551614 us"), 18446744073709551614ULL);
}

TEST(TimeIntervalParse, LongInputDoesNotRecurse)
{
   // A hundred thousand clauses: parsed in a loop, not by one stack frame per clause.
   std::string text;
   for (int i = 0; i < 100000; i++) text += "1s,";
   EXPECT_EQ(ParseHumanReadableTimeIntervalString(text.c_str()), 100000 * SEC);
}

TEST(TimeIntervalPrint, Table)
{
   struct Case
   {
      uint64 micros;
      uint32 maxClauses;
      uint64 precision;
      const char* expected;
      bool accurate;
   };
   const Case cases[] = {
      {90 * SEC, 2, 0, "1 minute, 30 seconds", true},
      {0, 9, 0, "0 microseconds", true},
      {1, 9, 0, "1 microsecond", true},
      {HOUR, 9, 0, "1 hour", true},
      {2 * DAY, 9, 0, "2 days", true},
      {14 * DAY, 9, 0, "2 weeks", true},
      {45 * DAY, 9, 0, "1 month, 2 weeks, 1 day", true},
      {90500000, 2, 0, "1 minute, 30 seconds", false},
      {90500000, 3, 0, "1 minute, 30 seconds, 500 milliseconds", true},
      {90500000, 1, 0, "1 minute", false},
      {365 * DAY + 1, 9, 1000, "1 year", false},  // remainder below precision
      {365 * DAY + 1001, 9, 1000, "1 year, 1 millisecond", false},
      {1500, 9, 0, "1 millisecond, 500 microseconds", true},
   };
   for (const Case& c : cases)
   {
      bool accurate = !c.accurate;
      EXPECT_EQ(S(GetHumanReadableTimeIntervalString(c.micros, c.maxClauses, c.precision, &accurate)), c.expected)
         << c.micros;
      EXPECT_EQ(accurate, c.accurate) << c.micros;
   }

   // the flag is optional, and untouched for "forever"
   EXPECT_EQ(S(GetHumanReadableTimeIntervalString(90 * SEC, 2, 0, nullptr)), "1 minute, 30 seconds");
   bool flag = false;
   EXPECT_EQ(S(GetHumanReadableTimeIntervalString(TIME_NEVER, 3, 0, &flag)), "forever");
   EXPECT_FALSE(flag);
   flag = true;
   (void) GetHumanReadableTimeIntervalString(TIME_NEVER, 3, 0, &flag);
   EXPECT_TRUE(flag);
}

TEST(TimeIntervalPrint, PrintedTextParsesBack)
{
   const uint64 values[] = {0,
                            1,
                            999,
                            1000,
                            1001,
                            59 * SEC,
                            61 * SEC + 17,
                            3 * HOUR + 2 * MIN,
                            400 * DAY + 5 * HOUR + 3,
                            123456789012345ULL,
                            TIME_NEVER};
   for (uint64 v : values)
   {
      const String text = GetHumanReadableTimeIntervalString(v);
      EXPECT_EQ(ParseHumanReadableTimeIntervalString(text), v) << text.Cstr();
   }
}

// ---------------------------------------------------------------------------
// Conversions and clocks

TEST(TimeConversions, Units)
{
   EXPECT_EQ(SecondsToMicros(3), 3 * SEC);
   EXPECT_EQ(MinutesToMicros(2), 2 * MIN);
   EXPECT_EQ(HoursToMicros(5), 5 * HOUR);
   EXPECT_EQ(DaysToMicros(1), MICROS_PER_DAY);
   EXPECT_EQ(MicrosToSeconds(5999999), 5);
   EXPECT_EQ(SecondsToMicros(-1), (uint64) -1000000LL);

   struct timeval tv;
   Convert64ToTimeVal(12 * SEC + 345, tv);
   EXPECT_EQ(tv.tv_sec, 12);
   EXPECT_EQ(tv.tv_usec, 345);
   EXPECT_EQ(ConvertTimeValTo64(tv), 12 * SEC + 345);

   // TIME_NEVER's seconds, kept to 32 signed bits, are negative: that makes the endless snooze's final wait fail
   Convert64ToTimeVal(TIME_NEVER, tv);
   EXPECT_LT(tv.tv_sec, 0);
}

TEST(TimeClocks, RunTimeAndSnooze)
{
   const uint64 t0 = GetRunTime64();
   EXPECT_EQ(Snooze64(0), STATUS_OK);
   EXPECT_EQ(Snooze64(2000), STATUS_OK);
   const uint64 t1 = GetRunTime64();
   EXPECT_GE(t1, t0 + 2000);
}

TEST_F(TimeZoneTest, LocalWallClockIsShiftedByTheLocalOffset)
{
   const char* zones[] = {"UTC", "Europe/Berlin", "America/New_York"};
   for (const char* z : zones)
   {
      SetTimeZone(z);
      const time_t now = time(nullptr);
      struct tm lt;
      ASSERT_NE(localtime_r(&now, &lt), nullptr);
      const int64 expected = (int64) lt.tm_gmtoff * 1000000LL;

      const uint64 utc   = GetCurrentTime64(TIMEZONE_UTC);
      const uint64 local = GetCurrentTime64(TIMEZONE_LOCAL);
      const int64 diff   = (int64) (local - utc);
      EXPECT_NEAR((double) diff, (double) expected, 5e6) << z;  // the two reads are a moment apart
   }
}

// ---------------------------------------------------------------------------
// Calendar breakdown

TEST_F(TimeZoneTest, BreakdownGivesLocalFields)
{
   struct Case
   {
      const char* tz;
      int64 seconds;
      uint32 type;
      HumanReadableTimeValues expected;
   };
   const Case cases[] = {
      {"UTC", MARCH_5_2026_130509_UTC, TIMEZONE_UTC, HumanReadableTimeValues(2026, 2, 4, 4, 13, 5, 9, 42)},
      {"Europe/Berlin", MARCH_5_2026_130509_UTC, TIMEZONE_UTC, HumanReadableTimeValues(2026, 2, 4, 4, 14, 5, 9, 42)},
      {"Europe/Berlin", JULY_15_2026_120000_UTC, TIMEZONE_UTC, HumanReadableTimeValues(2026, 6, 14, 3, 14, 0, 0, 42)},
      {"America/New_York", JULY_15_2026_120000_UTC, TIMEZONE_UTC, HumanReadableTimeValues(2026, 6, 14, 3, 8, 0, 0, 42)},
      // a local value is already shifted: broken down as it is
      {"America/New_York", JULY_15_2026_120000_UTC, TIMEZONE_LOCAL,
       HumanReadableTimeValues(2026, 6, 14, 3, 12, 0, 0, 42)},
   };
   for (const Case& c : cases)
   {
      SetTimeZone(c.tz);
      HumanReadableTimeValues v;
      ASSERT_EQ(GetHumanReadableTimeValues(SecondsToMicros(c.seconds) + 42, v, c.type), STATUS_OK) << c.tz;
      EXPECT_EQ(S(v.ExpandTokens("%Y %M %D %W %h %m %s %x")), S(c.expected.ExpandTokens("%Y %M %D %W %h %m %s %x")))
         << c.tz;
      EXPECT_EQ(v.GetMicrosecond(), 42);

      // and back again (whole seconds only)
      uint64 back = 0;
      ASSERT_EQ(GetTimeStampFromHumanReadableTimeValues(v, back, c.type), STATUS_OK);
      EXPECT_EQ(back, SecondsToMicros(c.seconds)) << c.tz;
   }
}

TEST(TimeBreakdown, NeverFailsAndLeavesOutputAlone)
{
   HumanReadableTimeValues v(1, 2, 3, 4, 5, 6, 7, 8);
   EXPECT_EQ(GetHumanReadableTimeValues(TIME_NEVER, v, TIMEZONE_UTC), STATUS_ERROR);
   EXPECT_EQ(GetHumanReadableTimeValues(TIME_NEVER, v, TIMEZONE_LOCAL), STATUS_ERROR);
   EXPECT_EQ(v.GetYear(), 1);
   EXPECT_EQ(v.GetMicrosecond(), 8);

   // fields the C library cannot hold fail instead of overflowing
   uint64 out = 12345;
   EXPECT_EQ(GetTimeStampFromHumanReadableTimeValues(HumanReadableTimeValues(INT32_MIN, 0, 0, 0, 0, 0, 0, 0), out,
                                                     TIMEZONE_UTC),
             STATUS_ERROR);
   EXPECT_EQ(GetTimeStampFromHumanReadableTimeValues(HumanReadableTimeValues(2026, 0, INT32_MAX, 0, 0, 0, 0, 0), out,
                                                     TIMEZONE_LOCAL),
             STATUS_ERROR);
   EXPECT_EQ(out, 12345u);
}

// ---------------------------------------------------------------------------
// Time strings

TEST_F(TimeZoneTest, TimeStringFormat)
{
   SetTimeZone("Europe/Berlin");
   EXPECT_EQ(S(GetHumanReadableTimeString(SecondsToMicros(MARCH_5_2026_130509_UTC), TIMEZONE_UTC)),
             "2026/03/05 14:05:09");
   EXPECT_EQ(S(GetHumanReadableTimeString(SecondsToMicros(MARCH_5_2026_130509_UTC), TIMEZONE_LOCAL)),
             "2026/03/05 13:05:09");
   EXPECT_EQ(S(GetHumanReadableTimeString(TIME_NEVER, TIMEZONE_UTC)), "(never)");
   EXPECT_EQ(S(GetHumanReadableTimeString(TIME_NEVER, TIMEZONE_LOCAL)), "(never)");
}

TEST_F(TimeZoneTest, TimeStringsRoundTripInZonesWithDaylightSaving)
{
   const char* zones[]  = {"UTC", "Europe/Berlin", "America/New_York"};
   const int64 times[]  = {MARCH_5_2026_130509_UTC, JULY_15_2026_120000_UTC, 1700000000, 946684800};
   const uint32 types[] = {TIMEZONE_UTC, TIMEZONE_LOCAL};
   for (const char* z : zones)
   {
      SetTimeZone(z);
      for (int64 t : times)
      {
         for (uint32 type : types)
         {
            const uint64 micros = SecondsToMicros(t);
            const String text   = GetHumanReadableTimeString(micros, type);
            EXPECT_EQ(ParseHumanReadableTimeString(text, type), micros) << z << " " << text.Cstr() << " type " << type;
         }
      }
   }
}

TEST_F(TimeZoneTest, TimeStringParseEdges)
{
   SetTimeZone("UTC");
   EXPECT_EQ(ParseHumanReadableTimeString("never", TIMEZONE_UTC), TIME_NEVER);
   EXPECT_EQ(ParseHumanReadableTimeString("(NEVER)", TIMEZONE_LOCAL), TIME_NEVER);
   EXPECT_EQ(ParseHumanReadableTimeString("2026/03/05 13:05:09", TIMEZONE_UTC),
             SecondsToMicros(MARCH_5_2026_130509_UTC));
   // runs of separators make no empty tokens; missing fields count as 0
   EXPECT_EQ(ParseHumanReadableTimeString("2026//03  05 13:05:09", TIMEZONE_UTC),
             SecondsToMicros(MARCH_5_2026_130509_UTC));
   EXPECT_EQ(ParseHumanReadableTimeString("2026/03/05", TIMEZONE_UTC),
             SecondsToMicros(MARCH_5_2026_130509_UTC - (13 * 3600 + 5 * 60 + 9)));
   // nothing before 1970 fits an unsigned time: those (and nonsense) give 0 instead of a wrapped value
   EXPECT_EQ(ParseHumanReadableTimeString("", TIMEZONE_UTC), 0u);
   EXPECT_EQ(ParseHumanReadableTimeString("1960/01/01", TIMEZONE_UTC), 0u);
   // numbers too large for an int neither crash nor overflow
   (void) ParseHumanReadableTimeString("99999999999999999999/99999999999999999999/-99999999999999999999", TIMEZONE_UTC);
   (void) ParseHumanReadableTimeString("2147483647/2147483647/2147483647 2147483647:2147483647:2147483647",
                                       TIMEZONE_LOCAL);
}

// ---------------------------------------------------------------------------
// Token expansion

TEST(TimeExpandTokens, Table)
{
   // Thursday 5 March 2026, 13:05:09.000042
   const HumanReadableTimeValues v(2026, 2, 4, 4, 13, 5, 9, 42);
   struct Case
   {
      const char* pattern;
      const char* expected;
   };
   const Case cases[] = {
      {"%f", "2026-03-05_13h05m09"},
      {"%f.log", "2026-03-05_13h05m09.log"},
      {"%T", "March 05 2026 13:05:09"},
      {"%t", "2026/03/05 13:05:09"},
      {"%Y/%M/%D", "2026/03/05"},
      {"%d %W %w %q", "05 05 05 Thursday"},
      {"%Q", "March"},
      {"%h:%m:%s.%x", "13:05:09.000042"},
      {"100%% done", "100% done"},
      {"%%Y", "2026"},   // the "%" that "%%" leaves combines with the letter after it
      {"%z %", "%z %"},  // no token: left as it is
      {"plain text", "plain text"},
      {"", ""},
   };
   for (const Case& c : cases) EXPECT_EQ(S(v.ExpandTokens(c.pattern)), c.expected) << c.pattern;

   EXPECT_EQ(S(v.ToString()), "March 05 2026 13:05:09");
}

TEST(TimeExpandTokens, NamesAreClamped)
{
   EXPECT_EQ(S(HumanReadableTimeValues(2026, 15, 0, 9, 0, 0, 0, 0).ExpandTokens("%Q %q")), "December Saturday");
   EXPECT_EQ(S(HumanReadableTimeValues(2026, -3, 0, -1, 0, 0, 0, 0).ExpandTokens("%Q %q")), "January Sunday");
}

TEST(TimeExpandTokens, RandomToken)
{
   const HumanReadableTimeValues v;
   const String s   = v.ExpandTokens("%r-%r");
   const int32 dash = s.IndexOf('-');
   ASSERT_GT(dash, 0);
   EXPECT_EQ(S(s.Substring(0, dash)), S(s.Substring(dash + 1)));  // one number per call
   EXPECT_EQ(S(s).find_first_not_of("0123456789-"), std::string::npos);

   // Two rand() calls on every expansion of a pattern with '%', none without.
   srand(77);
   const int first = rand(), second = rand(), third = rand();
   srand(77);
   (void) v.ExpandTokens("no tokens here");
   EXPECT_EQ(rand(), first);
   srand(77);
   (void) v.ExpandTokens("%Y");
   EXPECT_EQ(rand(), third);
   (void) second;
}
