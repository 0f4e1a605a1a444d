// Address text conversion against the platform's inet_pton()/inet_ntop() of the same addresses,
// and a host-name cache hit against the real resolver's answer for "localhost".
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "util/NetworkUtilityFunctions.h"
#include "util/TimeUtilityFunctions.h"
#include "BenchSupport.h"

using namespace plovex;

namespace {

const char* const ipv4Texts[] = {"192.168.1.2", "10.0.0.1",     "127.0.0.1", "255.255.255.255",
                                 "8.8.4.4",     "172.16.254.3", "1.2.3.4",   "224.0.0.251"};
const char* const ipv6Texts[] = {"::1",     "fe80::1",         "2001:db8::5",          "2001:db8:85a3::8a2e:370:7334",
                                 "ff02::1", "::ffff:10.0.0.1", "2001:db8:1:2:3:4:5:6", "fe80::21c:42ff:fe00:8"};
const size_t NUM_TEXTS        = sizeof(ipv4Texts) / sizeof(ipv4Texts[0]);

// The same loops for both families: only the texts and the address structure differ.
void InetAtoN(benchmark::State& state, const char* const* texts)
{
   size_t i = 0;
   for (auto _ : state) benchmark::DoNotOptimize(Inet_AtoN(texts[i++ % NUM_TEXTS]));
}

template <int FAMILY, typename ADDR> void InetPton(benchmark::State& state, const char* const* texts)
{
   size_t i = 0;
   ADDR a;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(inet_pton(FAMILY, texts[i++ % NUM_TEXTS], &a));
      benchmark::DoNotOptimize(a);
   }
}

void InetNtoA(benchmark::State& state, const char* const* texts, bool preferIPv4Style)
{
   std::vector<ip_address> ips;
   for (size_t i = 0; i < NUM_TEXTS; i++) ips.push_back(Inet_AtoN(texts[i]));
   char buf[IP_ADDRESS_TEXT_BUFFER_SIZE];
   size_t i = 0;
   for (auto _ : state)
   {
      Inet_NtoA(ips[i++ % NUM_TEXTS], buf, preferIPv4Style);
      benchmark::DoNotOptimize(buf);
   }
}

template <int FAMILY, typename ADDR> void InetNtop(benchmark::State& state, const char* const* texts)
{
   std::vector<ADDR> addrs(NUM_TEXTS);
   for (size_t i = 0; i < NUM_TEXTS; i++) (void) inet_pton(FAMILY, texts[i], &addrs[i]);
   char buf[(FAMILY == AF_INET6) ? INET6_ADDRSTRLEN : INET_ADDRSTRLEN];
   size_t i = 0;
   for (auto _ : state)
   {
      benchmark::DoNotOptimize(inet_ntop(FAMILY, &addrs[i++ % NUM_TEXTS], buf, sizeof(buf)));
      benchmark::DoNotOptimize(buf);
   }
}

void BM_InetAtoN_IPv4(benchmark::State& state)
{
   InetAtoN(state, ipv4Texts);
}
void BM_InetPton_IPv4(benchmark::State& state)
{
   InetPton<AF_INET, struct in_addr>(state, ipv4Texts);
}
void BM_InetAtoN_IPv6(benchmark::State& state)
{
   InetAtoN(state, ipv6Texts);
}
void BM_InetPton_IPv6(benchmark::State& state)
{
   InetPton<AF_INET6, struct in6_addr>(state, ipv6Texts);
}
void BM_InetNtoA_IPv4(benchmark::State& state)
{
   InetNtoA(state, ipv4Texts, true);
}
void BM_InetNtop_IPv4(benchmark::State& state)
{
   InetNtop<AF_INET, struct in_addr>(state, ipv4Texts);
}
void BM_InetNtoA_IPv6(benchmark::State& state)
{
   InetNtoA(state, ipv6Texts, false);
}
void BM_InetNtop_IPv6(benchmark::State& state)
{
   InetNtop<AF_INET6, struct in6_addr>(state, ipv6Texts);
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
      struct addrinfo* list = nullptr;
      if (getaddrinfo("localhost", nullptr, &hints, &list) == 0) freeaddrinfo(list);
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

// One line per pair, from the medians when repeated.
void PrintRatio(const plovexbench::RatioReporter& reporter, const char* what, const char* ours, const char* theirs)
{
   const double ratio = reporter.Ratio(ours, theirs);
   if (ratio >= 0.0)
      printf("ratio %s: %.2f (%s %.1f ns, %s %.1f ns)\n", what, ratio, ours, reporter.TimePerIteration(ours), theirs,
             reporter.TimePerIteration(theirs));
}

}  // namespace

int main(int argc, char** argv)
{
   // glibc skips the atomic instructions of its locks until a program starts its first thread;
   // the programs that turn the cache on all have threads, so measure as one of them.
   std::thread([]() {}).join();

   benchmark::Initialize(&argc, argv);
   plovexbench::RatioReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   benchmark::Shutdown();

   PrintRatio(reporter, "Inet_AtoN/inet_pton IPv4", "BM_InetAtoN_IPv4", "BM_InetPton_IPv4");
   PrintRatio(reporter, "Inet_AtoN/inet_pton IPv6", "BM_InetAtoN_IPv6", "BM_InetPton_IPv6");
   PrintRatio(reporter, "Inet_NtoA/inet_ntop IPv4", "BM_InetNtoA_IPv4", "BM_InetNtop_IPv4");
   PrintRatio(reporter, "Inet_NtoA/inet_ntop IPv6", "BM_InetNtoA_IPv6", "BM_InetNtop_IPv6");
   PrintRatio(reporter, "resolver/cache hit (speed-up)", "BM_Getaddrinfo_Localhost", "BM_GetHostByName_CacheHit");
   PrintRatio(reporter, "resolver/cache hit with lifespan (speed-up)", "BM_Getaddrinfo_Localhost",
              "BM_GetHostByName_CacheHitWithLifespan");
   PrintRatio(reporter, "resolver/cache hit moved to front (speed-up)", "BM_Getaddrinfo_Localhost",
              "BM_GetHostByName_CacheHitAlternating");
   return 0;
}
