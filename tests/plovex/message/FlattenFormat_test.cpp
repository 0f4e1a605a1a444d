// Byte-exact vectors of the flattened message form.  The expected bytes are typed in or put
// together by the small builder below, never produced by the writer under test, so a writer
// fault and a matching reader fault cannot hide each other.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "message/Message.h"
#include "util/ByteBuffer.h"
#include "TestSupport.h"

using namespace plovex;

namespace {

typedef std::vector<uint8> Bytes;
typedef plovex_test::ByteBuilder Builder;  // little-endian

uint32 Tc(const char* c)
{
   return ((uint32) (uint8) c[0] << 24) | ((uint32) (uint8) c[1] << 16) | ((uint32) (uint8) c[2] << 8) |
          (uint32) (uint8) c[3];
}

Bytes Flat(const Message& m)
{
   const uint32 n = m.FlattenedSize();
   Bytes b(n + 16, 0xEE);  // guard bytes after the end catch a writer that writes past its size
   m.Flatten(b.data());
   for (uint32 i = n; i < b.size(); i++) EXPECT_EQ(b[i], 0xEE) << "byte written past FlattenedSize() at " << i;
   b.resize(n);
   return b;
}

std::string Hex(const Bytes& b)
{
   std::string s;
   char buf[4];
   for (uint8 c : b)
   {
      snprintf(buf, sizeof(buf), "%02x ", c);
      s += buf;
   }
   return s;
}

MessageRef Read(const Bytes& b)
{
   MessageRef m = GetMessageFromPool();
   EXPECT_EQ(m()->Unflatten(b.data(), (uint32) b.size()), STATUS_OK) << Hex(b);
   return m;
}

Bytes RawBytes(const char* s)
{
   return Bytes(s, s + strlen(s));
}

// A message holding one field of every written type, and the local-only types too.
MessageRef MakeEveryTypeMessage()
{
   MessageRef m = GetMessageFromPool(Tc("ALLT"));
   Message& msg = *m();
   EXPECT_EQ(msg.AddBool("b", true), STATUS_OK);
   EXPECT_EQ(msg.AddBool("b", false), STATUS_OK);
   EXPECT_EQ(msg.AddInt8("i8", -2), STATUS_OK);
   EXPECT_EQ(msg.AddInt16("i16", -300), STATUS_OK);
   EXPECT_EQ(msg.AddInt16("i16", 0x1234), STATUS_OK);
   EXPECT_EQ(msg.AddInt32("i32", -5), STATUS_OK);
   EXPECT_EQ(msg.AddInt64("i64", (int64) 0x0102030405060708LL), STATUS_OK);
   EXPECT_EQ(msg.AddFloat("f", 1.5f), STATUS_OK);
   EXPECT_EQ(msg.AddDouble("d", -0.25), STATUS_OK);
   EXPECT_EQ(msg.AddPointer("ptr", &msg), STATUS_OK);  // never written
   EXPECT_EQ(msg.AddPoint("pt", Point(1.0f, -2.0f)), STATUS_OK);
   EXPECT_EQ(msg.AddRect("r", Rect(1.0f, 2.0f, 3.0f, 4.0f)), STATUS_OK);
   EXPECT_EQ(msg.AddString("s", "hi"), STATUS_OK);
   EXPECT_EQ(msg.AddString("s", ""), STATUS_OK);
   MessageRef sub = GetMessageFromPool(Tc("SUBM"));
   EXPECT_EQ(sub()->AddInt32("x", 9), STATUS_OK);
   EXPECT_EQ(msg.AddMessage("m", sub), STATUS_OK);
   EXPECT_EQ(msg.AddTag("tag", RefCountableRef(sub)), STATUS_OK);  // never written
   const Bytes abc = RawBytes("abc");
   EXPECT_EQ(msg.AddData("raw", B_RAW_TYPE, abc.data(), (uint32) abc.size()), STATUS_OK);
   EXPECT_EQ(msg.AddFlat("raw", FlatCountableRef(GetByteBufferFromPool(0))), STATUS_OK);
   const Bytes z = RawBytes("Z");
   EXPECT_EQ(msg.AddData("unk", Tc("abcd"), z.data(), (uint32) z.size()), STATUS_OK);
   return m;
}

Bytes EveryTypeBytes()
{
   Builder sub;
   sub.Header(Tc("SUBM"), 1).Entry("x", "LONG", Builder().U32(9));
   return Builder()
      .Header(Tc("ALLT"), 14)
      .Entry("b", "BOOL", Builder().U8(1).U8(0))
      .Entry("i8", "BYTE", Builder().U8(0xFE))
      .Entry("i16", "SHRT", Builder().U16((uint16) -300).U16(0x1234))
      .Entry("i32", "LONG", Builder().U32((uint32) -5))
      .Entry("i64", "LLNG", Builder().U64(0x0102030405060708ULL))
      .Entry("f", "FLOT", Builder().F32(1.5f))
      .Entry("d", "DBLE", Builder().F64(-0.25))
      .Entry("pt", "BPNT", Builder().F32(1.0f).F32(-2.0f))
      .Entry("r", "RECT", Builder().F32(1.0f).F32(2.0f).F32(3.0f).F32(4.0f))
      .Entry("s", "CSTR", Builder().U32(2).SizedString("hi").SizedString(""))
      .Entry("m", "MSGG", Builder().Sized(sub))
      .Entry("raw", "RAWT", Builder().U32(2).Sized(RawBytes("abc")).Sized(Bytes()))
      .Entry("unk", "abcd", Builder().U32(1).Sized(RawBytes("Z")))
      // A field with the empty name: every name carries its zero byte, so N is 1.
      .Entry("", "LONG", Builder().U32(77));
}

}  // namespace

TEST(FlattenFormat, SmallVectorsTypedIn)
{
   struct Case
   {
      const char* what;
      Bytes expected;
      MessageRef msg;
   };
   std::vector<Case> cases;

   cases.push_back({"empty message", {0x30, 0x30, 0x4D, 0x50, 0, 0, 0, 0, 0, 0, 0, 0}, GetMessageFromPool(0)});

   MessageRef x = GetMessageFromPool(7);
   ASSERT_EQ(x()->AddInt32("x", 5), STATUS_OK);
   cases.push_back({"what 7, x=5",
                    {0x30, 0x30, 0x4D, 0x50, 0x07, 0,    0,    0,    0x01, 0, 0, 0,    0x02, 0, 0,
                     0,    0x78, 0x00, 0x47, 0x4E, 0x4F, 0x4C, 0x04, 0,    0, 0, 0x05, 0,    0, 0},
                    x});

   MessageRef local = GetMessageFromPool(0x01020304);
   ASSERT_EQ(local()->AddPointer("p", local()), STATUS_OK);
   ASSERT_EQ(local()->AddTag("t", RefCountableRef(x)), STATUS_OK);
   cases.push_back({"only local fields", {0x30, 0x30, 0x4D, 0x50, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0}, local});

   MessageRef emptyRaw  = GetMessageFromPool(0);
   AbstractDataArray* a = emptyRaw()->GetOrCreateArray("r", B_RAW_TYPE);
   ASSERT_NE(a, nullptr);
   ASSERT_EQ(a->AddDataItem(nullptr, sizeof(FlatCountableRef)), STATUS_OK);  // one empty reference
   cases.push_back({"raw field with one empty reference",
                    {0x30, 0x30, 0x4D, 0x50, 0,   0, 0, 0, 1, 0, 0, 0, 0x02, 0, 0, 0, 'r',
                     0,    'T',  'W',  'A',  'R', 8, 0, 0, 0, 1, 0, 0, 0,    0, 0, 0, 0},
                    emptyRaw});

   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(c.msg()->FlattenedSize(), (uint32) c.expected.size());
      EXPECT_EQ(Hex(Flat(*c.msg())), Hex(c.expected));
   }

   // Read back: the local fields are gone, the empty reference comes back as an empty buffer.
   MessageRef x2 = Read(cases[1].expected);
   EXPECT_EQ(x2()->what, 7u);
   EXPECT_EQ(x2()->GetNumNames(), 1u);
   EXPECT_EQ(x2()->GetInt32("x"), 5);
   EXPECT_EQ(Read(cases[2].expected)()->GetNumNames(), 0u);
   MessageRef raw2 = Read(cases[3].expected);
   FlatCountableRef item;
   ASSERT_EQ(raw2()->FindFlat("r", 0, item), STATUS_OK);
   ASSERT_NE(item(), nullptr);
   EXPECT_EQ(item()->FlattenedSize(), 0u);
}

TEST(FlattenFormat, EveryFieldTypeWritesAndReadsTheSameBytes)
{
   MessageRef m         = MakeEveryTypeMessage();
   const Bytes expected = EveryTypeBytes();
   ASSERT_EQ(m()->AddInt32("", 77), STATUS_OK);

   EXPECT_EQ(m()->FlattenedSize(), (uint32) expected.size());
   EXPECT_EQ(Hex(Flat(*m())), Hex(expected));

   // The reader on its own: every value where it belongs.
   MessageRef r       = Read(expected);
   const Message& msg = *r();
   EXPECT_EQ(msg.what, Tc("ALLT"));
   EXPECT_EQ(msg.GetNumNames(), 14u);
   bool bv = false;
   const void* p;
   ASSERT_EQ(msg.FindData("b", B_BOOL_TYPE, 0, &p), STATUS_OK);
   memcpy(&bv, p, 1);
   EXPECT_TRUE(bv);
   ASSERT_EQ(msg.FindData("b", B_BOOL_TYPE, 1, &p), STATUS_OK);
   memcpy(&bv, p, 1);
   EXPECT_FALSE(bv);
   EXPECT_EQ(msg.GetInt8("i8"), -2);
   EXPECT_EQ(msg.GetInt16("i16", 0, 0), -300);
   EXPECT_EQ(msg.GetInt16("i16", 0, 1), 0x1234);
   EXPECT_EQ(msg.GetInt32("i32"), -5);
   int64 i64 = 0;
   EXPECT_EQ(msg.FindInt64("i64", i64), STATUS_OK);
   EXPECT_EQ(i64, (int64) 0x0102030405060708LL);
   EXPECT_EQ(msg.GetFloat("f"), 1.5f);
   ASSERT_EQ(msg.FindData("d", B_DOUBLE_TYPE, 0, &p), STATUS_OK);
   double dv;
   memcpy(&dv, p, 8);
   EXPECT_EQ(dv, -0.25);
   EXPECT_EQ(msg.GetPoint("pt").y(), -2.0f);
   Rect rv;
   ASSERT_EQ(msg.FindRect("r", rv), STATUS_OK);
   EXPECT_EQ(rv.bottom(), 4.0f);
   EXPECT_EQ(msg.GetString("s", "?", 0), "hi");
   EXPECT_EQ(msg.GetString("s", "?", 1), "");
   EXPECT_FALSE(msg.HasName("ptr"));
   EXPECT_FALSE(msg.HasName("tag"));
   MessageRef sub = msg.GetMessage("m");
   ASSERT_NE(sub(), nullptr);
   EXPECT_EQ(sub()->what, Tc("SUBM"));
   EXPECT_EQ(sub()->GetInt32("x"), 9);
   uint32 tc = 0, n = 0;
   ASSERT_EQ(msg.GetInfo("unk", &tc, &n), STATUS_OK);
   EXPECT_EQ(tc, Tc("abcd"));
   EXPECT_EQ(n, 1u);
   EXPECT_EQ(msg.GetInt32(""), 77);

   // And the two agree: what was read equals what was built, apart from the local fields.
   ASSERT_EQ(m()->RemoveName("ptr"), STATUS_OK);
   ASSERT_EQ(m()->RemoveName("tag"), STATUS_OK);
   EXPECT_TRUE(msg == *m());
}

TEST(FlattenFormat, ThreeLevelsOfNesting)
{
   // top (what 1) holds "a" = [mid1, mid2]; mid1 holds "leaf" = [leaf]; leaf holds "v" = "deep".
   Builder leaf;
   leaf.Header(3, 1).Entry("v", "CSTR", Builder().U32(1).SizedString("deep"));
   Builder mid1;
   mid1.Header(2, 2).Entry("leaf", "MSGG", Builder().Sized(leaf)).Entry("n", "SHRT", Builder().U16(7));
   Builder mid2;
   mid2.Header(22, 0);
   Builder top;
   top.Header(1, 2)
      .Entry("a", "MSGG", Builder().Sized(mid1).Sized(mid2))
      .Entry("z", "BYTE", Builder().U8(1).U8(2).U8(3));

   MessageRef l = GetMessageFromPool(3);
   ASSERT_EQ(l()->AddString("v", "deep"), STATUS_OK);
   MessageRef m1 = GetMessageFromPool(2);
   ASSERT_EQ(m1()->AddMessage("leaf", l), STATUS_OK);
   ASSERT_EQ(m1()->AddInt16("n", 7), STATUS_OK);
   MessageRef m2 = GetMessageFromPool(22);
   MessageRef t  = GetMessageFromPool(1);
   ASSERT_EQ(t()->AddMessage("a", m1), STATUS_OK);
   ASSERT_EQ(t()->AddMessage("a", m2), STATUS_OK);
   for (int8 i = 1; i <= 3; i++) ASSERT_EQ(t()->AddInt8("z", i), STATUS_OK);

   EXPECT_EQ(Hex(Flat(*t())), Hex(top));
   MessageRef r = Read(top);
   EXPECT_TRUE(*r() == *t());
   MessageRef rm1, rl;
   ASSERT_EQ(r()->FindMessage("a", 0, rm1), STATUS_OK);
   ASSERT_EQ(rm1()->FindMessage("leaf", rl), STATUS_OK);
   EXPECT_EQ(rl()->GetString("v"), "deep");
   EXPECT_EQ(r()->GetNumValuesInName("a"), 2u);
}

TEST(FlattenFormat, UnknownTypeCodesSurviveAReadAndAWrite)
{
   struct Case
   {
      const char* what;
      Bytes in;
   };
   const Case cases[] = {
      {"empty payload of an unknown code", Builder().Header(0, 1).Entry("u", "abcd", Builder().U32(0))},
      {"items of an unknown code",
       Builder().Header(9, 1).Entry("q", "\x01\x02\x03\x04", Builder().U32(2).Sized(RawBytes("xyz")).Sized(Bytes()))},
      {"raw data next to an unknown code", Builder()
                                              .Header(9, 2)
                                              .Entry("r", "RAWT", Builder().U32(1).Sized(RawBytes("1")))
                                              .Entry("s", "zzzz", Builder().U32(1).Sized(RawBytes("1")))},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      MessageRef m = Read(c.in);
      EXPECT_EQ(Hex(Flat(*m())), Hex(c.in));
   }

   // The code is the field's type, distinct from "RAWT" for lookups.
   MessageRef m = Read(cases[0].in);
   EXPECT_TRUE(m()->HasName("u", Tc("abcd")));
   EXPECT_FALSE(m()->HasName("u", B_RAW_TYPE));
   EXPECT_EQ(m()->GetNumValuesInName("u"), 0u);
}

TEST(FlattenFormat, ReaderQuirksOfValidInput)
{
   struct Case
   {
      const char* what;
      Bytes in;
      Bytes rewritten;
   };
   const Case cases[] = {
      // A repeated name of the same type replaces the values, keeping its first place.
      {"repeated name replaces",
       Builder()
          .Header(0, 3)
          .Entry("a", "LONG", Builder().U32(1))
          .Entry("b", "BYTE", Builder().U8(5))
          .Entry("a", "LONG", Builder().U32(2)),
       Builder().Header(0, 2).Entry("a", "LONG", Builder().U32(2)).Entry("b", "BYTE", Builder().U8(5))},
      // Bytes after the last entry are ignored.
      {"trailing bytes ignored", Builder().Header(4, 1).Entry("a", "BOOL", Builder().U8(7)).U32(0xDEADBEEF),
       Builder().Header(4, 1).Entry("a", "BOOL", Builder().U8(1))},
      // A name is its characters up to the first zero byte.
      {"name stops at zero", Builder().Header(0, 1).U32(4).Text("ab").U8(0).Text("c").Tc("LONG").U32(4).U32(3),
       Builder().Header(0, 1).Entry("ab", "LONG", Builder().U32(3))},
      {"name without zero byte", Builder().Header(0, 1).U32(2).Text("ab").Tc("LONG").U32(4).U32(3),
       Builder().Header(0, 1).Entry("ab", "LONG", Builder().U32(3))},
      {"name length 0", Builder().Header(0, 1).U32(0).Tc("LONG").U32(4).U32(3),
       Builder().Header(0, 1).Entry("", "LONG", Builder().U32(3))},
      // Empty payloads give fields with no values.
      {"empty payloads",
       Builder()
          .Header(0, 5)
          .Entry("l", "LONG", Bytes())
          .Entry("b", "BOOL", Bytes())
          .Entry("p", "BPNT", Bytes())
          .Entry("r", "RECT", Bytes())
          .Entry("m", "MSGG", Bytes()),
       Builder()
          .Header(0, 5)
          .Entry("l", "LONG", Bytes())
          .Entry("b", "BOOL", Bytes())
          .Entry("p", "BPNT", Bytes())
          .Entry("r", "RECT", Bytes())
          .Entry("m", "MSGG", Bytes())},
      // Bytes after the last string of a string payload are ignored.
      {"string payload tail ignored",
       Builder().Header(0, 1).Entry("s", "CSTR", Builder().U32(1).SizedString("a").U8(9)),
       Builder().Header(0, 1).Entry("s", "CSTR", Builder().U32(1).SizedString("a"))},
      // A string is its characters up to the first zero within its size.
      {"string stops at zero",
       Builder().Header(0, 1).Entry("s", "CSTR", Builder().U32(1).U32(4).Text("a").U8(0).Text("bc")),
       Builder().Header(0, 1).Entry("s", "CSTR", Builder().U32(1).SizedString("a"))},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      MessageRef m = Read(c.in);
      EXPECT_EQ(Hex(Flat(*m())), Hex(c.rewritten));
   }
}
