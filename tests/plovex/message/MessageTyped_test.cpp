// Message typed access beside the per-type families: the raw-byte, flattenable,
// conditional-add and defaulted-get forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "message/Message.h"
#include "message/FieldArrays.h"

using namespace plovex;

namespace {

// A flattenable object of any type code, for the flattenable-reference forms.
class CodedFlat : public FlatCountable
{
public:
   explicit CodedFlat(uint32 tc = 0x61626364)
      : _tc(tc)
   {}
   bool IsFixedSize() const override { return true; }
   uint32 TypeCode() const override { return _tc; }
   uint32 FlattenedSize() const override { return 4; }
   void Flatten(uint8* buffer) const override { memset(buffer, 0x5A, 4); }
   StatusCode Unflatten(const uint8*, uint32) override { return STATUS_ERROR; }

private:
   uint32 _tc;
};

FlatCountableRef NewBuffer(std::initializer_list<uint8> l)
{
   std::vector<uint8> v(l);
   return FlatCountableRef(new ByteBuffer((uint32) v.size(), v.data()));
}

std::vector<int32> Longs(const Message& m, const char* name)
{
   std::vector<int32> ret;
   int32 v;
   for (uint32 i = 0; m.FindInt32(name, i, v) == STATUS_OK; i++) ret.push_back(v);
   return ret;
}
typedef std::vector<int32> IV;
// ---- the forms beside the families ----

TEST(MessageTyped, FindVariants)
{
   Message m;
   ASSERT_EQ(m.AddInt8("i8", -1), STATUS_OK);
   ASSERT_EQ(m.AddInt16("i16", -2), STATUS_OK);
   ASSERT_EQ(m.AddInt32("i32", -3), STATUS_OK);
   ASSERT_EQ(m.AddInt64("i64", -4), STATUS_OK);
   ASSERT_EQ(m.AddString("s", "abc"), STATUS_OK);
   ASSERT_EQ(m.AddString("s", "def"), STATUS_OK);

   // Unsigned outputs receive the same bits; index-less forms read value 0.
   uint8 u8   = 0;
   uint16 u16 = 0;
   uint32 u32 = 0;
   uint64 u64 = 0;
   EXPECT_EQ(m.FindInt8("i8", u8), STATUS_OK);
   EXPECT_EQ(u8, 0xFFu);
   EXPECT_EQ(m.FindInt16("i16", u16), STATUS_OK);
   EXPECT_EQ(u16, 0xFFFEu);
   EXPECT_EQ(m.FindInt32("i32", u32), STATUS_OK);
   EXPECT_EQ(u32, 0xFFFFFFFDu);
   EXPECT_EQ(m.FindInt64("i64", u64), STATUS_OK);
   EXPECT_EQ(u64, 0xFFFFFFFFFFFFFFFCull);
   int64 i64 = 0;
   EXPECT_EQ(m.FindInt64("i64", i64), STATUS_OK);
   EXPECT_EQ(i64, -4);

   String copy;
   const String* ptr = nullptr;
   const char* chars = nullptr;
   EXPECT_EQ(m.FindString("s", copy), STATUS_OK);
   EXPECT_STREQ(copy.Cstr(), "abc");
   EXPECT_EQ(m.FindString("s", 1, ptr), STATUS_OK);
   EXPECT_STREQ(ptr->Cstr(), "def");
   EXPECT_EQ(m.FindString("s", 1, chars), STATUS_OK);
   EXPECT_STREQ(chars, "def");
   EXPECT_EQ(m.FindString("s", chars), STATUS_OK);
   EXPECT_STREQ(chars, "abc");
   EXPECT_EQ(m.FindString("s", 2, chars), STATUS_ERROR);
   EXPECT_STREQ(chars, "abc");
   EXPECT_EQ(m.FindString("i32", copy), STATUS_ERROR);
}

TEST(MessageTyped, FindMessageIntoAMessage)
{
   Message m;
   MessageRef inner(new Message(5));
   ASSERT_EQ(inner()->AddInt32("x", 1), STATUS_OK);
   ASSERT_EQ(m.AddMessage("m", inner), STATUS_OK);

   Message out;
   ASSERT_EQ(m.FindMessage("m", out), STATUS_OK);
   EXPECT_TRUE(out == *inner());
   ASSERT_EQ(out.AddInt32("x", 2), STATUS_OK);
   EXPECT_EQ(inner()->GetNumValuesInName("x"), 1u);  // a deep copy

   // An empty stored reference is found as a reference but not as a message.
   ASSERT_EQ(m.AddData("empty", B_MESSAGE_TYPE, nullptr, sizeof(MessageRef)), STATUS_OK);
   MessageRef r = inner;
   EXPECT_EQ(m.FindMessage("empty", r), STATUS_OK);
   EXPECT_EQ(r(), nullptr);
   EXPECT_EQ(m.FindMessage("empty", out), STATUS_ERROR);

   // Copying a nested message over the message that holds it.
   inner.Reset();
   ASSERT_EQ(m.FindMessage("m", m), STATUS_OK);
   EXPECT_EQ(m.what, 5u);
   EXPECT_EQ(Longs(m, "x"), (IV{1}));
   EXPECT_FALSE(m.HasName("m"));
}

TEST(MessageTyped, EmptyReferencesAreRefused)
{
   Message m;
   EXPECT_EQ(m.AddTag("t", RefCountableRef()), STATUS_ERROR);
   EXPECT_EQ(m.PrependTag("t", RefCountableRef()), STATUS_ERROR);
   EXPECT_EQ(m.AddMessage("m", MessageRef()), STATUS_ERROR);
   EXPECT_EQ(m.PrependMessage("m", MessageRef()), STATUS_ERROR);
   EXPECT_EQ(m.AddFlat("f", FlatCountableRef()), STATUS_ERROR);
   EXPECT_EQ(m.PrependFlat("f", FlatCountableRef()), STATUS_ERROR);
   EXPECT_EQ(m.ReplaceTag(true, "t", 0, RefCountableRef()), STATUS_ERROR);
   EXPECT_EQ(m.ReplaceMessage(true, "m", 0, MessageRef()), STATUS_ERROR);
   EXPECT_EQ(m.ReplaceFlat(true, "f", 0, FlatCountableRef()), STATUS_ERROR);
   EXPECT_FALSE(m.HasFields());
}

TEST(MessageTyped, AddFlatChoosesTheFieldByTheObjectsCode)
{
   struct Case
   {
      const char* name;
      FlatCountableRef obj;
      StatusCode status;
      uint32 fieldType;
   };
   const Case cases[] = {
      {"byte buffer", NewBuffer({1, 2}), STATUS_OK, B_RAW_TYPE},
      {"message", FlatCountableRef(new Message(3)), STATUS_OK, B_MESSAGE_TYPE},
      {"unknown code", FlatCountableRef(new CodedFlat(0x61626364)), STATUS_OK, 0x61626364},
      {"not a message", FlatCountableRef(new CodedFlat(B_MESSAGE_TYPE)), STATUS_ERROR, 0},
      {"by-value CSTR", FlatCountableRef(new CodedFlat(B_STRING_TYPE)), STATUS_ERROR, 0},
      {"by-value BPNT", FlatCountableRef(new CodedFlat(B_POINT_TYPE)), STATUS_ERROR, 0},
      {"by-value RECT", FlatCountableRef(new CodedFlat(B_RECT_TYPE)), STATUS_ERROR, 0},
      // A numeric code would offer the reference to a numeric array as if it were a number.
      {"numeric LONG", FlatCountableRef(new CodedFlat(B_INT32_TYPE)), STATUS_ERROR, 0},
      {"numeric LLNG", FlatCountableRef(new CodedFlat(B_INT64_TYPE)), STATUS_ERROR, 0},
      {"pointer", FlatCountableRef(new CodedFlat(B_POINTER_TYPE)), STATUS_ERROR, 0},
      {"tag", FlatCountableRef(new CodedFlat(B_TAG_TYPE)), STATUS_ERROR, 0},
      {"wildcard", FlatCountableRef(new CodedFlat(B_ANY_TYPE)), STATUS_ERROR, 0},
   };
   for (const Case& c : cases)
   {
      Message m;
      ASSERT_EQ(m.AddInt64("f", 77), STATUS_OK);  // a field the wildcard would otherwise find
      EXPECT_EQ(m.AddFlat("g", c.obj), c.status) << c.name;
      EXPECT_EQ(m.PrependFlat("g", c.obj), c.status) << c.name;
      EXPECT_EQ(m.AddFlat("f", c.obj), STATUS_ERROR) << c.name;
      if (c.status == STATUS_OK)
      {
         uint32 tc = 0, n = 0;
         ASSERT_EQ(m.GetInfo("g", &tc, &n), STATUS_OK);
         EXPECT_EQ(tc, c.fieldType) << c.name;
         EXPECT_EQ(n, 2u) << c.name;
         FlatCountableRef found;
         ASSERT_EQ(m.FindFlat("g", 1, found), STATUS_OK);
         EXPECT_EQ(found(), c.obj()) << c.name;
      }
      else EXPECT_FALSE(m.HasName("g")) << c.name;
      int64 v = 0;
      EXPECT_EQ(m.FindInt64("f", v), STATUS_OK);
      EXPECT_EQ(v, 77);
      EXPECT_EQ(m.GetNumValuesInName("f"), 1u);
   }
}

TEST(MessageTyped, FindFlatAndReplaceFlat)
{
   Message m;
   const FlatCountableRef b1 = NewBuffer({1}), b2 = NewBuffer({2});
   const MessageRef inner(new Message(1)), inner2(new Message(2));
   ASSERT_EQ(m.AddFlat("raw", b1), STATUS_OK);
   ASSERT_EQ(m.AddMessage("msg", inner), STATUS_OK);
   ASSERT_EQ(m.AddInt32("n", 1), STATUS_OK);

   FlatCountableRef found;
   EXPECT_EQ(m.FindFlat("raw", found), STATUS_OK);
   EXPECT_EQ(found(), b1());
   EXPECT_EQ(m.FindFlat("msg", found), STATUS_OK);
   EXPECT_EQ(found(), static_cast<FlatCountable*>(inner()));
   EXPECT_EQ(m.FindFlat("n", found), STATUS_ERROR);
   EXPECT_EQ(m.FindFlat("raw", 1, found), STATUS_ERROR);

   EXPECT_EQ(m.ReplaceFlat(false, "raw", 0, b2), STATUS_OK);
   EXPECT_EQ(m.FindFlat("raw", found), STATUS_OK);
   EXPECT_EQ(found(), b2());
   EXPECT_EQ(m.ReplaceFlat(false, "msg", 0, FlatCountableRef(inner2)), STATUS_OK);
   EXPECT_EQ(m.GetMessage("msg")(), inner2());
   EXPECT_EQ(m.ReplaceFlat(false, "raw", 1, b1), STATUS_ERROR);
   EXPECT_EQ(m.ReplaceFlat(false, "missing", 0, b1), STATUS_ERROR);
   EXPECT_EQ(m.ReplaceFlat(true, "raw", 1, b1), STATUS_OK);
   EXPECT_EQ(m.GetNumValuesInName("raw"), 2u);
   EXPECT_EQ(m.ReplaceFlat(true, "n", 0, b1), STATUS_ERROR);  // a LONG field under the name
}

TEST(MessageTyped, ConditionalAdds)
{
   Message m;
   const float nan = std::nanf("");
   EXPECT_EQ(m.CAddInt32("i32", 0, 0), STATUS_OK);
   EXPECT_EQ(m.CAddInt32("i32", 0), STATUS_OK);
   EXPECT_EQ(m.CAddInt8("i8", 3, 3), STATUS_OK);
   EXPECT_EQ(m.CAddInt16("i16", 0), STATUS_OK);
   EXPECT_EQ(m.CAddString("s", ""), STATUS_OK);
   EXPECT_EQ(m.CAddString("s", "x", "x"), STATUS_OK);
   EXPECT_EQ(m.CAddFloat("f", 1.5f, 1.5f), STATUS_OK);
   EXPECT_EQ(m.CAddPoint("p", Point(1.0f, 2.0f), Point(1.0f, 2.0f)), STATUS_OK);
   EXPECT_EQ(m.CAddPoint("p", Point()), STATUS_OK);
   EXPECT_FALSE(m.HasFields());

   EXPECT_EQ(m.CAddInt32("i32", 1), STATUS_OK);
   EXPECT_EQ(m.CAddInt8("i8", 2, 3), STATUS_OK);
   EXPECT_EQ(m.CAddInt16("i16", -1), STATUS_OK);
   EXPECT_EQ(m.CAddString("s", "y", "x"), STATUS_OK);
   EXPECT_EQ(m.CAddFloat("f", nan, nan), STATUS_OK);  // NaN never equals the default
   EXPECT_EQ(m.CAddPoint("p", Point(1.0f, 3.0f), Point(1.0f, 2.0f)), STATUS_OK);
   EXPECT_EQ(m.GetNumNames(), 6u);
   EXPECT_TRUE(std::isnan(m.GetFloat("f")));

   // A differing value under a taken name of another type still fails.
   EXPECT_EQ(m.CAddInt32("s", 5), STATUS_ERROR);
}

TEST(MessageTyped, GetsFallBackToTheirDefaults)
{
   Message m;
   ASSERT_EQ(m.AddInt32("n", 1), STATUS_OK);
   ASSERT_EQ(m.AddString("s", "here"), STATUS_OK);
   ASSERT_EQ(m.AddPoint("p", Point(1.0f, 2.0f)), STATUS_OK);
   ASSERT_EQ(m.AddFloat("f", 2.5f), STATUS_OK);
   ASSERT_EQ(m.AddInt8("i8", 8), STATUS_OK);
   ASSERT_EQ(m.AddInt16("i16", 16), STATUS_OK);
   const MessageRef inner(new Message(1)), def(new Message(2));
   ASSERT_EQ(m.AddMessage("m", inner), STATUS_OK);

   EXPECT_EQ(m.GetInt32("n"), 1);
   EXPECT_EQ(m.GetInt32("n", 42, 5), 42);
   EXPECT_EQ(m.GetInt32("missing", 42), 42);
   EXPECT_EQ(m.GetInt32("s", 42), 42);  // another type counts as missing
   EXPECT_EQ(m.GetInt8("i8", 0), 8);
   EXPECT_EQ(m.GetInt8("n", 9), 9);
   EXPECT_EQ(m.GetInt16("i16", 0), 16);
   EXPECT_EQ(m.GetInt16("x", -5), -5);
   EXPECT_EQ(m.GetFloat("f"), 2.5f);
   EXPECT_EQ(m.GetFloat("f", 1.0f, 1), 1.0f);
   EXPECT_STREQ(m.GetString("s").Cstr(), "here");
   EXPECT_STREQ(m.GetString("s", "dflt", 1).Cstr(), "dflt");
   EXPECT_STREQ(m.GetString("missing").Cstr(), "");
   const String fallback("fallback");
   EXPECT_STREQ(m.GetStringPointer("s")->Cstr(), "here");
   EXPECT_EQ(m.GetStringPointer("missing"), nullptr);
   EXPECT_EQ(m.GetStringPointer("missing", &fallback), &fallback);
   EXPECT_EQ(m.GetPoint("p").y(), 2.0f);
   EXPECT_EQ(m.GetPoint("q", Point(7.0f, 8.0f)).x(), 7.0f);
   EXPECT_EQ(m.GetMessage("m")(), inner());
   EXPECT_EQ(m.GetMessage("m", def, 1)(), def());
   EXPECT_EQ(m.GetMessage("missing")(), nullptr);
}

TEST(MessageTyped, AddData)
{
   const int32 twoLongs[2] = {10, -20};
   const uint8 bools[3]    = {0, 2, 1};
   const char abc[]        = "abc";
   const char abcdef[]     = {'a', 'b', 'c', 'd', 'e', 'f'};  // no terminator
   const uint8 five[5]     = {1, 2, 3, 4, 5};

   struct Case
   {
      const char* name;
      uint32 tc;
      const void* data;
      uint32 numBytes;
      StatusCode status;
      uint32 items;
      uint32 fieldType;
   };
   const Case cases[] = {
      {"LONG x2", B_INT32_TYPE, twoLongs, 8, STATUS_OK, 2, B_INT32_TYPE},
      {"LONG 6 bytes", B_INT32_TYPE, twoLongs, 6, STATUS_ERROR, 0, 0},
      {"LONG 0 bytes", B_INT32_TYPE, twoLongs, 0, STATUS_ERROR, 0, 0},
      {"LONG defaults", B_INT32_TYPE, nullptr, 8, STATUS_OK, 2, B_INT32_TYPE},
      {"BOOL bytes", B_BOOL_TYPE, bools, 3, STATUS_OK, 3, B_BOOL_TYPE},
      {"RAWT 5", B_RAW_TYPE, five, 5, STATUS_OK, 1, B_RAW_TYPE},
      {"RAWT 0", B_RAW_TYPE, five, 0, STATUS_ERROR, 0, 0},
      {"unknown code", 0x61626364, five, 3, STATUS_OK, 1, 0x61626364},
      {"CSTR long count", B_STRING_TYPE, abc, 100, STATUS_OK, 1, B_STRING_TYPE},
      {"CSTR bounded", B_STRING_TYPE, abcdef, 3, STATUS_OK, 1, B_STRING_TYPE},
      {"MTAG", B_TAG_TYPE, five, 5, STATUS_ERROR, 0, 0},
   };
   for (const Case& c : cases)
   {
      Message m;
      EXPECT_EQ(m.AddData("d", c.tc, c.data, c.numBytes), c.status) << c.name;
      EXPECT_EQ(m.GetNumValuesInName("d"), c.items) << c.name;
      if (c.status == STATUS_OK)
      {
         uint32 tc = 0;
         ASSERT_EQ(m.GetInfo("d", &tc), STATUS_OK);
         EXPECT_EQ(tc, c.fieldType) << c.name;
      }
      else EXPECT_FALSE(m.HasFields()) << c.name;
   }

   Message m;
   ASSERT_EQ(m.AddData("l", B_INT32_TYPE, twoLongs, 8), STATUS_OK);
   EXPECT_EQ(Longs(m, "l"), (IV{10, -20}));
   ASSERT_EQ(m.AddData("z", B_INT32_TYPE, nullptr, 8), STATUS_OK);
   EXPECT_EQ(Longs(m, "z"), (IV{0, 0}));
   ASSERT_EQ(m.AddData("s", B_STRING_TYPE, abcdef, 3), STATUS_OK);
   EXPECT_STREQ(m.GetString("s").Cstr(), "abc");
   ASSERT_EQ(m.AddData("s", B_STRING_TYPE, abc, 100), STATUS_OK);
   EXPECT_STREQ(m.GetString("s", "", 1).Cstr(), "abc");
   ASSERT_EQ(m.AddData("b", B_BOOL_TYPE, bools, 3), STATUS_OK);
   const void* p;
   uint32 n;
   ASSERT_EQ(m.FindData("b", B_BOOL_TYPE, 1, &p, &n), STATUS_OK);
   EXPECT_TRUE(*static_cast<const bool*>(p));
   ASSERT_EQ(m.AddData("r", B_RAW_TYPE, five, 5), STATUS_OK);
   ASSERT_EQ(m.FindData("r", B_RAW_TYPE, &p, &n), STATUS_OK);
   EXPECT_EQ(n, 5u);
   EXPECT_EQ(memcmp(p, five, 5), 0);
   EXPECT_NE(p, static_cast<const void*>(five));  // the bytes were copied

   // The wildcard finds the existing LONG field: raw bytes must never go into it.
   EXPECT_EQ(m.AddData("l", B_ANY_TYPE, five, 5), STATUS_ERROR);
   EXPECT_EQ(Longs(m, "l"), (IV{10, -20}));
   // A field of another type under the name refuses, and is left as it was.
   EXPECT_EQ(m.AddData("l", B_INT16_TYPE, five, 4), STATUS_ERROR);
   EXPECT_EQ(Longs(m, "l"), (IV{10, -20}));
}

TEST(MessageTyped, ReplaceData)
{
   const int32 vals[3]  = {7, 8, 9};
   const uint8 bytes[4] = {0xAA, 0xBB, 0xCC, 0xDD};

   struct Case
   {
      const char* name;
      bool okayToAdd;
      uint32 index;
      uint32 numBytes;
      StatusCode status;
      IV expected;
   };
   const Case cases[] = {
      {"one value", false, 1, 4, STATUS_OK, IV{1, 7, 3}},
      {"two values", false, 1, 8, STATUS_OK, IV{1, 7, 8}},
      {"runs past the end", false, 1, 12, STATUS_ERROR, IV{1, 7, 8}},  // earlier replacements stay
      {"index past the end", false, 3, 4, STATUS_ERROR, IV{1, 2, 3}},
      {"appended instead", true, 3, 8, STATUS_OK, IV{1, 2, 3, 7, 8}},
      {"not a multiple", false, 0, 6, STATUS_ERROR, IV{1, 2, 3}},
      {"index that wraps", false, 0xFFFFFFFF, 8, STATUS_ERROR, IV{1, 2, 3}},
   };
   for (const Case& c : cases)
   {
      Message m;
      for (int32 v : {1, 2, 3}) ASSERT_EQ(m.AddInt32("n", v), STATUS_OK);
      EXPECT_EQ(m.ReplaceData(c.okayToAdd, "n", B_INT32_TYPE, c.index, vals, c.numBytes), c.status) << c.name;
      EXPECT_EQ(Longs(m, "n"), c.expected) << c.name;
   }

   Message m;
   for (int32 v : {1, 2, 3}) ASSERT_EQ(m.AddInt32("n", v), STATUS_OK);
   ASSERT_EQ(m.AddString("s", "old"), STATUS_OK);
   ASSERT_EQ(m.AddData("r", B_RAW_TYPE, bytes, 4), STATUS_OK);
   const char longText[] = {'n', 'e', 'w', 'e', 'r'};  // no terminator: bounded by the count
   EXPECT_EQ(m.ReplaceData(false, "s", B_STRING_TYPE, 0, longText, 3), STATUS_OK);
   EXPECT_STREQ(m.GetString("s").Cstr(), "new");
   EXPECT_EQ(m.ReplaceData(false, "r", B_RAW_TYPE, 0, bytes + 1, 2), STATUS_OK);
   const void* p;
   uint32 n = 0;
   ASSERT_EQ(m.FindData("r", B_RAW_TYPE, &p, &n), STATUS_OK);
   EXPECT_EQ(n, 2u);
   EXPECT_EQ(static_cast<const uint8*>(p)[0], 0xBB);
   EXPECT_EQ(m.ReplaceData(false, "r", B_RAW_TYPE, 0, bytes, 0), STATUS_ERROR);
   EXPECT_EQ(m.ReplaceData(false, "missing", B_INT32_TYPE, 0, vals, 4), STATUS_ERROR);
   EXPECT_FALSE(m.HasName("missing"));
   EXPECT_EQ(m.ReplaceData(true, "missing", B_INT32_TYPE, 0, vals, 8), STATUS_OK);
   EXPECT_EQ(Longs(m, "missing"), (IV{7, 8}));
   // The wildcard finds the LONG field; a byte buffer must not replace one of its values.
   EXPECT_EQ(m.ReplaceData(false, "n", B_ANY_TYPE, 0, bytes, 4), STATUS_ERROR);
   EXPECT_EQ(Longs(m, "n"), (IV{1, 2, 3}));
}

TEST(MessageTyped, FindDataDecidesByTheFieldsClass)
{
   Message m;
   ASSERT_EQ(m.AddString("s", "abc"), STATUS_OK);
   ASSERT_EQ(m.AddInt32("n", 0x01020304), STATUS_OK);
   ASSERT_EQ(m.AddData("r", B_RAW_TYPE, "xyz", 3), STATUS_OK);
   ASSERT_EQ(m.AddTag("t", RefCountableRef(new RefCountable)), STATUS_OK);
   const MessageRef inner(new Message(4));
   ASSERT_EQ(m.AddMessage("m", inner), STATUS_OK);
   ASSERT_EQ(m.AddFlat("o", FlatCountableRef(new CodedFlat(0x61626364))), STATUS_OK);

   struct Case
   {
      const char* name;
      uint32 tc;
      uint32 index;
      StatusCode status;
      uint32 numBytes;
   };
   const Case cases[] = {
      {"s", B_STRING_TYPE, 0, STATUS_OK, 4},
      {"s", B_ANY_TYPE, 0, STATUS_OK, 4},
      {"n", B_INT32_TYPE, 0, STATUS_OK, 4},
      {"n", B_ANY_TYPE, 0, STATUS_OK, 4},  // a number, never taken for a buffer
      {"n", B_INT32_TYPE, 1, STATUS_ERROR, 0},
      {"n", B_FLOAT_TYPE, 0, STATUS_ERROR, 0},
      {"r", B_RAW_TYPE, 0, STATUS_OK, 3},
      {"r", B_ANY_TYPE, 0, STATUS_OK, 3},
      {"t", B_TAG_TYPE, 0, STATUS_ERROR, 0},
      {"t", B_ANY_TYPE, 0, STATUS_ERROR, 0},
      {"m", B_MESSAGE_TYPE, 0, STATUS_OK, (uint32) sizeof(MessageRef)},
      {"o", 0x61626364, 0, STATUS_ERROR, 0},  // a flattenable that is no byte buffer
   };
   for (const Case& c : cases)
   {
      const void* p = nullptr;
      uint32 n      = 0;
      EXPECT_EQ(m.FindData(c.name, c.tc, c.index, &p, &n), c.status) << c.name << " " << std::hex << c.tc;
      EXPECT_EQ(n, c.numBytes) << c.name << " " << std::hex << c.tc;
   }

   const void* p = nullptr;
   ASSERT_EQ(m.FindData("s", B_STRING_TYPE, &p), STATUS_OK);
   EXPECT_STREQ(static_cast<const char*>(p), "abc");
   ASSERT_EQ(m.FindData("n", B_ANY_TYPE, 0, &p), STATUS_OK);
   EXPECT_EQ(*static_cast<const int32*>(p), 0x01020304);
   ASSERT_EQ(m.FindData("m", B_MESSAGE_TYPE, 0, &p), STATUS_OK);
   EXPECT_EQ(static_cast<const MessageRef*>(p)->GetItemPointer(), inner());

   // The modifiable form writes through to the stored value.
   void* w = nullptr;
   ASSERT_EQ(m.FindDataPointer("n", B_INT32_TYPE, 0, &w), STATUS_OK);
   *static_cast<int32*>(w) = 99;
   EXPECT_EQ(m.GetInt32("n"), 99);
}

TEST(MessageTyped, ElementSizes)
{
   struct Case
   {
      uint32 tc;
      uint32 size;
   };
   const Case cases[] = {
      {B_BOOL_TYPE, 1},   {B_INT8_TYPE, 1},
      {B_INT16_TYPE, 2},  {B_INT32_TYPE, 4},
      {B_FLOAT_TYPE, 4},  {B_INT64_TYPE, 8},
      {B_DOUBLE_TYPE, 8}, {B_POINTER_TYPE, 8},
      {B_POINT_TYPE, 8},  {B_MESSAGE_TYPE, (uint32) sizeof(MessageRef)},
      {B_RECT_TYPE, 16},  {B_STRING_TYPE, (uint32) sizeof(String)},
      {B_TAG_TYPE, 0},    {B_RAW_TYPE, 0},
      {B_ANY_TYPE, 0},    {0x61626364, 0},
   };
   for (const Case& c : cases) EXPECT_EQ(Message::GetElementSize(c.tc), c.size) << std::hex << c.tc;
}

}  // namespace
