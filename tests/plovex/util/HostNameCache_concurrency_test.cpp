// Several threads looking names up while others change the cache settings and the local-host
// override.  Run under ThreadSanitizer in CI; the substitute resolver answers every name.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "util/NetworkUtilityFunctions.h"
#include "util/TimeUtilityFunctions.h"

#include "NetworkNamespace.h"
#include "SubstituteResolver.h"

using namespace plovex;

namespace {

const int NUM_NAMES = 8;

std::string NameOf(int i, bool upper)
{
   std::string ret = "host" + std::to_string(i) + ".test";
   if (upper)
      for (char& c : ret) c = static_cast<char>(toupper((unsigned char) c));
   return ret;
}

ip_address AddressOf(int i)
{
   return ip_address((((uint64) 0xFFFF) << 32) | (0xC0000200 + 1 + i), 0, 0);
}  // ::ffff:192.0.2.(i+1)

class HostNameCacheConcurrencyTest : public testing::Test
{
protected:
   void SetUp() override
   {
      substitute_resolver::Reset();
      for (int i = 0; i < NUM_NAMES; i++)
         substitute_resolver::SetAnswer(NameOf(i, false).c_str(), {"192.0.2." + std::to_string(i + 1)});
      substitute_resolver::SetAnswer("loop.test", {"::1"});
      SetHostNameCacheSettings(0, 0);
   }

   void TearDown() override
   {
      SetHostNameCacheSettings(0, 0);
      SetLocalHostIPOverride(invalidIP);
      substitute_resolver::Reset();
   }
};

TEST_F(HostNameCacheConcurrencyTest, LookupsStayRightWhileSettingsChange)
{
   const ip_address overrideA = Inet_AtoN("2001:db8::a"), overrideB = Inet_AtoN("2001:db8::b");
   SetLocalHostIPOverride(overrideA);  // never invalid, so expansion never lists the machine's interfaces

   std::atomic<bool> stop(false);
   std::atomic<int> wrong(0);
   std::vector<std::thread> threads;
   for (int t = 0; t < 4; t++)
   {
      threads.emplace_back([t, &wrong, overrideA, overrideB]() {
         for (int n = 0; n < 3000; n++)
         {
            const int i       = (n * 7 + t) % (NUM_NAMES + 1);
            const bool expand = ((n + t) % 3) == 0;
            if (i == NUM_NAMES)
            {
               const ip_address ip = GetHostByName("loop.test", expand);
               if (expand ? ((ip != overrideA) && (ip != overrideB)) : (ip != localhostIP)) wrong++;
            }
            else if (GetHostByName(NameOf(i, (n % 2) == 0).c_str(), expand) != AddressOf(i)) wrong++;
         }
      });
   }
   std::thread settings([&stop]() {
      const uint64 lifespans[] = {TIME_NEVER, 50, 0, TIME_NEVER, 1000000};
      const uint32 sizes[]     = {3, NUM_NAMES * 2, 5, 1, 0};
      for (int n = 0; !stop.load(); n++)
      {
         SetHostNameCacheSettings(sizes[n % 5], lifespans[n % 5]);
         std::this_thread::yield();
      }
   });
   std::thread overrides([&stop, overrideA, overrideB]() {
      for (int n = 0; !stop.load(); n++)
      {
         SetLocalHostIPOverride(((n % 2) == 0) ? overrideB : overrideA);
         std::this_thread::yield();
      }
   });

   for (std::thread& t : threads) t.join();
   stop = true;
   settings.join();
   overrides.join();
   EXPECT_EQ(wrong.load(), 0);
}

TEST_F(HostNameCacheConcurrencyTest, BigEnoughCacheAsksAboutEachNameAFewTimesAtMost)
{
   const int numThreads = 4;
   SetHostNameCacheSettings(NUM_NAMES * 2, TIME_NEVER);
   std::atomic<int> wrong(0);
   std::vector<std::thread> threads;
   for (int t = 0; t < numThreads; t++)
   {
      threads.emplace_back([t, &wrong]() {
         for (int n = 0; n < 2000; n++)
         {
            const int i = (n + t) % NUM_NAMES;
            if (GetHostByName(NameOf(i, ((n + t) % 2) == 0).c_str()) != AddressOf(i)) wrong++;
         }
      });
   }
   for (std::thread& t : threads) t.join();
   EXPECT_EQ(wrong.load(), 0);

   // Threads may resolve one name at once before the first store, never more often than that.
   for (int i = 0; i < NUM_NAMES; i++)
   {
      SCOPED_TRACE(i);
      const int calls = substitute_resolver::GetCallCount(NameOf(i, false).c_str());
      EXPECT_GE(calls, 1);
      EXPECT_LE(calls, numThreads);
   }
}

// Hits on the first entry go on while other threads move other entries
// first, store new ones and shrink the cache: every answer must still be the name's own.
TEST_F(HostNameCacheConcurrencyTest, HitsOnTheFirstEntryWhileItChanges)
{
   SetHostNameCacheSettings(3, TIME_NEVER);
   std::atomic<bool> stop(false);
   std::atomic<int> wrong(0);
   std::vector<std::thread> threads;
   for (int t = 0; t < 3; t++)
   {
      threads.emplace_back([t, &wrong]() {
         for (int n = 0; n < 20000; n++)
         {
            const int i =
               ((n % 64) == 0) ? ((n / 64 + t) % NUM_NAMES) : t;  // mostly one name, so mostly first-entry hits
            if (GetHostByName(NameOf(i, (n % 2) == 0).c_str()) != AddressOf(i)) wrong++;
         }
      });
   }
   std::thread changer([&stop, &wrong]() {
      for (int n = 0; !stop.load(); n++)
      {
         const int i = n % NUM_NAMES;
         if (GetHostByName(NameOf(i, false).c_str(), (n % 3) == 0) != AddressOf(i)) wrong++;
         if ((n % 16) == 0) SetHostNameCacheSettings(1 + (n / 16) % 4, ((n % 32) == 0) ? 1000000 : TIME_NEVER);
      }
   });
   for (std::thread& t : threads) t.join();
   stop = true;
   changer.join();
   EXPECT_EQ(wrong.load(), 0);
}

TEST(LocalHostExpansionConcurrencyTest, ThreadsExpandingAtOnceAllFindTheSameAddress)
{
   RUN_IN_NAMESPACE(r, Net::WithVeth, []() {
      std::atomic<int> wrong(0);
      std::vector<std::thread> threads;
      for (int t = 0; t < 4; t++)
      {
         threads.emplace_back([&wrong]() {
            for (int n = 0; n < 50; n++)
            {
               ip_address ip = ((n % 2) == 0) ? localhostIP : localhostIP_IPv4;
               ExpandLocalhostAddress(ip);
               if (ip != Inet_AtoN("2001:db8::1@10")) wrong++;
            }
         });
      }
      for (std::thread& t : threads) t.join();
      return std::string("wrong=") + std::to_string(wrong.load());
   });
   EXPECT_EQ(r.text, "wrong=0");
}

}  // namespace
