// Field arrays: item operations of every class.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "message/Message.h"
#include "message/FieldArrays.h"
#include "util/Logging.h"
#include "TestSupport.h"
#include "FieldArrayTestSupport.h"

#include <unistd.h>

using namespace plovex;
using namespace fieldarray_test;
using plovex_test::ScopedLogRecorder;

namespace {

TYPED_TEST_SUITE(FieldArrayItems, AllArrayTraits);

TYPED_TEST(FieldArrayItems, AddPrependFindReplaceRemove)
{
   typedef typename TypeParam::Item Item;
   const uint32 size = sizeof(Item);
   typename TypeParam::Array a;
   const Item v0 = TypeParam::Sample(0), v1 = TypeParam::Sample(1), v2 = TypeParam::Sample(2);

   EXPECT_EQ(a.TypeCode(), TypeParam::typeCode);
   EXPECT_TRUE(a.IsEmpty());

   // A wrong byte count is refused and changes nothing.
   EXPECT_EQ(a.AddDataItem(&v0, size + 1), STATUS_ERROR);
   EXPECT_EQ(a.AddDataItem(&v0, size - 1), STATUS_ERROR);
   EXPECT_EQ(a.PrependDataItem(&v0, 0), STATUS_ERROR);
   EXPECT_EQ(a.GetNumItems(), 0u);

   ASSERT_EQ(a.AddDataItem(&v0, size), STATUS_OK);
   ASSERT_EQ(a.PrependDataItem(&v1, size), STATUS_OK);
   ASSERT_EQ(a.AddDataItem(nullptr, size), STATUS_OK);  // a default value
   ASSERT_EQ(a.GetNumItems(), 3u);
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(0), v1));
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(1), v0));
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(2), TypeParam::Default()));

   const void* p = nullptr;
   ASSERT_EQ(a.FindDataItem(1, &p), STATUS_OK);
   EXPECT_TRUE(TypeParam::Same(*static_cast<const Item*>(p), v0));
   EXPECT_EQ(a.FindDataItem(3, &p), STATUS_ERROR);

   EXPECT_EQ(a.ReplaceDataItem(2, &v2, size), STATUS_OK);
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(2), v2));
   EXPECT_EQ(a.ReplaceDataItem(3, &v2, size), STATUS_ERROR);
   EXPECT_EQ(a.ReplaceDataItem(0, nullptr, size), STATUS_ERROR);
   EXPECT_EQ(a.ReplaceDataItem(0, &v2, size + 1), STATUS_ERROR);
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(0), v1));

   EXPECT_EQ(a.RemoveDataItem(5), STATUS_ERROR);
   EXPECT_EQ(a.RemoveDataItem(0), STATUS_OK);
   ASSERT_EQ(a.GetNumItems(), 2u);
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(0), v0));
   EXPECT_TRUE(TypeParam::Same(a.ItemAt(1), v2));

   a.Clear(false);
   EXPECT_TRUE(a.IsEmpty());
}

}  // namespace
