#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/StringTokenizer.h"

using namespace plovex;

namespace {

std::vector<std::string> AllTokens(const char* text, const char* seps)
{
   std::vector<std::string> ret;
   StringTokenizer tok(text, seps);
   for (const char* t = tok(); t != nullptr; t = tok()) ret.push_back(t);
   EXPECT_EQ(tok.GetNextToken(), nullptr);  // stays at the end
   EXPECT_EQ(tok.GetRemainderOfString(), nullptr);
   return ret;
}

}  // namespace

TEST(StringTokenizer, Tokens)
{
   struct Case
   {
      const char* text;
      const char* seps;
      std::vector<std::string> tokens;
   };
   const Case cases[] = {
      {",,a,,b,", ",", {"a", "b"}},  // runs of separators give no empty tokens
      {"a", ",", {"a"}},             // token ends at the text's NUL
      {"abc", ",", {"abc"}},
      {"a,b", ",", {"a", "b"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {nullptr, ",", {}},
      {"one two\tthree\r\nfour ", " \t\r\n", {"one", "two", "three", "four"}},
      {"a,b c", "", {"a,b c"}},  // no separators: the whole text
      {"a,b c", nullptr, {"a,b c"}},
      {"x\xE9y\xE9z", "\xE9", {"x", "y", "z"}},              // separator bytes >= 0x80
      {"\xC3\xA4 \xC3\xB6", " ", {"\xC3\xA4", "\xC3\xB6"}},  // token bytes >= 0x80
      {"/a//b/", "/", {"a", "b"}},
   };
   for (const Case& c : cases) EXPECT_EQ(AllTokens(c.text, c.seps), c.tokens) << (c.text ? c.text : "(null)");
}

TEST(StringTokenizer, RemainderOfString)
{
   StringTokenizer tok(",,a,,b,", ",");
   EXPECT_STREQ(tok.GetNextToken(), "a");
   EXPECT_STREQ(tok.GetRemainderOfString(), "b,");
   // The cursor stays at the rest, so the next token starts there.
   EXPECT_STREQ(tok.GetRemainderOfString(), "b,");
   EXPECT_STREQ(tok.GetNextToken(), "b");
   EXPECT_EQ(tok.GetRemainderOfString(), nullptr);

   StringTokenizer t2("  key = some value  ", " ");
   EXPECT_STREQ(t2(), "key");
   EXPECT_STREQ(t2(), "=");
   EXPECT_STREQ(t2.GetRemainderOfString(), "some value  ");
}

// The text's NUL ends it: neither a separator to skip nor a byte to step over.  The text is
// copied into an exact-size block, and what lies beyond it must never come out as a token.
TEST(StringTokenizer, StopsOnTheTextsNul)
{
   // Memory after the original text holds more text; only the copy is tokenized.
   const char twoTexts[] = "a\0b,c";
   StringTokenizer tok(twoTexts, ",");
   EXPECT_STREQ(tok.GetNextToken(), "a");
   EXPECT_EQ(tok.GetNextToken(), nullptr);
   EXPECT_EQ(tok.GetNextToken(), nullptr);
   EXPECT_EQ(tok.GetRemainderOfString(), nullptr);

   // A token that ends exactly at the text's end, then more calls.
   StringTokenizer t3("x,yz", ",");
   EXPECT_STREQ(t3(), "x");
   EXPECT_STREQ(t3(), "yz");
   for (int i = 0; i < 3; i++) EXPECT_EQ(t3(), nullptr);
   EXPECT_EQ(t3.GetRemainderOfString(), nullptr);
}

TEST(StringTokenizer, TokensAreWritableCopies)
{
   const char original[] = "ab cd";
   StringTokenizer tok(original, " ");
   char* t = tok();
   ASSERT_NE(t, nullptr);
   EXPECT_NE(t, original);
   t[0] = 'X';
   EXPECT_STREQ(original, "ab cd");
   EXPECT_STREQ(tok(), "cd");
}

TEST(StringTokenizer, FailedAllocationGivesAnEmptyTokenizer)
{
   testing::internal::CaptureStdout();
   testing::internal::CaptureStderr();
   SetAllocationFailureCountdown(1);
   StringTokenizer tok("a b c", " ");
   SetAllocationFailureCountdown(0);
   const std::string report = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
   EXPECT_NE(report.find("OUT OF MEMORY"), std::string::npos) << report;
   EXPECT_EQ(tok.GetNextToken(), nullptr);
   EXPECT_EQ(tok(), nullptr);
   EXPECT_EQ(tok.GetRemainderOfString(), nullptr);
}
