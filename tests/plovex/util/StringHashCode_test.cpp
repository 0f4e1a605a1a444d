// String::HashCode() must equal CalculateHashCode() of the characters, inline texts included
// (which are hashed by their own code path), whatever the buffer holds past the text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "util/String.h"

using namespace plovex;

namespace {

uint32 Reference(const String& s)
{
   return CalculateHashCode(s.Cstr(), s.Length(), 0);
}

TEST(StringHashCode, EqualsTheByteHashForEveryLength)
{
   std::mt19937 rng(7);
   for (uint32 len = 0; len <= 40; len++)
   {
      for (int round = 0; round < 50; round++)
      {
         std::string text;
         for (uint32 i = 0; i < len; i++) text += static_cast<char>(1 + (rng() % 255));  // any byte but NUL
         const String s(text.c_str());
         ASSERT_EQ(s.Length(), len);
         ASSERT_EQ(s.HashCode(), Reference(s)) << "length " << len;
      }
   }
}

TEST(StringHashCode, StaleBytesPastAnInlineTextDoNotCount)
{
   struct Case
   {
      const char* before;
      const char* after;
   };
   const Case cases[] = {{"abcdefg", "ab"}, {"abcdefg", ""}, {"wxyz123", "wxyz"}, {"1234567", "12345"}};
   for (const Case& c : cases)
   {
      String s(c.before);
      s = c.after;  // leaves the old characters behind the new NUL
      String t(c.before);
      t.TruncateChars(t.Length() - static_cast<uint32>(strlen(c.after)));
      const String fresh(c.after);
      EXPECT_EQ(s.HashCode(), fresh.HashCode()) << c.before << " -> " << c.after;
      EXPECT_EQ(s.HashCode(), Reference(fresh));
      String copied;
      copied = s;  // an inline copy carries the whole 8-byte buffer along
      EXPECT_EQ(copied.HashCode(), Reference(fresh));
      EXPECT_EQ(t.HashCode(), Reference(t));
   }
}

// Short texts are stored inline as one word: every length, cut by maxLen, from our own buffer.
TEST(StringHashCode, ShortTextsSetFromCStringsKeepExactlyTheirCharacters)
{
   const char* src = "ABCDEFGHIJ";
   for (uint32 maxLen = 0; maxLen <= 10; maxLen++)
   {
      for (uint32 from = 0; from <= 3; from++)
      {
         SCOPED_TRACE(testing::Message() << "maxLen " << maxLen << " from " << from);
         const std::string want = std::string(src + from).substr(0, maxLen);

         String s("zzzzzzz");  // stale characters that must not show through
         ASSERT_EQ(s.SetCstr(src + from, maxLen), STATUS_OK);
         EXPECT_EQ(std::string(s.Cstr()), want);
         EXPECT_EQ(s.Length(), want.size());
         EXPECT_EQ(s.HashCode(), Reference(s));

         String self("abcdefg");  // the source lies in the string's own inline buffer
         const std::string selfWant = std::string("abcdefg").substr(from).substr(0, maxLen);
         ASSERT_EQ(self.SetCstr(self.Cstr() + from, maxLen), STATUS_OK);
         EXPECT_EQ(std::string(self.Cstr()), selfWant);
         EXPECT_EQ(self.HashCode(), Reference(self));
      }
   }

   String heap("a text long enough to live on the heap");
   ASSERT_EQ(heap.SetCstr("abc"), STATUS_OK);  // a heap buffer keeps being used
   EXPECT_TRUE(heap.IsArrayDynamicallyAllocated());
   EXPECT_EQ(std::string(heap.Cstr()), "abc");
   EXPECT_EQ(heap.HashCode(), Reference(heap));
}

}  // namespace
