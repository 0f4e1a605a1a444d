// The library's socket transfers and multiplexer against the raw system calls on the very
// same sockets: loopback TCP (64-byte and 64-KiB writes), loopback UDP datagrams, and one
// WaitForEvents round trip against one select().  Prints ours/raw throughput ratios.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "util/NetworkSockets.h"
#include "util/SocketMultiplexer.h"
#include "BenchSupport.h"

using namespace plovex;

namespace {

// One connected loopback TCP pair with room for a whole 64-KiB write in flight.
struct TCPFixture
{
   TCPFixture()
   {
      uint16 port             = 0;
      ConstSocketRef listener = CreateAcceptingSocket(0, 1, &port, localhostIP_IPv4);
      client                  = Connect(localhostIP_IPv4, port);
      server                  = Accept(listener);
      for (const ConstSocketRef* s : {&client, &server})
      {
         (void) SetSocketSendBufferSize(*s, 1 << 20);
         (void) SetSocketReceiveBufferSize(*s, 1 << 20);
         (void) SetSocketNaglesAlgorithmEnabled(*s, false);
      }
   }
   bool IsValid() const { return (client() != nullptr) && (server() != nullptr); }

   ConstSocketRef client, server;
};

// Made on first use, dropped by main() while the socket pool still exists.
TCPFixture* _tcpFixture = nullptr;

TCPFixture& GetTCPFixture()
{
   if (_tcpFixture == nullptr) _tcpFixture = new TCPFixture;
   return *_tcpFixture;
}

void BM_TCP_SendReceiveData(benchmark::State& state)
{
   TCPFixture& f = GetTCPFixture();
   if (!f.IsValid())
   {
      state.SkipWithError("no loopback TCP pair");
      return;
   }
   const uint32 n = static_cast<uint32>(state.range(0));
   std::vector<char> out(n, 'x'), in(n);
   for (auto _ : state)
   {
      if (SendData(f.client, out.data(), n, true) != (int32) n)
      {
         state.SkipWithError("short send");
         break;
      }
      uint32 got = 0;
      while (got < n)
      {
         const int32 r = ReceiveData(f.server, in.data() + got, n - got, true);
         if (r <= 0) break;
         got += r;
      }
      benchmark::DoNotOptimize(in.data());
   }
   state.SetBytesProcessed(state.iterations() * (int64_t) n);
}

void BM_TCP_RawSendRecv(benchmark::State& state)
{
   TCPFixture& f = GetTCPFixture();
   if (!f.IsValid())
   {
      state.SkipWithError("no loopback TCP pair");
      return;
   }
   const int cfd = f.client.GetFileDescriptor(), sfd = f.server.GetFileDescriptor();
   const size_t n = static_cast<size_t>(state.range(0));
   std::vector<char> out(n, 'x'), in(n);
   for (auto _ : state)
   {
      if (send(cfd, out.data(), n, MSG_NOSIGNAL) != (ssize_t) n)
      {
         state.SkipWithError("short send");
         break;
      }
      size_t got = 0;
      while (got < n)
      {
         const ssize_t r = recv(sfd, in.data() + got, n - got, 0);
         if (r <= 0) break;
         got += r;
      }
      benchmark::DoNotOptimize(in.data());
   }
   state.SetBytesProcessed(state.iterations() * (int64_t) n);
}

struct UDPFixture
{
   UDPFixture()
      : rxPort(0)
   {
      rx = CreateUDPSocket();
      tx = CreateUDPSocket();
      (void) BindUDPSocket(rx, 0, &rxPort, localhostIP_IPv4);
      (void) BindUDPSocket(tx, 0, nullptr, localhostIP_IPv4);
   }
   bool IsValid() const { return (rx() != nullptr) && (tx() != nullptr) && (rxPort != 0); }

   ConstSocketRef rx, tx;
   uint16 rxPort;
};

UDPFixture* _udpFixture = nullptr;

UDPFixture& GetUDPFixture()
{
   if (_udpFixture == nullptr) _udpFixture = new UDPFixture;
   return *_udpFixture;
}

const uint32 DATAGRAM_SIZE = 64;

void BM_UDP_SendReceiveDataUDP(benchmark::State& state)
{
   UDPFixture& f = GetUDPFixture();
   if (!f.IsValid())
   {
      state.SkipWithError("no loopback UDP pair");
      return;
   }
   char out[DATAGRAM_SIZE] = {0}, in[DATAGRAM_SIZE];
   ip_address from;
   uint16 fromPort;
   for (auto _ : state)
   {
      (void) SendDataUDP(f.tx, out, sizeof(out), true, localhostIP_IPv4, f.rxPort);
      benchmark::DoNotOptimize(ReceiveDataUDP(f.rx, in, sizeof(in), true, &from, &fromPort));
   }
   state.SetItemsProcessed(state.iterations());
}

void BM_UDP_RawSendtoRecvfrom(benchmark::State& state)
{
   UDPFixture& f = GetUDPFixture();
   if (!f.IsValid())
   {
      state.SkipWithError("no loopback UDP pair");
      return;
   }
   struct sockaddr_in6 to;
   memset(&to, 0, sizeof(to));
   to.sin6_family           = AF_INET6;
   to.sin6_port             = htons(f.rxPort);
   to.sin6_addr.s6_addr[10] = to.sin6_addr.s6_addr[11] = 0xFF;  // ::ffff:127.0.0.1
   to.sin6_addr.s6_addr[12]                            = 127;
   to.sin6_addr.s6_addr[15]                            = 1;
   const int txfd = f.tx.GetFileDescriptor(), rxfd = f.rx.GetFileDescriptor();
   char out[DATAGRAM_SIZE] = {0}, in[DATAGRAM_SIZE];
   for (auto _ : state)
   {
      (void) sendto(txfd, out, sizeof(out), MSG_NOSIGNAL, reinterpret_cast<struct sockaddr*>(&to), sizeof(to));
      struct sockaddr_in6 from;
      socklen_t len = sizeof(from);
      benchmark::DoNotOptimize(recvfrom(rxfd, in, sizeof(in), 0, reinterpret_cast<struct sockaddr*>(&from), &len));
      benchmark::DoNotOptimize(from);
   }
   state.SetItemsProcessed(state.iterations());
}

// A writable socket: every wait returns at once with it ready.
void BM_Wait_WaitForEvents(benchmark::State& state)
{
   UDPFixture& f = GetUDPFixture();
   const int fd  = f.tx.GetFileDescriptor();
   SocketMultiplexer m;
   for (auto _ : state)
   {
      (void) m.RegisterSocketForWriteReady(fd);
      benchmark::DoNotOptimize(m.WaitForEvents(TIME_NEVER));
      benchmark::DoNotOptimize(m.IsSocketReadyForWrite(fd));
   }
   state.SetItemsProcessed(state.iterations());
}

void BM_Wait_RawSelect(benchmark::State& state)
{
   UDPFixture& f = GetUDPFixture();
   const int fd  = f.tx.GetFileDescriptor();
   fd_set ws;
   for (auto _ : state)
   {
      FD_ZERO(&ws);
      FD_SET(fd, &ws);
      benchmark::DoNotOptimize(select(fd + 1, nullptr, &ws, nullptr, nullptr));
      benchmark::DoNotOptimize(FD_ISSET(fd, &ws));
   }
   state.SetItemsProcessed(state.iterations());
}

// Our throughput as a share of the raw calls' (1.00 = the same speed).
void PrintRatio(const plovexbench::RatioReporter& reporter, const char* what, const std::string& ours,
                const std::string& raw)
{
   const double ratio = reporter.Ratio(raw, ours);
   if (ratio >= 0.0)
      printf("ratio %s (ours/raw throughput): %.3f  (%s %.1f ns, %s %.1f ns)\n", what, ratio, ours.c_str(),
             reporter.TimePerIteration(ours), raw.c_str(), reporter.TimePerIteration(raw));
}

}  // namespace

int main(int argc, char** argv)
{
   const bool smoke           = (getenv("PLOVEX_BENCH_SMOKE") != nullptr);
   std::vector<int64_t> sizes = {64};
   if (!smoke) sizes.push_back(64 * 1024);
   for (int64_t n : sizes)
   {
      benchmark::RegisterBenchmark("BM_TCP_SendReceiveData", BM_TCP_SendReceiveData)->Arg(n);
      benchmark::RegisterBenchmark("BM_TCP_RawSendRecv", BM_TCP_RawSendRecv)->Arg(n);
   }
   benchmark::RegisterBenchmark("BM_UDP_SendReceiveDataUDP", BM_UDP_SendReceiveDataUDP);
   benchmark::RegisterBenchmark("BM_UDP_RawSendtoRecvfrom", BM_UDP_RawSendtoRecvfrom);
   benchmark::RegisterBenchmark("BM_Wait_WaitForEvents", BM_Wait_WaitForEvents);
   benchmark::RegisterBenchmark("BM_Wait_RawSelect", BM_Wait_RawSelect);

   // Made before the clock starts, so that no measured run pays for them.
   (void) GetTCPFixture();
   (void) GetUDPFixture();

   benchmark::Initialize(&argc, argv);
   plovexbench::RatioReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   benchmark::Shutdown();
   delete _tcpFixture;
   delete _udpFixture;
   std::cout << std::endl;  // the reporter writes through std::cout; our lines come after it

   for (int64_t n : sizes)
   {
      const std::string arg = "/" + std::to_string(n);
      PrintRatio(reporter, ("TCP SendData/ReceiveData vs send/recv, " + std::to_string(n) + "-byte writes").c_str(),
                 "BM_TCP_SendReceiveData" + arg, "BM_TCP_RawSendRecv" + arg);
   }
   PrintRatio(reporter, "UDP SendDataUDP/ReceiveDataUDP vs sendto/recvfrom", "BM_UDP_SendReceiveDataUDP",
              "BM_UDP_RawSendtoRecvfrom");
   PrintRatio(reporter, "WaitForEvents vs select", "BM_Wait_WaitForEvents", "BM_Wait_RawSelect");
   return 0;
}
