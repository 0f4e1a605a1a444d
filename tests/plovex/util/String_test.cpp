// Storage, growth, concatenation, searching, comparison, hashing and the flattened form of String.
#include "util/String.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "TestSupport.h"

using namespace plovex;
using plovex_test::AllocationFailureScope;

namespace {

std::string S(const String& s)
{
   return std::string(s.Cstr(), s.Length());
}

}  // namespace

// ---------------------------------------------------------------- storage

TEST(StringStorage, BufferLengthsWhileAppendingOneCharAtATimeFollowTheGrowthRule)
{
   String s;
   std::vector<uint32> seen = {s.GetBufferLength()};
   for (uint32 i = 0; i < 30000; i++)
   {
      s += (char) ('a' + (i % 26));
      if (s.GetBufferLength() != seen.back()) seen.push_back(s.GetBufferLength());
      ASSERT_LT(s.Length(), s.GetBufferLength());
   }
   std::vector<uint32> expected = {8, 9, 14, 19, 24, 29, 34, 70, 142, 286, 574, 1150, 2302, 4606, 8180, 12276, 16372};
   while (expected.back() + 4096 <= 30001) expected.push_back(expected.back() + 4096);
   if (expected.back() < 30001) expected.push_back(expected.back() + 4096);
   EXPECT_EQ(expected, seen);
   EXPECT_EQ(30000u, s.Length());
   EXPECT_EQ('a' + (29999 % 26), s[29999]);
}

TEST(StringStorage, SevenCharsStayInlineAndTheEighthMovesToExactlyNineBytes)
{
   String s("1234567");
   EXPECT_EQ(8u, s.GetBufferLength());
   EXPECT_FALSE(s.IsArrayDynamicallyAllocated());
   s += '8';
   EXPECT_TRUE(s.IsArrayDynamicallyAllocated());
   EXPECT_EQ(9u, s.GetBufferLength());
   s += '9';
   EXPECT_EQ(14u, s.GetBufferLength());
   EXPECT_STREQ("123456789", s());
}

TEST(StringStorage, ShortTextsNeverTouchTheHeap)
{
   // With the very next allocation armed to fail, only an allocating operation would notice
   AllocationFailureScope failNext(1);
   String a("hello", 3);
   String b(nullptr);
   String c("");
   String d("1234567");
   String e(d);
   e += "";
   b = "abc";
   b += 'd';
   EXPECT_STREQ("hel", a());
   EXPECT_TRUE(b == "abcd");
   EXPECT_TRUE(c.IsEmpty());
   EXPECT_STREQ("1234567", e());
   for (const String* p : {&a, &b, &c, &d, &e}) EXPECT_EQ(8u, p->GetBufferLength());
}

TEST(StringStorage, ClearKeepsTheHeapBufferAndClearAndFlushReturnsInline)
{
   String s("a text that is longer than seven");
   const uint32 bufLen = s.GetBufferLength();
   ASSERT_GT(bufLen, 8u);
   s.Clear();
   EXPECT_EQ(0u, s.Length());
   EXPECT_STREQ("", s());
   EXPECT_EQ(bufLen, s.GetBufferLength());

   s = "again a long text, here";
   s.ClearAndFlush();
   EXPECT_EQ(8u, s.GetBufferLength());
   EXPECT_EQ(0u, s.Length());
   const char* b = s.GetBuffer();
   for (int i = 0; i < 8; i++) EXPECT_EQ(0, b[i]) << i;
}

TEST(StringStorage, EnsureBufferSizeKeepsOrDropsTheText)
{
   String s("abc");
   EXPECT_EQ(STATUS_OK, s.EnsureBufferSize(8, true));
   EXPECT_EQ(8u, s.GetBufferLength());
   EXPECT_EQ(STATUS_OK, s.Prealloc(20));  // first move to the heap: exactly what was asked
   EXPECT_EQ(21u, s.GetBufferLength());
   EXPECT_STREQ("abc", s());
   EXPECT_EQ(STATUS_OK, s.EnsureBufferSize(22, true));  // later growth follows the rule
   EXPECT_EQ(26u, s.GetBufferLength());
   EXPECT_EQ(STATUS_OK, s.EnsureBufferSize(5000, true));
   EXPECT_EQ(8180u, s.GetBufferLength());
   EXPECT_STREQ("abc", s());

   // Dropping the text leaves an empty, consistent String
   EXPECT_EQ(STATUS_OK, s.EnsureBufferSize(9000, false));
   EXPECT_EQ(12276u, s.GetBufferLength());
   EXPECT_EQ(0u, s.Length());
   EXPECT_STREQ("", s());
}

TEST(StringStorage, TruncateAndPostfixDecrement)
{
   String s("abcdef");
   s.TruncateChars(2);
   EXPECT_STREQ("abcd", s());
   s--;
   EXPECT_STREQ("abc", s());
   s.TruncateChars(100);
   EXPECT_STREQ("", s());
   s--;
   EXPECT_EQ(0u, s.Length());
}

TEST(StringStorage, SwapContentsMovesInlineAndHeapTexts)
{
   String a("short");
   String b("a considerably longer text");
   const uint32 bBuf = b.GetBufferLength();
   a.SwapContents(b);
   EXPECT_STREQ("a considerably longer text", a());
   EXPECT_EQ(bBuf, a.GetBufferLength());
   EXPECT_STREQ("short", b());
   EXPECT_EQ(8u, b.GetBufferLength());
   a.SwapContents(a);
   EXPECT_STREQ("a considerably longer text", a());
}

TEST(StringStorage, SubstringConstructorAndSetFromStringRanges)
{
   const String src("abcdef");
   struct Case
   {
      uint32 begin, end;
      const char* expected;
   };
   const Case cases[] = {
      {0, MUINT32_MAX, "abcdef"}, {2, 4, "cd"}, {2, 100, "cdef"}, {4, 2, ""}, {6, 9, ""},
      {9, MUINT32_MAX, ""},       {3, 3, ""},
   };
   for (const Case& c : cases)
   {
      EXPECT_STREQ(c.expected, String(src, c.begin, c.end)()) << c.begin << ".." << c.end;
      String t("previous");
      EXPECT_EQ(STATUS_OK, t.SetFromString(src, c.begin, c.end));
      EXPECT_STREQ(c.expected, t()) << c.begin << ".." << c.end;
   }
}

TEST(StringStorage, UnflattenStopsAtTheFirstNulOrTheSize)
{
   struct Case
   {
      std::string bytes;
      uint32 size;
      const char* expected;
   };
   const Case cases[] = {
      {std::string("abc", 3), 3, "abc"},
      {std::string("ab\0cd", 5), 5, "ab"},
      {std::string("abcdef", 6), 2, "ab"},
      {std::string("\0abc", 4), 4, ""},
      {std::string("a longer text without a terminator", 34), 34, "a longer text without a terminator"},
   };
   for (const Case& c : cases)
   {
      // Copy to an exact-size heap block so a read past the size shows under ASan
      std::vector<uint8> exact(c.bytes.begin(), c.bytes.end());
      String s("old");
      EXPECT_EQ(STATUS_OK, s.Unflatten(exact.data(), c.size));
      EXPECT_STREQ(c.expected, s());
   }
}

TEST(StringStorage, FlattenWritesTheTextAndOneNul)
{
   const String s("flat text");
   EXPECT_EQ(10u, s.FlattenedSize());
   std::vector<uint8> buf(s.FlattenedSize() + 1, 0xAA);
   s.Flatten(buf.data());
   EXPECT_EQ(0, memcmp(buf.data(), "flat text", 10));
   EXPECT_EQ(0xAA, buf[10]);

   String back;
   EXPECT_EQ(STATUS_OK, back.Unflatten(buf.data(), s.FlattenedSize()));
   EXPECT_EQ(s, back);
}

TEST(StringStorageDeathTest, IndexAtOrPastTheLengthAsserts)
{
   // The report goes to the console log; send the child's stdout to stderr where the death test looks
   String s("abc");
   EXPECT_EQ('c', s[2]);
   EXPECT_ASSERTION((void) s[3], "Index Out Of Bounds Exception");
   const String e;
   EXPECT_ASSERTION((void) e[0], "Index Out Of Bounds Exception");
}

// ---------------------------------------------------------------- self reference

TEST(StringSelfReference, AppendingItselfDoublesTheText)
{
   for (const char* text : {"ab", "1234567", "a text long enough to live on the heap"})
   {
      String s(text);
      s += s;
      EXPECT_EQ(std::string(text) + text, S(s));
   }
}

TEST(StringSelfReference, AppendingAPointerIntoItsOwnTextUsesACopy)
{
   String s("abc");
   s += s.Cstr() + 1;
   EXPECT_STREQ("abcbc", s());

   // A heap text filled exactly to its buffer must grow (and move) during the append
   String h("0123456789012345678901234567890");
   ASSERT_EQ(h.Length() + 1, h.GetBufferLength());
   h += h.Cstr() + 20;
   EXPECT_STREQ("012345678901234567890123456789001234567890", h());
   h << h.Cstr();
   EXPECT_STREQ("012345678901234567890123456789001234567890012345678901234567890123456789001234567890", h());
}

TEST(StringSelfReference, AssigningItselfOrPartOfItselfKeepsTheText)
{
   String s("a heap text of some length");
   const String& alias = s;
   s                   = alias;
   EXPECT_STREQ("a heap text of some length", s());
   s = s.Cstr();
   EXPECT_STREQ("a heap text of some length", s());
   s = s.Cstr() + 7;
   EXPECT_STREQ("text of some length", s());
   EXPECT_EQ(STATUS_OK, s.SetCstr(s.Cstr() + 5, 2));
   EXPECT_STREQ("of", s());

   String t("0123456789abcdef");
   EXPECT_EQ(STATUS_OK, t.SetFromString(t, 4, 12));
   EXPECT_STREQ("456789ab", t());
   EXPECT_EQ(STATUS_OK, t.SetFromString(t, 1));
   EXPECT_STREQ("56789ab", t());
}

// ---------------------------------------------------------------- concatenation and removal

TEST(StringConcatenation, OperatorsAppendAndRemove)
{
   String s;
   s += "abc";
   s += String("def");
   s += 'g';
   s << "hi" << (const char*) nullptr;
   EXPECT_STREQ("abcdefghi", s());

   struct Case
   {
      const char* text;
      const char* removed;
      const char* expected;
   };
   const Case strCases[] = {
      {"abcb", "b", "abc"}, {"abab", "ab", "ab"}, {"abc", "abc", ""},
      {"abc", "", "abc"},   {"abc", "x", "abc"},  {"abc", "abcd", "abc"},
   };
   for (const Case& c : strCases)
   {
      String a(c.text);
      a -= String(c.removed);
      EXPECT_STREQ(c.expected, a()) << c.text << " - String " << c.removed;
      String b(c.text);
      b -= c.removed;
      EXPECT_STREQ(c.expected, b()) << c.text << " - " << c.removed;
   }

   String t("abcb");
   t -= 'b';
   EXPECT_STREQ("abc", t());
   t -= 'x';
   EXPECT_STREQ("abc", t());
   t -= (const char*) nullptr;
   EXPECT_STREQ("abc", t());
}

TEST(StringConcatenation, PlusPreallocatesTheWholeResult)
{
   const String a("first part, ");
   const String b("second part");
   const String r = a + b;
   EXPECT_STREQ("first part, second part", r());
   EXPECT_EQ(r.Length() + 1, r.GetBufferLength());

   const String r2 = a + "tail";
   EXPECT_STREQ("first part, tail", r2());
   EXPECT_EQ(r2.Length() + 1, r2.GetBufferLength());
   EXPECT_STREQ("first part, ", (a + (const char*) nullptr)());

   EXPECT_STREQ("ac", ("abc" - String("b"))());
}

// ---------------------------------------------------------------- searching

TEST(StringSearch, IndexOfAndLastIndexOfTable)
{
   enum Op { INDEX_CHAR, INDEX_STR, LAST_CHAR, LAST_STR_FROM, LAST_STR };
   struct Case
   {
      Op op;
      const char* text;
      const char* arg;
      uint32 from;
      int32 expected;
   };
   const Case cases[] = {
      {INDEX_CHAR, "abcabc", "c", 0, 2},
      {INDEX_CHAR, "abcabc", "c", 3, 5},
      {INDEX_CHAR, "abc", "x", 0, -1},
      {INDEX_CHAR, "abc", "a", 3, -1},
      {INDEX_STR, "abcabc", "ca", 0, 2},
      {INDEX_STR, "abcabc", "bc", 2, 4},
      {INDEX_STR, "abc", "x", 5, -1},
      {INDEX_STR, "abc", "", 1, 1},
      {INDEX_STR, "abc", "", 3, -1},
      {INDEX_STR, "abc", "abcd", 0, -1},
      {INDEX_STR, "aab", "ab", 0, 1},
      {INDEX_STR, "", "", 0, -1},
      {INDEX_STR, "xx0123456789x0123456789", "0123456789", 3, 13},
      {INDEX_STR, "aaaaaaaaaaaaaaaaaaab", "aaaaaaaaab", 0, 10},
      {INDEX_STR, "aaaaaaaaaaaaaaaaaaab", "aaaaaaaaabc", 0, -1},
      {LAST_CHAR, "abab", "a", 2, 2},
      {LAST_CHAR, "abba", "a", 2, 3},
      {LAST_CHAR, "aabb", "a", 2, -1},
      {LAST_CHAR, "abab", "a", 0, 2},
      {LAST_CHAR, "abab", "a", 4, -1},
      {LAST_STR_FROM, "abab", "ab", 1, 0},
      {LAST_STR_FROM, "abab", "ab", 3, 2},
      {LAST_STR_FROM, "abab", "ab", 4, -1},
      {LAST_STR_FROM, "abab", "ba", 0, -1},
      {LAST_STR_FROM, "abc", "", 0, 2},
      {LAST_STR, "abab", "ab", 0, 2},
      {LAST_STR, "abab", "abab", 0, 0},
      {LAST_STR, "abab", "ababa", 0, -1},
      {LAST_STR, "abc", "", 0, 2},
      {LAST_STR, "", "", 0, -1},
      {LAST_STR, "xyz", "q", 0, -1},
   };
   for (const Case& c : cases)
   {
      const String s(c.text);
      const String arg(c.arg);
      int32 got = -2, gotStr = -2;
      switch (c.op)
      {
      case INDEX_CHAR:
         got    = s.IndexOf(c.arg[0], c.from);
         gotStr = got;
         break;
      case INDEX_STR:
         got    = s.IndexOf(c.arg, c.from);
         gotStr = s.IndexOf(arg, c.from);
         break;
      case LAST_CHAR:
         got    = s.LastIndexOf(c.arg[0], c.from);
         gotStr = got;
         break;
      case LAST_STR_FROM:
         got    = s.LastIndexOf(c.arg, c.from);
         gotStr = s.LastIndexOf(arg, c.from);
         break;
      case LAST_STR:
         got    = s.LastIndexOf(c.arg);
         gotStr = s.LastIndexOf(arg);
         break;
      }
      EXPECT_EQ(c.expected, got) << "op " << c.op << " on '" << c.text << "' for '" << c.arg << "' from " << c.from;
      EXPECT_EQ(c.expected, gotStr) << "op " << c.op << " (String) on '" << c.text << "' for '" << c.arg << "'";
   }
}

TEST(StringSearch, SearchesNeverReadPastTheText)
{
   // Exactly sized heap text: a search that ran past the NUL would show under ASan
   String s("xxxxxxxxxxxxxxxxab");
   ASSERT_EQ(s.Length() + 1, s.GetBufferLength());
   EXPECT_EQ(-1, s.IndexOf("abc"));
   EXPECT_EQ(-1, s.IndexOf("bz"));
   EXPECT_EQ(16, s.IndexOf("ab", 16));
   EXPECT_EQ(-1, s.LastIndexOf("bq"));
   EXPECT_TRUE(s.EndsWith("ab"));
   EXPECT_FALSE(s.EndsWith("xab"
                           "xxxxxxxxxxxxxxxxxxx"));
}

TEST(StringSearch, StartsEndsAndCounts)
{
   const String s("abcab");
   EXPECT_TRUE(s.StartsWith('a'));
   EXPECT_FALSE(s.StartsWith('b'));
   EXPECT_TRUE(s.EndsWith('b'));
   EXPECT_TRUE(String().StartsWith('\0'));
   EXPECT_FALSE(String().EndsWith('\0'));
   EXPECT_TRUE(s.StartsWith("abc"));
   EXPECT_TRUE(s.StartsWith(""));
   EXPECT_TRUE(s.StartsWith((const char*) nullptr));
   EXPECT_FALSE(s.StartsWith("abcabx"));
   EXPECT_TRUE(s.EndsWith(String("cab")));
   EXPECT_FALSE(s.EndsWith("xabcab"));
   EXPECT_TRUE(String("ABCab").StartsWithIgnoreCase("abc"));
   EXPECT_TRUE(String("ABCab").EndsWithIgnoreCase("CAB"));
   EXPECT_EQ(2, String("xxABcab").IndexOfIgnoreCase("abc"));

   struct Case
   {
      const char* text;
      const char* arg;
      uint32 expected;
   };
   const Case cases[] = {{"aaaa", "aa", 2}, {"aaa", "aa", 1}, {"abcab", "ab", 2},
                         {"abc", "", 0},    {"", "a", 0},     {"abc", "abcd", 0}};
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.expected, String(c.text).GetNumInstancesOf(c.arg)) << c.text << " / " << c.arg;
      EXPECT_EQ(c.expected, String(c.text).GetNumInstancesOf(String(c.arg))) << c.text << " / " << c.arg;
   }
   EXPECT_EQ(3u, String("banana").GetNumInstancesOf('a'));
}

TEST(StringSearch, SubstringForms)
{
   const String s("a/b/c");
   EXPECT_STREQ("c", s.Substring("/")());
   EXPECT_STREQ("c", s.Substring(String("/"))());
   EXPECT_STREQ("abc", String("abc").Substring("/")());
   EXPECT_STREQ("a", String("xa/b").Substring(1, "/")());
   EXPECT_STREQ("b/c", s.Substring(2, "x")());
   EXPECT_STREQ("/b", s.Substring(1, 3)());
   EXPECT_STREQ("", s.Substring(5)());
   EXPECT_STREQ("", s.Substring(9, "/")());
   EXPECT_STREQ("b/c", String("a::b/c").Substring("::")());
}

// ---------------------------------------------------------------- comparison

TEST(StringCompare, EqualityAndOrdering)
{
   const String a("apple");
   const String b("banana");
   const String a2("apple");
   EXPECT_TRUE(a == a2);
   EXPECT_TRUE(a == "apple");
   EXPECT_FALSE(a == "appl");
   EXPECT_TRUE(String() == (const char*) nullptr);
   EXPECT_TRUE(a != b);
   EXPECT_TRUE(a < b);
   EXPECT_TRUE(b > a);
   EXPECT_TRUE(a <= a2);
   EXPECT_TRUE(a >= a2);
   EXPECT_FALSE(a < a);
   EXPECT_FALSE(a > a);
   EXPECT_TRUE(a <= a);
   EXPECT_TRUE(a >= a);
   EXPECT_TRUE(String("ab") < String("abc"));

   EXPECT_TRUE(String("HeLLo").EqualsIgnoreCase("hello"));
   EXPECT_LT(String("abc").CompareToIgnoreCase("ABD"), 0);
   EXPECT_GT(String("b").CompareToIgnoreCase("A"), 0);
   EXPECT_EQ(0, Strcasecmp(nullptr, ""));
}

// ---------------------------------------------------------------- case, whitespace, edits

TEST(StringEdit, CaseAndTrimCopies)
{
   EXPECT_STREQ("mixed 123 text", String("MiXeD 123 Text").ToLowerCase()());
   EXPECT_STREQ("MIXED 123 TEXT", String("MiXeD 123 Text").ToUpperCase()());

   // Bytes at and above 0x80 are passed on as unsigned char and, in the C locale, stay as they are
   const char high[]      = {'a', (char) 0xC4, (char) 0xFF, (char) 0x80, 'Z', 0};
   const char highLower[] = {'a', (char) 0xC4, (char) 0xFF, (char) 0x80, 'z', 0};
   EXPECT_STREQ(highLower, String(high).ToLowerCase()());

   struct Case
   {
      const char* text;
      const char* expected;
   };
   const Case cases[] = {
      {"  a b \t\r\n", "a b"},    {"   ", ""}, {"", ""}, {"\va\f", "\va\f"}, {"\t\vx", "\vx"}, {"x", "x"},
      {"\xA0x\xA0", "\xA0x\xA0"},
   };
   for (const Case& c : cases) EXPECT_STREQ(c.expected, String(c.text).Trim()()) << "'" << c.text << "'";
}

TEST(StringEdit, ReverseAndReplaceChar)
{
   String s("abcde");
   s.Reverse();
   EXPECT_STREQ("edcba", s());
   String one("x");
   one.Reverse();
   EXPECT_STREQ("x", one());

   String t("banana");
   EXPECT_EQ(2u, t.Replace('a', 'o', 2));
   EXPECT_STREQ("bonona", t());
   EXPECT_EQ(1u, t.Replace('a', 'o'));
   EXPECT_STREQ("bonono", t());
   EXPECT_EQ(0u, t.Replace('o', 'o'));
   EXPECT_EQ(0u, t.Replace('q', 'r'));
}

// ---------------------------------------------------------------- hashing

TEST(StringHash, InlineAndHeapCopiesOfOneTextHashAlike)
{
   String heap("this text starts out on the heap");
   heap.TruncateChars(heap.Length() - 4);
   ASSERT_TRUE(heap.IsArrayDynamicallyAllocated());
   const String inlined("this");
   ASSERT_FALSE(inlined.IsArrayDynamicallyAllocated());
   EXPECT_STREQ("this", heap());
   EXPECT_EQ(inlined.HashCode(), heap.HashCode());
   EXPECT_EQ(CalculateHashCode("this", 4, 0), inlined.HashCode());
   EXPECT_EQ(inlined.HashCode(), inlined.CalculateChecksum());
   EXPECT_EQ(0u, String().HashCode());
   EXPECT_NE(String("a").HashCode(), String("b").HashCode());
}

TEST(StringShared, EmptyStringIsOneSharedObject)
{
   EXPECT_EQ(&GetEmptyString(), &GetEmptyString());
   EXPECT_TRUE(GetEmptyString().IsEmpty());
   EXPECT_EQ(8u, GetEmptyString().GetBufferLength());
}

// ---------------------------------------------------------------- allocation failure

TEST(StringAllocationFailure, FailedGrowthLeavesTheTextAsItWas)
{
   const char* longText = "a text that cannot fit into the inline buffer";

   {  // inline -> heap
      String s("short");
      AllocationFailureScope f(1);
      s += longText;
      EXPECT_STREQ("short", s());
      EXPECT_EQ(8u, s.GetBufferLength());
   }
   {  // heap realloc
      String s(longText);
      const uint32 bufLen = s.GetBufferLength();
      {
         AllocationFailureScope f(1);
         s += s;
      }
      EXPECT_STREQ(longText, s());
      EXPECT_EQ(bufLen, s.GetBufferLength());
      {
         AllocationFailureScope f(1);
         s += 'x';
      }
      EXPECT_STREQ(longText, s());
      EXPECT_EQ(bufLen, s.GetBufferLength());
   }
   {  // SetCstr without keeping the text
      String s("keep me");
      AllocationFailureScope f(1);
      EXPECT_EQ(STATUS_ERROR, s.SetCstr(longText));
      EXPECT_STREQ("keep me", s());
   }
   {  // SetFromString, Prealloc and Unflatten pass the failure on
      String s("keep me");
      const String src(longText);
      {
         AllocationFailureScope f(1);
         EXPECT_EQ(STATUS_ERROR, s.SetFromString(src));
      }
      EXPECT_STREQ("keep me", s());
      {
         AllocationFailureScope f(1);
         EXPECT_EQ(STATUS_ERROR, s.Prealloc(100));
      }
      EXPECT_EQ(8u, s.GetBufferLength());
      {
         AllocationFailureScope f(1);
         EXPECT_EQ(STATUS_ERROR, s.Unflatten((const uint8*) longText, 30));
      }
      EXPECT_STREQ("keep me", s());
   }
   {  // a pointer into our own text whose copy fails: nothing appended
      String s(longText);
      AllocationFailureScope f(1);
      s += s.Cstr() + 2;
      EXPECT_STREQ(longText, s());
   }
}

TEST(StringAllocationFailure, SizesBeyondFourGigabytesFailWithoutAllocating)
{
   String s("abc");
   EXPECT_EQ(STATUS_ERROR, s.Prealloc(MUINT32_MAX));
   EXPECT_STREQ("abc", s());
   EXPECT_EQ(8u, s.GetBufferLength());
}
