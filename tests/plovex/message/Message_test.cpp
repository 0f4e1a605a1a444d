// Message: pools and factories, the field table (order, rename, copy, share, move), copy
// semantics, comparison, field-name iteration and behaviour when memory runs out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message/Message.h"
#include "message/FieldArrays.h"

using namespace plovex;

namespace {

std::vector<std::string> Names(const Message& m, uint32 tc = B_ANY_TYPE)
{
   std::vector<std::string> ret;
   for (MessageFieldNameIterator it(m, tc); it.HasData(); it++) ret.push_back(it.GetFieldName().Cstr());
   return ret;
}

std::vector<int32> Longs(const Message& m, const char* name)
{
   std::vector<int32> ret;
   int32 v;
   for (uint32 i = 0; m.FindInt32(name, i, v) == STATUS_OK; i++) ret.push_back(v);
   return ret;
}

typedef std::vector<std::string> SV;
typedef std::vector<int32> IV;

// Fields "a" (LONG 1), "b" (LONG 2), "c" (LONG 3).
Message ABC()
{
   Message m(7);
   EXPECT_EQ(m.AddInt32("a", 1), STATUS_OK);
   EXPECT_EQ(m.AddInt32("b", 2), STATUS_OK);
   EXPECT_EQ(m.AddInt32("c", 3), STATUS_OK);
   return m;
}

// ---- pools and factories ----

TEST(MessagePool, PooledMessagesStartEmpty)
{
   {
      MessageRef m = GetMessageFromPool(0x1234);
      ASSERT_NE(m(), nullptr);
      EXPECT_EQ(m()->what, 0x1234u);
      EXPECT_EQ(m()->GetNumNames(), 0u);
      EXPECT_EQ(m()->GetManager(), static_cast<AbstractObjectManager*>(&GetMessagePool()));
      ASSERT_EQ(m()->AddString("s", "a text long enough for the heap"), STATUS_OK);
      ASSERT_EQ(m()->AddInt32("n", 1), STATUS_OK);
   }
   // Whatever node comes back, it was reset when released.
   std::vector<MessageRef> held;
   for (int i = 0; i < 4; i++)
   {
      held.push_back(GetMessageFromPool());
      ASSERT_NE(held.back()(), nullptr);
      EXPECT_EQ(held.back()()->what, 0u);
      EXPECT_FALSE(held.back()()->HasFields());
   }
}

TEST(MessagePool, Factories)
{
   const Message src = ABC();

   MessageRef copy = GetMessageFromPool(src);
   ASSERT_NE(copy(), nullptr);
   EXPECT_TRUE(*copy() == src);
   EXPECT_NE(copy()->GetArray("a", B_INT32_TYPE), src.GetArray("a", B_INT32_TYPE));  // deep

   MessageRef light = GetLightweightCopyOfMessageFromPool(src);
   ASSERT_NE(light(), nullptr);
   EXPECT_TRUE(*light() == src);
   EXPECT_EQ(light()->GetArray("a", B_INT32_TYPE), src.GetArray("a", B_INT32_TYPE));  // shared

   const uint8 junk[4] = {1, 2, 3, 4};
   EXPECT_EQ(GetMessageFromPool(junk, 0)(), nullptr);
   EXPECT_EQ(GetMessageFromPool(junk, sizeof(junk))(), nullptr);

   ObjectPool<Message> privatePool(4);
   MessageRef fromPrivate = GetMessageFromPool(privatePool, 9);
   ASSERT_NE(fromPrivate(), nullptr);
   EXPECT_EQ(fromPrivate()->GetManager(), static_cast<AbstractObjectManager*>(&privatePool));
   EXPECT_EQ(fromPrivate()->what, 9u);
   fromPrivate.Reset();  // back before its pool goes
}

TEST(MessagePool, EmptyMessageRefIsSharedAndEmpty)
{
   const ConstMessageRef& e = GetEmptyMessageRef();
   ASSERT_NE(e(), nullptr);
   EXPECT_EQ(e(), GetEmptyMessageRef()());
   EXPECT_EQ(e()->what, 0u);
   EXPECT_FALSE(e()->HasFields());
   EXPECT_FALSE(e.IsRefCounting());
}

struct Archivable
{
   int32 value;
   bool fail;
   StatusCode SaveToArchive(Message& msg) const { return fail ? STATUS_ERROR : msg.AddInt32("val", value); }
};

TEST(MessagePool, ArchiveMessages)
{
   MessageRef a = GetArchiveMessageFromPool(Archivable{5, false});
   ASSERT_NE(a(), nullptr);
   EXPECT_EQ(a()->what, 0u);
   EXPECT_EQ(a()->GetInt32("val"), 5);
   EXPECT_EQ(GetArchiveMessageFromPool(Archivable{5, true})(), nullptr);

   Message holder;
   EXPECT_EQ(holder.AddArchiveMessage("obj", Archivable{6, false}), STATUS_OK);
   EXPECT_EQ(holder.AddArchiveMessage("bad", Archivable{6, true}), STATUS_ERROR);
   EXPECT_EQ(holder.GetMessage("obj")()->GetInt32("val"), 6);
   EXPECT_FALSE(holder.HasName("bad"));
}

// ---- field table ----

TEST(MessageFields, LookupByNameAndType)
{
   Message m = ABC();
   ASSERT_EQ(m.AddString("s", "x"), STATUS_OK);

   struct Case
   {
      const char* name;
      uint32 tc;
      bool found;
   };
   const Case cases[] = {
      {"a", B_INT32_TYPE, true},  {"a", B_ANY_TYPE, true},  {"a", B_STRING_TYPE, false},
      {"s", B_STRING_TYPE, true}, {"S", B_ANY_TYPE, false}, {"", B_ANY_TYPE, false},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(m.HasName(c.name, c.tc), c.found) << c.name;
      EXPECT_EQ(m.GetArray(c.name, c.tc) != nullptr, c.found) << c.name;
      EXPECT_EQ(m.GetArrayRef(c.name, c.tc)() != nullptr, c.found) << c.name;
      EXPECT_EQ(m.GetNumValuesInName(c.name, c.tc), c.found ? 1u : 0u) << c.name;
   }

   EXPECT_EQ(m.GetNumNames(), 4u);
   EXPECT_EQ(m.GetNumNames(B_INT32_TYPE), 3u);
   EXPECT_EQ(m.GetNumNames(B_STRING_TYPE), 1u);
   EXPECT_EQ(m.GetNumNames(B_RECT_TYPE), 0u);

   uint32 tc = 0;
   EXPECT_NE(m.GetArrayAndTypeCode("s", 0, &tc), nullptr);
   EXPECT_EQ(tc, B_STRING_TYPE);
   tc = 42;
   EXPECT_EQ(m.GetArrayAndTypeCode("s", 1, &tc), nullptr);
   EXPECT_EQ(tc, 42u);
}

TEST(MessageFields, GetInfo)
{
   Message m;
   ASSERT_EQ(m.AddString("s", "x"), STATUS_OK);
   ASSERT_EQ(m.AddString("s", "y"), STATUS_OK);
   ASSERT_EQ(m.AddRect("r", Rect()), STATUS_OK);

   uint32 tc = 0, n = 0;
   bool fixed = true;
   EXPECT_EQ(m.GetInfo("missing", &tc, &n, &fixed), STATUS_ERROR);
   EXPECT_EQ(tc, 0u);
   EXPECT_EQ(m.GetInfo("s"), STATUS_OK);
   EXPECT_EQ(m.GetInfo("s", &tc, &n, &fixed), STATUS_OK);
   EXPECT_EQ(tc, B_STRING_TYPE);
   EXPECT_EQ(n, 2u);
   EXPECT_FALSE(fixed);
   EXPECT_EQ(m.GetInfo("r", nullptr, nullptr, &fixed), STATUS_OK);
   EXPECT_TRUE(fixed);
}

TEST(MessageFields, GetOrCreateArray)
{
   Message m;
   AbstractDataArray* a = m.GetOrCreateArray("n", B_INT32_TYPE);
   ASSERT_NE(a, nullptr);
   EXPECT_EQ(m.GetOrCreateArray("n", B_INT32_TYPE), a);
   EXPECT_EQ(m.GetOrCreateArray("n", B_ANY_TYPE), a);           // the existing field, whatever its type
   EXPECT_EQ(m.GetOrCreateArray("n", B_STRING_TYPE), nullptr);  // another type under a taken name
   EXPECT_EQ(m.GetNumNames(), 1u);

   // Unknown codes (and the wildcard, for a free name) get raw-data arrays carrying the code.
   AbstractDataArray* u = m.GetOrCreateArray("u", 0x61626364);
   ASSERT_NE(u, nullptr);
   EXPECT_EQ(u->TypeCode(), 0x61626364u);
   AbstractDataArray* w = m.GetOrCreateArray("w", B_ANY_TYPE);
   ASSERT_NE(w, nullptr);
   EXPECT_EQ(w->TypeCode(), B_ANY_TYPE);
   EXPECT_EQ(Names(m), (SV{"n", "u", "w"}));
}

TEST(MessageFields, OrderKeptOnReplaceMovedOnRemove)
{
   Message m = ABC();
   Message other;
   ASSERT_EQ(other.AddInt32("x", 9), STATUS_OK);

   // Putting another array under an existing name keeps the name's place.
   ASSERT_EQ(other.ShareName("x", m, "a"), STATUS_OK);
   EXPECT_EQ(Names(m), (SV{"a", "b", "c"}));
   EXPECT_EQ(Longs(m, "a"), (IV{9}));
   ASSERT_EQ(other.CopyName("x", m, "b"), STATUS_OK);
   EXPECT_EQ(Names(m), (SV{"a", "b", "c"}));

   // Values added to an existing field do not move it either.
   ASSERT_EQ(m.AddInt32("a", 10), STATUS_OK);
   EXPECT_EQ(Names(m), (SV{"a", "b", "c"}));

   // Removed and put again: at the end.
   ASSERT_EQ(m.RemoveName("a"), STATUS_OK);
   EXPECT_EQ(m.RemoveName("a"), STATUS_ERROR);
   ASSERT_EQ(m.AddInt32("a", 1), STATUS_OK);
   EXPECT_EQ(Names(m), (SV{"b", "c", "a"}));
}

TEST(MessageFields, Rename)
{
   struct Case
   {
      const char* from;
      const char* to;
      StatusCode status;
      SV order;
      const char* holder;
      int32 value;
   };
   const Case cases[] = {
      {"a", "b", STATUS_OK, SV{"c", "b"}, "b", 1},  // replaces b, lands at the end
      {"a", "z", STATUS_OK, SV{"b", "c", "z"}, "z", 1},
      {"a", "a", STATUS_OK, SV{"b", "c", "a"}, "a", 1},     // own name: only moves
      {"q", "b", STATUS_ERROR, SV{"a", "b", "c"}, "b", 2},  // missing: nothing changes
      {"c", "", STATUS_OK, SV{"a", "b", ""}, "", 3},        // the empty name is a name
   };
   for (const Case& c : cases)
   {
      Message m = ABC();
      EXPECT_EQ(m.Rename(c.from, c.to), c.status) << c.from << "->" << c.to;
      EXPECT_EQ(Names(m), c.order) << c.from << "->" << c.to;
      EXPECT_EQ(m.GetInt32(c.holder), c.value) << c.from << "->" << c.to;
   }

   // A name taken from the table itself.
   Message m = ABC();
   MessageFieldNameIterator it(m);
   EXPECT_EQ(m.Rename(it.GetFieldName(), "q"), STATUS_OK);
   EXPECT_EQ(Names(m), (SV{"b", "c", "q"}));
}

TEST(MessageFields, CopyShareMove)
{
   Message src = ABC();
   Message dst;
   ASSERT_EQ(dst.AddInt32("keep", 0), STATUS_OK);

   EXPECT_EQ(src.CopyName("a", dst), STATUS_OK);
   EXPECT_EQ(src.ShareName("b", dst, "shared"), STATUS_OK);
   EXPECT_EQ(src.CopyName("missing", dst), STATUS_ERROR);
   EXPECT_EQ(src.ShareName("missing", dst), STATUS_ERROR);
   EXPECT_EQ(Names(dst), (SV{"keep", "a", "shared"}));

   // The copy is private; the shared array is one array.
   ASSERT_EQ(dst.AddInt32("a", 11), STATUS_OK);
   ASSERT_EQ(dst.AddInt32("shared", 22), STATUS_OK);
   EXPECT_EQ(Longs(src, "a"), (IV{1}));
   EXPECT_EQ(Longs(src, "b"), (IV{2, 22}));

   // Move: into the target under a new name, gone from the source.
   const AbstractDataArray* cArray = src.GetArray("c", B_ANY_TYPE);
   EXPECT_EQ(src.MoveName("c", dst, "b"), STATUS_OK);
   EXPECT_FALSE(src.HasName("c"));
   EXPECT_EQ(dst.GetArray("b", B_ANY_TYPE), cArray);
   EXPECT_EQ(src.MoveName("c", dst, "x"), STATUS_ERROR);
   EXPECT_FALSE(dst.HasName("x"));

   // Moving a field onto itself keeps it; within one message it takes the new name's place.
   EXPECT_EQ(src.MoveName("a", src, "a"), STATUS_OK);
   EXPECT_EQ(Longs(src, "a"), (IV{1}));
   Message local = ABC();
   EXPECT_EQ(local.MoveName("c", local, "a"), STATUS_OK);
   EXPECT_EQ(Names(local), (SV{"a", "b"}));
   EXPECT_EQ(Longs(local, "a"), (IV{3}));
   {
      MessageFieldNameIterator it(local);  // a name that is one of the table's own keys
      EXPECT_EQ(local.MoveName(it.GetFieldName(), local, "z"), STATUS_OK);
   }
   EXPECT_EQ(Names(local), (SV{"b", "z"}));
   EXPECT_EQ(local.MoveName("q", local, "q"), STATUS_ERROR);
   // Sharing within one message: two names, one array.
   EXPECT_EQ(src.ShareName("a", src, "a2"), STATUS_OK);
   ASSERT_EQ(src.AddInt32("a2", 5), STATUS_OK);
   EXPECT_EQ(Longs(src, "a"), (IV{1, 5}));
}

TEST(MessageFields, EnsureFieldIsPrivate)
{
   Message a = ABC();
   Message b;
   b.BecomeLightweightCopyOf(a);

   EXPECT_EQ(b.EnsureFieldIsPrivate("missing"), STATUS_ERROR);
   ASSERT_EQ(b.EnsureFieldIsPrivate("a"), STATUS_OK);
   ASSERT_EQ(b.AddInt32("a", 100), STATUS_OK);
   EXPECT_EQ(Longs(a, "a"), (IV{1}));  // no longer shared
   EXPECT_EQ(Longs(b, "a"), (IV{1, 100}));
   EXPECT_EQ(Names(b), (SV{"a", "b", "c"}));  // and still in its place

   // An array held only here is left as it is.
   const AbstractDataArray* before = b.GetArray("a", B_ANY_TYPE);
   EXPECT_EQ(b.EnsureFieldIsPrivate("a"), STATUS_OK);
   EXPECT_EQ(b.GetArray("a", B_ANY_TYPE), before);
}

TEST(MessageFields, NormalizedFieldData)
{
   Message m;
   for (int32 v : {3, 4}) ASSERT_EQ(m.AddInt32("n", v), STATUS_OK);
   for (int32 v : {2, 1}) ASSERT_EQ(m.PrependInt32("n", v), STATUS_OK);  // wraps the ring buffer

   uint32 count   = 0;
   const int32* p = static_cast<const int32*>(m.GetPointerToNormalizedFieldData("n", &count, B_INT32_TYPE));
   ASSERT_NE(p, nullptr);
   ASSERT_EQ(count, 4u);
   EXPECT_EQ((IV(p, p + 4)), (IV{1, 2, 3, 4}));
   EXPECT_NE(m.GetPointerToNormalizedFieldData("n", nullptr, B_ANY_TYPE), nullptr);
   EXPECT_EQ(m.GetPointerToNormalizedFieldData("n", nullptr, B_FLOAT_TYPE), nullptr);
   EXPECT_EQ(m.GetPointerToNormalizedFieldData("x", nullptr, B_ANY_TYPE), nullptr);
   ASSERT_NE(m.GetOrCreateArray("empty", B_INT32_TYPE), nullptr);
   EXPECT_EQ(m.GetPointerToNormalizedFieldData("empty", &count, B_INT32_TYPE), nullptr);
}

// ---- copying ----

TEST(MessageCopy, AssignmentCopiesArraysButSharesNestedObjects)
{
   Message src = ABC();
   MessageRef nested(new Message(99));
   ASSERT_EQ(src.AddMessage("m", nested), STATUS_OK);
   const FlatCountableRef buf(new ByteBuffer(3));
   ASSERT_EQ(src.AddFlat("raw", buf), STATUS_OK);
   ASSERT_EQ(src.AddPointer("p", &src), STATUS_OK);

   Message copy;
   ASSERT_EQ(copy.AddInt32("old", 1), STATUS_OK);
   copy = src;
   EXPECT_TRUE(copy == src);
   EXPECT_FALSE(copy.HasName("old"));
   EXPECT_EQ(Names(copy), Names(src));

   ASSERT_EQ(copy.AddInt32("a", 5), STATUS_OK);
   EXPECT_EQ(Longs(src, "a"), (IV{1}));
   EXPECT_EQ(copy.GetMessage("m")(), nested());
   FlatCountableRef found;
   ASSERT_EQ(copy.FindFlat("raw", found), STATUS_OK);
   EXPECT_EQ(found(), buf());

   // Self-assignment, the copy constructor and Clone.
   const Message& self = copy;
   copy                = self;
   EXPECT_EQ(Longs(copy, "a"), (IV{1, 5}));
   Message constructed(src);
   EXPECT_TRUE(constructed == src);
   Cloneable* c = src.Clone();
   ASSERT_NE(c, nullptr);
   EXPECT_TRUE(*static_cast<Message*>(c) == src);
   EXPECT_EQ(static_cast<Message*>(c)->GetManager(), nullptr);
   delete c;
}

TEST(MessageCopy, AssigningANestedMessageOverItsHolder)
{
   // The nested message lives only through the holder's field, which the assignment clears.
   Message holder(1);
   {
      MessageRef inner = GetMessageFromPool(2);
      ASSERT_EQ(inner()->AddString("s", "a text long enough to live on the heap"), STATUS_OK);
      ASSERT_EQ(holder.AddMessage("m", inner), STATUS_OK);
   }
   const Message& inner = *holder.GetMessage("m")();
   holder               = inner;
   EXPECT_EQ(holder.what, 2u);
   EXPECT_STREQ(holder.GetString("s").Cstr(), "a text long enough to live on the heap");
   EXPECT_FALSE(holder.HasName("m"));
}

TEST(MessageCopy, LightweightCopySharesExistingFieldsOnly)
{
   Message a = ABC();
   Message b;
   ASSERT_EQ(b.AddInt32("gone", 1), STATUS_OK);
   b.BecomeLightweightCopyOf(a);
   EXPECT_EQ(b.what, 7u);
   EXPECT_FALSE(b.HasName("gone"));

   ASSERT_EQ(b.AddInt32("a", 10), STATUS_OK);  // existing field: seen by both
   ASSERT_EQ(a.AddInt32("b", 20), STATUS_OK);
   EXPECT_EQ(Longs(a, "a"), (IV{1, 10}));
   EXPECT_EQ(Longs(b, "b"), (IV{2, 20}));
   ASSERT_EQ(b.AddInt32("new", 1), STATUS_OK);  // new field: only here
   EXPECT_FALSE(a.HasName("new"));
   ASSERT_EQ(a.RemoveName("c"), STATUS_OK);  // removing a name: only there
   EXPECT_TRUE(b.HasName("c"));
}

TEST(MessageCopy, CopyFromImplementation)
{
   const Message src = ABC();
   Message m;
   EXPECT_EQ(m.CopyFromImplementation(src), STATUS_OK);
   EXPECT_TRUE(m == src);

   // Another flattenable goes through its flattened form.
   Message flat = ABC();
   const ByteBuffer bytes(*flat.FlattenToByteBuffer()());
   Message fromBytes;
   EXPECT_EQ(fromBytes.CopyFromImplementation(bytes), STATUS_OK);
   EXPECT_TRUE(fromBytes == src);
}

TEST(MessageCopy, SwapAndClear)
{
   Message a = ABC();
   Message b(3);
   ASSERT_EQ(b.AddString("s", "x"), STATUS_OK);
   a.SwapContents(b);
   EXPECT_EQ(a.what, 3u);
   EXPECT_EQ(Names(a), (SV{"s"}));
   EXPECT_EQ(b.what, 7u);
   EXPECT_EQ(Names(b), (SV{"a", "b", "c"}));

   for (bool release : {false, true})
   {
      Message m = ABC();
      m.Clear(release);
      EXPECT_EQ(m.what, 7u);
      EXPECT_EQ(m.GetNumNames(), 0u);
      ASSERT_EQ(m.AddInt32("again", 1), STATUS_OK);
   }
}

// ---- comparison ----

TEST(MessageCompare, EqualityAndSubsets)
{
   Message ab(1), ba(1);
   ASSERT_EQ(ab.AddInt32("a", 1), STATUS_OK);
   ASSERT_EQ(ab.AddString("b", "x"), STATUS_OK);
   ASSERT_EQ(ba.AddString("b", "x"), STATUS_OK);
   ASSERT_EQ(ba.AddInt32("a", 1), STATUS_OK);
   EXPECT_TRUE(ab == ba);  // field order is not compared
   EXPECT_FALSE(ab != ba);
   EXPECT_TRUE(ab == ab);

   Message otherWhat(ba);
   otherWhat.what = 2;
   EXPECT_FALSE(ab == otherWhat);

   Message otherValue(ba);
   ASSERT_EQ(otherValue.ReplaceInt32(false, "a", 0, 2), STATUS_OK);
   EXPECT_FALSE(ab == otherValue);
   EXPECT_TRUE(ab.FieldsAreSubsetOf(otherValue, false));
   EXPECT_FALSE(ab.FieldsAreSubsetOf(otherValue, true));

   Message more(ba);
   ASSERT_EQ(more.AddBool("c", true), STATUS_OK);
   EXPECT_FALSE(ab == more);
   EXPECT_TRUE(ab.FieldsAreSubsetOf(more, true));
   EXPECT_FALSE(more.FieldsAreSubsetOf(ab, true));

   // Same name, another type: not a subset.
   Message retyped(1);
   ASSERT_EQ(retyped.AddInt16("a", 1), STATUS_OK);
   ASSERT_EQ(retyped.AddString("b", "x"), STATUS_OK);
   EXPECT_FALSE(ab == retyped);

   // Nested messages compare by content.
   Message outerA, outerB;
   ASSERT_EQ(outerA.AddMessage("m", MessageRef(new Message(ab))), STATUS_OK);
   ASSERT_EQ(outerB.AddMessage("m", MessageRef(new Message(ba))), STATUS_OK);
   EXPECT_TRUE(outerA == outerB);
   ASSERT_EQ(outerB.GetMessage("m")()->AddInt32("z", 0), STATUS_OK);
   EXPECT_FALSE(outerA == outerB);
}

// ---- iteration ----

TEST(MessageIteration, ByType)
{
   Message m;
   ASSERT_EQ(m.AddInt32("l1", 1), STATUS_OK);
   ASSERT_EQ(m.AddString("s1", "x"), STATUS_OK);
   ASSERT_EQ(m.AddInt32("l2", 2), STATUS_OK);
   ASSERT_EQ(m.AddString("s2", "y"), STATUS_OK);

   struct Case
   {
      uint32 tc;
      uint32 flags;
      SV expected;
   };
   const Case cases[] = {
      {B_STRING_TYPE, 0, SV{"s1", "s2"}},
      {B_INT32_TYPE, 0, SV{"l1", "l2"}},
      {B_ANY_TYPE, 0, SV{"l1", "s1", "l2", "s2"}},
      {B_RECT_TYPE, 0, SV{}},
      {B_STRING_TYPE, HTIT_FLAG_BACKWARDS, SV{"s2", "s1"}},
   };
   for (const Case& c : cases)
   {
      SV got;
      for (MessageFieldNameIterator it(m, c.tc, c.flags); it.HasData(); it++) got.push_back(it.GetFieldName().Cstr());
      EXPECT_EQ(got, c.expected) << std::hex << c.tc;
   }
   EXPECT_FALSE(MessageFieldNameIterator().HasData());
   EXPECT_FALSE(MessageFieldNameIterator(Message()).HasData());
}

TEST(MessageIteration, RemovingWhileIterating)
{
   Message m = ABC();
   ASSERT_EQ(m.AddString("s", "x"), STATUS_OK);
   SV seen;
   for (MessageFieldNameIterator it(m, B_INT32_TYPE); it.HasData(); it++)
   {
      seen.push_back(it.GetFieldName().Cstr());
      ASSERT_EQ(m.RemoveName(it.GetFieldName()), STATUS_OK);
   }
   EXPECT_EQ(seen, (SV{"a", "b", "c"}));
   EXPECT_EQ(Names(m), (SV{"s"}));
}

// ---- running out of memory ----

class MessageOutOfMemory : public ::testing::Test
{
protected:
   void TearDown() override { SetAllocationFailureCountdown(0); }

   // Runs (op) with the n-th allocation failing, for n = 1, 2, ... until it succeeds; every
   // failed run must leave the message exactly as it was.
   template <class Op> void EachAllocationFails(const Message& start, Op op, const char* what)
   {
      for (uint32 n = 1; n < 64; n++)
      {
         Message m(start);
         ASSERT_TRUE(m == start);
         SetAllocationFailureCountdown(n);
         const StatusCode ret = op(m);
         SetAllocationFailureCountdown(0);
         if (ret == STATUS_OK) return;
         EXPECT_TRUE(m == start) << what << ": allocation " << n;
         EXPECT_EQ(Names(m), Names(start)) << what << ": allocation " << n;
      }
      ADD_FAILURE() << what << " never succeeded";
   }
};

TEST_F(MessageOutOfMemory, FailedAddsLeaveTheMessageUnchanged)
{
   Message start(3);
   for (int32 v : {1, 2, 3}) ASSERT_EQ(start.AddInt32("n", v), STATUS_OK);  // the inline slots are full
   ASSERT_EQ(start.AddString("s", "short"), STATUS_OK);

   const std::string longText(300, 'x');
   EachAllocationFails(
      start, [&](Message& m) { return m.AddString("new", longText.c_str()); }, "AddString to a new field");
   EachAllocationFails(
      start, [&](Message& m) { return m.AddString("s", longText.c_str()); }, "AddString to a field");
   EachAllocationFails(
      start, [&](Message& m) { return m.PrependString("s", longText.c_str()); }, "PrependString");
   EachAllocationFails(
      start, [&](Message& m) { return m.ReplaceString(false, "s", 0, longText.c_str()); }, "ReplaceString");
   EachAllocationFails(
      start, [&](Message& m) { return m.AddData("raw", B_RAW_TYPE, longText.data(), 300); }, "AddData raw");
   EachAllocationFails(
      start, [&](Message& m) { return m.AddData("str", B_STRING_TYPE, longText.data(), 300); }, "AddData string");
   EachAllocationFails(
      start, [&](Message& m) { return m.AddInt32("n", 4); }, "AddInt32 growing a field");
   EachAllocationFails(
      start, [&](Message& m) { return m.PrependInt32("n", 0); }, "PrependInt32 growing a field");
   EachAllocationFails(
      start, [&](Message& m) { return m.AddData("n", B_INT32_TYPE, longText.data(), 8); }, "AddData growing a field");
   EachAllocationFails(
      start, [&](Message& m) { return start.CopyName("s", m, "copied"); }, "CopyName");
   EachAllocationFails(
      start,
      [&](Message& m) {
         Message fresh;
         for (int i = 0; i < 20; i++)
            if (fresh.AddInt8(std::to_string(i).c_str(), 1) != STATUS_OK) return STATUS_ERROR;
         return m.AddMessage("m", MessageRef(new Message(fresh)));
      },
      "AddMessage");
}

}  // namespace
