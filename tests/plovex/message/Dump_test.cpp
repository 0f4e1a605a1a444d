// The text dump of a message, line by line, and the message checksum: its arithmetic, worked
// out here from the hash of each name and the values, and its independence of field order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "message/Message.h"
#include "support/Hashing.h"
#include "util/ByteBuffer.h"
#include "TestSupport.h"

using namespace plovex;

namespace {

uint32 Tc(const char* c)
{
   return ((uint32) (uint8) c[0] << 24) | ((uint32) (uint8) c[1] << 16) | ((uint32) (uint8) c[2] << 8) |
          (uint32) (uint8) c[3];
}
uint32 NameSum(const char* s)
{
   return CalculateHashCode(s, (uint32) strlen(s), 0);
}

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...)
{
   char buf[512];
   va_list args;
   va_start(args, fmt);
   vsnprintf(buf, sizeof(buf), fmt, args);
   va_end(args);
   return buf;
}

// One field's term of the message checksum.
uint32 FieldTerm(const char* name, uint32 arraySum)
{
   const uint32 k = NameSum(name);
   return k + ((k == 0) ? 1 : 0) + k * arraySum;
}

}  // namespace

TEST(MessageDump, LinesOfAFlatMessage)
{
   Message m(Tc("TEST"));
   ASSERT_EQ(m.AddInt32("x", 5), STATUS_OK);
   ASSERT_EQ(m.AddInt32("x", -7), STATUS_OK);
   ASSERT_EQ(m.AddString("s", "hi"), STATUS_OK);

   const uint32 longSum = Tc("LONG") + 2 + 1 * 5 + 2 * (uint32) -7;
   const uint32 strSum  = Tc("CSTR") + 1 + NameSum("hi");
   const uint32 msgSum  = Tc("TEST") + FieldTerm("x", longSum) + FieldTerm("s", strSum);
   ASSERT_EQ(m.CalculateChecksum(), msgSum);

   const std::string expected =
      Fmt("Message:  what='TEST' (1413829460/0x54455354), entryCount=2, flatSize=59 checksum=%u\n", msgSum) +
      Fmt("  Entry: Name=[x], GetNumItems()=2, TypeCode()='LONG' (1280265799) flatSize=8 checksum=%u\n", longSum) +
      "    0. [5]\n"
      "    1. [-7]\n" +
      Fmt("  Entry: Name=[s], GetNumItems()=1, TypeCode()='CSTR' (1129534546) flatSize=11 checksum=%u\n", strSum) +
      "    0. [hi]\n";
   EXPECT_EQ(std::string(m.ToString().Cstr()), expected);

   // Appending keeps what was there; the indent goes before every line.
   String s("head\n");
   m.AddToString(s, MUINT32_MAX, 2);
   std::string indented = "head\n";
   size_t start         = 0;
   while (start < expected.size())
   {
      const size_t nl = expected.find('\n', start);
      indented += "  " + expected.substr(start, nl + 1 - start);
      start = nl + 1;
   }
   EXPECT_EQ(std::string(s.Cstr()), indented);

   // PrintToStream writes the same text.
   EXPECT_EQ(plovex_test::PrintedBy([&](FILE* f) { m.PrintToStream(f); }), expected);
}

TEST(MessageDump, WhatCodesAndTypeCodesPrintable)
{
   struct Case
   {
      uint32 what;
      const char* line;
   };
   const Case cases[] = {
      {0, "Message:  what='\?\?\?\?' (0/0x0), entryCount=0, flatSize=12 checksum=0\n"},
      {Tc("LONG"), "Message:  what='LONG' (1280265799/0x4c4f4e47), entryCount=0, flatSize=12 checksum=1280265799\n"},
      {0xFFFFFFFF, "Message:  what='\?\?\?\?' (-1/0xffffffff), entryCount=0, flatSize=12 checksum=4294967295\n"},
      {0x41007E7F, "Message:  what='A?~?' (1090551423/0x41007e7f), entryCount=0, flatSize=12 checksum=1090551423\n"},
   };
   for (const Case& c : cases)
   {
      Message m(c.what);
      EXPECT_EQ(std::string(m.ToString().Cstr()), c.line);
   }

   // An unprintable type code in an entry line.
   Message m(1);
   const uint8 b = 1;
   ASSERT_EQ(m.AddData("u", 0x01626364, &b, 1), STATUS_OK);
   EXPECT_NE(std::string(m.ToString().Cstr()).find("TypeCode()='?bcd' (23225188)"), std::string::npos)
      << m.ToString().Cstr();
}

TEST(MessageDump, ValuesOfEachArrayKind)
{
   Message m(1);
   ASSERT_EQ(m.AddBool("b", true), STATUS_OK);
   ASSERT_EQ(m.AddInt64("l", -3), STATUS_OK);
   ASSERT_EQ(m.AddFloat("f", 0.5f), STATUS_OK);
   ASSERT_EQ(m.AddPoint("p", Point(1.0f, 2.0f)), STATUS_OK);
   ASSERT_EQ(m.AddRect("r", Rect(1.0f, 2.0f, 3.0f, 4.0f)), STATUS_OK);
   uint8 twelve[12];
   for (int i = 0; i < 12; i++) twelve[i] = (uint8) (i * 17);
   ASSERT_EQ(m.AddData("raw", B_RAW_TYPE, twelve, 12), STATUS_OK);
   ASSERT_EQ(m.AddFlat("raw", FlatCountableRef(GetByteBufferFromPool(0))), STATUS_OK);
   ASSERT_EQ(m.AddData("raw", B_RAW_TYPE, twelve, 3), STATUS_OK);

   const std::string text = m.ToString().Cstr();
   const char* lines[]    = {
         "    0. [1]\n",
         "    0. [-3]\n",
         "    0. [0.500000]\n",
         "    0. Point: 1.000000 2.000000\n",
         "    0. Rect: leftTop=(1.000000,2.000000) rightBottom=(3.000000,4.000000)\n",
         "    0. [flattenedSize=12] [00 11 22 33 44 55 66 77 88 99 ...]\n",
         "    1. [flattenedSize=0] \n",
         "    2. [flattenedSize=3] [00 11 22]\n",
   };
   for (const char* l : lines) EXPECT_NE(text.find(l), std::string::npos) << l << "\nin:\n" << text;
}

TEST(MessageDump, NestedMessagesFollowTheRecursionLevel)
{
   MessageRef inner = GetMessageFromPool(Tc("INNR"));
   ASSERT_EQ(inner()->AddInt8("k", 4), STATUS_OK);
   MessageRef mid = GetMessageFromPool(Tc("MIDL"));
   ASSERT_EQ(mid()->AddMessage("in", inner), STATUS_OK);
   Message top(Tc("TOPP"));
   ASSERT_EQ(top.AddMessage("mid", mid), STATUS_OK);

   const uint32 innerSize = 12 + 12 + 2 + 1;
   const uint32 midSize   = 12 + 12 + 3 + 4 + innerSize;
   const std::string midSummary =
      Fmt("    0. [what='MIDL' (%i/0x%x), flattenedSize=%u, numFields=1]\n", (int) Tc("MIDL"), Tc("MIDL"), midSize);
   const std::string innerSummary = Fmt("       0. [what='INNR' (%i/0x%x), flattenedSize=%u, numFields=1]\n",
                                        (int) Tc("INNR"), Tc("INNR"), innerSize);

   struct Case
   {
      uint32 level;
      bool midDump;
      bool innerDump;
   };
   const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {MUINT32_MAX, true, true}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.level);
      const std::string text = top.ToString(c.level).Cstr();
      EXPECT_NE(text.find(midSummary), std::string::npos) << text;
      EXPECT_EQ(text.find("   Message:  what='MIDL'") != std::string::npos, c.midDump) << text;
      EXPECT_EQ(text.find(innerSummary) != std::string::npos, c.midDump) << text;
      EXPECT_EQ(text.find("      Message:  what='INNR'") != std::string::npos, c.innerDump) << text;
      EXPECT_EQ(text.find("          0. [4]\n") != std::string::npos, c.innerDump) << text;
   }

   // An empty nested reference.
   AbstractDataArray* a = top.GetOrCreateArray("mid", B_MESSAGE_TYPE);
   ASSERT_NE(a, nullptr);
   ASSERT_EQ(a->AddDataItem(nullptr, sizeof(MessageRef)), STATUS_OK);
   EXPECT_NE(std::string(top.ToString().Cstr()).find("    1. [NULL]\n"), std::string::npos);
}

TEST(MessageChecksum, Arithmetic)
{
   MessageRef sub = GetMessageFromPool(9);
   ASSERT_EQ(sub()->AddInt16("h", -2), STATUS_OK);
   const uint32 subSum = 9 + FieldTerm("h", Tc("SHRT") + 1 + (uint32) -2);

   struct Case
   {
      const char* what;
      MessageRef msg;
      uint32 flagFalse;
      uint32 flagTrue;
   };
   std::vector<Case> cases;

   cases.push_back({"empty", GetMessageFromPool(1234), 1234, 1234});

   MessageRef longs = GetMessageFromPool(0);
   ASSERT_EQ(longs()->AddInt32("n", 5), STATUS_OK);
   ASSERT_EQ(longs()->AddInt32("n", 7), STATUS_OK);
   const uint32 longTerm = FieldTerm("n", 0x4C4F4E47u + 2 + 1 * 5 + 2 * 7);
   cases.push_back({"longs", longs, longTerm, longTerm});

   // The empty name hashes to 0: it adds 1 and nothing from its values.
   MessageRef noName = GetMessageFromPool(10);
   ASSERT_EQ(NameSum(""), 0u);
   ASSERT_EQ(noName()->AddInt32("", 99), STATUS_OK);
   cases.push_back({"empty name", noName, 11, 11});

   // A pointer field counts only when asked for, as its type code plus its count.
   MessageRef ptr = GetMessageFromPool(20);
   ASSERT_EQ(ptr()->AddPointer("p", &cases), STATUS_OK);
   ASSERT_EQ(ptr()->AddPointer("p", nullptr), STATUS_OK);
   cases.push_back({"pointer", ptr, 20, 20 + FieldTerm("p", Tc("PNTR") + 2)});

   MessageRef tag = GetMessageFromPool(21);
   ASSERT_EQ(tag()->AddTag("t", RefCountableRef(sub)), STATUS_OK);
   cases.push_back({"tag", tag, 21, 21 + FieldTerm("t", Tc("MTAG") + 1)});

   // Nested messages weigh in with their own checksum; an empty reference adds nothing.
   MessageRef nest = GetMessageFromPool(30);
   ASSERT_EQ(nest()->AddMessage("m", sub), STATUS_OK);
   AbstractDataArray* a = nest()->GetOrCreateArray("m", B_MESSAGE_TYPE);
   ASSERT_EQ(a->AddDataItem(nullptr, sizeof(MessageRef)), STATUS_OK);
   ASSERT_EQ(nest()->AddMessage("m", sub), STATUS_OK);
   const uint32 nestTerm = FieldTerm("m", Tc("MSGG") + 3 + 1 * subSum + 3 * subSum);
   cases.push_back({"nested", nest, 30 + nestTerm, 30 + nestTerm});

   // Raw data: the same bytes under another code sum differently.
   const uint8 bytes[] = {1, 2, 3};
   MessageRef raw      = GetMessageFromPool(40);
   ASSERT_EQ(raw()->AddData("r", B_RAW_TYPE, bytes, 3), STATUS_OK);
   ASSERT_EQ(raw()->AddData("q", Tc("qqqq"), bytes, 3), STATUS_OK);
   const uint32 bytesSum = CalculateHashCode(bytes, 3, 0);
   const uint32 rawSum   = 40 + FieldTerm("r", B_RAW_TYPE + 1 + bytesSum) + FieldTerm("q", Tc("qqqq") + 1 + bytesSum);
   cases.push_back({"raw", raw, rawSum, rawSum});

   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(c.msg()->CalculateChecksum(), c.flagFalse);
      EXPECT_EQ(c.msg()->CalculateChecksum(false), c.flagFalse);
      EXPECT_EQ(c.msg()->CalculateChecksum(true), c.flagTrue);
   }
}

TEST(MessageChecksum, IndependentOfFieldOrderButNotOfContent)
{
   typedef void (*Adder)(Message&);
   const Adder adders[] = {
      [](Message& m) {
         (void) m.AddInt32("a", 1);
         (void) m.AddInt32("a", 2);
      },
      [](Message& m) { (void) m.AddString("b", "text"); },
      [](Message& m) { (void) m.AddFloat("c", 2.5f); },
      [](Message& m) {
         MessageRef s = GetMessageFromPool(3);
         (void) s()->AddBool("x", true);
         (void) m.AddMessage("d", s);
      },
      [](Message& m) { (void) m.AddPoint("e", Point(1.0f, 2.0f)); },
   };
   const uint32 n = sizeof(adders) / sizeof(adders[0]);
   uint32 order[n];
   for (uint32 i = 0; i < n; i++) order[i] = i;

   Message first(77);
   for (uint32 i = 0; i < n; i++) adders[i](first);
   const uint32 expected = first.CalculateChecksum();

   // Every order of the five fields.
   uint32 permutations = 0;
   do {
      Message m(77);
      for (uint32 i = 0; i < n; i++) adders[order[i]](m);
      EXPECT_EQ(m.CalculateChecksum(), expected);
      permutations++;
   } while (std::next_permutation(order, order + n));
   EXPECT_EQ(permutations, 120u);

   // One change anywhere shows.
   typedef void (*Change)(Message&);
   const Change changes[] = {
      [](Message& m) { m.what++; },
      [](Message& m) { (void) m.ReplaceInt32(false, "a", 1, 3); },
      [](Message& m) {
         (void) m.ReplaceInt32(false, "a", 0, 2);
         (void) m.ReplaceInt32(false, "a", 1, 1);
      },  // values swapped
      [](Message& m) { (void) m.ReplaceString(false, "b", 0, "texT"); },
      [](Message& m) { (void) m.Rename("c", "cc"); },
      [](Message& m) {
         MessageRef s;
         (void) m.FindMessage("d", s);
         (void) s()->ReplaceBool(false, "x", 0, false);
      },
      [](Message& m) { (void) m.RemoveName("e"); },
   };
   for (const Change& ch : changes)
   {
      Message m(77);
      for (uint32 i = 0; i < n; i++) adders[i](m);
      ch(m);
      EXPECT_NE(m.CalculateChecksum(), expected);
   }
}
