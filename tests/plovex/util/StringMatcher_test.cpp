#include <gtest/gtest.h>

#include <string>

#include "util/StringMatcher.h"

using namespace plovex;

namespace {

struct MatchCase
{
   const char* pattern;
   bool simple;
   const char* subject;
   bool expected;
};

const MatchCase _matchCases[] = {
   // wildcards are anchored, '.' is literal
   {"*.txt", true, "a.txt", true},
   {"*.txt", true, ".txt", true},
   {"*.txt", true, "atxt", false},
   {"*.txt", true, "a.txt.bak", false},
   {"a?c", true, "abc", true},
   {"a?c", true, "ac", false},
   {"foo,bar", true, "foo", true},
   {"foo,bar", true, "bar", true},
   {"foo,bar", true, "foobar", false},
   {"foo,bar", true, "fo", false},
   {"", true, "", true},
   {"", true, "x", false},

   // negation
   {"~*.log", true, "a.txt", true},
   {"~*.log", true, "", true},
   {"~*.log", true, "x.log", false},
   {"~", true, "", false},
   {"~", true, "a", true},

   // ID ranges: a leading number inside one of the ranges
   {"<1-5,10>", true, "3", true},
   {"<1-5,10>", true, "10", true},
   {"<1-5,10>", true, "10x", true},
   {"<1-5,10>", true, "5abc", true},
   {"<1-5,10>", true, "1", true},
   {"<1-5,10>", true, "6", false},
   {"<1-5,10>", true, "x3", false},
   {"<1-5,10>", true, "", false},
   {"<1-5,10>", true, "-3", false},
   {"<1-5,10>", true, " 3", false},
   {"<7,3->", true, "3", true},
   {"<7,3->", true, "99999", true},
   {"<7,3->", true, "2", false},
   {"<-5>", true, "0", true},
   {"<-5>", true, "5", true},
   {"<-5>", true, "6", false},
   {"<>", true, "0", true},
   {"<>", true, "4294967295", true},
   {"<>", true, "a1", false},
   {"<5,>", true, "77", true},
   {"<5-1>", true, "3", true},      // bounds are put in order
   {"< 2 - 4 >", true, "4", true},  // white space around bounds
   {"<,,2>", true, "2", true},      // empty items make no range
   {"<,,2>", true, "3", false},
   {"~<2-2>", true, "2", false},
   {"~<2-2>", true, "3", true},
   {"~<2-2>", true, "x", true},

   // digit runs beyond 32 bits never wrap around into a small ID
   {"<0-5>", true, "4294967296", false},
   {"<0-5>", true, "18446744073709551617", false},
   {"<0-5>", true, "99999999999999999999999999999999", false},
   {"<4294967295>", true, "99999999999999999999999999999999", true},
   {"<10->", true, "4294967296", true},
   {"<99999999999999999999>", true, "5", false},
   {"<99999999999999999999>", true, "4294967295", true},

   // "<...>" that does not end the text is a wildcard, and "\<" starts a literal '<'
   {"<1-5>x", true, "<1-5>x", true},
   {"<1-5>x", true, "3x", false},
   {"<1-5>x", true, "3", false},
   {"\\<1-5>", true, "<1-5>", true},
   {"\\<1-5>", true, "3", false},

   // backslashes
   {"a\\*b", true, "a*b", true},
   {"a\\*b", true, "axb", false},
   {"ab\\", true, "ab\\", true},
   {"ab\\", true, "ab", false},

   // plain regular expressions are used unchanged (unanchored, case-sensitive)
   {"^a.*", false, "abc", true},
   {"^a.*", false, "a", true},
   {"^a.*", false, "ba", false},
   {"a*", false, "bbb", true},
   {"b+", false, "abba", true},
   {"B", false, "b", false},
   {"~a", false, "~a", true},  // no negation outside simple patterns
   {"~a", false, "b", false},
   {"<1-5>", false, "3", false},  // nor ID ranges
   {"<1-5>", false, "<1-5>", true},
};

TEST(StringMatcherTest, MatchTable)
{
   for (const MatchCase& c : _matchCases)
   {
      StringMatcher m(c.pattern, c.simple);
      EXPECT_EQ(m.Match(c.subject), c.expected)
         << "pattern '" << c.pattern << "' (simple=" << c.simple << ") on '" << c.subject << "'";
      EXPECT_EQ(m.Match(String(c.subject)), c.expected) << "String overload, pattern '" << c.pattern << "'";

      // the same through a pooled matcher, a copy and an assignment
      StringMatcherRef pooled = GetStringMatcherFromPool(c.pattern, c.simple);
      ASSERT_TRUE(pooled() != nullptr) << c.pattern;
      EXPECT_EQ(pooled()->Match(c.subject), c.expected) << "pooled, pattern '" << c.pattern << "'";

      const StringMatcher copy(m);
      EXPECT_EQ(copy.Match(c.subject), c.expected) << "copy, pattern '" << c.pattern << "'";

      StringMatcher assigned("zzz", true);
      assigned = m;
      EXPECT_EQ(assigned.Match(c.subject), c.expected) << "assigned, pattern '" << c.pattern << "'";
   }
}

TEST(StringMatcherTest, PatternsThatDoNotCompileMatchNothingOrEverythingWhenNegated)
{
   struct Case
   {
      const char* pattern;
      bool simple;
      bool matchesAll;
   };
   const Case cases[] = {
      {"(", false, false},  {"[", true, false}, {"a(b", true, false}, {"*+", false, false},
      {"~[", true, true},   {"~(", true, true},  // a negated matcher that matches nothing matches everything
      {"~(", false, false},                      // '~' negates only simple patterns
   };
   const char* subjects[] = {"", "a", "(", "[", "~[", "anything at all"};

   for (const Case& c : cases)
   {
      StringMatcher m;
      EXPECT_EQ(m.SetPattern(c.pattern, c.simple), STATUS_ERROR) << c.pattern;
      EXPECT_EQ(m.ToString(), String(c.pattern)) << "the text is kept";
      for (const char* s : subjects)
         EXPECT_EQ(m.Match(s), c.matchesAll) << "pattern '" << c.pattern << "' on '" << s << "'";

      const StringMatcher viaConstructor(c.pattern, c.simple);
      for (const char* s : subjects)
         EXPECT_EQ(viaConstructor.Match(s), c.matchesAll)
            << "constructed, pattern '" << c.pattern << "' on '" << s << "'";

      const StringMatcher copy(viaConstructor);
      for (const char* s : subjects)
         EXPECT_EQ(copy.Match(s), c.matchesAll) << "copied, pattern '" << c.pattern << "' on '" << s << "'";

      EXPECT_TRUE(GetStringMatcherFromPool(c.pattern, c.simple)() == nullptr) << c.pattern;
   }
}

TEST(StringMatcherTest, EmptyAndResetMatchersMatchNothing)
{
   const StringMatcher empty;
   EXPECT_FALSE(empty.Match(""));
   EXPECT_FALSE(empty.Match("a"));
   EXPECT_EQ(empty.ToString(), String(""));

   StringMatcher m("~<1-3>", true);
   EXPECT_TRUE(m.Match("7"));
   m.Reset();
   EXPECT_FALSE(m.Match("7"));
   EXPECT_FALSE(m.Match("2"));
   EXPECT_EQ(m.ToString(), String(""));
}

TEST(StringMatcherTest, SetPatternReusesTheMatcher)
{
   // each pattern kind after each other: the old compiled expression or ranges must not linger
   StringMatcher m;
   EXPECT_EQ(m.SetPattern("<1-3>", true), STATUS_OK);
   EXPECT_TRUE(m.Match("2"));
   EXPECT_EQ(m.SetPattern("a*", true), STATUS_OK);
   EXPECT_FALSE(m.Match("2"));
   EXPECT_TRUE(m.Match("abc"));
   EXPECT_EQ(m.SetPattern("~b*", true), STATUS_OK);
   EXPECT_TRUE(m.Match("abc"));
   EXPECT_FALSE(m.Match("bc"));
   EXPECT_EQ(m.SetPattern("b", false), STATUS_OK);
   EXPECT_TRUE(m.Match("abc"));  // not negated any more, and unanchored
   EXPECT_EQ(m.SetPattern("(", false), STATUS_ERROR);
   EXPECT_FALSE(m.Match("abc"));
   EXPECT_EQ(m.SetPattern("<4>", true), STATUS_OK);
   EXPECT_TRUE(m.Match("4"));
}

TEST(StringMatcherTest, ToString)
{
   struct Case
   {
      const char* pattern;
      bool simple;
      const char* expected;
   };
   const Case cases[] = {
      {"~*.log", true, "~*.log"},
      {"a,b", true, "a,b"},
      {"^a.*", false, "^a.*"},
      {"(", false, "("},
      {"<3,1-5>", true, "<3,1-5>"},
      {"~<2-2>", true, "~<2>"},
      {"<5-1>", true, "<1-5>"},
      {"<>", true, "<0-4294967295>"},
      {"<7,3->", true, "<7,3-4294967295>"},
      {"<-5>", true, "<0-5>"},
      {"<5,>", true, "<5,0-4294967295>"},
      {"< 8 >", true, "<8>"},
      {"<99999999999>", true, "<4294967295>"},
   };
   for (const Case& c : cases)
   {
      const StringMatcher m(c.pattern, c.simple);
      EXPECT_EQ(m.ToString(), String(c.expected)) << c.pattern;

      // the text form of a range list reads back as the same ranges
      const StringMatcher again(m.ToString(), c.simple);
      EXPECT_EQ(again.ToString(), String(c.expected)) << c.pattern;
   }
}

TEST(StringMatcherTest, CopyOfNegatedMatcherIsNegated)
{
   const StringMatcher orig("~a*", true);
   const StringMatcher copy(orig);
   StringMatcher assigned;
   assigned               = orig;
   const char* subjects[] = {"abc", "a", "bcd", ""};
   for (const char* s : subjects)
   {
      EXPECT_EQ(copy.Match(s), orig.Match(s)) << s;
      EXPECT_EQ(assigned.Match(s), orig.Match(s)) << s;
   }
   EXPECT_FALSE(copy.Match("abc"));
   EXPECT_TRUE(copy.Match("bcd"));
   EXPECT_EQ(copy.ToString(), String("~a*"));
}

TEST(StringMatcherTest, PooledMatchersComeBackEmpty)
{
   StringMatcher* raw;
   {
      StringMatcherRef m = GetStringMatcherFromPool("<1-9>", true);
      ASSERT_TRUE(m() != nullptr);
      raw = m();
      EXPECT_TRUE(m()->Match("4"));
   }
   StringMatcherRef again = GetStringMatcherFromPool();
   ASSERT_TRUE(again() != nullptr);
   EXPECT_EQ(again(), raw) << "the pool hands back the object it just took";
   // what an empty expression matches is up to the regex library, but no range may linger
   EXPECT_EQ(again()->Match("4"), again()->Match("x"));
   EXPECT_EQ(again()->ToString(), String(""));
}

TEST(StringMatcherTest, PoolFailureGivesNullReference)
{
   // with no cached slab left, the next matcher needs a new slab
   ASSERT_EQ(GetStringMatcherPool().Drain(), STATUS_OK);
   SetAllocationFailureCountdown(1);
   StringMatcherRef m = GetStringMatcherFromPool("a", true);
   SetAllocationFailureCountdown(0);
   EXPECT_TRUE(m() == nullptr);

   ASSERT_EQ(GetStringMatcherPool().Drain(), STATUS_OK);
   SetAllocationFailureCountdown(1);
   m = GetStringMatcherFromPool();
   SetAllocationFailureCountdown(0);
   EXPECT_TRUE(m() == nullptr);
}

TEST(StringMatcherTest, IDRangeOrdersItsBounds)
{
   const StringMatcher::IDRange def;
   EXPECT_EQ(def.GetMin(), 0u);
   EXPECT_EQ(def.GetMax(), 0u);
   const StringMatcher::IDRange r(9, 2);
   EXPECT_EQ(r.GetMin(), 2u);
   EXPECT_EQ(r.GetMax(), 9u);
}

TEST(RegexTextTest, IsRegexToken)
{
   const std::string always = "$()*+,-=?[\\]^{|}";
   for (int c = 1; c < 256; c++)
   {
      const char ch        = (char) c;
      const bool inAlways  = (always.find(ch) != std::string::npos);
      const bool startOnly = ((ch == '<') || (ch == '~'));
      EXPECT_EQ(IsRegexToken(ch, false), inAlways) << c;
      EXPECT_EQ(IsRegexToken(ch, true), inAlways || startOnly) << c;
   }
   EXPECT_FALSE(IsRegexToken('.', true));
   EXPECT_FALSE(IsRegexToken('.', false));
}

TEST(RegexTextTest, HasRegexTokens)
{
   struct Case
   {
      const char* text;
      bool expected;
   };
   const Case cases[] = {{"", false},   {"abc", false}, {"a.b", false},  {"a*", true},  {"~a", true},
                         {"a~", false}, {"<1>", true},  {"a<1>", false}, {"a\\b", true}};
   for (const Case& c : cases) EXPECT_EQ(HasRegexTokens(c.text), c.expected) << c.text;
}

TEST(RegexTextTest, EscapeRegexTokens)
{
   struct Case
   {
      const char* text;
      const char* escapeSet;
      const char* expected;
   };
   const Case cases[] = {
      {"a+b", nullptr, "a\\+b"}, {"a+b", "b", "a+\\b"}, {"~a~", nullptr, "\\~a~"},   {"<a<", nullptr, "\\<a<"},
      {"a.b", nullptr, "a.b"},   {"", nullptr, ""},     {"a\\b", nullptr, "a\\\\b"}, {"abc", "", "abc"},
   };
   for (const Case& c : cases) EXPECT_EQ(EscapeRegexTokens(c.text, c.escapeSet), String(c.expected)) << c.text;
}

TEST(RegexTextTest, RemoveEscapeChars)
{
   struct Case
   {
      const char* text;
      const char* expected;
   };
   const Case cases[] = {
      {"a\\\\b\\c", "a\\bc"}, {"abc\\", "abc"}, {"\\\\\\", "\\"}, {"\\*\\?", "*?"}, {"", ""},
   };
   for (const Case& c : cases) EXPECT_EQ(RemoveEscapeChars(c.text), String(c.expected)) << c.text;
}

TEST(RegexTextTest, CanRegexStringMatchMultipleValues)
{
   struct Case
   {
      const char* text;
      bool expected;
   };
   const Case cases[] = {
      {"abc", false},   {"a\\*c", false}, {"a*c", true},
      {"", false},      {"a\\\\*", true},  // the backslash is escaped, so the star is live
      {"~abc", true},   {"a~bc", false},  {"<3>", true},
      {"\\<3>", false}, {"abc\\", false},
   };
   for (const Case& c : cases) EXPECT_EQ(CanRegexStringMatchMultipleValues(c.text), c.expected) << c.text;
}

TEST(RegexTextTest, MakeRegexCaseInsensitive)
{
   struct Case
   {
      const char* text;
      bool expected;
      const char* result;
   };
   const Case cases[] = {
      {"ab1", true, "[aA][bB]1"}, {"A", true, "[Aa]"}, {"123", false, "123"}, {"", false, ""},
      {"z.Z", true, "[zZ].[Zz]"},
   };
   for (const Case& c : cases)
   {
      String s(c.text);
      EXPECT_EQ(MakeRegexCaseInsensitive(s), c.expected) << c.text;
      EXPECT_EQ(s, String(c.result)) << c.text;
   }

   // the rewritten text is a working expression
   String pat("^hello$");
   ASSERT_TRUE(MakeRegexCaseInsensitive(pat));
   const StringMatcher m(pat, false);
   EXPECT_TRUE(m.Match("HeLLo"));
   EXPECT_FALSE(m.Match("HeLLo!"));
}

}  // namespace
