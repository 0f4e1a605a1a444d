#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zlib/ZLibUtilityFunctions.h"
#include "zlib/ZLibCodec.h"
#include "system/SetupSystem.h"
#include "PythonFixtures.h"
#include "TestSupport.h"

using namespace plovex;
using namespace plovex_test;

namespace {

Bytes Wordy(uint32 n, uint32 seed = 7)
{
   return WordyText(n, seed, "0.25 ");
}

Bytes Deflated(const Bytes& raw, int level = 6)
{
   const Ref<ByteBuffer> out = DeflateByteBuffer(raw.data(), SizeOf(raw), level);
   EXPECT_NE(out(), nullptr);
   return BytesOf(out);
}

Bytes Inflated(const Bytes& compressed)
{
   const Ref<ByteBuffer> out = InflateByteBuffer(compressed.data(), SizeOf(compressed));
   EXPECT_NE(out(), nullptr);
   return BytesOf(out);
}

}  // namespace

TEST(ZLibUtilityFunctions, LevelsShareOneClampedCodecEachAndEveryBufferStandsAlone)
{
   const Bytes raw = Wordy(50000);
   struct Case
   {
      int asked;
      int used;
   };
   const Case cases[] = {{-3, 0}, {0, 0}, {1, 1}, {6, 6}, {9, 9}, {12, 9}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.asked);
      ZLibCodec reference(c.used);
      const Ref<ByteBuffer> expected = reference.Deflate(raw.data(), SizeOf(raw), true);
      ASSERT_NE(expected(), nullptr);

      const Bytes first = Deflated(raw, c.asked);
      EXPECT_EQ(first, BytesOf(expected));
      EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), Bytes({0x63, 0x69, 0x6C, 0x7A}));
      EXPECT_EQ(Inflated(first), raw);

      // Whatever went through the shared codec in between, the same bytes come out.
      (void) Deflated(Wordy(9000, 3), c.asked);
      EXPECT_EQ(Deflated(raw, c.asked), first);
   }
}

TEST(ZLibUtilityFunctions, PythonMadeFilesInflate)
{
   for (const PythonFixture& f : kPythonFixtures)
   {
      SCOPED_TRACE(f.name);
      for (int round = 0; round < 2; round++)
      {
         const Ref<ByteBuffer> out = InflateByteBuffer(f.compressed, f.compressedSize);
         ASSERT_NE(out(), nullptr);
         EXPECT_EQ(BytesOf(out), BytesOf(f.raw, f.rawSize));
      }
   }
}

TEST(ZLibUtilityFunctions, AWholeDependentFileInflatesTheSameEveryTime)
{
   // A file written as the first piece of a continuing stream is complete on its
   // own; loading it must not depend on what the process inflated before.
   ZLibCodec writer(6);
   const Bytes ours = BytesOf(writer.Deflate(BytesOf(kText, sizeof(kText)).data(), sizeof(kText), false));
   ASSERT_GT(ours.size(), 8u);
   ASSERT_EQ(ours[0], 0x62);

   const PythonFixture* python = nullptr;
   for (const PythonFixture& f : kPythonFixtures)
      if (f.compressed[0] == 0x62) python = &f;
   ASSERT_NE(python, nullptr);
   const Bytes theirs = BytesOf(python->compressed, python->compressedSize);

   const Bytes other = Deflated(Wordy(20000));
   Bytes corrupt     = other;
   corrupt[12] ^= 0x55;

   const std::vector<const Bytes*> sequence = {&ours,   &ours, &theirs,  &other,   &ours,  &corrupt,
                                               &theirs, &ours, &corrupt, &corrupt, &theirs};
   for (size_t i = 0; i < sequence.size(); i++)
   {
      SCOPED_TRACE(i);
      const Bytes& b            = *sequence[i];
      const Ref<ByteBuffer> out = InflateByteBuffer(b.data(), SizeOf(b));
      if (&b == &corrupt) continue;  // may or may not be noticed; only what follows matters
      ASSERT_NE(out(), nullptr);
      EXPECT_EQ(BytesOf(out), (&b == &other) ? Wordy(20000) : BytesOf(kText, sizeof(kText)));
   }

   // A later piece of a stream is not a whole file, and stays unreadable, even right after its predecessor.
   EXPECT_EQ(BytesOf(InflateByteBuffer(kChainFirst, kChainFirstSize)), BytesOf(kText, sizeof(kText)));
   EXPECT_EQ(InflateByteBuffer(kChainSecond, kChainSecondSize)(), nullptr);
}

TEST(ZLibUtilityFunctions, ForeignOrShortInputGivesNothing)
{
   const Bytes good = Deflated(Wordy(1000));
   struct Case
   {
      const char* name;
      Bytes bytes;
   };
   const Case cases[] = {
      {"empty", Bytes()},
      {"seven header bytes", Bytes(good.begin(), good.begin() + 7)},
      {"gzip", {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x03, 0x00}},
      {"bare zlib stream", Bytes(good.begin() + 8, good.end())},
      {"text", BytesOf("read_project demo.plx")},
      {"header only", Bytes(good.begin(), good.begin() + 8)},
      {"promises too much",
       [&] {
          Bytes b = good;
          b[5] ^= 0x10;
          return b;
       }()},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(InflateByteBuffer(c.bytes.empty() ? nullptr : c.bytes.data(), SizeOf(c.bytes))(), nullptr);
   }
   EXPECT_EQ(InflateByteBuffer(nullptr, 100)(), nullptr);
   EXPECT_EQ(Inflated(good), Wordy(1000));
}

TEST(ZLibUtilityFunctions, ByteBufferFormsMatchThePointerForms)
{
   const Bytes raw = Wordy(7000);
   ByteBuffer in(SizeOf(raw), raw.data());
   const Ref<ByteBuffer> deflated = DeflateByteBuffer(in, 9);
   ASSERT_NE(deflated(), nullptr);
   EXPECT_EQ(BytesOf(deflated), Deflated(raw, 9));
   EXPECT_EQ(BytesOf(InflateByteBuffer(*deflated())), raw);

   // An empty buffer compresses to a valid buffer of raw size 0, and back.
   ByteBuffer empty;
   const Ref<ByteBuffer> deflatedEmpty = DeflateByteBuffer(empty);
   ASSERT_NE(deflatedEmpty(), nullptr);
   const Ref<ByteBuffer> back = InflateByteBuffer(*deflatedEmpty());
   ASSERT_NE(back(), nullptr);
   EXPECT_EQ(back()->GetNumBytes(), 0u);

   EXPECT_EQ(InflateByteBuffer(empty)(), nullptr);
}

TEST(ZLibUtilityFunctions, FailedAllocationsFailTheCallOnly)
{
   const Bytes raw  = Wordy(3000);
   const Bytes good = Deflated(raw);
   SetAllocationFailureCountdown(1);
   EXPECT_EQ(DeflateByteBuffer(raw.data(), SizeOf(raw), 4)(), nullptr);  // the level-4 codec, or its buffer
   SetAllocationFailureCountdown(0);
   EXPECT_EQ(Inflated(Deflated(raw, 4)), raw);

   SetAllocationFailureCountdown(1);
   EXPECT_EQ(InflateByteBuffer(good.data(), SizeOf(good))(), nullptr);
   SetAllocationFailureCountdown(0);
   EXPECT_EQ(Inflated(good), raw);
}

namespace {

#define CHILD_CHECK(cond)                        \
   do {                                          \
      if (!(cond))                               \
      {                                          \
         fprintf(stderr, "failed: %s\n", #cond); \
         exit(1);                                \
      }                                          \
   } while (0)

void CleanupCallbackLifeCycle()
{
   const Bytes raw = Wordy(4000);

   // Without a set-up system the codecs work; there is nowhere to queue the cleanup yet.
   CHILD_CHECK(DeflateByteBuffer(raw.data(), SizeOf(raw))() != nullptr);
   {
      CompleteSetupSystem css;
      Queue<Ref<GenericCallback>>& callbacks = css.GetCleanupCallbacks();
      const uint32 before                    = callbacks.GetNumItems();

      const Ref<ByteBuffer> d = DeflateByteBuffer(raw.data(), SizeOf(raw), 2);
      CHILD_CHECK(d() != nullptr);
      CHILD_CHECK(callbacks.GetNumItems() == before + 1);
      CHILD_CHECK(BytesOf(InflateByteBuffer(*d())) == raw);
      CHILD_CHECK(callbacks.GetNumItems() == before + 1);  // queued once only

      // The queued callback frees the codecs; the next use builds them again.
      Ref<GenericCallback> cb = *callbacks.GetItemAt(callbacks.GetNumItems() - 1);
      CHILD_CHECK(cb() != nullptr);
      CHILD_CHECK(cb.IsRefCounting() == false);
      CHILD_CHECK(cb()->Callback(nullptr) == STATUS_OK);
      CHILD_CHECK(BytesOf(InflateByteBuffer(*d())) == raw);
      CHILD_CHECK(BytesOf(DeflateByteBuffer(raw.data(), SizeOf(raw), 2)) == BytesOf(d));
   }  // frees the rebuilt codecs

   // After the set-up system is gone, codecs are simply built again.
   {
      const Ref<ByteBuffer> d = DeflateByteBuffer(raw.data(), SizeOf(raw));
      CHILD_CHECK(d() != nullptr);
      CHILD_CHECK(BytesOf(InflateByteBuffer(*d())) == raw);
   }  // every pooled buffer goes back before exit() destroys the pools
   exit(0);
}

}  // namespace

TEST(ZLibUtilityFunctions, CleanupCallbackIsQueuedOnceAndFreesTheCodecs)
{
   // A fresh process: the callback is installed at most once per process.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(CleanupCallbackLifeCycle(), ::testing::ExitedWithCode(0), "");
}

namespace {

void SetupSystemBuiltBeforeFirstUse()
{
   // Like a plug-in's global set-up object: made before any codec is used, and so
   // destroyed at exit after everything that the first use made.
   static CompleteSetupSystem css;
   {
      const Bytes raw         = Wordy(2000);
      const Ref<ByteBuffer> d = DeflateByteBuffer(raw.data(), SizeOf(raw));
      CHILD_CHECK(d() != nullptr);
      CHILD_CHECK(BytesOf(InflateByteBuffer(*d())) == raw);
   }
   exit(0);  // the set-up object's destructor runs the cleanup callback from here
}

}  // namespace

TEST(ZLibUtilityFunctions, CleanupCallbackStillWorksWhenTheSetupSystemIsDestroyedAtExit)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(SetupSystemBuiltBeforeFirstUse(), ::testing::ExitedWithCode(0), "");
}
