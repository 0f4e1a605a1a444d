#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/QueryFilter.h"
#include "regex/QueryFilterFactory.h"

using namespace plovex;

namespace {

const uint32 SUBJECT_WHAT = 0x74657374;  // 'test'

// The one message every filter of the table is matched against.
MessageRef MakeSubject()
{
   MessageRef m = GetMessageFromPool(SUBJECT_WHAT);
   Message& s   = *m();
   EXPECT_EQ(s.AddBool("b", true), STATUS_OK);
   EXPECT_EQ(s.AddDouble("d", 2.5), STATUS_OK);
   EXPECT_EQ(s.AddFloat("f", 1.5f), STATUS_OK);
   EXPECT_EQ(s.AddInt64("ll", ((int64) 1) << 40), STATUS_OK);
   EXPECT_EQ(s.AddInt32("l", 12), STATUS_OK);
   EXPECT_EQ(s.AddInt32("l", 9), STATUS_OK);
   EXPECT_EQ(s.AddInt16("s", -3), STATUS_OK);
   EXPECT_EQ(s.AddInt8("y", 7), STATUS_OK);
   EXPECT_EQ(s.AddPoint("pt", Point(1.0f, 2.0f)), STATUS_OK);
   EXPECT_EQ(s.AddRect("r", Rect(0.0f, 0.0f, 10.0f, 10.0f)), STATUS_OK);
   EXPECT_EQ(s.AddString("str", "hello"), STATUS_OK);
   EXPECT_EQ(s.AddString("str", "World"), STATUS_OK);
   EXPECT_EQ(s.AddString("ab", "ab"), STATUS_OK);
   EXPECT_EQ(s.AddString("AB", "AB"), STATUS_OK);
   EXPECT_EQ(s.AddString("bee", "b"), STATUS_OK);
   EXPECT_EQ(s.AddData("raw", B_RAW_TYPE, "ab", 2), STATUS_OK);
   EXPECT_EQ(s.AddData("raw1", B_RAW_TYPE, "a", 1), STATUS_OK);
   EXPECT_EQ(s.AddData("raw3", B_RAW_TYPE, "abc", 3), STATUS_OK);
   MessageRef sub = GetMessageFromPool(7);
   EXPECT_EQ(sub()->AddInt32("x", 5), STATUS_OK);
   EXPECT_EQ(s.AddMessage("sub", sub), STATUS_OK);
   return m;
}

// ---- archive builders: the archive form is the contract, so the tests write it by hand ----

MessageRef WhatArc(uint32 low, uint32 high)
{
   MessageRef m = GetMessageFromPool(QUERY_FILTER_TYPE_WHATCODE);
   (void) m()->AddInt32("min", (int32) low);
   if (high != low) (void) m()->AddInt32("max", (int32) high);
   return m;
}

MessageRef ValueArc(uint32 type, const char* fn, uint32 idx)
{
   MessageRef m = GetMessageFromPool(type);
   (void) m()->AddString("fn", fn);
   if (idx != 0) (void) m()->AddInt32("idx", (int32) idx);
   return m;
}

MessageRef ExistsArc(const char* fn, uint32 requiredType = B_ANY_TYPE, uint32 idx = 0)
{
   MessageRef m = ValueArc(QUERY_FILTER_TYPE_VALUEEXISTS, fn, idx);
   if (requiredType != B_ANY_TYPE) (void) m()->AddInt32("type", (int32) requiredType);
   return m;
}

struct NumOpts
{
   uint8 mop       = 0;
   uint32 idx      = 0;
   bool hasDefault = false;
};

template <typename T>
MessageRef NumArc(uint32 filterType, uint32 fieldType, const char* fn, uint8 op, T operand, T mask = T(),
                  NumOpts o = NumOpts(), T def = T())
{
   MessageRef m = ValueArc(filterType, fn, o.idx);
   if (op != 0) (void) m()->AddInt8("op", (int8) op);
   if (o.mop != 0) (void) m()->AddInt8("mop", (int8) o.mop);
   (void) m()->AddData("val", fieldType, &operand, sizeof(T));
   if (o.hasDefault) (void) m()->AddData("val", fieldType, &def, sizeof(T));
   (void) m()->AddData("msk", fieldType, &mask, sizeof(T));
   return m;
}

MessageRef I32(const char* fn, uint8 op, int32 operand, uint8 mop = 0, int32 mask = 0, uint32 idx = 0)
{
   NumOpts o;
   o.mop = mop;
   o.idx = idx;
   return NumArc<int32>(QUERY_FILTER_TYPE_INT32, B_INT32_TYPE, fn, op, operand, mask, o);
}

MessageRef I32Def(const char* fn, uint8 op, int32 operand, int32 def)
{
   NumOpts o;
   o.hasDefault = true;
   return NumArc<int32>(QUERY_FILTER_TYPE_INT32, B_INT32_TYPE, fn, op, operand, 0, o, def);
}

template <typename T>
MessageRef Masked(uint32 filterType, uint32 fieldType, const char* fn, uint8 op, T operand, uint8 mop, T mask)
{
   NumOpts o;
   o.mop = mop;
   return NumArc<T>(filterType, fieldType, fn, op, operand, mask, o);
}

MessageRef StrArc(const char* fn, uint8 op, const char* operand, const char* optDefault = nullptr, uint32 idx = 0)
{
   MessageRef m = ValueArc(QUERY_FILTER_TYPE_STRING, fn, idx);
   (void) m()->AddString("val", operand);
   if (optDefault) (void) m()->AddString("val", optDefault);
   (void) m()->AddInt8("op", (int8) op);
   return m;
}

MessageRef MsgArc(const char* fn, const MessageRef& optSub = MessageRef())
{
   MessageRef m = ValueArc(QUERY_FILTER_TYPE_MESSAGE, fn, 0);
   if (optSub()) (void) m()->AddMessage("kid", optSub);
   return m;
}

MessageRef RawArc(const char* fn, uint8 op, const char* operand, uint32 requiredType = B_ANY_TYPE,
                  const char* optDefault = nullptr)
{
   MessageRef m = ValueArc(QUERY_FILTER_TYPE_RAWDATA, fn, 0);
   (void) m()->AddInt8("op", (int8) op);
   if (requiredType != B_ANY_TYPE) (void) m()->AddInt32("type", (int32) requiredType);
   if ((operand) && (operand[0])) (void) m()->AddData("val", B_RAW_TYPE, operand, (uint32) strlen(operand));
   if (optDefault) (void) m()->AddData("def", B_RAW_TYPE, optDefault, (uint32) strlen(optDefault));
   return m;
}

MessageRef MultiArc(uint32 type, std::vector<MessageRef> kids, const char* countField = nullptr, uint32 count = 0)
{
   MessageRef m = GetMessageFromPool(type);
   for (const MessageRef& k : kids) (void) m()->AddMessage("kid", k);
   if (countField) (void) m()->AddInt32(countField, (int32) count);
   return m;
}

// Children whose result is known: a what-code filter that matches the subject and one that does not.
MessageRef T()
{
   return WhatArc(SUBJECT_WHAT, SUBJECT_WHAT);
}
MessageRef F()
{
   return WhatArc(1, 1);
}

struct FilterCase
{
   std::string label;
   MessageRef archive;
   bool expected;
};

std::vector<FilterCase> MakeFilterCases()
{
   const int64 big           = ((int64) 1) << 40;
   std::vector<FilterCase> c = {
      // what code
      {"what exact", WhatArc(SUBJECT_WHAT, SUBJECT_WHAT), true},
      {"what range", WhatArc(0, 0xFFFFFFFF), true},
      {"what range unsigned", WhatArc(0x80000000, 0xFFFFFFFF), false},
      {"what other", WhatArc(5, 5), false},

      // value exists
      {"exists any", ExistsArc("l"), true},
      {"exists typed", ExistsArc("l", B_INT32_TYPE), true},
      {"exists wrong type", ExistsArc("l", B_STRING_TYPE), false},
      {"exists missing", ExistsArc("nope"), false},
      {"exists ignores index", ExistsArc("l", B_ANY_TYPE, 5), true},

      // 32-bit numbers: every comparison ("l" holds 12, then 9)
      {"i32 ==", I32("l", 0, 12), true},
      {"i32 == no", I32("l", 0, 13), false},
      {"i32 <", I32("l", 1, 13), true},
      {"i32 < no", I32("l", 1, 12), false},
      {"i32 >", I32("l", 2, 11), true},
      {"i32 > no", I32("l", 2, 12), false},
      {"i32 <=", I32("l", 3, 12), true},
      {"i32 <= no", I32("l", 3, 11), false},
      {"i32 >=", I32("l", 4, 12), true},
      {"i32 >= no", I32("l", 4, 13), false},
      {"i32 !=", I32("l", 5, 13), true},
      {"i32 != no", I32("l", 5, 12), false},
      {"i32 op 6", I32("l", 6, 12), false},
      {"i32 op 255", I32("l", 255, 12), false},
      {"i32 index 1", I32("l", 0, 9, 0, 0, 1), true},
      {"i32 index past end", I32("l", 0, 0, 0, 0, 2), false},
      // every mask operation on 12
      {"i32 AND", I32("l", 0, 4, 1, 6), true},
      {"i32 AND on 9", I32("l", 0, 4, 1, 6, 1), false},
      {"i32 OR", I32("l", 0, 15, 2, 3), true},
      {"i32 XOR", I32("l", 0, 10, 3, 6), true},
      {"i32 NAND", I32("l", 0, ~(12 & 6), 4, 6), true},
      {"i32 NOR", I32("l", 0, ~(12 | 1), 5, 1), true},
      {"i32 XNOR", I32("l", 0, ~(12 ^ 6), 6, 6), true},
      {"i32 unknown mask op", I32("l", 0, 12, 7, 6), true},
      // defaults
      {"i32 missing", I32("nope", 0, 0), false},
      {"i32 missing with default", I32Def("nope", 0, 42, 42), true},
      {"i32 default unused", I32Def("l", 0, 42, 42), false},
      {"i32 other type", I32("d", 0, 0), false},

      // the other numeric types
      {"bool ==", NumArc<bool>(QUERY_FILTER_TYPE_BOOL, B_BOOL_TYPE, "b", 0, true), true},
      {"bool >", NumArc<bool>(QUERY_FILTER_TYPE_BOOL, B_BOOL_TYPE, "b", 2, false), true},
      {"bool AND", Masked<bool>(QUERY_FILTER_TYPE_BOOL, B_BOOL_TYPE, "b", 0, false, 1, false), true},
      {"bool XOR", Masked<bool>(QUERY_FILTER_TYPE_BOOL, B_BOOL_TYPE, "b", 0, false, 3, true), true},
      {"bool NAND is true", Masked<bool>(QUERY_FILTER_TYPE_BOOL, B_BOOL_TYPE, "b", 0, true, 4, true), true},
      {"bool XNOR is true", Masked<bool>(QUERY_FILTER_TYPE_BOOL, B_BOOL_TYPE, "b", 5, false, 6, false), true},
      {"double >", NumArc<double>(QUERY_FILTER_TYPE_DOUBLE, B_DOUBLE_TYPE, "d", 2, 2.0), true},
      {"double ==", NumArc<double>(QUERY_FILTER_TYPE_DOUBLE, B_DOUBLE_TYPE, "d", 0, 2.5), true},
      {"double masked is 0", Masked<double>(QUERY_FILTER_TYPE_DOUBLE, B_DOUBLE_TYPE, "d", 0, 0.0, 1, 7.0), true},
      {"float <", NumArc<float>(QUERY_FILTER_TYPE_FLOAT, B_FLOAT_TYPE, "f", 1, 2.0f), true},
      {"float masked is 0", Masked<float>(QUERY_FILTER_TYPE_FLOAT, B_FLOAT_TYPE, "f", 0, 0.0f, 2, 0.0f), true},
      {"float masked not 1.5", Masked<float>(QUERY_FILTER_TYPE_FLOAT, B_FLOAT_TYPE, "f", 0, 1.5f, 2, 0.0f), false},
      {"int64 >=", NumArc<int64>(QUERY_FILTER_TYPE_INT64, B_INT64_TYPE, "ll", 4, big), true},
      {"int64 < no", NumArc<int64>(QUERY_FILTER_TYPE_INT64, B_INT64_TYPE, "ll", 1, big), false},
      {"int64 AND keeps high bits", Masked<int64>(QUERY_FILTER_TYPE_INT64, B_INT64_TYPE, "ll", 0, big, 1, big | 1),
       true},
      {"int16 <", NumArc<int16>(QUERY_FILTER_TYPE_INT16, B_INT16_TYPE, "s", 1, 0), true},
      {"int16 AND", Masked<int16>(QUERY_FILTER_TYPE_INT16, B_INT16_TYPE, "s", 0, 0xFD, 1, 0xFF), true},
      {"int8 !=", NumArc<int8>(QUERY_FILTER_TYPE_INT8, B_INT8_TYPE, "y", 5, 7), false},
      {"int8 ==", NumArc<int8>(QUERY_FILTER_TYPE_INT8, B_INT8_TYPE, "y", 0, 7), true},
      {"point <", NumArc<Point>(QUERY_FILTER_TYPE_POINT, B_POINT_TYPE, "pt", 1, Point(1.0f, 3.0f)), true},
      {"point <=", NumArc<Point>(QUERY_FILTER_TYPE_POINT, B_POINT_TYPE, "pt", 3, Point(1.0f, 2.0f)), true},
      {"point >", NumArc<Point>(QUERY_FILTER_TYPE_POINT, B_POINT_TYPE, "pt", 2, Point(0.0f, 9.0f)), true},
      {"point >=  no", NumArc<Point>(QUERY_FILTER_TYPE_POINT, B_POINT_TYPE, "pt", 4, Point(1.0f, 3.0f)), false},
      {"point masked is default",
       Masked<Point>(QUERY_FILTER_TYPE_POINT, B_POINT_TYPE, "pt", 0, Point(), 3, Point(1.0f, 1.0f)), true},
      {"rect ==", NumArc<Rect>(QUERY_FILTER_TYPE_RECT, B_RECT_TYPE, "r", 0, Rect(0.0f, 0.0f, 10.0f, 10.0f)), true},
      {"rect >", NumArc<Rect>(QUERY_FILTER_TYPE_RECT, B_RECT_TYPE, "r", 2, Rect(0.0f, 0.0f, 5.0f, 20.0f)), true},
      {"rect masked is default", Masked<Rect>(QUERY_FILTER_TYPE_RECT, B_RECT_TYPE, "r", 0, Rect(), 1, Rect()), true},

      // strings: every operator ("str" holds "hello", then "World")
      {"str 0", StrArc("str", 0, "hello"), true},
      {"str 0 no", StrArc("str", 0, "Hello"), false},
      {"str 1", StrArc("str", 1, "help"), true},
      {"str 2", StrArc("str", 2, "hell"), true},
      {"str 3", StrArc("str", 3, "hello"), true},
      {"str 4 no", StrArc("str", 4, "hellp"), false},
      {"str 5", StrArc("str", 5, "x"), true},
      {"str 6", StrArc("str", 6, "he"), true},
      {"str 6 no", StrArc("str", 6, "lo"), false},
      {"str 7", StrArc("str", 7, "llo"), true},
      {"str 8", StrArc("str", 8, "ell"), true},
      {"str 8 no", StrArc("str", 8, "elo"), false},
      {"str 9", StrArc("ab", 9, "abc"), true},
      {"str 9 no", StrArc("str", 9, "hell"), false},
      {"str 10", StrArc("str", 10, "say hello"), true},
      {"str 11", StrArc("bee", 11, "abc"), true},
      {"str 11 no", StrArc("str", 11, "ahellxb"), false},
      {"str 12", StrArc("str", 12, "HELLO"), true},
      {"str 13", StrArc("str", 13, "HELP"), true},
      {"str 14", StrArc("str", 14, "HELL"), true},
      {"str 15", StrArc("str", 15, "HELLO"), true},
      {"str 16 no", StrArc("str", 16, "HELLP"), false},
      {"str 17 no", StrArc("str", 17, "HELLO"), false},
      {"str 18", StrArc("str", 18, "HE"), true},
      {"str 19", StrArc("str", 19, "LLO"), true},
      {"str 20", StrArc("str", 20, "ELL"), true},
      {"str 21", StrArc("AB", 21, "abc"), true},
      {"str 9 case", StrArc("AB", 9, "abc"), false},
      {"str 22", StrArc("str", 22, "SAY HELLO"), true},
      {"str 23", StrArc("str", 23, "AHELLOB"), true},
      {"str 24", StrArc("str", 24, "h*o"), true},
      {"str 24 anchored", StrArc("str", 24, "ell"), false},
      {"str 24 case", StrArc("str", 24, "H*"), false},
      {"str 24 negated", StrArc("str", 24, "~h*"), false},
      {"str 24 range", StrArc("str", 24, "<1-5>"), false},
      {"str 25", StrArc("str", 25, "l+"), true},
      {"str 25 empty match", StrArc("str", 25, "a*"), true},
      {"str 25 bad regex", StrArc("str", 25, "("), false},
      {"str 24 bad pattern", StrArc("str", 24, "["), false},
      {"str 24 negated bad pattern", StrArc("str", 24, "~["), true},
      {"str 26", StrArc("str", 26, "hello"), false},
      {"str index 1", StrArc("str", 0, "World", nullptr, 1), true},
      {"str missing", StrArc("nope", 0, ""), false},
      {"str missing with default", StrArc("nope", 0, "dflt", "dflt"), true},
      {"str not a string", StrArc("l", 5, "x"), false},

      // nested messages
      {"msg any", MsgArc("sub"), true},
      {"msg missing", MsgArc("nope"), false},
      {"msg not a message", MsgArc("str"), false},
      {"msg sub-filter", MsgArc("sub", WhatArc(7, 7)), true},
      {"msg sub-filter no", MsgArc("sub", WhatArc(8, 8)), false},
      {"msg sub-filter field", MsgArc("sub", I32("x", 0, 5)), true},

      // raw bytes ("raw" holds 61 62)
      {"raw 0", RawArc("raw", 0, "ab"), true},
      {"raw 0 longer", RawArc("raw", 0, "abc"), false},
      {"raw 1", RawArc("raw", 1, "abc"), true},
      {"raw 1 no", RawArc("raw", 1, "ab"), false},
      {"raw 2", RawArc("raw", 2, "a"), true},
      {"raw 2 no", RawArc("raw", 2, "b"), false},
      {"raw 3 equal", RawArc("raw", 3, "ab"), true},
      {"raw 3 shorter", RawArc("raw1", 3, "ab"), true},
      {"raw 3 longer", RawArc("raw3", 3, "ab"), false},
      {"raw 4 equal", RawArc("raw", 4, "ab"), true},
      {"raw 4 longer", RawArc("raw3", 4, "ab"), true},
      {"raw 4 shorter", RawArc("raw1", 4, "ab"), false},
      {"raw 4 high bytes are unsigned", RawArc("raw", 4, "\x80"), false},
      {"raw 5", RawArc("raw", 5, "ac"), true},
      {"raw 5 no", RawArc("raw", 5, "ab"), false},
      {"raw 6", RawArc("raw3", 6, "ab"), true},
      {"raw 6 too long", RawArc("raw", 6, "abc"), false},
      {"raw 7", RawArc("raw3", 7, "bc"), true},
      {"raw 7 no", RawArc("raw3", 7, "ab"), false},
      {"raw 8", RawArc("raw3", 8, "b"), true},
      {"raw 8 no", RawArc("raw3", 8, "ca"), false},
      {"raw 9", RawArc("raw", 9, "abc"), true},
      {"raw 9 no", RawArc("raw3", 9, "ab"), false},
      {"raw 10", RawArc("raw", 10, "xab"), true},
      {"raw 10 no", RawArc("raw", 10, "abx"), false},
      {"raw 11", RawArc("raw", 11, "xaby"), true},
      {"raw 11 no", RawArc("raw3", 11, "ab"), false},
      {"raw 12", RawArc("raw", 12, "ab"), false},
      {"raw empty operand", RawArc("raw", 0, ""), false},
      {"raw empty operand op 9", RawArc("raw", 9, ""), false},
      {"raw missing", RawArc("nope", 0, "ab"), false},
      {"raw missing with default", RawArc("nope", 0, "ab", B_ANY_TYPE, "ab"), true},
      {"raw typed field", RawArc("raw", 0, "ab", B_RAW_TYPE), true},
      {"raw wrong type", RawArc("l", 5, "x", B_RAW_TYPE), false},
      {"raw of a LONG", RawArc("l", 0, "\x0c", B_INT32_TYPE), false},
      {"raw of a LONG prefix", RawArc("l", 6, "\x0c", B_INT32_TYPE), true},
      {"raw of a string with its NUL", RawArc("str", 8, "lo"), true},
      {"raw of a string, any type", RawArc("str", 6, "hel"), true},
      {"raw of a string ends in its NUL", RawArc("str", 7, "o"), false},
      // a wildcard type never reads a nested message or a tag as bytes
      {"raw of a message, any type", RawArc("sub", 5, "x"), false},
      {"raw of a message, typed", RawArc("sub", 5, "x", B_MESSAGE_TYPE), false},

      // combining filters
      {"andor 2 of T F T", MultiArc(QUERY_FILTER_TYPE_ANDOR, {T(), F(), T()}, "min", 2), true},
      {"andor 3 of T F T", MultiArc(QUERY_FILTER_TYPE_ANDOR, {T(), F(), T()}, "min", 3), false},
      {"andor AND", MultiArc(QUERY_FILTER_TYPE_ANDOR, {T(), T()}), true},
      {"andor AND no", MultiArc(QUERY_FILTER_TYPE_ANDOR, {T(), F()}), false},
      {"andor OR", MultiArc(QUERY_FILTER_TYPE_ANDOR, {F(), T()}, "min", 1), true},
      {"andor OR no", MultiArc(QUERY_FILTER_TYPE_ANDOR, {F(), F()}, "min", 1), false},
      {"andor 0", MultiArc(QUERY_FILTER_TYPE_ANDOR, {T(), T()}, "min", 0), false},
      {"andor empty", MultiArc(QUERY_FILTER_TYPE_ANDOR, {}), false},
      {"nandnot NOR", MultiArc(QUERY_FILTER_TYPE_NANDNOT, {F(), F()}), true},
      {"nandnot NOR no", MultiArc(QUERY_FILTER_TYPE_NANDNOT, {T(), F()}), false},
      {"nandnot 2 of 2", MultiArc(QUERY_FILTER_TYPE_NANDNOT, {T(), T()}, "max", 2), false},
      {"nandnot 2, one", MultiArc(QUERY_FILTER_TYPE_NANDNOT, {T(), F()}, "max", 2), true},
      {"nandnot 1 of T T F", MultiArc(QUERY_FILTER_TYPE_NANDNOT, {T(), T(), F()}, "max", 1), false},
      {"nandnot 1 of T F F", MultiArc(QUERY_FILTER_TYPE_NANDNOT, {T(), F(), F()}, "max", 1), true},
      {"nandnot empty", MultiArc(QUERY_FILTER_TYPE_NANDNOT, {}), false},
      {"xor 3", MultiArc(QUERY_FILTER_TYPE_XOR, {T(), T(), T()}), true},
      {"xor 2", MultiArc(QUERY_FILTER_TYPE_XOR, {T(), F(), T()}), false},
      {"xor 1", MultiArc(QUERY_FILTER_TYPE_XOR, {F(), T()}), true},
      {"xor none", MultiArc(QUERY_FILTER_TYPE_XOR, {F(), F()}), false},
      {"xor empty", MultiArc(QUERY_FILTER_TYPE_XOR, {}), false},
      {"nested",
       MultiArc(QUERY_FILTER_TYPE_ANDOR, {MultiArc(QUERY_FILTER_TYPE_XOR, {T()}), MsgArc("sub", I32("x", 2, 4))}),
       true},
   };
   return c;
}

TEST(QueryFilterTest, EveryFilterAndOperator)
{
   MessageRef subject = MakeSubject();
   ConstMessageRef csubject(subject);
   const QueryFilterFactoryRef factory = GetGlobalQueryFilterFactory();

   for (const FilterCase& c : MakeFilterCases())
   {
      ASSERT_TRUE(c.archive() != nullptr) << c.label;
      QueryFilterRef f = factory()->CreateQueryFilter(*c.archive());
      ASSERT_TRUE(f() != nullptr) << c.label;
      EXPECT_EQ(f()->TypeCode(), c.archive()->what) << c.label;
      EXPECT_EQ(f()->Matches(csubject, nullptr), c.expected) << c.label;
      EXPECT_EQ(f()->Matches(csubject, nullptr), c.expected) << c.label << " (second time)";

      // no message matches no leaf filter (a NOR of leaves then holds, naturally)
      ConstMessageRef none;
      if (c.archive()->what != QUERY_FILTER_TYPE_NANDNOT)
      {
         EXPECT_FALSE(f()->Matches(none, nullptr)) << c.label << " on no message";
      }
   }
}

TEST(QueryFilterTest, ArchiveRoundTripThroughTheFactory)
{
   MessageRef subject = MakeSubject();
   ConstMessageRef csubject(subject);
   const QueryFilterFactoryRef factory = GetGlobalQueryFilterFactory();

   for (const FilterCase& c : MakeFilterCases())
   {
      QueryFilterRef f = factory()->CreateQueryFilter(*c.archive());
      ASSERT_TRUE(f() != nullptr) << c.label;

      Message saved;
      ASSERT_EQ(f()->SaveToArchive(saved), STATUS_OK) << c.label;
      EXPECT_EQ(saved.what, f()->TypeCode()) << c.label;

      QueryFilterRef again = factory()->CreateQueryFilter(saved);
      ASSERT_TRUE(again() != nullptr) << c.label;
      EXPECT_EQ(again()->Matches(csubject, nullptr), c.expected) << c.label;

      Message savedAgain;
      ASSERT_EQ(again()->SaveToArchive(savedAgain), STATUS_OK) << c.label;
      EXPECT_TRUE(savedAgain == saved) << c.label << ":\n" << saved.ToString()() << "\nvs\n" << savedAgain.ToString()();
   }
}

// Which fields a saved archive has, for archives made through the factory from (archive).
TEST(QueryFilterTest, SavedArchiveFields)
{
   struct Case
   {
      const char* label;
      MessageRef archive;
      std::vector<const char*> present;
      std::vector<const char*> absent;
   };
   const Case cases[] = {
      {"what 5..5", WhatArc(5, 5), {"min"}, {"max"}},
      {"what 5..6", WhatArc(5, 6), {"min", "max"}, {}},
      {"exists any", ExistsArc("l"), {"fn"}, {"type", "idx"}},
      {"exists typed, index", ExistsArc("", B_INT32_TYPE, 3), {"fn", "type", "idx"}, {}},
      {"i32 plain", I32("l", 0, 4), {"fn", "val", "msk"}, {"op", "mop", "idx"}},
      {"i32 masked", I32("l", 2, 4, 1, 6), {"op", "mop", "msk"}, {}},
      {"str op 0", StrArc("str", 0, "x"), {"fn", "val", "op"}, {"idx"}},
      {"msg no sub", MsgArc("sub"), {"fn"}, {"kid"}},
      {"msg sub", MsgArc("sub", T()), {"fn", "kid"}, {}},
      {"raw no operand", RawArc("raw", 0, ""), {"fn", "op"}, {"val", "def", "type"}},
      {"raw full", RawArc("raw", 0, "ab", B_RAW_TYPE, "cd"), {"fn", "op", "val", "def", "type"}, {}},
      {"andor default", MultiArc(QUERY_FILTER_TYPE_ANDOR, {T()}), {"kid"}, {"min"}},
      {"andor 1", MultiArc(QUERY_FILTER_TYPE_ANDOR, {}, "min", 1), {"min"}, {"kid"}},
      {"nandnot default", MultiArc(QUERY_FILTER_TYPE_NANDNOT, {T()}), {"kid"}, {"max"}},
      {"nandnot 1", MultiArc(QUERY_FILTER_TYPE_NANDNOT, {T()}, "max", 1), {"kid", "max"}, {}},
   };
   for (const Case& c : cases)
   {
      QueryFilterRef f = GetGlobalQueryFilterFactory()()->CreateQueryFilter(*c.archive());
      ASSERT_TRUE(f() != nullptr) << c.label;
      Message saved;
      ASSERT_EQ(f()->SaveToArchive(saved), STATUS_OK) << c.label;
      for (const char* name : c.present) EXPECT_TRUE(saved.HasName(name)) << c.label << ": " << name;
      for (const char* name : c.absent) EXPECT_FALSE(saved.HasName(name)) << c.label << ": " << name;
   }

   // the string filter writes its default as a second "val"; the numeric one too
   QueryFilterRef s = GetGlobalQueryFilterFactory()()->CreateQueryFilter(*StrArc("nope", 0, "a", "b")());
   ASSERT_TRUE(s() != nullptr);
   Message saved;
   ASSERT_EQ(s()->SaveToArchive(saved), STATUS_OK);
   EXPECT_EQ(saved.GetNumValuesInName("val"), 2u);
   EXPECT_EQ(saved.GetString("val", "", 1), String("b"));

   QueryFilterRef n = GetGlobalQueryFilterFactory()()->CreateQueryFilter(*I32Def("nope", 0, 1, 2)());
   ASSERT_TRUE(n() != nullptr);
   Message savedN;
   ASSERT_EQ(n()->SaveToArchive(savedN), STATUS_OK);
   EXPECT_EQ(savedN.GetNumValuesInName("val"), 2u);
   EXPECT_EQ(savedN.GetInt32("val", 0, 1), 2);
}

// An empty buffer that kept the storage of an earlier use.
FlatCountableRef EmptyBufferWithStorage()
{
   ByteBufferRef b = GetByteBufferFromPool(16);
   EXPECT_EQ(b()->SetNumBytes(0, true), STATUS_OK);
   EXPECT_TRUE(b()->GetBuffer() != nullptr);
   return FlatCountableRef(b);
}

TEST(QueryFilterTest, EmptyRawItemsCountAsMissing)
{
   // whether an empty pooled buffer has storage depends on its history, so only its bytes count
   MessageRef subject = MakeSubject();
   ASSERT_EQ(subject()->AddFlat("empty", EmptyBufferWithStorage()), STATUS_OK);
   ConstMessageRef csubject(subject);

   MessageRef emptyDefault = RawArc("nope", 9, "ab");
   ASSERT_EQ(emptyDefault()->AddFlat("def", EmptyBufferWithStorage()), STATUS_OK);
   MessageRef emptyOperand = RawArc("raw", 9, "");
   ASSERT_EQ(emptyOperand()->AddFlat("val", EmptyBufferWithStorage()), STATUS_OK);

   struct Case
   {
      const char* label;
      MessageRef archive;
      bool expected;
   };
   const Case cases[] = {
      {"empty default is no default", emptyDefault, false},
      {"empty field is missing", RawArc("empty", 9, "ab"), false},
      {"empty field takes the default", RawArc("empty", 9, "ab", B_ANY_TYPE, "a"), true},
      {"empty operand matches nothing", emptyOperand, false},
   };
   for (const Case& c : cases)
   {
      QueryFilterRef f = GetGlobalQueryFilterFactory()()->CreateQueryFilter(*c.archive());
      ASSERT_TRUE(f() != nullptr) << c.label;
      EXPECT_EQ(f()->Matches(csubject, nullptr), c.expected) << c.label;

      Message saved;
      ASSERT_EQ(f()->SaveToArchive(saved), STATUS_OK) << c.label;
      QueryFilterRef again = GetGlobalQueryFilterFactory()()->CreateQueryFilter(saved);
      ASSERT_TRUE(again() != nullptr) << c.label;
      EXPECT_EQ(again()->Matches(csubject, nullptr), c.expected) << c.label << " after a round trip";
   }
}

TEST(QueryFilterTest, RestoreMissingDefaults)
{
   MessageRef subject = MakeSubject();
   ConstMessageRef csubject(subject);

   // a what-code archive with "min" 3 and no "max" matches what code 3 only
   WhatCodeQueryFilter w;
   ASSERT_EQ(w.SetFromArchive(*WhatArc(3, 3)()), STATUS_OK);
   for (uint32 what : {2u, 3u, 4u})
   {
      MessageRef m = GetMessageFromPool(what);
      ConstMessageRef cm(m);
      EXPECT_EQ(w.Matches(cm, nullptr), what == 3) << what;
   }

   // a numeric archive without "msk" masks with 0
   MessageRef noMask = I32("l", 0, 0, 1, 99);
   ASSERT_EQ(noMask()->RemoveName("msk"), STATUS_OK);
   Int32QueryFilter i;
   ASSERT_EQ(i.SetFromArchive(*noMask()), STATUS_OK);
   EXPECT_TRUE(i.Matches(csubject, nullptr));

   // a mask of the wrong size counts as missing
   MessageRef badMask = I32("l", 0, 0, 1, 99);
   ASSERT_EQ(badMask()->RemoveName("msk"), STATUS_OK);
   ASSERT_EQ(badMask()->AddInt16("msk", 99), STATUS_OK);
   ASSERT_EQ(i.SetFromArchive(*badMask()), STATUS_OK);
   EXPECT_TRUE(i.Matches(csubject, nullptr));

   // restoring clears a default from the last archive
   ASSERT_EQ(i.SetFromArchive(*I32Def("nope", 0, 5, 5)()), STATUS_OK);
   EXPECT_TRUE(i.Matches(csubject, nullptr));
   ASSERT_EQ(i.SetFromArchive(*I32("nope", 0, 5)()), STATUS_OK);
   EXPECT_FALSE(i.Matches(csubject, nullptr));

   // a string filter restored again forgets its matcher and its default
   StringQueryFilter s;
   ASSERT_EQ(s.SetFromArchive(*StrArc("str", 24, "h*", "dflt")()), STATUS_OK);
   EXPECT_TRUE(s.Matches(csubject, nullptr));
   ASSERT_EQ(s.SetFromArchive(*StrArc("str", 24, "x*")()), STATUS_OK);
   EXPECT_FALSE(s.Matches(csubject, nullptr));
   ASSERT_EQ(s.SetFromArchive(*StrArc("nope", 0, "")()), STATUS_OK);
   EXPECT_FALSE(s.Matches(csubject, nullptr));
}

TEST(QueryFilterTest, RefusedArchives)
{
   struct Case
   {
      const char* label;
      MessageRef archive;
   };
   std::vector<Case> cases;

   MessageRef wrongWhat = WhatArc(1, 1);
   wrongWhat()->what    = QUERY_FILTER_TYPE_INT32;
   cases.push_back({"what-code filter from an int32 archive", wrongWhat});

   MessageRef noMin = WhatArc(1, 1);
   (void) noMin()->RemoveName("min");
   cases.push_back({"what without min", noMin});

   MessageRef noFn = ExistsArc("l");
   (void) noFn()->RemoveName("fn");
   cases.push_back({"exists without fn", noFn});

   MessageRef noVal = I32("l", 0, 1);
   (void) noVal()->RemoveName("val");
   cases.push_back({"i32 without val", noVal});

   MessageRef wrongValType = I32("l", 0, 1);
   (void) wrongValType()->RemoveName("val");
   (void) wrongValType()->AddInt16("val", 1);
   cases.push_back({"i32 with a SHRT val", wrongValType});

   cases.push_back(
      {"double filter with an int64 val", NumArc<int64>(QUERY_FILTER_TYPE_DOUBLE, B_INT64_TYPE, "d", 0, 1)});

   MessageRef strNoOp = StrArc("str", 0, "x");
   (void) strNoOp()->RemoveName("op");
   cases.push_back({"string without op", strNoOp});

   MessageRef strNoVal = StrArc("str", 0, "x");
   (void) strNoVal()->RemoveName("val");
   cases.push_back({"string without val", strNoVal});

   MessageRef rawNoOp = RawArc("raw", 0, "ab");
   (void) rawNoOp()->RemoveName("op");
   cases.push_back({"raw without op", rawNoOp});

   cases.push_back({"message with an unknown sub-filter", MsgArc("sub", GetMessageFromPool(0x71666C41))});
   cases.push_back(
      {"andor with an unknown child", MultiArc(QUERY_FILTER_TYPE_ANDOR, {T(), GetMessageFromPool(0x71666C41)})});
   cases.push_back({"xor with a refused child", MultiArc(QUERY_FILTER_TYPE_XOR, {noMin})});
   cases.push_back({"unknown code qflA", GetMessageFromPool(0x71666C41)});
   cases.push_back({"unknown code qfl/", GetMessageFromPool(0x71666C2F)});
   cases.push_back({"unknown code 0", GetMessageFromPool(0)});

   for (const Case& c : cases)
      EXPECT_TRUE(GetGlobalQueryFilterFactory()()->CreateQueryFilter(*c.archive())() == nullptr) << c.label;
}

TEST(QueryFilterTest, FactoryBuildsEveryKnownCode)
{
   const PlovexQueryFilterFactory factory;
   for (uint32 tc = 0x71666C20; tc < 0x71666C50; tc++)
   {
      QueryFilterRef f = factory.CreateQueryFilter(tc);
      const bool known = ((tc >= QUERY_FILTER_TYPE_WHATCODE) && (tc <= QUERY_FILTER_TYPE_XOR));
      EXPECT_EQ(f() != nullptr, known) << std::hex << tc;
      if (f())
      {
         EXPECT_EQ(f()->TypeCode(), tc);
      }
   }

   // the constructed states
   Message a;
   ASSERT_EQ(factory.CreateQueryFilter(QUERY_FILTER_TYPE_ANDOR)()->SaveToArchive(a), STATUS_OK);
   EXPECT_FALSE(a.HasName("min"));
   Message w;
   ASSERT_EQ(factory.CreateQueryFilter(QUERY_FILTER_TYPE_WHATCODE)()->SaveToArchive(w), STATUS_OK);
   EXPECT_EQ(w.GetInt32("min", -1), 0);
   Message r;
   ASSERT_EQ(factory.CreateQueryFilter(QUERY_FILTER_TYPE_RAWDATA)()->SaveToArchive(r), STATUS_OK);
   EXPECT_FALSE(r.HasName("type"));
}

TEST(QueryFilterTest, FactoryAllocationFailureGivesNull)
{
   const PlovexQueryFilterFactory factory;
   SetAllocationFailureCountdown(1);
   QueryFilterRef f = factory.CreateQueryFilter(QUERY_FILTER_TYPE_XOR);
   SetAllocationFailureCountdown(0);
   EXPECT_TRUE(f() == nullptr);
}

// Counts how often it is asked; matches as told by its "m" field.
class CountingFilter : public QueryFilter
{
public:
   static const uint32 TYPE = 0x636E7430;  // 'cnt0'
   static int _calls;

   StatusCode SaveToArchive(Message& archive) const override
   {
      return (QueryFilter::SaveToArchive(archive) == STATUS_OK) ? archive.AddBool("m", _result) : STATUS_ERROR;
   }
   StatusCode SetFromArchive(const Message& archive) override
   {
      if (QueryFilter::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;
      return FindQueryFilterValue(archive, "m", B_BOOL_TYPE, 0, _result);
   }
   uint32 TypeCode() const override { return TYPE; }
   bool Matches(ConstRef<Message>&, const DataNode*) const override
   {
      _calls++;
      return _result;
   }

private:
   bool _result = false;
};
int CountingFilter::_calls = 0;

class CountingFactory : public PlovexQueryFilterFactory
{
public:
   using QueryFilterFactory::CreateQueryFilter;
   QueryFilterRef CreateQueryFilter(uint32 typeCode) const override
   {
      if (typeCode == CountingFilter::TYPE) return QueryFilterRef(new CountingFilter);
      return PlovexQueryFilterFactory::CreateQueryFilter(typeCode);
   }
};

class NothingFactory : public QueryFilterFactory
{
public:
   using QueryFilterFactory::CreateQueryFilter;
   QueryFilterRef CreateQueryFilter(uint32) const override { return QueryFilterRef(); }
};

MessageRef Counting(bool result)
{
   MessageRef m = GetMessageFromPool(CountingFilter::TYPE);
   (void) m()->AddBool("m", result);
   return m;
}

// Puts the built-in factory back whatever the test does.
class FactoryFixture : public ::testing::Test
{
protected:
   void TearDown() override { SetGlobalQueryFilterFactory(QueryFilterFactoryRef()); }
};

TEST_F(FactoryFixture, CombiningFiltersStopEarly)
{
   SetGlobalQueryFilterFactory(QueryFilterFactoryRef(new CountingFactory));
   MessageRef subject = MakeSubject();
   ConstMessageRef csubject(subject);

   struct Case
   {
      const char* label;
      MessageRef archive;
      bool expected;
      int calls;
   };
   const Case cases[] = {
      {"andor 2 of T F T F",
       MultiArc(QUERY_FILTER_TYPE_ANDOR, {Counting(true), Counting(false), Counting(true), Counting(false)}, "min", 2),
       true, 3},
      {"andor 3 of T F T: gives up after F",
       MultiArc(QUERY_FILTER_TYPE_ANDOR, {Counting(true), Counting(false), Counting(true)}, "min", 3), false, 2},
      {"andor AND stops at the first F",
       MultiArc(QUERY_FILTER_TYPE_ANDOR, {Counting(false), Counting(true), Counting(true)}), false, 1},
      {"andor OR stops at the first T", MultiArc(QUERY_FILTER_TYPE_ANDOR, {Counting(true), Counting(true)}, "min", 1),
       true, 1},
      {"nandnot NOR stops at the first T", MultiArc(QUERY_FILTER_TYPE_NANDNOT, {Counting(true), Counting(false)}),
       false, 1},
      {"nandnot 2 of 2 stops at the first F",
       MultiArc(QUERY_FILTER_TYPE_NANDNOT, {Counting(false), Counting(true)}, "max", 2), true, 1},
      {"xor tests every child", MultiArc(QUERY_FILTER_TYPE_XOR, {Counting(true), Counting(true), Counting(true)}), true,
       3},
   };
   for (const Case& c : cases)
   {
      QueryFilterRef f = GetGlobalQueryFilterFactory()()->CreateQueryFilter(*c.archive());
      ASSERT_TRUE(f() != nullptr) << c.label;
      CountingFilter::_calls = 0;
      EXPECT_EQ(f()->Matches(csubject, nullptr), c.expected) << c.label;
      EXPECT_EQ(CountingFilter::_calls, c.calls) << c.label;
   }
}

TEST_F(FactoryFixture, ReplacingTheGlobalFactory)
{
   const QueryFilterFactoryRef builtIn = GetGlobalQueryFilterFactory();
   ASSERT_TRUE(builtIn() != nullptr);
   EXPECT_TRUE(builtIn()->CreateQueryFilter(*T()())() != nullptr);

   // every rebuild goes through the global factory, so one that knows nothing gives nothing
   SetGlobalQueryFilterFactory(QueryFilterFactoryRef(new NothingFactory));
   EXPECT_TRUE(GetGlobalQueryFilterFactory()()->CreateQueryFilter(*T()())() == nullptr);

   {
      MessageQueryFilter m;
      EXPECT_EQ(m.SetFromArchive(*MsgArc("sub", T())()), STATUS_ERROR);
      EXPECT_EQ(m.SetFromArchive(*MsgArc("sub")()), STATUS_OK) << "no sub-filter needs no factory";
      XorQueryFilter x;
      EXPECT_EQ(x.SetFromArchive(*MultiArc(QUERY_FILTER_TYPE_XOR, {T()})()), STATUS_ERROR);
      EXPECT_EQ(x.SetFromArchive(*MultiArc(QUERY_FILTER_TYPE_XOR, {})()), STATUS_OK);
   }

   SetGlobalQueryFilterFactory(QueryFilterFactoryRef());
   EXPECT_TRUE(GetGlobalQueryFilterFactory()() == builtIn());
   EXPECT_TRUE(GetGlobalQueryFilterFactory()()->CreateQueryFilter(*T()())() != nullptr);
}

TEST(QueryFilterTest, NestingDepthIsBounded)
{
   // filters nested through "kid" archives: a sane depth restores, an absurd one is refused
   struct Case
   {
      uint32 depth;
      bool ok;
   };
   const Case cases[] = {{1, true}, {100, true}, {250, true}, {400, false}, {1000, false}};
   for (const Case& c : cases)
   {
      MessageRef arc = T();
      for (uint32 i = 0; i < c.depth; i++)
         arc = (i % 2) ? MsgArc("sub", arc) : MultiArc(QUERY_FILTER_TYPE_ANDOR, {arc});
      QueryFilterRef f = GetGlobalQueryFilterFactory()()->CreateQueryFilter(*arc());
      EXPECT_EQ(f() != nullptr, c.ok) << c.depth;
   }
}

TEST(QueryFilterTest, StringMatcherBuiltOnFirstUseAndReportsNoMemory)
{
   MessageRef subject = MakeSubject();
   ConstMessageRef csubject(subject);

   StringQueryFilter s;
   ASSERT_EQ(s.SetFromArchive(*StrArc("str", 25, "^h")()), STATUS_OK);
   SetAllocationFailureCountdown(1);
   EXPECT_FALSE(s.Matches(csubject, nullptr)) << "no matcher, no match";
   SetAllocationFailureCountdown(0);
   EXPECT_TRUE(s.Matches(csubject, nullptr)) << "built on the next use";
}

}  // namespace
