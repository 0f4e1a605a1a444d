// IDs read from text: atoi's results wherever atoi is defined, and one defined rule (saturate
// to 64 bits, keep the low 32) for digit runs atoi would overflow on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "util/ParseID.h"

using namespace plovex;
using namespace zarn;

namespace {

TEST(ZarnParseID, AgreesWithAtoiInRange)
{
   const char* texts[] = {"",  "0",   "7",          "-7",          "+7",  "  12", "\t\n-3x", "12abc", "abc",
                          "-", "+-1", "2147483647", "-2147483648", "007", " - 1", "1e5",     "0x10"};
   for (const char* t : texts)
   {
      EXPECT_EQ(ParseInt32IDFromText(t), atoi(t)) << t;
      EXPECT_EQ(ParseLongFromText(t), atol(t)) << t;
   }
}

TEST(ZarnParseID, OverlongDigitRunsAreDefined)
{
   struct Case
   {
      const char* text;
      int64 asLong;
      int32 asID;
   };
   const Case cases[] = {
      {"2147483648", 2147483648LL, INT_MIN},
      {"4294967295", 4294967295LL, -1},
      {"4294967297", 4294967297LL, 1},
      {"-2147483649", -2147483649LL, INT_MAX},
      {"9223372036854775807", LLONG_MAX, -1},
      {"9223372036854775808", LLONG_MAX, -1},
      {"99999999999999999999999999999", LLONG_MAX, -1},
      {"-9223372036854775808", LLONG_MIN, 0},
      {"-99999999999999999999999999999", LLONG_MIN, 0},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(ParseLongFromText(c.text), c.asLong) << c.text;
      EXPECT_EQ(ParseInt32IDFromText(c.text), c.asID) << c.text;
      EXPECT_EQ(ParseInt32IDFromText(String(c.text)), c.asID) << c.text;
   }
   EXPECT_EQ(ParseInt32IDFromText((const char*) nullptr), 0);
   EXPECT_EQ(ParseLongFromText(nullptr), 0);
}

}  // namespace
