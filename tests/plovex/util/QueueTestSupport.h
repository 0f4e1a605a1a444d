// Shared by the queue tests: the items seen through the runs and through the index, checked
// against a std::deque model.
#ifndef PLOVEX_TEST_QUEUETESTSUPPORT_H
#define PLOVEX_TEST_QUEUETESTSUPPORT_H

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "util/Queue.h"

namespace queue_test {

using namespace plovex;

template <typename T> inline bool UsesInlineArray(const Queue<T>& q)
{
   uint32 len;
   const T* p      = q.GetArrayPointer(0, len);
   const char* obj = reinterpret_cast<const char*>(&q);
   const char* cp  = reinterpret_cast<const char*>(p);
   return (p != nullptr) && (cp >= obj) && (cp < obj + sizeof(q));
}

// The items as seen through the two contiguous runs.
template <typename T> inline std::vector<T> ItemsByRuns(const Queue<T>& q)
{
   std::vector<T> ret;
   for (uint32 which = 0; which < 2; which++)
   {
      uint32 len = 99;
      const T* p = q.GetArrayPointer(which, len);
      if (p) ret.insert(ret.end(), p, p + len);
      else EXPECT_EQ(len, 0u);
   }
   return ret;
}

template <typename T> inline std::vector<T> ItemsByIndex(const Queue<T>& q)
{
   std::vector<T> ret;
   for (uint32 i = 0; i < q.GetNumItems(); i++) ret.push_back(q[i]);
   return ret;
}

template <typename T> inline void ExpectSame(const Queue<T>& q, const std::deque<T>& model)
{
   const std::vector<T> expected(model.begin(), model.end());
   ASSERT_EQ(q.GetNumItems(), model.size());
   EXPECT_EQ(q.IsEmpty(), model.empty());
   EXPECT_EQ(q.HasItems(), !model.empty());
   EXPECT_EQ(ItemsByIndex(q), expected);
   EXPECT_EQ(ItemsByRuns(q), expected);
   if (model.empty())
   {
      EXPECT_EQ(q.HeadPointer(), nullptr);
      EXPECT_EQ(q.TailPointer(), nullptr);
   }
   else
   {
      ASSERT_NE(q.HeadPointer(), nullptr);
      ASSERT_NE(q.TailPointer(), nullptr);
      EXPECT_EQ(*q.HeadPointer(), model.front());
      EXPECT_EQ(*q.TailPointer(), model.back());
      EXPECT_EQ(&q.Head(), q.HeadPointer());
   }
}

}  // namespace queue_test

#endif
