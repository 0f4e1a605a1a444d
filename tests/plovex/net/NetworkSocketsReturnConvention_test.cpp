// The return convention of every transfer, against system-call results the kernel will not
// produce on demand (ENOBUFS, a run of interrupted calls, a reset).  This program replaces the
// send/recv family: on the one descriptor a test arms, the calls give scripted results;
// everything else goes straight to the kernel.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <deque>
#include <string>

#include "util/NetworkSockets.h"

using namespace plovex;

namespace {

struct Scripted
{
   ssize_t ret;
   int err;
};

// Single-threaded use only: the tests arm and disarm around each call.
int _armedFD = -1;
std::deque<Scripted> _script;
int _callsMade = 0;

bool TakeScripted(int fd, ssize_t& ret)
{
   if ((fd != _armedFD) || (_script.empty())) return false;
   const Scripted s = _script.front();
   _script.pop_front();
   _callsMade++;
   ret = s.ret;
   if (s.ret < 0) errno = s.err;
   return true;
}

}  // namespace

extern "C" ssize_t send(int fd, const void* buf, size_t len, int flags)
{
   ssize_t r;
   return TakeScripted(fd, r) ? r : syscall(SYS_sendto, fd, buf, len, flags, nullptr, 0);
}

extern "C" ssize_t sendto(int fd, const void* buf, size_t len, int flags, const struct sockaddr* to, socklen_t toLen)
{
   ssize_t r;
   return TakeScripted(fd, r) ? r : syscall(SYS_sendto, fd, buf, len, flags, to, toLen);
}

extern "C" ssize_t recv(int fd, void* buf, size_t len, int flags)
{
   ssize_t r;
   return TakeScripted(fd, r) ? r : syscall(SYS_recvfrom, fd, buf, len, flags, nullptr, nullptr);
}

extern "C" ssize_t recvfrom(int fd, void* buf, size_t len, int flags, struct sockaddr* from, socklen_t* fromLen)
{
   ssize_t r;
   return TakeScripted(fd, r) ? r : syscall(SYS_recvfrom, fd, buf, len, flags, from, fromLen);
}

extern "C" ssize_t read(int fd, void* buf, size_t len)
{
   ssize_t r;
   return TakeScripted(fd, r) ? r : syscall(SYS_read, fd, buf, len);
}

extern "C" ssize_t write(int fd, const void* buf, size_t len)
{
   ssize_t r;
   return TakeScripted(fd, r) ? r : syscall(SYS_write, fd, buf, len);
}

namespace {

enum { STREAM, DATAGRAM };

struct Transfer
{
   const char* name;
   int kind;
   int32 (*call)(const ConstSocketRef& s, char* buf, uint32 size, bool blocking);
};

const Transfer TRANSFERS[] = {
   {"ReceiveData", STREAM,
    [](const ConstSocketRef& s, char* b, uint32 n, bool bl) { return ReceiveData(s, b, n, bl); }},
   {"SendData", STREAM, [](const ConstSocketRef& s, char* b, uint32 n, bool bl) { return SendData(s, b, n, bl); }},
   {"ReadData", STREAM, [](const ConstSocketRef& s, char* b, uint32 n, bool bl) { return ReadData(s, b, n, bl); }},
   {"WriteData", STREAM, [](const ConstSocketRef& s, char* b, uint32 n, bool bl) { return WriteData(s, b, n, bl); }},
   {"ReceiveDataUDP", DATAGRAM,
    [](const ConstSocketRef& s, char* b, uint32 n, bool bl) { return ReceiveDataUDP(s, b, n, bl); }},
   {"ReceiveDataUDP (sender)", DATAGRAM,
    [](const ConstSocketRef& s, char* b, uint32 n, bool bl) {
       ip_address ip;
       uint16 port;
       return ReceiveDataUDP(s, b, n, bl, &ip, &port);
    }},
   {"SendDataUDP (target)", DATAGRAM,
    [](const ConstSocketRef& s, char* b, uint32 n, bool bl) { return SendDataUDP(s, b, n, bl); }},
   {"SendDataUDP (address)", DATAGRAM,
    [](const ConstSocketRef& s, char* b, uint32 n, bool bl) { return SendDataUDP(s, b, n, bl, localhostIP_IPv4, 9); }},
};

}  // namespace

TEST(ReturnConvention, EveryTransferInBothUses)
{
   // The descriptor is real (a socket pair) but no scripted call reaches the kernel.
   int fds[2];
   ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
   ConstSocketRef sock  = GetConstSocketRefFromPool(fds[0]);
   ConstSocketRef other = GetConstSocketRefFromPool(fds[1]);
   ASSERT_NE(sock(), nullptr);

   // Expected results: [0] blocking use, [1] non-blocking use.  -2 in a row: "as for the kind".
   const struct
   {
      const char* name;
      std::deque<Scripted> script;
      int32 expected[2];
      int calls;
   } cases[] = {
      {"moved 5", {{5, 0}}, {5, 5}, 1},
      {"would block (EAGAIN)", {{-1, EAGAIN}}, {-1, 0}, 1},
      {"would block (EWOULDBLOCK)", {{-1, EWOULDBLOCK}}, {-1, 0}, 1},
      {"no buffers (ENOBUFS)", {{-1, ENOBUFS}}, {-1, 0}, 1},
      {"interrupted twice, then 5", {{-1, EINTR}, {-1, EINTR}, {5, 0}}, {5, 5}, 3},
      {"interrupted, then blocks", {{-1, EINTR}, {-1, EAGAIN}}, {-1, 0}, 2},
      {"reset (ECONNRESET)", {{-1, ECONNRESET}}, {-1, -1}, 1},
      {"moved nothing", {{0, 0}}, {-2, -2}, 1},
   };

   char buf[16] = "0123456789abcde";
   for (const Transfer& t : TRANSFERS)
   {
      for (const auto& c : cases)
      {
         for (int nb = 0; nb < 2; nb++)
         {
            const bool blocking = (nb == 0);
            SCOPED_TRACE(std::string(t.name) + ", " + c.name + (blocking ? ", blocking use" : ", non-blocking use"));
            // Moving nothing ends a stream (-1) but is an empty datagram (0).
            const int32 expected = (c.expected[nb] == -2) ? ((t.kind == STREAM) ? -1 : 0) : c.expected[nb];

            _script       = c.script;
            _callsMade    = 0;
            _armedFD      = sock.GetFileDescriptor();
            const int32 r = t.call(sock, buf, sizeof(buf), blocking);
            _armedFD      = -1;

            EXPECT_EQ(r, expected);
            EXPECT_EQ(_callsMade, c.calls) << "every interrupted call is repeated, nothing more";
            _script.clear();
         }
      }
   }
}

TEST(ReturnConvention, ASizeOfZeroIsZeroBytes)
{
   int fds[2];
   ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
   ConstSocketRef sock  = GetConstSocketRefFromPool(fds[0]);
   ConstSocketRef other = GetConstSocketRefFromPool(fds[1]);
   char buf[1];
   for (const Transfer& t : TRANSFERS)
   {
      for (bool blocking : {true, false})
      {
         SCOPED_TRACE(std::string(t.name) + (blocking ? ", blocking use" : ", non-blocking use"));
         _script       = {{0, 0}};
         _armedFD      = sock.GetFileDescriptor();
         const int32 r = t.call(sock, buf, 0, blocking);
         _armedFD      = -1;
         _script.clear();
         EXPECT_EQ(r, 0);
      }
   }
}
