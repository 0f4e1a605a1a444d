#include <gtest/gtest.h>

#include <cstring>

#include "support/SourceCodeLocationKey.h"

using namespace plovex;

TEST(SourceCodeLocationKey, GeneratedFromTheBaseNameAndLine)
{
   const char* name = "Message.cpp";
   const uint32 h   = CalculateHashCode(name, uint32(strlen(name)), 0);
   EXPECT_EQ(GenerateSourceCodeLocationKey("Message.cpp", 10), ((h + 10) % 456975) + 1);
   // Only the part after the last '/' counts.
   EXPECT_EQ(GenerateSourceCodeLocationKey("/a/b/Message.cpp", 10), GenerateSourceCodeLocationKey("Message.cpp", 10));
   EXPECT_EQ(GenerateSourceCodeLocationKey("x/Message.cpp", 10), GenerateSourceCodeLocationKey("Message.cpp", 10));
   EXPECT_NE(GenerateSourceCodeLocationKey("Message.cpp", 11), GenerateSourceCodeLocationKey("Message.cpp", 10));
   // A name ending in '/' leaves the empty base name (hash 0).
   EXPECT_EQ(GenerateSourceCodeLocationKey("dir/", 5), 6u);
   EXPECT_EQ(GenerateSourceCodeLocationKey(nullptr, 5), 6u);

   for (uint32 line = 0; line < 2000; line += 37)
   {
      const uint32 key = GenerateSourceCodeLocationKey("File.cpp", line);
      EXPECT_GE(key, 1u);
      EXPECT_LE(key, 456975u);
   }
}

TEST(SourceCodeLocationKey, ToString)
{
   struct Case
   {
      uint32 key;
      const char* text;
   };
   const Case cases[] = {
      {0, ""}, {1, "2223"}, {25, "222Z"}, {26, "2232"}, {456975, "ZZZZ"}, {456976, "????"}, {0xFFFFFFFF, "????"},
   };
   for (const Case& c : cases) EXPECT_STREQ(SourceCodeLocationKeyToString(c.key).Cstr(), c.text) << c.key;
}

TEST(SourceCodeLocationKey, FromString)
{
   struct Case
   {
      const char* text;
      uint32 key;
   };
   const Case cases[] = {
      {"2223", 1},      {"222S", 19}, {"222s", 19},  // case does not matter
      {"2225", 19},                                  // 5 reads as S
      {"  222S\t", 19},                              // blanks around it are trimmed
      {"ZZZZ", 456975}, {"2220", 0},                 // 0 reads as O, which is not in the alphabet
      {"2221", 0},                                   // 1 reads as I, likewise
      {"222A", 0},      {"222", 0},   {"22222", 0},
      {"", 0},          {"22 2", 0},  {"222\xC9", 0},  // bytes >= 0x80 are simply not in the alphabet
   };
   for (const Case& c : cases) EXPECT_EQ(SourceCodeLocationKeyFromString(String(c.text)), c.key) << c.text;
}

TEST(SourceCodeLocationKey, TextFormRoundTrips)
{
   const uint32 keys[] = {1, 2, 26, 675, 676, 17575, 17576, 123456, 456974, 456975};
   for (uint32 k : keys) EXPECT_EQ(SourceCodeLocationKeyFromString(SourceCodeLocationKeyToString(k)), k) << k;
   for (uint32 line = 1; line < 500; line += 7)
   {
      const uint32 k = GenerateSourceCodeLocationKey("libs/plovex/util/Queue.h", line);
      EXPECT_EQ(SourceCodeLocationKeyFromString(SourceCodeLocationKeyToString(k)), k);
   }
}
