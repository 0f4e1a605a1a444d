#include <gtest/gtest.h>
#include "support/PlovexSupport.h"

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
   EXPECT_DEATH(PLOVEX_ASSERT(1 == 2, "Index Out Of Bounds Exception"), "ASSERTION FAILED: .*Index Out Of Bounds Exception");
}
