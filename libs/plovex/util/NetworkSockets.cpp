#include "util/NetworkSockets.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "util/Logging.h"
#include "util/SocketMultiplexer.h"

namespace plovex {

static std::atomic<GlobalSocketCallback*> _globalSocketCallback(nullptr);

void SetGlobalSocketCallback(GlobalSocketCallback* cb)
{
   _globalSocketCallback.store(cb);
}
GlobalSocketCallback* GetGlobalSocketCallback()
{
   return _globalSocketCallback.load();
}

// ---- errno classes and interrupted calls ------------------------------------------------------

static bool PreviousOperationWasInterrupted()
{
   return (errno == EINTR);
}
static bool PreviousOperationWouldBlock()
{
   return ((errno == EWOULDBLOCK) || (errno == EAGAIN));
}
static bool PreviousOperationHadTransientFailure()
{
   return ((errno == EINTR) || (errno == ENOBUFS));
}

// Writes to a peer that went away must come back as errors, not as a SIGPIPE that ends the process.
static const int NO_SIGPIPE_FLAGS = MSG_NOSIGNAL;

static ssize_t recv_ignore_eintr(int fd, void* buf, size_t len, int flags)
{
   ssize_t r;
   do {
      r = recv(fd, buf, len, flags);
   } while ((r < 0) && (PreviousOperationWasInterrupted()));
   return r;
}

static ssize_t send_ignore_eintr(int fd, const void* buf, size_t len, int flags)
{
   ssize_t r;
   do {
      r = send(fd, buf, len, flags | NO_SIGPIPE_FLAGS);
   } while ((r < 0) && (PreviousOperationWasInterrupted()));
   return r;
}

static ssize_t read_ignore_eintr(int fd, void* buf, size_t len)
{
   ssize_t r;
   do {
      r = read(fd, buf, len);
   } while ((r < 0) && (PreviousOperationWasInterrupted()));
   return r;
}

// write() to a pipe or socket whose reader is gone raises SIGPIPE.  A socket gets MSG_NOSIGNAL;
// anything else is written with SIGPIPE held back for this thread, and a SIGPIPE that our own
// write raised is taken off the pending list before the mask is restored.
static ssize_t write_ignore_eintr(int fd, const void* buf, size_t len)
{
   const ssize_t sr = send_ignore_eintr(fd, buf, len, 0);
   if ((sr >= 0) || (errno != ENOTSOCK)) return sr;

   sigset_t pipeOnly, oldMask, pending;
   sigemptyset(&pipeOnly);
   sigaddset(&pipeOnly, SIGPIPE);
   const bool masked = (pthread_sigmask(SIG_BLOCK, &pipeOnly, &oldMask) == 0);
   sigemptyset(&pending);
   const bool wasPending = (masked) && (sigpending(&pending) == 0) && (sigismember(&pending, SIGPIPE) == 1);

   ssize_t r;
   do {
      r = write(fd, buf, len);
   } while ((r < 0) && (PreviousOperationWasInterrupted()));
   const int savedErrno = errno;

   if (masked)
   {
      if ((r < 0) && (savedErrno == EPIPE) && (!wasPending))
      {
         const struct timespec noWait = {0, 0};
         while ((sigtimedwait(&pipeOnly, nullptr, &noWait) < 0) && (errno == EINTR))
         { /* retry */
         }
      }
      (void) pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
   }
   errno = savedErrno;
   return r;
}

static ssize_t recvfrom_ignore_eintr(int fd, void* buf, size_t len, int flags, struct sockaddr* from,
                                     socklen_t* fromLen)
{
   ssize_t r;
   do {
      r = recvfrom(fd, buf, len, flags, from, fromLen);
   } while ((r < 0) && (PreviousOperationWasInterrupted()));
   return r;
}

static ssize_t sendto_ignore_eintr(int fd, const void* buf, size_t len, int flags, const struct sockaddr* to,
                                   socklen_t toLen)
{
   ssize_t r;
   do {
      r = sendto(fd, buf, len, flags | NO_SIGPIPE_FLAGS, to, toLen);
   } while ((r < 0) && (PreviousOperationWasInterrupted()));
   return r;
}

static int32 ConvertReturnValueToPlovexSemantics(ssize_t origRet, uint32 maxSize, int blocking)
{
   // Nothing moved for a non-empty buffer means the peer closed the connection.
   const int32 blockingRet = ((origRet > 0) || (maxSize == 0)) ? static_cast<int32>(origRet) : -1;
   if (blocking) return blockingRet;
   if ((origRet < 0) && ((PreviousOperationWouldBlock()) || (PreviousOperationHadTransientFailure()))) return 0;
   return blockingRet;
}

// ---- Socket creation --------------------------------------------------------------------------

static StatusCode DoGlobalSocketCallback(uint32 eventType, const ConstSocketRef& sock)
{
   if (sock() == nullptr) return STATUS_ERROR;
   GlobalSocketCallback* cb = GetGlobalSocketCallback();
   return cb ? cb->HandleSocketEvent(eventType, sock) : STATUS_OK;
}

static ConstSocketRef CreatePlovexSocket(int socketType, uint32 createType)
{
   const int fd = socket(AF_INET6, socketType, 0);
   if (fd < 0) return ConstSocketRef();

   ConstSocketRef ret = GetConstSocketRefFromPool(fd, true, true);
   if (ret() == nullptr) return ConstSocketRef();

   if (GetAutomaticIPv4AddressMappingEnabled())
   {
      const int v6OnlyEnabled = 0;
      if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6OnlyEnabled, sizeof(v6OnlyEnabled)) != 0)
         LogTime(LOG_LEVEL_DEBUG, "Could not disable v6-only mode for socket %i\n", fd);
   }

   return (DoGlobalSocketCallback(createType, ret) == STATUS_OK) ? ret : ConstSocketRef();
}

// ---- Socket addresses -------------------------------------------------------------------------

static const uint64 MAPPED_IPV4_BITS = ((uint64) 0xFFFF) << 32;

static bool ShouldMapOrUnmap(const ip_address& ip)
{
   return (GetAutomaticIPv4AddressMappingEnabled()) && (ip != localhostIP) && (IsValidAddress(ip)) &&
          (IsIPv4Address(ip));
}

static void SET_SOCKADDR_IP(struct sockaddr_in6& sockAddr, const ip_address& ip)
{
   ip_address tmp = ip;
   if (ShouldMapOrUnmap(ip)) tmp.SetLowBits(ip.GetLowBits() | MAPPED_IPV4_BITS);
   uint32 scope = 0;
   tmp.WriteToNetworkArray(sockAddr.sin6_addr.s6_addr, &scope);
   sockAddr.sin6_scope_id = scope;
}

// Leaves (ip) as it is for a family that carries no IP address.
static void GET_SOCKADDR_IP(const struct sockaddr_in6& sockAddr, ip_address& ip)
{
   if (sockAddr.sin6_family == AF_INET)
   {
      const struct sockaddr_in& sin = reinterpret_cast<const struct sockaddr_in&>(sockAddr);
      ip                            = ip_address(ntohl(sin.sin_addr.s_addr), 0, 0);
   }
   else if (sockAddr.sin6_family == AF_INET6)
   {
      const uint32 scope = sockAddr.sin6_scope_id;
      ip.ReadFromNetworkArray(sockAddr.sin6_addr.s6_addr, &scope);
      if (ShouldMapOrUnmap(ip)) ip.SetLowBits(ip.GetLowBits() & 0xFFFFFFFFULL);
   }
}

static void SET_SOCKADDR_PORT(struct sockaddr_in6& sockAddr, uint16 port)
{
   sockAddr.sin6_port = htons(port);
}

static uint16 GET_SOCKADDR_PORT(const struct sockaddr_in6& sockAddr)
{
   if (sockAddr.sin6_family == AF_INET6) return ntohs(sockAddr.sin6_port);
   if (sockAddr.sin6_family == AF_INET) return ntohs(reinterpret_cast<const struct sockaddr_in&>(sockAddr).sin_port);
   return 0;
}

static void SET_SOCKADDR_FAMILY(struct sockaddr_in6& sockAddr, int family)
{
   sockAddr.sin6_family = static_cast<sa_family_t>(family);
}
static int GET_SOCKADDR_FAMILY(const struct sockaddr_in6& sockAddr)
{
   return sockAddr.sin6_family;
}

// A zero address is the wildcard address; a zero port lets the system choose.
static void InitializeSockAddr6(struct sockaddr_in6& sockAddr, const ip_address* optFrom, uint16 port)
{
   memset(&sockAddr, 0, sizeof(sockAddr));
   SET_SOCKADDR_FAMILY(sockAddr, AF_INET6);
   if (optFrom) SET_SOCKADDR_IP(sockAddr, *optFrom);
   if (port) SET_SOCKADDR_PORT(sockAddr, port);
}

static struct sockaddr* AsSockAddr(struct sockaddr_in6& a)
{
   return reinterpret_cast<struct sockaddr*>(&a);
}

// ---- Connections ------------------------------------------------------------------------------

ConstSocketRef CreateAcceptingSocket(uint16 port, int maxBacklog, uint16* optRetPort, const ip_address& optInterfaceIP)
{
   ConstSocketRef ret = CreatePlovexSocket(SOCK_STREAM, SOCKET_EVENT_ACCEPTING_CREATED);
   if (ret() == nullptr) return ConstSocketRef();

   const int fd        = ret.GetFileDescriptor();
   const int trueValue = 1;
   (void) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &trueValue, sizeof(trueValue));

   struct sockaddr_in6 saSocket;
   InitializeSockAddr6(saSocket, &optInterfaceIP, port);
   if ((bind(fd, AsSockAddr(saSocket), sizeof(saSocket)) != 0) || (listen(fd, maxBacklog) != 0))
      return ConstSocketRef();

   if (optRetPort)
   {
      socklen_t len = sizeof(saSocket);
      *optRetPort   = (getsockname(fd, AsSockAddr(saSocket), &len) == 0) ? GET_SOCKADDR_PORT(saSocket) : 0;
   }
   return ret;
}

ConstSocketRef Accept(const ConstSocketRef& listener, ip_address* optRetLocalIP)
{
   const int lfd = listener.GetFileDescriptor();
   if (lfd < 0) return ConstSocketRef();

   struct sockaddr_in6 saSocket;
   socklen_t len      = sizeof(saSocket);
   ConstSocketRef ret = GetConstSocketRefFromPool(accept(lfd, AsSockAddr(saSocket), &len), true, true);
   if (DoGlobalSocketCallback(SOCKET_EVENT_ACCEPTED, ret) != STATUS_OK) return ConstSocketRef();

   if (optRetLocalIP)
   {
      len = sizeof(saSocket);
      if (getsockname(ret.GetFileDescriptor(), AsSockAddr(saSocket), &len) == 0)
         GET_SOCKADDR_IP(saSocket, *optRetLocalIP);
      else *optRetLocalIP = invalidIP;
   }
   return ret;
}

// ConnectAsync(), telling apart a socket we could not make from a connect the system refused.
static ConstSocketRef ConnectAsyncAux(const ip_address& hostIP, uint16 port, bool& retIsReady, bool& retGotSocket)
{
   retGotSocket       = false;
   ConstSocketRef ret = CreatePlovexSocket(SOCK_STREAM, SOCKET_EVENT_CONNECTING_CREATED);
   if (ret() == nullptr) return ConstSocketRef();
   retGotSocket = true;

   if (SetSocketBlockingEnabled(ret, false) != STATUS_OK) return ConstSocketRef();

   struct sockaddr_in6 saAddr;
   InitializeSockAddr6(saAddr, &hostIP, port);
   if (connect(ret.GetFileDescriptor(), AsSockAddr(saAddr), sizeof(saAddr)) == 0)
   {
      retIsReady = true;
      return ret;
   }
   if (errno == EINPROGRESS)
   {
      retIsReady = false;
      return ret;
   }
   return ConstSocketRef();
}

ConstSocketRef ConnectAsync(const ip_address& hostIP, uint16 port, bool& retIsReady)
{
   bool gotSocket;
   return ConnectAsyncAux(hostIP, port, retIsReady, gotSocket);
}

StatusCode FinalizeAsyncConnect(const ConstSocketRef& sock)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;

   // On Linux a refused connect leaves the socket writable with its error pending; the
   // zero-byte send below does not always see it, so ask for the pending error first.
   int pendingError = 0;
   socklen_t len    = sizeof(pendingError);
   if ((getsockopt(fd, SOL_SOCKET, SO_ERROR, &pendingError, &len) != 0) || (pendingError != 0)) return STATUS_ERROR;

   char junk = 0;
   return (send_ignore_eintr(fd, &junk, 0, 0) == 0) ? STATUS_OK : STATUS_ERROR;
}

// Waits until the connection under way on (fd) is ready for writing or (deadline) comes: 1 when
// ready, 0 when not (deadline, or a signal), -1 on error.  The multiplexer's select() holds only
// descriptors below FD_SETSIZE; one past that (a busy process) is waited for alone with poll().
static int WaitForConnectionWriteReady(int fd, uint64 deadline)
{
   if (fd < FD_SETSIZE)
   {
      SocketMultiplexer multiplexer;
      if ((multiplexer.RegisterSocketForWriteReady(fd) != STATUS_OK) || (multiplexer.WaitForEvents(deadline) < 0))
         return -1;
      return multiplexer.IsSocketReadyForWrite(fd) ? 1 : 0;
   }

   int timeoutMillis = -1;
   if (deadline != TIME_NEVER)
   {
      // Rounded up: waking before the deadline would only wait again.
      const uint64 now    = GetRunTime64();
      const uint64 millis = (deadline > now) ? (((deadline - now) + 999) / 1000) : 0;
      timeoutMillis       = (millis > (uint64) INT_MAX) ? INT_MAX : (int) millis;
   }
   struct pollfd pfd;
   pfd.fd      = fd;
   pfd.events  = POLLOUT;
   pfd.revents = 0;
   const int r = poll(&pfd, 1, timeoutMillis);
   if (r < 0) return (errno == EINTR) ? 0 : -1;
   if (r == 0) return 0;
   if ((pfd.revents & POLLNVAL) != 0) return -1;
   // As with select(), a failed connection counts as ready: FinalizeAsyncConnect() tells.
   return ((pfd.revents & (POLLOUT | POLLERR | POLLHUP)) != 0) ? 1 : 0;
}

ConstSocketRef Connect(const ip_address& hostIP, uint16 port, const char* optDebugHostName, const char* optDebugTitle,
                       bool errorsOnly, uint64 maxConnectTime)
{
   const String connectString =
      GetConnectString(optDebugHostName ? String(optDebugHostName) : Inet_NtoA(hostIP, false), port);
   if ((optDebugTitle) && (!errorsOnly))
   {
      LogTime(LOG_LEVEL_INFO, "%s: Connecting to %s: ", optDebugTitle, connectString());
      LogFlush();
   }

   ConstSocketRef s;
   bool gotSocket = false;
   bool connected = false;
   if (maxConnectTime == TIME_NEVER)
   {
      s         = CreatePlovexSocket(SOCK_STREAM, SOCKET_EVENT_CONNECTING_CREATED);
      gotSocket = (s() != nullptr);
      if (gotSocket)
      {
         struct sockaddr_in6 saAddr;
         InitializeSockAddr6(saAddr, &hostIP, port);
         const int fd = s.GetFileDescriptor();
         if (connect(fd, AsSockAddr(saAddr), sizeof(saAddr)) == 0) connected = true;
         else if (errno == EINTR)
         {
            // An interrupted connect() goes on in the background; calling it again would
            // only say EALREADY, so wait for it to finish and ask how it went.
            while (true)
            {
               const int ready = WaitForConnectionWriteReady(fd, TIME_NEVER);
               if (ready < 0) break;
               if (ready > 0)
               {
                  connected = (FinalizeAsyncConnect(s) == STATUS_OK);
                  break;
               }
            }
         }
      }
   }
   else
   {
      bool isReady = false;
      s            = ConnectAsyncAux(hostIP, port, isReady, gotSocket);
      if (s())
      {
         if (isReady) connected = (SetSocketBlockingEnabled(s, true) == STATUS_OK);
         else
         {
            const uint64 deadline =
               (maxConnectTime > TIME_NEVER - GetRunTime64()) ? (TIME_NEVER - 1) : (GetRunTime64() + maxConnectTime);
            while (GetRunTime64() < deadline)
            {
               const int ready = WaitForConnectionWriteReady(s.GetFileDescriptor(), deadline);
               if (ready < 0) break;
               if (ready > 0)
               {
                  connected =
                     ((FinalizeAsyncConnect(s) == STATUS_OK) && (SetSocketBlockingEnabled(s, true) == STATUS_OK));
                  break;
               }
            }
         }
      }
   }

   if (!gotSocket)
   {
      if (optDebugTitle)
      {
         if (errorsOnly) LogTime(LOG_LEVEL_INFO, "%s: socket() failed!\n", optDebugTitle);
         else Log(LOG_LEVEL_INFO, "socket() failed!\n");
      }
      return ConstSocketRef();
   }

   if (connected)
   {
      if ((optDebugTitle) && (!errorsOnly)) Log(LOG_LEVEL_INFO, "Connected!\n");
      return s;
   }

   if (optDebugTitle)
   {
      if (errorsOnly) LogTime(LOG_LEVEL_INFO, "%s: connect() to %s failed!\n", optDebugTitle, connectString());
      else Log(LOG_LEVEL_INFO, "Connection failed!\n");
   }
   return ConstSocketRef();
}

ConstSocketRef Connect(const char* hostName, uint16 port, const char* optDebugTitle, bool errorsOnly,
                       uint64 maxConnectTime, bool expandLocalhost)
{
   if (hostName == nullptr) hostName = "";
   const ip_address hostIP = GetHostByName(hostName, expandLocalhost);
   if (hostIP == invalidIP)
   {
      if (optDebugTitle) LogTime(LOG_LEVEL_INFO, "%s: hostname lookup for [%s] failed!\n", optDebugTitle, hostName);
      return ConstSocketRef();
   }
   return Connect(hostIP, port, hostName, optDebugTitle, errorsOnly, maxConnectTime);
}

StatusCode CreateConnectedSocketPair(ConstSocketRef& retSocket1, ConstSocketRef& retSocket2, bool blocking)
{
   int fds[2];
   if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0)
   {
      retSocket1 = GetConstSocketRefFromPool(fds[0], true, true);
      retSocket2 = GetConstSocketRefFromPool(fds[1], true, true);
      if ((retSocket1()) && (retSocket2()) && (SetSocketBlockingEnabled(retSocket1, blocking) == STATUS_OK) &&
          (SetSocketBlockingEnabled(retSocket2, blocking) == STATUS_OK))
         return STATUS_OK;
   }
   retSocket1.Reset();
   retSocket2.Reset();
   return STATUS_ERROR;
}

StatusCode ShutdownSocket(const ConstSocketRef& sock, bool disableReception, bool disableTransmission)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;
   if ((!disableReception) && (!disableTransmission)) return STATUS_OK;
   const int how = (disableReception && disableTransmission) ? SHUT_RDWR : (disableReception ? SHUT_RD : SHUT_WR);
   return (shutdown(fd, how) == 0) ? STATUS_OK : STATUS_ERROR;
}

StatusCode SetSocketBlockingEnabled(const ConstSocketRef& sock, bool enabled)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;
   const int flags = fcntl(fd, F_GETFL, 0);
   if (flags < 0) return STATUS_ERROR;
   return (fcntl(fd, F_SETFL, enabled ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0) ? STATUS_OK : STATUS_ERROR;
}

bool GetSocketBlockingEnabled(const ConstSocketRef& sock)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return false;
   const int flags = fcntl(fd, F_GETFL, 0);
   return ((flags >= 0) && ((flags & O_NONBLOCK) == 0));
}

ip_address GetPeerIPAddress(const ConstSocketRef& sock, bool expandLocalhost, uint16* optRetPort)
{
   ip_address ret = invalidIP;
   const int fd   = sock.GetFileDescriptor();
   if (fd >= 0)
   {
      struct sockaddr_in6 saTempAdd;
      socklen_t len = sizeof(saTempAdd);
      if ((getpeername(fd, AsSockAddr(saTempAdd), &len) == 0) && (GET_SOCKADDR_FAMILY(saTempAdd) == AF_INET6))
      {
         GET_SOCKADDR_IP(saTempAdd, ret);
         if (optRetPort) *optRetPort = GET_SOCKADDR_PORT(saTempAdd);
         if (expandLocalhost) ExpandLocalhostAddress(ret);
      }
   }
   return ret;
}

// ---- Data transfer ------------------------------------------------------------------------------

int32 ReceiveData(const ConstSocketRef& sock, void* buffer, uint32 size, bool blocking)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return -1;
   if (size == 0)
   {
      // A zero-byte recv() on a blocking Linux stream waits for data, so ask without waiting (and
      // without taking a datagram off the queue): "would block" means the socket can receive.
      const ssize_t r = recv_ignore_eintr(fd, buffer, 0, MSG_DONTWAIT | MSG_PEEK);
      return ((r < 0) && (PreviousOperationWouldBlock())) ? 0 : ConvertReturnValueToPlovexSemantics(r, 0, blocking);
   }
   return ConvertReturnValueToPlovexSemantics(recv_ignore_eintr(fd, buffer, size, 0), size, blocking);
}

int32 ReadData(const ConstSocketRef& sock, void* buffer, uint32 size, bool blocking)
{
   const int fd = sock.GetFileDescriptor();
   return (fd >= 0) ? ConvertReturnValueToPlovexSemantics(read_ignore_eintr(fd, buffer, size), size, blocking) : -1;
}

int32 SendData(const ConstSocketRef& sock, const void* buffer, uint32 size, bool blocking)
{
   const int fd = sock.GetFileDescriptor();
   return (fd >= 0) ? ConvertReturnValueToPlovexSemantics(send_ignore_eintr(fd, buffer, size, 0), size, blocking) : -1;
}

int32 WriteData(const ConstSocketRef& sock, const void* buffer, uint32 size, bool blocking)
{
   const int fd = sock.GetFileDescriptor();
   return (fd >= 0) ? ConvertReturnValueToPlovexSemantics(write_ignore_eintr(fd, buffer, size), size, blocking) : -1;
}

// ---- Datagrams ----------------------------------------------------------------------------------

ConstSocketRef CreateUDPSocket()
{
   return CreatePlovexSocket(SOCK_DGRAM, SOCKET_EVENT_UDP_CREATED);
}

StatusCode BindUDPSocket(const ConstSocketRef& sock, uint16 port, uint16* optRetPort, const ip_address& optFrom,
                         bool allowShared)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;

   if (allowShared)
   {
      const int trueValue = 1;
      (void) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &trueValue, sizeof(trueValue));
      (void) setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &trueValue, sizeof(trueValue));
   }

   struct sockaddr_in6 saSocket;
   InitializeSockAddr6(saSocket, &optFrom, port);
   if (bind(fd, AsSockAddr(saSocket), sizeof(saSocket)) != 0) return STATUS_ERROR;

   if (optRetPort)
   {
      socklen_t len = sizeof(saSocket);
      if (getsockname(fd, AsSockAddr(saSocket), &len) != 0) return STATUS_ERROR;
      *optRetPort = GET_SOCKADDR_PORT(saSocket);
   }
   return STATUS_OK;
}

StatusCode SetUDPSocketTarget(const ConstSocketRef& sock, const ip_address& remoteIP, uint16 remotePort)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;

   struct sockaddr_in6 saAddr;
   InitializeSockAddr6(saAddr, &remoteIP, remotePort);
   return (connect(fd, AsSockAddr(saAddr), sizeof(saAddr)) == 0) ? STATUS_OK : STATUS_ERROR;
}

StatusCode SetUDPSocketTarget(const ConstSocketRef& sock, const char* remoteHostName, uint16 remotePort,
                              bool expandLocalhost)
{
   const ip_address hostIP = GetHostByName(remoteHostName ? remoteHostName : "", expandLocalhost);
   return (hostIP != invalidIP) ? SetUDPSocketTarget(sock, hostIP, remotePort) : STATUS_ERROR;
}

int32 ReceiveDataUDP(const ConstSocketRef& sock, void* buffer, uint32 size, bool blocking, ip_address* optFromIP,
                     uint16* optFromPort)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return -1;

   ssize_t r;
   if ((optFromIP) || (optFromPort))
   {
      struct sockaddr_in6 fromAddr;
      InitializeSockAddr6(fromAddr, nullptr, 0);
      socklen_t len = sizeof(fromAddr);
      r             = recvfrom_ignore_eintr(fd, buffer, size, 0, AsSockAddr(fromAddr), &len);
      if (r >= 0)
      {
         if (optFromIP) GET_SOCKADDR_IP(fromAddr, *optFromIP);
         if (optFromPort) *optFromPort = GET_SOCKADDR_PORT(fromAddr);
      }
   }
   else r = recv_ignore_eintr(fd, buffer, size, 0);

   return (r == 0) ? 0 : ConvertReturnValueToPlovexSemantics(r, size, blocking);
}

int32 SendDataUDP(const ConstSocketRef& sock, const void* buffer, uint32 size, bool blocking, const ip_address& optToIP,
                  uint16 optToPort)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return -1;

   if ((optToPort == 0) && (optToIP == invalidIP))
   {
      const ssize_t r = send_ignore_eintr(fd, buffer, size, 0);
      return (r == 0) ? 0 : ConvertReturnValueToPlovexSemantics(r, size, blocking);
   }

   struct sockaddr_in6 toAddr;
   InitializeSockAddr6(toAddr, nullptr, 0);
   if ((optToPort == 0) || (optToIP == invalidIP))
   {
      // Only half a destination: the other half is the connected target's.
      socklen_t len = sizeof(toAddr);
      if ((getpeername(fd, AsSockAddr(toAddr), &len) != 0) || (GET_SOCKADDR_FAMILY(toAddr) != AF_INET6)) return -1;
   }

   bool resetSendInterface = false;
   if (optToIP != invalidIP)
   {
      SET_SOCKADDR_IP(toAddr, optToIP);
      const uint32 idx = optToIP.GetInterfaceIndex();
      if ((idx != 0) && (IsMulticastIPAddress(optToIP)) && (GetSocketMulticastSendInterfaceIndex(sock) == 0))
      {
         if (SetSocketMulticastSendInterfaceIndex(sock, idx) != STATUS_OK) return -1;
         resetSendInterface = true;
      }
   }
   if (optToPort) SET_SOCKADDR_PORT(toAddr, optToPort);

   const ssize_t r      = sendto_ignore_eintr(fd, buffer, size, 0, AsSockAddr(toAddr), sizeof(toAddr));
   const int savedErrno = errno;
   const int32 ret      = (r == 0) ? 0 : ConvertReturnValueToPlovexSemantics(r, size, blocking);
   if (resetSendInterface) (void) SetSocketMulticastSendInterfaceIndex(sock, 0);
   errno = savedErrno;
   return ret;
}

// ---- Options ------------------------------------------------------------------------------------

StatusCode SetUDPSocketBroadcastEnabled(const ConstSocketRef& sock, bool broadcast)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;
   const int val = broadcast ? 1 : 0;
   return (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &val, sizeof(val)) == 0) ? STATUS_OK : STATUS_ERROR;
}

bool GetUDPSocketBroadcastEnabled(const ConstSocketRef& sock)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return false;
   int val       = 0;
   socklen_t len = sizeof(val);
   return ((getsockopt(fd, SOL_SOCKET, SO_BROADCAST, &val, &len) == 0) && (val != 0));
}

StatusCode SetSocketNaglesAlgorithmEnabled(const ConstSocketRef& sock, bool enabled)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;
   const int noDelay = enabled ? 0 : 1;
   return (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay)) == 0) ? STATUS_OK : STATUS_ERROR;
}

bool GetSocketNaglesAlgorithmEnabled(const ConstSocketRef& sock)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return false;
   int noDelay   = 0;
   socklen_t len = sizeof(noDelay);
   return ((getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &len) == 0) && (noDelay == 0));
}

static StatusCode SetSocketBufferSizeAux(const ConstSocketRef& sock, uint32 numBytes, int optName)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;
   const int iSize = static_cast<int>(numBytes);
   return (setsockopt(fd, SOL_SOCKET, optName, &iSize, sizeof(iSize)) == 0) ? STATUS_OK : STATUS_ERROR;
}

static int32 GetSocketBufferSizeAux(const ConstSocketRef& sock, int optName)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return -1;
   int iSize     = 0;
   socklen_t len = sizeof(iSize);
   return (getsockopt(fd, SOL_SOCKET, optName, &iSize, &len) == 0) ? static_cast<int32>(iSize) : -1;
}

StatusCode SetSocketSendBufferSize(const ConstSocketRef& sock, uint32 n)
{
   return SetSocketBufferSizeAux(sock, n, SO_SNDBUF);
}
int32 GetSocketSendBufferSize(const ConstSocketRef& sock)
{
   return GetSocketBufferSizeAux(sock, SO_SNDBUF);
}
StatusCode SetSocketReceiveBufferSize(const ConstSocketRef& sock, uint32 n)
{
   return SetSocketBufferSizeAux(sock, n, SO_RCVBUF);
}
int32 GetSocketReceiveBufferSize(const ConstSocketRef& sock)
{
   return GetSocketBufferSizeAux(sock, SO_RCVBUF);
}

StatusCode SetSocketMulticastSendInterfaceIndex(const ConstSocketRef& sock, uint32 interfaceIndex)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;
   return (setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &interfaceIndex, sizeof(interfaceIndex)) == 0)
             ? STATUS_OK
             : STATUS_ERROR;
}

int32 GetSocketMulticastSendInterfaceIndex(const ConstSocketRef& sock)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return -1;
   uint32 idx    = 0;
   socklen_t len = sizeof(idx);
   return ((getsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &idx, &len) == 0) && (len == sizeof(idx)))
             ? static_cast<int32>(idx)
             : -1;
}

StatusCode SetSocketMulticastToSelf(const ConstSocketRef& sock, bool multicastToSelf)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;
   const unsigned int val = multicastToSelf ? 1 : 0;
   return (setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &val, sizeof(val)) == 0) ? STATUS_OK : STATUS_ERROR;
}

bool GetSocketMulticastToSelf(const ConstSocketRef& sock)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return false;
   unsigned int val = 0;
   socklen_t len    = sizeof(val);
   return ((getsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &val, &len) == 0) && (len == sizeof(val)) && (val != 0));
}

StatusCode SetSocketMulticastTimeToLive(const ConstSocketRef& sock, uint8 ttl)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;
   const int val = ttl;
   return (setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &val, sizeof(val)) == 0) ? STATUS_OK : STATUS_ERROR;
}

uint8 GetSocketMulticastTimeToLive(const ConstSocketRef& sock)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return 0;
   int val       = 0;
   socklen_t len = sizeof(val);
   return ((getsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &val, &len) == 0) && (len == sizeof(val)))
             ? static_cast<uint8>(val)
             : 0;
}

static StatusCode ChangeMulticastMembership(const ConstSocketRef& sock, const ip_address& groupAddress, int optName)
{
   const int fd = sock.GetFileDescriptor();
   if (fd < 0) return STATUS_ERROR;

   // The group goes in as it is: membership requests are never IPv4-mapped.
   struct ipv6_mreq req;
   memset(&req, 0, sizeof(req));
   uint32 idx = 0;
   groupAddress.WriteToNetworkArray(req.ipv6mr_multiaddr.s6_addr, &idx);
   req.ipv6mr_interface = idx;
   return (setsockopt(fd, IPPROTO_IPV6, optName, &req, sizeof(req)) == 0) ? STATUS_OK : STATUS_ERROR;
}

StatusCode AddSocketToMulticastGroup(const ConstSocketRef& sock, const ip_address& groupAddress)
{
   return ChangeMulticastMembership(sock, groupAddress, IPV6_JOIN_GROUP);
}
StatusCode RemoveSocketFromMulticastGroup(const ConstSocketRef& sock, const ip_address& groupAddress)
{
   return ChangeMulticastMembership(sock, groupAddress, IPV6_LEAVE_GROUP);
}

}  // namespace plovex
