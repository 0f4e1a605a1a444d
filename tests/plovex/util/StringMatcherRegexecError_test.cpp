// regexec() failing with an error (not REG_NOMATCH) counts as a match.  The C library's regexec
// only fails when memory runs out, so this test binary puts its own regexec in front of it.
#include "util/StringMatcher.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <regex.h>

using namespace plovex;

namespace {
int _forcedResult = -1;  // -1: call the real regexec
}

extern "C" int regexec(const regex_t* preg, const char* str, size_t nmatch, regmatch_t pmatch[], int eflags)
{
   if (_forcedResult >= 0) return _forcedResult;
   typedef int (*RegexecFunc)(const regex_t*, const char*, size_t, regmatch_t[], int);
   static const RegexecFunc real = reinterpret_cast<RegexecFunc>(dlsym(RTLD_NEXT, "regexec"));
   return real ? real(preg, str, nmatch, pmatch, eflags) : REG_ESPACE;
}

namespace {

struct ForcedRegexec
{
   explicit ForcedRegexec(int result) { _forcedResult = result; }
   ~ForcedRegexec() { _forcedResult = -1; }
};

TEST(StringMatcherRegexecError, AnyResultButNoMatchIsAMatch)
{
   StringMatcher plain("abc", true);
   StringMatcher negated("~abc", true);
   StringMatcher regex("^a", false);
   ASSERT_TRUE(plain.Match("abc"));
   ASSERT_FALSE(plain.Match("xyz"));
   ASSERT_FALSE(negated.Match("abc"));

   struct Case
   {
      int result;
      bool matches;
   };
   const Case cases[] = {{0, true}, {REG_NOMATCH, false}, {REG_ESPACE, true}, {REG_BADPAT, true}};
   for (const Case& c : cases)
   {
      ForcedRegexec forced(c.result);
      EXPECT_EQ(plain.Match("xyz"), c.matches) << "regexec result " << c.result;
      EXPECT_EQ(regex.Match("xyz"), c.matches) << "regexec result " << c.result;
      EXPECT_EQ(negated.Match("xyz"), !c.matches) << "regexec result " << c.result;
   }
}

TEST(StringMatcherRegexecError, RangePatternsNeverCallRegexec)
{
   ForcedRegexec forced(REG_ESPACE);
   const StringMatcher ranges("<1-5>", true);
   EXPECT_TRUE(ranges.Match("3"));
   EXPECT_FALSE(ranges.Match("9"));
}

}  // namespace
