// Replacement, derived copies, Arg formatting and natural-order comparison of String.
#include "util/String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace plovex;
using plovex_test::AllocationFailureScope;

namespace {

std::string Printf(const char* fmt, double a)
{
   const int n = snprintf(nullptr, 0, fmt, a);
   std::string ret((size_t) n + 1, '\0');
   snprintf(&ret[0], ret.size(), fmt, a);
   ret.resize((size_t) n);
   return ret;
}

int Sign(int v)
{
   return (v > 0) - (v < 0);
}

}  // namespace

// ---------------------------------------------------------------- Replace

TEST(StringReplace, Table)
{
   struct Case
   {
      const char* text;
      const char* find;
      const char* insert;
      uint32 max;
      const char* expected;
      int32 ret;
   };
   const Case cases[] = {
      {"aaaaa", "aa", "b", MUINT32_MAX, "bba", 2},
      {"banana", "a", "xy", MUINT32_MAX, "bxynxynxy", 3},
      {"banana", "a", "xy", 1, "bxynana", 1},
      {"banana", "an", "", MUINT32_MAX, "ba", 2},
      {"banana", "na", "NA", MUINT32_MAX, "baNANA", 2},
      {"banana", "a", "a", MUINT32_MAX, "banana", 3},
      {"banana", "a", "a", 2, "banana", 2},
      {"banana", "x", "yy", MUINT32_MAX, "banana", 0},
      {"banana", "x", "", MUINT32_MAX, "banana", 0},
      {"banana", "", "yy", MUINT32_MAX, "banana", 0},
      {"banana", "a", "yy", 0, "banana", 0},
      {"abc", "abc", "a much longer replacement text", MUINT32_MAX, "a much longer replacement text", 1},
      {"a much longer original text", "much longer original", "short", MUINT32_MAX, "a short text", 1},
      {"", "a", "b", MUINT32_MAX, "", 0},
      {"xxxx", "xx", "x", MUINT32_MAX, "xx", 2},
      {"%1%1", "%1", "%1%1", MUINT32_MAX, "%1%1%1%1", 2},
   };
   for (const Case& c : cases)
   {
      String s(c.text);
      EXPECT_EQ(c.ret, s.Replace(String(c.find), String(c.insert), c.max))
         << c.text << ": " << c.find << " -> " << c.insert;
      EXPECT_STREQ(c.expected, s()) << c.text << ": " << c.find << " -> " << c.insert;
      EXPECT_LT(s.Length(), s.GetBufferLength());
   }
}

TEST(StringReplace, ThisStringAsFindOrInsertText)
{
   String s("abc");
   EXPECT_EQ(1, s.Replace(s, String("replaced whole")));
   EXPECT_STREQ("replaced whole", s());

   String t("ab");
   EXPECT_EQ(1, t.Replace(String("b"), t));
   EXPECT_STREQ("aab", t());

   String u("xyx");
   EXPECT_EQ(1, u.Replace(u, u));
   EXPECT_STREQ("xyx", u());
}

TEST(StringReplace, GrowingAllocatesOnceAndFailureLeavesTheTextAlone)
{
   String s("a-b-c-d");
   {
      AllocationFailureScope f(1);
      EXPECT_EQ(-1, s.Replace(String("-"), String("<sep>")));
   }
   EXPECT_STREQ("a-b-c-d", s());

   // Shrinking or same-size replacement works in place: an armed failure is never reached
   {
      AllocationFailureScope f(1);
      EXPECT_EQ(3, s.Replace(String("-"), String("+")));
      EXPECT_EQ(3, s.Replace(String("+"), String("")));
   }
   EXPECT_STREQ("abcd", s());

   // A growing result is sized exactly, in one step
   String g("0-1-2-3-4-5-6-7-8-9");
   EXPECT_EQ(9, g.Replace(String("-"), String("--")));
   EXPECT_STREQ("0--1--2--3--4--5--6--7--8--9", g());
   EXPECT_EQ(g.Length() + 1, g.GetBufferLength());

   // The copy of the insert text when it is this String itself
   String self("some heap text here");
   {
      AllocationFailureScope f(1);
      EXPECT_EQ(-1, self.Replace(String("e"), self));
   }
   EXPECT_STREQ("some heap text here", self());

   // This String as the find text: it becomes the insert text, or stays as it was
   String whole("abc");
   const String longInsert("longer than the inline buffer");
   {
      AllocationFailureScope f(1);
      EXPECT_EQ(-1, whole.Replace(whole, longInsert));
   }
   EXPECT_STREQ("abc", whole());
}

// ---------------------------------------------------------------- derived copies

TEST(StringDerived, PrependAndAppend)
{
   const String x("x");
   EXPECT_STREQ("xababab", x.Append("ab", 3)());
   EXPECT_STREQ("abababx", x.Prepend("ab", 3)());
   EXPECT_STREQ("xab", x.Append(String("ab"))());
   EXPECT_STREQ("abx", x.Prepend(String("ab"))());
   EXPECT_STREQ("x", x.Append("ab", 0)());
   EXPECT_STREQ("x", x.Append((const char*) nullptr, 5)());
   EXPECT_STREQ("x", x.Prepend("", 5)());
   EXPECT_STREQ("xxx", x.Append(x, 2)());
   EXPECT_STREQ("xx", x.Prepend(x)());

   const String h("heap text!");
   EXPECT_STREQ("heap text!text!text!", h.Append(h.Cstr() + 5, 2)());
   EXPECT_STREQ("!!heap text!", h.Prepend(h.Cstr() + 9, 2)());
   const String big = h.Append("0123456789", 100);
   EXPECT_EQ(1010u, big.Length());
   EXPECT_EQ(1011u, big.GetBufferLength());
}

TEST(StringDerived, RepeatCountsWhoseSizeWrapsFailCleanly)
{
   // 2 * 0x80000001 wraps to 2 in 32 bits: must fail like a refused allocation, not overrun
   const String s("abc");
   EXPECT_TRUE(s.Append("ab", 0x80000001u).IsEmpty());
   EXPECT_TRUE(s.Prepend(String("ab"), 0x80000001u).IsEmpty());
   EXPECT_TRUE(s.Append("x", MUINT32_MAX).IsEmpty());
   EXPECT_TRUE(s.Pad(MUINT32_MAX).IsEmpty());
   EXPECT_TRUE(s.Pad(MUINT32_MAX, true, '*').IsEmpty());
   EXPECT_TRUE(s.Indent(MUINT32_MAX).IsEmpty());
   EXPECT_TRUE(String("a\nb\nc").Indent(0x80000000u, '\t').IsEmpty());
   EXPECT_STREQ("abc", s());

   AllocationFailureScope f(1);
   EXPECT_TRUE(s.Append("0123456789").IsEmpty());
}

TEST(StringDerived, AppendWord)
{
   struct Case
   {
      const char* text;
      const char* word;
      const char* sep;
      const char* expected;
   };
   const Case cases[] = {
      {"a", "b", " ", "a b"},   {"a ", "b", " ", "a b"}, {"", "b", " ", "b"},
      {"a", " b", " ", "a b"},  {"a", "", " ", "a"},     {"a", nullptr, " ", "a"},
      {"a", "b", ", ", "a, b"}, {"a", "b", "", "ab"},    {"a", "b", nullptr, "ab"},
   };
   for (const Case& c : cases)
   {
      EXPECT_STREQ(c.expected, String(c.text).AppendWord(c.word, c.sep)())
         << c.text << " + " << (c.word ? c.word : "NULL");
      EXPECT_STREQ(c.expected, String(c.text).AppendWord(String(c.word), c.sep)());
   }
}

TEST(StringDerived, PadAndIndent)
{
   EXPECT_STREQ("...ab", String("ab").Pad(5, false, '.')());
   EXPECT_STREQ("ab...", String("ab").Pad(5, true, '.')());
   EXPECT_STREQ("abcdef", String("abcdef").Pad(5, false, '.')());
   EXPECT_STREQ("   ab", String("ab").Pad(5)());

   struct Case
   {
      const char* text;
      uint32 count;
      char c;
      const char* expected;
   };
   const Case cases[] = {
      {"a\nb", 2, ' ', "  a\n  b"},
      {"a\n\nb", 2, ' ', "  a\n\n  b"},
      {"\na", 1, '\t', "\t\n\ta"},
      {"a\r\nb\n", 1, '>', ">a\r\n>b\n"},
      {"", 3, ' ', ""},
      {"abc", 0, ' ', "abc"},
      {"abc", 3, '\0', "abc"},
   };
   for (const Case& c : cases) EXPECT_STREQ(c.expected, String(c.text).Indent(c.count, c.c)()) << c.text;
}

TEST(StringDerived, WithoutPrefixAndSuffix)
{
   EXPECT_STREQ("a", String("a///").WithoutSuffix('/')());
   EXPECT_STREQ("a/", String("a///").WithoutSuffix('/', 2)());
   EXPECT_STREQ("", String("///").WithoutSuffix('/')());
   EXPECT_STREQ("b", String("xxb").WithoutPrefix('x')());
   EXPECT_STREQ("xb", String("xxb").WithoutPrefix('x', 1)());
   EXPECT_STREQ("c", String("ababc").WithoutPrefix(String("ab"))());
   EXPECT_STREQ("abc", String("ababc").WithoutPrefix(String("ab"), 1)());
   EXPECT_STREQ("ababc", String("ababc").WithoutPrefix(String(""))());
   EXPECT_STREQ("a", String("a.h.h").WithoutSuffix(String(".h"))());
   EXPECT_STREQ("a.h", String("a.h.h").WithoutSuffix(String(".h"), 1)());
   EXPECT_STREQ("", String("abab").WithoutSuffix(String("ab"))());
   const String self("same");
   EXPECT_STREQ("", self.WithoutPrefix(self)());
}

TEST(StringDerived, ToMixedCase)
{
   EXPECT_STREQ("Hello World-Foo_Bar 9x", String("hello WORLD-foo_bar 9x").ToMixedCase()());
   const char high[]     = {(char) 0xE9, 'a', 'B', 0};
   const char expected[] = {(char) 0xE9, 'A', 'b', 0};  // a byte above 0x7F is not a letter here
   EXPECT_STREQ(expected, String(high).ToMixedCase()());
}

TEST(StringDerived, StreamOperatorsAppendNumbers)
{
   String s("v=");
   s << 42 << "," << -7 << "," << 1.005f << "," << true << "," << false;
   EXPECT_STREQ("v=42,-7,1.00,true,false", s());
   String big;
   big << 3.0e38f;
   EXPECT_EQ(Printf("%.2f", (double) 3.0e38f), std::string(big()));
}

// ---------------------------------------------------------------- Arg

TEST(StringArg, PlaceholderTable)
{
   struct Case
   {
      const char* text;
      std::function<String(const String&)> apply;
      const char* expected;
   };
   const Case cases[] = {
      {"a%2b%1c%1", [](const String& s) { return s.Arg(7); }, "a%2b7c7"},
      {"a%2b%1c%1", [](const String& s) { return s.Arg(7).Arg(8); }, "a8b7c7"},
      {"%1 and %10", [](const String& s) { return s.Arg(5); }, "5 and %10"},
      {"%1 and %10", [](const String& s) { return s.Arg(5).Arg(6); }, "5 and 6"},
      {"100%", [](const String& s) { return s.Arg(1); }, "100%"},
      {"no placeholders", [](const String& s) { return s.Arg(1); }, "no placeholders"},
      {"%%1", [](const String& s) { return s.Arg(3); }, "%3"},
      {"%3 %2", [](const String& s) { return s.Arg("x"); }, "%3 x"},
      {"%01/%1/%001", [](const String& s) { return s.Arg(9); }, "9/9/9"},
      {"%0 %1", [](const String& s) { return s.Arg(0); }, "0 %1"},
      {"%1", [](const String& s) { return s.Arg(true); }, "true"},
      {"%1", [](const String& s) { return s.Arg(true, "%i"); }, "1"},
      {"%1", [](const String& s) { return s.Arg(false, "[%s]"); }, "[false]"},
      {"%1", [](const String& s) { return s.Arg((short) -3, "%i"); }, "-3"},
      {"%1", [](const String& s) { return s.Arg((unsigned short) 65535, "%u"); }, "65535"},
      {"%1", [](const String& s) { return s.Arg((uint32) 4000000000u, "%u"); }, "4000000000"},
      {"%1", [](const String& s) { return s.Arg((uint64) 18446744073709551615ull); }, "18446744073709551615"},
      {"%1", [](const String& s) { return s.Arg((long long) -5); }, "-5"},
      {"%1:%2", [](const String& s) { return s.Arg(5, "%02i").Arg(7, "%06i"); }, "05:000007"},
      {"%1", [](const String& s) { return s.Arg(1.5); }, "1.500000"},
      {"%1", [](const String& s) { return s.Arg(1.5f, "%.1f"); }, "1.5"},
      {"%1", [](const String& s) { return s.Arg((char) 65, "%c"); }, "A"},
      {"%1", [](const String& s) { return s.Arg((unsigned char) 200); }, "200"},
      {"[%1]", [](const String& s) { return s.Arg(String("str")); }, "[str]"},
      {"[%1]", [](const String& s) { return s.Arg((const char*) nullptr); }, "[]"},
      {"[%1]", [](const String& s) { return s.Arg("%1"); }, "[%1]"},
      {"%1", [](const String& s) { return s.Arg(Point(1.5f, -2.0f)); }, "1.500000,-2.000000"},
      {"%1", [](const String& s) { return s.Arg(Point(1.5f, -2.0f), "(%g %g)"); }, "(1.5 -2)"},
      {"%1", [](const String& s) { return s.Arg(Rect(), "%g %g %g %g"); }, "0 0 -1 -1"},
      {"pos=[%1,%2]", [](const String& s) { return s.Arg(0.25, "%f").Arg(-1.0, "%f"); }, "pos=[0.250000,-1.000000]"},
   };
   for (const Case& c : cases) EXPECT_STREQ(c.expected, c.apply(String(c.text))()) << c.text << " -> " << c.expected;
}

TEST(StringArg, LongDigitRunsCompareByValueWithoutOverflow)
{
   // Runs far beyond any int: only the numerically smallest is filled
   const String s("a%99999999999999999999999b%99999999999999999999998c%4294967297d");
   EXPECT_STREQ("a%99999999999999999999999b%99999999999999999999998cXd", s.Arg("X")());
   EXPECT_STREQ("a%99999999999999999999999bYcXd", s.Arg("X").Arg("Y")());
   // 4294967297 would wrap to 1 in 32 bits
   EXPECT_STREQ("%4294967297 one", String("%4294967297 %1").Arg("one")());
   EXPECT_STREQ("%2147483648 one", String("%2147483648 %1").Arg("one")());
}

TEST(StringArg, ValuesLongerThanTheUsualBufferAreFormattedWhole)
{
   const String d = String("[%1]").Arg(1e308, "%f");
   EXPECT_EQ("[" + Printf("%f", 1e308) + "]", std::string(d()));
   EXPECT_GT(d.Length(), 300u);

   const String neg = String("%1").Arg(-1.7976931348623157e308, "%.20f");
   EXPECT_EQ(Printf("%.20f", -1.7976931348623157e308), std::string(neg()));

   const String p      = String("%1").Arg(Point(3.0e38f, -3.0e38f));
   const std::string x = Printf("%f", (double) 3.0e38f);
   const std::string y = Printf("%f", (double) -3.0e38f);
   EXPECT_EQ(x + "," + y, std::string(p()));

   const String r = String("%1").Arg(Rect(3.0e38f, 3.0e38f, 3.0e38f, 3.0e38f), "%f %f %f %f");
   EXPECT_EQ(x + " " + x + " " + x + " " + x, std::string(r()));

   const String wide = String("%1").Arg(7, "%300i");
   EXPECT_EQ(300u, wide.Length());
   EXPECT_EQ('7', wide[299]);
}

TEST(StringArg, PointerUsesPercentP)
{
   int dummy = 0;
   char expected[64];
   snprintf(expected, sizeof(expected), "%p", (void*) &dummy);
   EXPECT_STREQ(expected, String("%1").Arg((const void*) &dummy)());
}

// ---------------------------------------------------------------- natural order

TEST(StringNaturalOrder, Table)
{
   struct Case
   {
      const char* a;
      const char* b;
      int sign;
   };
   const Case cases[] = {
      {"x2", "x10", -1},
      {"x10", "x2", 1},
      {"x09", "x1", -1},
      {"x1", "x09", 1},
      {"a 1", "a1", -1},
      {"a1", "a 1", 1},
      {"abc", "abc", 0},
      {"", "", 0},
      {nullptr, "", 0},
      {"", "a", -1},
      {"file9.txt", "file10.txt", -1},
      {"x100", "x99", 1},
      {"x12a", "x12b", -1},
      {"1.010", "1.02", -1},
      {"x01", "x001", 1},
      {"99999999999999999999999", "100000000000000000000000", -1},
      {"a", "B", 1},
      {"\x80", "a", -1},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.sign, Sign(strnatcmp(c.a, c.b))) << (c.a ? c.a : "NULL") << " vs " << c.b;
      EXPECT_EQ(c.sign, Sign(NumericAwareStrcmp(c.a, c.b))) << (c.a ? c.a : "NULL") << " vs " << c.b;
   }

   // Identical long runs are passed over as a whole; what follows them decides
   const std::string run(5000, '7');
   EXPECT_LT(strnatcmp(("v" + run + "a").c_str(), ("v" + run + "b").c_str()), 0);
   EXPECT_GT(strnatcmp(("0" + run + "9").c_str(), ("0" + run + "10").c_str()), 0);
   EXPECT_LT(strnatcmp((run + " 9").c_str(), (run + "10").c_str()), 0);

   EXPECT_LT(strnatcasecmp("a", "B"), 0);
   EXPECT_LT(NumericAwareStrcasecmp("X2", "x10"), 0);
   EXPECT_NE(0, strnatcasecmp("abc", "ABC"));  // equal when folded, so the whole strings decide
   EXPECT_EQ(0, strnatcasecmp("same", "same"));
}
