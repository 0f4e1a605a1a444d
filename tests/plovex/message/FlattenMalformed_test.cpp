// The reader against bytes from outside: every malformed input fails cleanly, with the report
// that names the fault, and never reads past the bytes it was given (the sanitizer build
// watches that: every input below lives in a heap block of exactly its size).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "message/Message.h"
#include "util/Logging.h"
#include "TestSupport.h"

using namespace plovex;
using plovex_test::ScopedLogRecorder;

namespace {

typedef std::vector<uint8> Bytes;
typedef plovex_test::ByteBuilder Builder;  // little-endian

// Unflattens from a heap copy of exactly (b)'s size.
StatusCode ReadExact(Message& m, const Bytes& b)
{
   std::unique_ptr<uint8[]> copy(new uint8[b.size() ? b.size() : 1]);
   if (b.size()) memcpy(copy.get(), b.data(), b.size());
   return m.Unflatten(copy.get(), (uint32) b.size());
}

// Level (level) of a chain of nested messages, (levels) messages below the top.
Bytes Chain(uint32 level, uint32 levels)
{
   if (level == levels) return Builder().Header(level, 0);
   return Builder().Header(level, 1).Entry("c", "MSGG", Builder().Sized(Chain(level + 1, levels)));
}

// A valid message that exercises every payload reader.
Bytes Rich()
{
   Builder sub;
   sub.Header(2, 2)
      .Entry("s", "CSTR", Builder().U32(2).SizedString("ab").SizedString("c"))
      .Entry("p", "BPNT", Builder().U32(0).U32(0));
   return Builder()
      .Header(1, 9)
      .Entry("b", "BOOL", Builder().U8(1))
      .Entry("i", "LONG", Builder().U32(5).U32(6))
      .Entry("h", "SHRT", Builder().U16(1))
      .Entry("r", "RECT", Builder().U32(0).U32(0).U32(0).U32(0))
      .Entry("m", "MSGG", Builder().Sized(sub).Sized(Builder().Header(3, 0)))
      .Entry("raw", "RAWT", Builder().U32(2).Sized(Bytes{1, 2, 3}).Sized(Bytes()))
      .Entry("u", "wxyz", Builder().U32(1).Sized(Bytes{9}))
      .Entry("str", "CSTR", Builder().U32(1).SizedString("x"))
      .Entry("d", "DBLE", Builder().U32(0).U32(0));
}

}  // namespace

TEST(FlattenMalformed, EachFaultFailsWithItsReport)
{
   struct Case
   {
      const char* what;
      Bytes in;
      std::vector<const char*> reports;
   };
   const Case cases[] = {
      {"no bytes", Bytes(), {"Couldn't read message protocol version! (inputBufferBytes=0)"}},
      {"three bytes", Bytes{0x30, 0x30, 0x4D}, {"Couldn't read message protocol version! (inputBufferBytes=3)"}},
      {"big-endian protocol code",
       Builder().Text("PM00").U32(0).U32(0),
       {"Unexpected message protocol version 808471888 (inputBufferBytes=12)"}},
      {"no what code", Builder().Text("00MP").U16(0), {"Couldn't read what-code! (inputBufferBytes=6)"}},
      {"eleven bytes",
       Bytes{0x30, 0x30, 0x4D, 0x50, 7, 0, 0, 0, 0, 0, 0},
       {"Couldn't read number-of-entries! (inputBufferBytes=11, what=7)"}},
      {"missing entry",
       Builder().Header(7, 1),
       {"Error reading entry name length! (inputBufferBytes=12, what=7 i=0/1)"}},
      {"name length past the end",
       Builder().Header(7, 1).U32(3).Text("ab"),
       {"Entry name length too long! (inputBufferBytes=18, what=7 i=0/1 nameLength=3/2)"}},
      {"name length that wraps an offset",
       Builder().Header(7, 1).U32(0xFFFFFFF0).Text("abcdefghijklmnopqrst"),
       {"Entry name length too long! (inputBufferBytes=36, what=7 i=0/1 nameLength=4294967280/20)"}},
      {"name length all ones", Builder().Header(7, 1).U32(0xFFFFFFFF).Text("ab"), {"nameLength=4294967295/2)"}},
      {"no type code",
       Builder().Header(7, 1).U32(2).Text("a").U8(0).U16(0),
       {"Unable to read entry type code! (inputBufferBytes=20, what=7 i=0/1 entryName=[a])"}},
      {"no data length",
       Builder().Header(7, 1).U32(2).Text("a").U8(0).Tc("LONG"),
       {"Unable to read data length! (inputBufferBytes=22, what=7 i=0/1 tc=1280265799 entryName=[a])"}},
      {"data length past the end",
       Builder().Header(7, 1).U32(2).Text("a").U8(0).Tc("LONG").U32(8).U32(1),
       {"Data length is too long! (inputBufferBytes=30, what=7 i=0/1 tc=1280265799 eLength=8/4 entryName=[a])"}},
      {"data length that wraps an offset",
       Builder().Header(7, 1).U32(2).Text("a").U8(0).Tc("LONG").U32(0xFFFFFFE8).U32(1).U32(2),
       {"eLength=4294967272/8 entryName=[a])"}},
      {"second entry short",
       Builder().Header(7, 2).Entry("a", "LONG", Builder().U32(1)).U32(5).Text("b"),
       {"Entry name length too long! (inputBufferBytes=35, what=7 i=1/2 nameLength=5/1)"}},
      {"int32 payload of 6 bytes",
       Builder().Header(7, 1).Entry("x", "LONG", Bytes(6, 0)),
       {"PrimitiveTypeDataArray", "Unexpected numBytes 6/4",
        "Unable to unflatten data array object!  (inputBufferBytes=32, what=7 i=0/1 tc=1280265799 entryName=[x])"}},
      {"int16 payload of odd size",
       Builder().Header(7, 1).Entry("x", "SHRT", Bytes(3, 0)),
       {"Unexpected numBytes 3/2"}},
      {"double payload of 12 bytes",
       Builder().Header(7, 1).Entry("x", "DBLE", Bytes(12, 0)),
       {"Unexpected numBytes 12/8"}},
      {"point payload of 12 bytes",
       Builder().Header(7, 1).Entry("x", "BPNT", Bytes(12, 0)),
       {"FixedSizeDataArray", "Unexpected numBytes 12/8"}},
      {"rect payload of 8 bytes", Builder().Header(7, 1).Entry("x", "RECT", Bytes(8, 0)), {"Unexpected numBytes 8/16"}},
      {"type clash on a repeated name",
       Builder()
          .Header(7, 2)
          .Entry("a", "LONG", Builder().U32(1))
          .Entry("a", "CSTR", Builder().U32(1).SizedString("x")),
       {"Unable to create data array object!  (inputBufferBytes=", "i=1/2 tc=1129534546 entryName=[a])"}},
      {"wildcard type code",
       Builder().Header(7, 1).Entry("a", "ANYT", Builder().U32(0)),
       {"Unable to create data array object!"}},
      {"pointer entry",
       Builder().Header(7, 1).Entry("p", "PNTR", Bytes(8, 0x41)),
       {"Unable to unflatten data array object!  (inputBufferBytes=34, what=7 i=0/1 tc=1347310674 entryName=[p])"}},
      {"tag entry",
       Builder().Header(7, 1).Entry("t", "MTAG", Bytes(8, 0x41)),
       {"Unable to unflatten data array object!"}},
      {"empty pointer entry",
       Builder().Header(7, 1).Entry("p", "PNTR", Bytes()),
       {"Unable to unflatten data array object!"}},
      {"string payload empty",
       Builder().Header(7, 1).Entry("s", "CSTR", Bytes()),
       {"Read of numElements failed (inputBufferBytes=0)"}},
      {"string size missing",
       Builder().Header(7, 1).Entry("s", "CSTR", Builder().U32(2).SizedString("a")),
       {"Read of element size failed (inputBufferBytes=10, i=1/2)"}},
      {"string size zero",
       Builder().Header(7, 1).Entry("s", "CSTR", Builder().U32(1).U32(0)),
       {"Element size was zero! (inputBufferBytes=8, i=0/1)"}},
      {"string size too large",
       Builder().Header(7, 1).Entry("s", "CSTR", Builder().U32(1).U32(9).Text("abc")),
       {"Element size was too large! (inputBufferBytes=11, i=0/1, readOffset=8, elementSize=9)"}},
      {"string size all ones",
       Builder().Header(7, 1).Entry("s", "CSTR", Builder().U32(1).U32(0xFFFFFFFF).Text("abc")),
       {"Element size was too large!"}},
      {"string count far beyond the payload",
       Builder().Header(7, 1).Entry("s", "CSTR", Builder().U32(0xFFFFFFFF).SizedString("a")),
       {"Read of element size failed"}},
      {"raw payload empty",
       Builder().Header(7, 1).Entry("r", "RAWT", Bytes()),
       {"Error reading numItems (numBytes=0)"}},
      {"raw item size missing",
       Builder().Header(7, 1).Entry("r", "RAWT", Builder().U32(1).U16(0)),
       {"Error reading item size (i=0/1, readOffset=4, numBytes=6)"}},
      {"raw item too large",
       Builder().Header(7, 1).Entry("r", "RAWT", Builder().U32(1).U32(5).Text("abc")),
       {"Item size too large (i=0/1, readOffset=8, numBytes=11, readFs=5)"}},
      {"raw item size all ones",
       Builder().Header(7, 1).Entry("r", "RAWT", Builder().U32(1).U32(0xFFFFFFFF)),
       {"Item size too large"}},
      {"raw count far beyond the payload",
       Builder().Header(7, 1).Entry("r", "abcd", Builder().U32(0xFFFFFFFF).U32(0)),
       {"Error reading item size (i=1/4294967295"}},
      {"sub-message size missing",
       Builder().Header(7, 1).Entry("m", "MSGG", Builder().U16(12)),
       {"Read of sub-message size failed (readOffset=0, numBytes=2)"}},
      {"sub-message too large",
       Builder().Header(7, 1).Entry("m", "MSGG", Builder().U32(13).Header(0, 0)),
       {"Sub-message size too large (readOffset=4, numBytes=16, readFs=13)"}},
      {"sub-message size all ones",
       Builder().Header(7, 1).Entry("m", "MSGG", Builder().U32(0xFFFFFFFF).Header(0, 0)),
       {"Sub-message size too large"}},
      {"sub-message of zero bytes",
       Builder().Header(7, 1).Entry("m", "MSGG", Builder().U32(0)),
       {"Couldn't read message protocol version! (inputBufferBytes=0)",
        "Sub-message unflatten failed (readOffset=4, numBytes=4, readFs=0)"}},
      {"corrupt sub-message",
       Builder().Header(7, 1).Entry("m", "MSGG",
                                    Builder().Sized(Builder().Header(1, 1).Entry("x", "LONG", Bytes(5, 0)))),
       {"Unexpected numBytes 5/4", "Sub-message unflatten failed", "entryName=[m])"}},
      {"nested past the depth limit",
       Chain(0, MESSAGE_MAX_NESTING_DEPTH + 1),
       {"nested too deeply", "Unable to unflatten data array object!"}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      ScopedLogRecorder rec;
      MessageRef m = GetMessageFromPool();
      EXPECT_EQ(ReadExact(*m(), c.in), STATUS_ERROR);
      for (const char* r : c.reports) EXPECT_TRUE(rec.Has(r)) << "missing report: " << r << "\nlogged:\n" << rec.Text();

      // The pooled factory discards what a failed read left behind.
      EXPECT_EQ(GetMessageFromPool(c.in.empty() ? nullptr : c.in.data(), (uint32) c.in.size())(), nullptr);
   }
}

TEST(FlattenMalformed, EveryShortReadFails)
{
   const Bytes full = Rich();
   {
      MessageRef m = GetMessageFromPool();
      ASSERT_EQ(ReadExact(*m(), full), STATUS_OK);
      ASSERT_EQ(m()->GetNumNames(), 9u);
   }
   // Every entry count says more is coming, so every cut fails, wherever it falls.
   for (size_t n = 0; n < full.size(); n++)
   {
      SCOPED_TRACE(n);
      ScopedLogRecorder rec;
      MessageRef m = GetMessageFromPool();
      EXPECT_EQ(ReadExact(*m(), Bytes(full.begin(), full.begin() + n)), STATUS_ERROR);
      EXPECT_FALSE(rec.Text().empty());
   }
}

TEST(FlattenMalformed, StateLeftByAFailedRead)
{
   struct Case
   {
      const char* what;
      Bytes in;
      uint32 what_;
      std::vector<const char*> fields;
   };
   const Case cases[] = {
      // Failures before an array reads its payload keep the what code and the entries before.
      {"bad protocol", Builder().Text("PM00").U32(0).U32(0), 99, {}},
      {"type clash",
       Builder()
          .Header(7, 3)
          .Entry("a", "LONG", Builder().U32(1))
          .Entry("b", "BYTE", Builder().U8(2))
          .Entry("a", "BOOL", Builder().U8(1)),
       7,
       {"a", "b"}},
      {"short second entry", Builder().Header(8, 2).Entry("a", "LONG", Builder().U32(1)).U32(1), 8, {"a"}},
      // A payload that its array refuses clears the message.
      {"bad payload",
       Builder().Header(9, 2).Entry("a", "LONG", Builder().U32(1)).Entry("b", "LONG", Bytes(3, 0)),
       9,
       {}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      Message m(99);
      ASSERT_EQ(m.AddString("old", "stale"), STATUS_OK);
      EXPECT_EQ(ReadExact(m, c.in), STATUS_ERROR);
      EXPECT_EQ(m.what, c.what_);
      EXPECT_FALSE(m.HasName("old"));
      EXPECT_EQ(m.GetNumNames(), (uint32) c.fields.size());
      for (const char* f : c.fields) EXPECT_TRUE(m.HasName(f)) << f;
   }
}

TEST(FlattenMalformed, DepthLimitBoundary)
{
   // The deepest chain the reader takes, and one level more.
   MessageRef ok = GetMessageFromPool();
   ASSERT_EQ(ReadExact(*ok(), Chain(0, MESSAGE_MAX_NESTING_DEPTH)), STATUS_OK);
   uint32 levels = 0;
   for (MessageRef cur = ok; cur()->HasName("c"); cur = cur()->GetMessage("c")) levels++;
   EXPECT_EQ(levels, MESSAGE_MAX_NESTING_DEPTH);

   // A wide tree at the limit is fine too: the count is of depth, not of messages.
   Bytes wide = Builder().Header(0, 0);
   for (int i = 0; i < 50; i++)
      wide = Builder().Header(1, 1).Entry(
         "w", "MSGG", Builder().Sized(wide).Sized(Builder().Header(2, 0)).Sized(Builder().Header(3, 0)));
   MessageRef w = GetMessageFromPool();
   EXPECT_EQ(ReadExact(*w(), wide), STATUS_OK);

   // The limit is per read: a failed deep read leaves nothing behind that hampers the next one.
   MessageRef tooDeep = GetMessageFromPool();
   EXPECT_EQ(ReadExact(*tooDeep(), Chain(0, MESSAGE_MAX_NESTING_DEPTH + 1)), STATUS_ERROR);
   EXPECT_EQ(ReadExact(*tooDeep(), Chain(0, MESSAGE_MAX_NESTING_DEPTH)), STATUS_OK);
}

TEST(FlattenMalformed, AllocationFailureAnywhereFailsCleanly)
{
   const Bytes rich     = Rich();
   MessageRef reference = GetMessageFromPool();
   ASSERT_EQ(ReadExact(*reference(), rich), STATUS_OK);

   uint32 failures = 0;
   for (uint32 n = 1; n <= 400; n++)
   {
      SCOPED_TRACE(n);
      Message m;
      SetAllocationFailureCountdown(n);
      const StatusCode ret = ReadExact(m, rich);
      SetAllocationFailureCountdown(0);
      if (ret == STATUS_OK) EXPECT_TRUE(m == *reference());
      else failures++;
   }
   EXPECT_GT(failures, 0u);  // the reader does allocate, so some of these runs must have failed
}
