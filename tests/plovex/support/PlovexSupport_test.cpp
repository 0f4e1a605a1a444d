#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "support/PlovexSupport.h"
#include "TestSupport.h"

using namespace plovex;

TEST(AllocationPoint, CountdownFailsExactlyTheNthAllocation)
{
   SetAllocationFailureCountdown(2);
   void* a = PlovexMalloc(8);
   void* b = PlovexMalloc(8);
   void* c = PlovexMalloc(8);
   EXPECT_NE(a, nullptr);
   EXPECT_EQ(b, nullptr);
   EXPECT_NE(c, nullptr);
   PlovexFree(a);
   PlovexFree(c);
}

TEST(AllocationPoint, NewHonoursTheCountdown)
{
   SetAllocationFailureCountdown(1);
   EXPECT_EQ(PlovexNew<int>(3), nullptr);
   int* p = PlovexNew<int>(3);
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(*p, 3);
   delete p;
}

TEST(AssertionReportDeathTest, AbortsWithTheMessage)
{
   EXPECT_ASSERTION(PLOVEX_ASSERT(1 == 2, "Index Out Of Bounds Exception"),
                    "ASSERTION FAILED: .*Index Out Of Bounds Exception");
}

TEST(TextToInteger, Atoull)
{
   struct Case
   {
      const char* text;
      uint64 expected;
   };
   const Case cases[] = {
      {"123abc", 123},
      {"0", 0},
      {"007", 7},
      {" 12", 0},  // no leading blank accepted
      {"+5", 0},   // no sign accepted
      {"-5", 0},
      {"", 0},
      {nullptr, 0},
      {"18446744073709551615", 0xFFFFFFFFFFFFFFFFull},  // largest value
      {"18446744073709551616", 0},                      // wraps modulo 2^64
      {"1\xB2"
       "3",
       1},  // a byte >= 0x80 ends the digits
   };
   for (const Case& c : cases) EXPECT_EQ(Atoull(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(TextToInteger, Atoll)
{
   struct Case
   {
      const char* text;
      int64 expected;
   };
   const Case cases[] = {
      {"42", 42},
      {"-42", -42},
      {"--42", 42},  // each minus flips the sign
      {"---7x", -7},
      {"-", 0},
      {"- 3", 0},
      {"", 0},
      {nullptr, 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
   };
   for (const Case& c : cases) EXPECT_EQ(Atoll(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(MemMem, FindsTheFirstWholeOccurrence)
{
   struct Case
   {
      const char* haystack;
      const char* needle;
      int32 expectedIndex;
   };
   const Case cases[] = {
      {"aab", "ab", 1},    {"aaab", "aab", 1}, {"abc", "", 0},  // empty needle: the haystack's start
      {"", "", 0},         {"abc", "abc", 0},                   // same length, equal bytes
      {"abc", "abd", -1},                                       // same length, different bytes
      {"ab", "abc", -1},                                        // needle longer than haystack
      {"xyzxyz", "zx", 2}, {"abcab", "ab", 0}, {"abcabd", "abd", 3},
      {"abcd", "de", -1},  // partial match at the very end must not read past it
   };
   for (const Case& c : cases)
   {
      const uint32 hLen = uint32(strlen(c.haystack)), nLen = uint32(strlen(c.needle));
      // Exact-size copies, so a read past either range shows in the sanitizer build.
      std::vector<uint8> h(c.haystack, c.haystack + hLen), n(c.needle, c.needle + nLen);
      const uint8* hp = hLen ? h.data() : reinterpret_cast<const uint8*>(c.haystack);
      const uint8* np = nLen ? n.data() : reinterpret_cast<const uint8*>(c.needle);
      const uint8* r  = MemMem(hp, hLen, np, nLen);
      if (c.expectedIndex < 0) EXPECT_EQ(r, nullptr) << c.haystack << " / " << c.needle;
      else EXPECT_EQ(r, hp + c.expectedIndex) << c.haystack << " / " << c.needle;
   }
   // Embedded NUL bytes are ordinary bytes.
   const uint8 bin[] = {1, 0, 2, 0, 3};
   const uint8 pat[] = {0, 3};
   EXPECT_EQ(MemMem(bin, 5, pat, 2), bin + 3);
}

TEST(ByteOrder, SwapsAndReinterpretations)
{
   EXPECT_EQ(PlovexX86SwapInt16(0x1234), 0x3412);
   EXPECT_EQ(PlovexX86SwapInt32(0x12345678u), 0x78563412u);
   EXPECT_EQ(PlovexX86SwapInt64(0x0102030405060708ull), 0x0807060504030201ull);
   EXPECT_EQ(PlovexX86SwapInt32(PlovexX86SwapInt32(0xCAFEBABEu)), 0xCAFEBABEu);

   EXPECT_EQ(B_REINTERPRET_FLOAT_AS_INT32(1.0f), 0x3F800000u);
   EXPECT_EQ(B_REINTERPRET_FLOAT_AS_INT32(-0.0f), 0x80000000u);
   EXPECT_EQ(B_REINTERPRET_INT32_AS_FLOAT(0xC0000000u), -2.0f);
   EXPECT_EQ(B_REINTERPRET_DOUBLE_AS_INT64(1.0), 0x3FF0000000000000ull);
   EXPECT_EQ(B_REINTERPRET_INT64_AS_DOUBLE(0x4000000000000000ull), 2.0);
   // A NaN payload survives the round trip bit for bit.
   EXPECT_EQ(B_REINTERPRET_FLOAT_AS_INT32(B_REINTERPRET_INT32_AS_FLOAT(0x7FC00123u)), 0x7FC00123u);
}

TEST(AtomicCounter, ReportsTheTransitionsToOneAndZero)
{
   AtomicCounter c;
   EXPECT_EQ(c.GetCount(), 0u);
   EXPECT_TRUE(c.AtomicIncrement());
   EXPECT_FALSE(c.AtomicIncrement());
   EXPECT_EQ(c.GetCount(), 2u);
   EXPECT_FALSE(c.AtomicDecrement());
   EXPECT_TRUE(c.AtomicDecrement());
   EXPECT_EQ(c.GetCount(), 0u);
}

TEST(Mutex, AlwaysSucceedsAndTheGuardHoldsIt)
{
   Mutex m;
   EXPECT_EQ(m.Lock(), STATUS_OK);
   EXPECT_EQ(m.Unlock(), STATUS_OK);
   testing::internal::CaptureStdout();
   {
      MutexGuard mg(m);
      EXPECT_TRUE(mg.IsMutexLocked());
   }
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no lock or unlock complaint
   EXPECT_TRUE(IsCurrentThreadMainThread());
}

TEST(ProcessSlots, FailedMemoryRequestSizeIsReadOnce)
{
   EXPECT_EQ(GetAndClearFailedMemoryRequestSize(), MUINT32_MAX);
   SetFailedMemoryRequestSize(1234);
   EXPECT_EQ(GetAndClearFailedMemoryRequestSize(), 1234u);
   EXPECT_EQ(GetAndClearFailedMemoryRequestSize(), MUINT32_MAX);
}

TEST(ProcessSlots, GlobalLockCatchSignalsAndAllocatorHook)
{
   EXPECT_EQ(GetGlobalPlovexLock(), nullptr);
   Mutex m;
   SetGlobalPlovexLock(&m);
   EXPECT_EQ(GetGlobalPlovexLock(), &m);
   SetGlobalPlovexLock(nullptr);
   EXPECT_EQ(GetGlobalPlovexLock(), nullptr);

   EXPECT_FALSE(GetMainReflectServerCatchSignals());
   EXPECT_TRUE(SetMainReflectServerCatchSignals(true));
   EXPECT_TRUE(GetMainReflectServerCatchSignals());
   EXPECT_FALSE(SetMainReflectServerCatchSignals(false));

   EXPECT_EQ(GetCPlusPlusGlobalMemoryAllocator(), nullptr);
}

static void PrintBufferedThenExit()
{
   static char buf[256];
   setvbuf(stderr, buf, _IOFBF, sizeof(buf));  // buffered now, so only a flush would show this text
   fputs("buffered text", stderr);
   atexit([]() {
      fputs("exit handler ran", stderr);
      fflush(stderr);
   });
   ExitWithoutCleanup(10);
}

TEST(ExitWithoutCleanupDeathTest, EndsAtOnceWithTheCode)
{
   // Neither the exit handler nor a stdio flush may run.
   EXPECT_EXIT(PrintBufferedThenExit(), testing::ExitedWithCode(10), "^$");
}
