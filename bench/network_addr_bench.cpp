// Address text conversion against the platform's inet_pton()/inet_ntop() of the same addresses,
// and a host-name cache hit against the real resolver's answer for "localhost".
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "util/NetworkUtilityFunctions.h"
#include "util/TimeUtilityFunctions.h"

using namespace plovex;

namespace {

const char* const ipv4Texts[] = {"192.168.1.2", "10.0.0.1", "127.0.0.1", "255.255.255.255", "8.8.4.4", "172.16.254.3", "1.2.3.4", "224.0.0.251"};
const char* const ipv6Texts[] = {"::1", "fe80::1", "2001:db8::5", "2001:db8:85a3::8a2e:370:7334", "ff02::1", "::ffff:10.0.0.1",
                                 "2001:db8:1:2:3:4:5:6", "fe80::21c:42ff:fe00:8"};
const size_t NUM_TEXTS = sizeof(ipv4Texts)/sizeof(ipv4Texts[0]);

void BM_InetAtoN_IPv4(benchmark::State& state)
{
   size_t i = 0;
   for (auto _ : state) benchmark::DoNotOptimize(Inet_AtoN(ipv4Texts[i++ % NUM_TEXTS]));
}

void BM_InetPton_IPv4(benchmark::State& state)
{
   size_t i = 0;
   struct in_addr a;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(inet_pton(AF_INET, ipv4Texts[i++ % NUM_TEXTS], &a));
      benchmark::DoNotOptimize(a);
   }
}

void BM_InetAtoN_IPv6(benchmark::State& state)
{
   size_t i = 0;
   for (auto _ : state) benchmark::DoNotOptimize(Inet_AtoN(ipv6Texts[i++ % NUM_TEXTS]));
}

void BM_InetPton_IPv6(benchmark::State& state)
{
   size_t i = 0;
   struct in6_addr a;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(inet_pton(AF_INET6, ipv6Texts[i++ % NUM_TEXTS], &a));
      benchmark::DoNotOptimize(a);
   }
}

std::vector<ip_address> Parsed(const char* const* texts)
{
   std::vector<ip_address> ret;
   for (size_t i = 0; i < NUM_TEXTS; i++) ret.push_back(Inet_AtoN(texts[i]));
   return ret;
}

void BM_InetNtoA_IPv4(benchmark::State& state)
{
   const std::vector<ip_address> ips = Parsed(ipv4Texts);
   char buf[IP_ADDRESS_TEXT_BUFFER_SIZE];
   size_t i = 0;
   for (auto _ : state)
   {
      Inet_NtoA(ips[i++ % NUM_TEXTS], buf, true);
      benchmark::DoNotOptimize(buf);
   }
}

void BM_InetNtop_IPv4(benchmark::State& state)
{
   std::vector<struct in_addr> addrs(NUM_TEXTS);
   for (size_t i = 0; i < NUM_TEXTS; i++) (void) inet_pton(AF_INET, ipv4Texts[i], &addrs[i]);
   char buf[INET_ADDRSTRLEN];
   size_t i = 0;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(inet_ntop(AF_INET, &addrs[i++ % NUM_TEXTS], buf, sizeof(buf)));
      benchmark::DoNotOptimize(buf);
   }
}

void BM_InetNtoA_IPv6(benchmark::State& state)
{
   const std::vector<ip_address> ips = Parsed(ipv6Texts);
   char buf[IP_ADDRESS_TEXT_BUFFER_SIZE];
   size_t i = 0;
   for (auto _ : state)
   {
      Inet_NtoA(ips[i++ % NUM_TEXTS], buf, false);
      benchmark::DoNotOptimize(buf);
   }
}

void BM_InetNtop_IPv6(benchmark::State& state)
{
   std::vector<struct in6_addr> addrs(NUM_TEXTS);
   for (size_t i = 0; i < NUM_TEXTS; i++) (void) inet_pton(AF_INET6, ipv6Texts[i], &addrs[i]);
   char buf[INET6_ADDRSTRLEN];
   size_t i = 0;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(inet_ntop(AF_INET6, &addrs[i++ % NUM_TEXTS], buf, sizeof(buf)));
      benchmark::DoNotOptimize(buf);
   }
}

// Cache hits in a program that has started a thread (see main()).  The same name over and over
// finds its entry already first; two names taken in turn move an entry to the front every time.
void BM_GetHostByName_CacheHit(benchmark::State& state)
{
   SetHostNameCacheSettings(16, TIME_NEVER);
   (void) GetHostByName("localhost");  // fills the entry
   for (auto _ : state) benchmark::DoNotOptimize(GetHostByName("localhost"));
   SetHostNameCacheSettings(0, 0);
}

// With a lifespan every hit reads the run-time clock to see whether its entry has expired.
void BM_GetHostByName_CacheHitWithLifespan(benchmark::State& state)
{
   SetHostNameCacheSettings(16, 3600ull * 1000000);
   (void) GetHostByName("localhost");
   for (auto _ : state) benchmark::DoNotOptimize(GetHostByName("localhost"));
   SetHostNameCacheSettings(0, 0);
}

// "localhost" with and without local-host expansion are two entries; taking them in turn moves
// one to the front on every hit.
void BM_GetHostByName_CacheHitAlternating(benchmark::State& state)
{
   SetHostNameCacheSettings(16, TIME_NEVER);
   (void) GetHostByName("localhost", false);
   (void) GetHostByName("localhost", true);
   bool expand = false;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(GetHostByName("localhost", expand));
      expand = !expand;
   }
   SetHostNameCacheSettings(0, 0);
}

void BM_Getaddrinfo_Localhost(benchmark::State& state)
{
   struct addrinfo hints;
   memset(&hints, 0, sizeof(hints));
   hints.ai_family   = AF_UNSPEC;
   hints.ai_socktype = SOCK_STREAM;
   for (auto _ : state)
   {
      struct addrinfo* list = NULL;
      if (getaddrinfo("localhost", NULL, &hints, &list) == 0) freeaddrinfo(list);
      benchmark::DoNotOptimize(list);
   }
}

BENCHMARK(BM_InetAtoN_IPv4);
BENCHMARK(BM_InetPton_IPv4);
BENCHMARK(BM_InetAtoN_IPv6);
BENCHMARK(BM_InetPton_IPv6);
BENCHMARK(BM_InetNtoA_IPv4);
BENCHMARK(BM_InetNtop_IPv4);
BENCHMARK(BM_InetNtoA_IPv6);
BENCHMARK(BM_InetNtop_IPv6);
BENCHMARK(BM_GetHostByName_CacheHit);
BENCHMARK(BM_GetHostByName_CacheHitWithLifespan);
BENCHMARK(BM_GetHostByName_CacheHitAlternating);
BENCHMARK(BM_Getaddrinfo_Localhost);

// Prints the usual table and remembers each benchmark's time per iteration: the median of its
// repetitions when there are several, else its single run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
   void ReportRuns(const std::vector<Run>& runs) override
   {
      benchmark::ConsoleReporter::ReportRuns(runs);
      for (const Run& r : runs)
      {
         if (r.iterations <= 0) continue;
         if (r.run_type == Run::RT_Aggregate)
         {
            if (r.aggregate_name == "median") _nsPerIter[r.run_name.str()] = r.GetAdjustedRealTime();
         }
         else if (_nsPerIter.count(r.run_name.str()) == 0) _nsPerIter[r.run_name.str()] = r.GetAdjustedRealTime();
      }
   }

   void PrintRatio(const char* what, const char* ours, const char* theirs) const
   {
      const auto a = _nsPerIter.find(ours), b = _nsPerIter.find(theirs);
      if ((a != _nsPerIter.end()) && (b != _nsPerIter.end()) && (a->second > 0.0) && (b->second > 0.0))
         printf("ratio %s: %.2f (%s %.1f ns, %s %.1f ns)\n", what, a->second / b->second, ours, a->second, theirs, b->second);
   }

   std::map<std::string, double> _nsPerIter;
};

}  // namespace

int main(int argc, char** argv)
{
   // glibc skips the atomic instructions of its locks until a program starts its first thread;
   // the programs that turn the cache on all have threads, so measure as one of them.
   std::thread([]() {}).join();

   benchmark::Initialize(&argc, argv);
   RatioReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   benchmark::Shutdown();

   reporter.PrintRatio("Inet_AtoN/inet_pton IPv4", "BM_InetAtoN_IPv4", "BM_InetPton_IPv4");
   reporter.PrintRatio("Inet_AtoN/inet_pton IPv6", "BM_InetAtoN_IPv6", "BM_InetPton_IPv6");
   reporter.PrintRatio("Inet_NtoA/inet_ntop IPv4", "BM_InetNtoA_IPv4", "BM_InetNtop_IPv4");
   reporter.PrintRatio("Inet_NtoA/inet_ntop IPv6", "BM_InetNtoA_IPv6", "BM_InetNtop_IPv6");
   reporter.PrintRatio("resolver/cache hit (speed-up)", "BM_Getaddrinfo_Localhost", "BM_GetHostByName_CacheHit");
   reporter.PrintRatio("resolver/cache hit with lifespan (speed-up)", "BM_Getaddrinfo_Localhost", "BM_GetHostByName_CacheHitWithLifespan");
   reporter.PrintRatio("resolver/cache hit moved to front (speed-up)", "BM_Getaddrinfo_Localhost", "BM_GetHostByName_CacheHitAlternating");
   return 0;
}
