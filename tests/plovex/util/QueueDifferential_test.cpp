// Queue against std::deque: long random operation sequences compared after every step.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "util/Queue.h"
#include "QueueTestSupport.h"

using namespace plovex;
using namespace queue_test;

// Long random operation sequences checked against std::deque after every step.
class QueueDifferential : public testing::TestWithParam<uint32>
{};

TEST_P(QueueDifferential, MatchesDequeOverRandomOperations)
{
   std::mt19937 rng(GetParam());
   Queue<std::shared_ptr<int>> q;
   std::deque<std::shared_ptr<int>> model;
   std::vector<std::weak_ptr<int>> made;
   int counter = 0;
   auto fresh  = [&]() {
      auto p = std::make_shared<int>(counter++);
      made.push_back(p);
      return p;
   };
   auto pick = [&](uint32 n) { return std::uniform_int_distribution<uint32>(0, n - 1)(rng); };

   for (int step = 0; step < 6000; step++)
   {
      // Bias towards growth in the first part, towards shrinking later, so both the
      // growth points and the emptied states are visited repeatedly.
      const bool growPhase     = ((step / 500) % 2) == 0;
      const uint32 op          = pick(16);
      const bool injectFailure = (pick(10) == 0);
      SetAllocationFailureCountdown(injectFailure ? 1 : 0);
      switch (op)
      {
      case 0:
      case 1:
      case 2: {
         auto p               = fresh();
         const bool atHead    = (op == 0);
         const StatusCode ret = atHead ? q.AddHead(p) : q.AddTail(p);
         if (ret == STATUS_OK)
         {
            if (atHead) model.push_front(p);
            else model.push_back(p);
         }
         else EXPECT_TRUE(injectFailure);
         break;
      }
      case 3:
         if (!model.empty())
         {
            const uint32 idx  = pick(uint32(model.size()));
            auto expected     = model[idx];
            const bool atHead = (pick(2) == 0);
            auto* added       = atHead ? q.AddHeadAndGet(q[idx]) : q.AddTailAndGet(q[idx]);
            if (added)
            {
               EXPECT_EQ(*added, expected);
               if (atHead) model.push_front(expected);
               else model.push_back(expected);
            }
            else EXPECT_TRUE(injectFailure);
         }
         break;
      case 4:
         if (growPhase)
         {
            auto p = fresh();
            if (q.AddTail(p) == STATUS_OK) model.push_back(p);
            break;
         }
         EXPECT_EQ(q.RemoveHead(), model.empty() ? STATUS_ERROR : STATUS_OK);
         if (!model.empty()) model.pop_front();
         break;
      case 5:
         if (growPhase)
         {
            auto p = fresh();
            if (q.AddHead(p) == STATUS_OK) model.push_front(p);
            break;
         }
         EXPECT_EQ(q.RemoveTail(), model.empty() ? STATUS_ERROR : STATUS_OK);
         if (!model.empty()) model.pop_back();
         break;
      case 6: {
         std::shared_ptr<int> out;
         EXPECT_EQ(q.RemoveTail(out), model.empty() ? STATUS_ERROR : STATUS_OK);
         if (!model.empty())
         {
            EXPECT_EQ(out, model.back());
            model.pop_back();
         }
         break;
      }
      case 7:
      case 8: {
         const uint32 idx = pick(uint32(model.size()) + 2);
         EXPECT_EQ(q.RemoveItemAt(idx), (idx < model.size()) ? STATUS_OK : STATUS_ERROR);
         if (idx < model.size()) model.erase(model.begin() + idx);
         break;
      }
      case 9: {
         const uint32 idx = pick(uint32(model.size()) + 1);
         auto p           = fresh();
         EXPECT_EQ(q.ReplaceItemAt(idx, p), (idx < model.size()) ? STATUS_OK : STATUS_ERROR);
         if (idx < model.size()) model[idx] = p;
         break;
      }
      case 10:
         q.Normalize();
         EXPECT_TRUE(q.IsNormalized());
         break;
      case 11: {
         const uint32 n = pick(uint32(model.size()) + 12);
         if (q.EnsureSize(n, true) == STATUS_OK) model.resize(n);
         else EXPECT_TRUE(injectFailure);
         break;
      }
      case 12:
         if (pick(4) == 0)
         {
            q.Clear(pick(2) == 0);
            model.clear();
         }
         break;
      case 13: {
         SetAllocationFailureCountdown(0);
         Queue<std::shared_ptr<int>> other;
         for (uint32 i = 0, n = pick(30); i < n; i++) other.AddTail(fresh());
         SetAllocationFailureCountdown(injectFailure ? 1 : 0);
         const bool wouldGrow = (other.GetNumItems() > 3);  // whether the copy may need a heap array
         q                    = other;
         const std::vector<std::shared_ptr<int>> wanted = ItemsByIndex(other);
         if (ItemsByIndex(q) == wanted) model.assign(wanted.begin(), wanted.end());
         else EXPECT_TRUE(injectFailure && wouldGrow);
         break;
      }
      case 14:
         if (pick(2) == 0)
         {
            auto* p = q.AddTailAndGet();
            if (p) model.push_back(nullptr);
         }
         else
         {
            auto* p = q.AddHeadAndGet();
            if (p) model.push_front(nullptr);
         }
         break;
      default: q.EnsureSize(uint32(model.size()) + pick(40), false, pick(5)); break;
      }
      SetAllocationFailureCountdown(0);
      ASSERT_NO_FATAL_FAILURE(ExpectSame(q, model)) << "step " << step << " op " << op;

      if ((step % 97) == 0)
      {
         // Only the queue and the model hold the objects: nothing lingers in vacated slots.
         uint32 live = 0;
         for (auto& w : made)
            if (!w.expired()) live++;
         std::vector<const int*> distinct;
         for (auto& p : model)
            if (p && std::find(distinct.begin(), distinct.end(), p.get()) == distinct.end())
               distinct.push_back(p.get());
         EXPECT_EQ(live, distinct.size()) << "step " << step;
      }
   }
}

INSTANTIATE_TEST_SUITE_P(Seeds, QueueDifferential, testing::Values(1u, 2u, 3u, 20261212u));
