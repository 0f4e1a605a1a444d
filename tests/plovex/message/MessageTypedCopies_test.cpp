// Message typed access: values of every type survive copies of the message and keep their order.
#include <gtest/gtest.h>

#include "MessageTypedFamilies.h"

using namespace plovex;
using namespace messagetyped_test;

namespace messagetyped_test {

TYPED_TEST(MessageTypedFamily, SurvivesCopiesAndStaysInOrder)
{
   typedef TypeParam F;
   Message m;
   for (int i = 0; i < 4; i++) ASSERT_EQ(F::Add(m, "f", F::Sample(i)), STATUS_OK);
   ASSERT_EQ(m.AddInt32("after", 1), STATUS_OK);

   const Message copy(m);
   EXPECT_TRUE(copy == m);
   typename F::Value out;
   for (uint32 i = 0; i < 4; i++)
   {
      ASSERT_EQ(F::Find(copy, "f", i, out), STATUS_OK);
      EXPECT_TRUE(F::Same(out, F::Sample((int) i)));
   }
   ASSERT_EQ(F::Replace(m, false, "f", 0, F::Sample(3)), STATUS_OK);
   ASSERT_EQ(F::Find(copy, "f", 0, out), STATUS_OK);
   EXPECT_TRUE(F::Same(out, F::Sample(0)));  // the copy's array is its own
   MessageFieldNameIterator it(m);
   EXPECT_STREQ(it.GetFieldName().Cstr(), "f");
}

}  // namespace messagetyped_test
