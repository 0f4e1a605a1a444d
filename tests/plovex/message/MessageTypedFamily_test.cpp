// Message typed access: every Add, Prepend, Find, Replace and Remove family over every type.
#include <gtest/gtest.h>

#include "MessageTypedFamilies.h"

using namespace plovex;
using namespace messagetyped_test;

namespace messagetyped_test {

TYPED_TEST(MessageTypedFamily, AddPrependFindReplaceRemove)
{
   typedef TypeParam F;
   typedef typename F::Value V;
   const V s0 = F::Sample(0), s1 = F::Sample(1), s2 = F::Sample(2), s3 = F::Sample(3);
   Message m;

   ASSERT_EQ(F::Add(m, "f", s0), STATUS_OK);
   ASSERT_EQ(F::Prepend(m, "f", s1), STATUS_OK);
   uint32 tc = 0, n = 0;
   ASSERT_EQ(m.GetInfo("f", &tc, &n), STATUS_OK);
   EXPECT_EQ(tc, F::typeCode);
   EXPECT_EQ(n, 2u);

   V out;
   ASSERT_EQ(F::Find(m, "f", 0, out), STATUS_OK);
   EXPECT_TRUE(F::Same(out, s1));
   ASSERT_EQ(F::Find(m, "f", 1, out), STATUS_OK);
   EXPECT_TRUE(F::Same(out, s0));
   out = s3;
   EXPECT_EQ(F::Find(m, "f", 2, out), STATUS_ERROR);
   EXPECT_EQ(F::Find(m, "nope", 0, out), STATUS_ERROR);
   EXPECT_TRUE(F::Same(out, s3));  // untouched on failure

   // Replace in place; past the end only with okay-to-add, and then it appends.
   EXPECT_EQ(F::Replace(m, false, "f", 1, s2), STATUS_OK);
   EXPECT_EQ(F::Replace(m, false, "f", 2, s3), STATUS_ERROR);
   EXPECT_EQ(m.GetNumValuesInName("f"), 2u);
   EXPECT_EQ(F::Replace(m, true, "f", 9, s3), STATUS_OK);
   ASSERT_EQ(m.GetNumValuesInName("f"), 3u);
   ASSERT_EQ(F::Find(m, "f", 1, out), STATUS_OK);
   EXPECT_TRUE(F::Same(out, s2));
   ASSERT_EQ(F::Find(m, "f", 2, out), STATUS_OK);
   EXPECT_TRUE(F::Same(out, s3));
   EXPECT_EQ(F::Replace(m, false, "g", 0, s0), STATUS_ERROR);
   EXPECT_FALSE(m.HasName("g"));
   EXPECT_EQ(F::Replace(m, true, "g", 0, s0), STATUS_OK);
   EXPECT_EQ(m.GetNumValuesInName("g", F::typeCode), 1u);

   // A name that holds another type refuses this one, and keeps what it has.
   const bool clashWithString = (F::typeCode != B_STRING_TYPE);
   ASSERT_EQ(clashWithString ? m.AddString("other", "x") : m.AddInt32("other", 1), STATUS_OK);
   EXPECT_EQ(F::Add(m, "other", s0), STATUS_ERROR);
   EXPECT_EQ(F::Prepend(m, "other", s0), STATUS_ERROR);
   EXPECT_EQ(F::Replace(m, true, "other", 0, s0), STATUS_ERROR);
   EXPECT_EQ(F::Find(m, "other", 0, out), STATUS_ERROR);
   EXPECT_EQ(m.GetNumValuesInName("other"), 1u);
   EXPECT_EQ(m.GetNumValuesInName("other", F::typeCode), 0u);

   // Removal: out of range fails; the last value takes the field with it.
   EXPECT_EQ(m.RemoveData("f", 3), STATUS_ERROR);
   EXPECT_EQ(m.RemoveData("f", 0), STATUS_OK);
   ASSERT_EQ(F::Find(m, "f", 0, out), STATUS_OK);
   EXPECT_TRUE(F::Same(out, s2));
   EXPECT_EQ(m.RemoveData("f", 1), STATUS_OK);
   EXPECT_EQ(m.RemoveData("f"), STATUS_OK);
   EXPECT_FALSE(m.HasName("f", B_ANY_TYPE));
   EXPECT_EQ(m.RemoveData("f"), STATUS_ERROR);
}

}  // namespace messagetyped_test
