// The table seed is chosen once, whichever thread asks first, and every table built on any
// thread hashes with it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "util/Hashtable.h"

using namespace plovex;

TEST(HashtableSeedConcurrency, ThreadsMakingTablesAtOnceAllSeeTheSameSeed)
{
   const int numThreads = 8;
   std::atomic<int> ready(0);
   std::vector<uint32> seeds(numThreads, 0);
   std::vector<int> found(numThreads, 0);
   std::vector<std::thread> threads;
   for (int t = 0; t < numThreads; t++)
   {
      threads.emplace_back([&, t]() {
         ready++;
         while (ready.load() < numThreads)
         { /* start together */
         }
         seeds[size_t(t)] = GetHashtableSeed();
         Hashtable<int32, int32> table;  // a table of this thread's own
         for (int32 i = 0; i < 2000; i++) (void) table.Put(i * 31 + t, i);
         int n = 0;
         for (int32 i = 0; i < 2000; i++)
            if (table.ContainsKey(i * 31 + t)) n++;
         found[size_t(t)] = n;
      });
   }
   for (std::thread& th : threads) th.join();
   for (int t = 0; t < numThreads; t++)
   {
      EXPECT_EQ(seeds[size_t(t)], seeds[0]) << t;
      EXPECT_EQ(found[size_t(t)], 2000) << t;
   }
   EXPECT_EQ(GetHashtableSeed(), seeds[0]);
}
