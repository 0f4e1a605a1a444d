// The library's sockets: creation through one pool and one process-wide creation callback,
// listening, accepting and connecting, data transfer with one return convention, datagram
// sockets and the socket options we expose.
//
// Every stream and datagram socket is an IPv6 socket.  While automatic IPv4 mapping is on
// it carries IPv4 traffic too, and IPv4 addresses cross the socket boundary in mapped form:
// callers hand in and get back the plain form.  Every socket owns its descriptor, so dropping
// the last reference (a failed operation included) closes it.
#ifndef PLOVEX_UTIL_NETWORKSOCKETS_H
#define PLOVEX_UTIL_NETWORKSOCKETS_H

#include "dataio/Socket.h"
#include "support/PlovexSupport.h"
#include "util/NetworkUtilityFunctions.h"
#include "util/TimeUtilityFunctions.h"

namespace plovex {

// Event codes of the creation callback.
enum {
   SOCKET_EVENT_UDP_CREATED = 0,     // a datagram socket was created
   SOCKET_EVENT_ACCEPTING_CREATED,   // a listening socket was created
   SOCKET_EVENT_ACCEPTED,            // a connection was accepted
   SOCKET_EVENT_CONNECTING_CREATED,  // a socket for an outgoing connection was created
   NUM_SOCKET_EVENTS
};

// A program that wants to see (or veto) every new library socket installs one of these.
class GlobalSocketCallback
{
public:
   GlobalSocketCallback()
   { /* empty */
   }
   virtual ~GlobalSocketCallback()
   { /* empty */
   }

   // Anything but STATUS_OK makes the library drop (and so close) the new socket.
   virtual StatusCode HandleSocketEvent(uint32 eventType, const ConstSocketRef& sock) = 0;
};

// NULL (the default) for none.  Read at every creation.
void SetGlobalSocketCallback(GlobalSocketCallback* cb);
GlobalSocketCallback* GetGlobalSocketCallback();

// ---- Connections --------------------------------------------------------------------------

// A listening stream socket on (port) (0 = let the system choose, reported through
// optRetPort), on (optInterfaceIP) or on every interface for invalidIP.  NULL on failure.
ConstSocketRef CreateAcceptingSocket(uint16 port, int maxBacklog = 20, uint16* optRetPort = nullptr,
                                     const ip_address& optInterfaceIP = invalidIP);

// The next connection waiting on (listener); (optRetLocalIP) receives the local address
// the connection arrived on.  NULL on failure.
ConstSocketRef Accept(const ConstSocketRef& listener, ip_address* optRetLocalIP = nullptr);

// A connected, blocking socket, or NULL.  (optDebugHostName) names the host in the log
// lines, which are written only when (optDebugTitle) is given; (errorsOnly) keeps just the
// failure line.  (maxConnectTime) limits how long we wait; TIME_NEVER waits as long as the
// system does.
ConstSocketRef Connect(const ip_address& hostIP, uint16 port, const char* optDebugHostName = nullptr,
                       const char* optDebugTitle = nullptr, bool errorsOnly = false,
                       uint64 maxConnectTime = TIME_NEVER);

// As above, after looking (hostName) up with GetHostByName().
ConstSocketRef Connect(const char* hostName, uint16 port, const char* optDebugTitle = nullptr, bool errorsOnly = false,
                       uint64 maxConnectTime = TIME_NEVER, bool expandLocalhost = false);

// Starts a connection on a non-blocking socket.  (retIsReady) tells whether it is already
// complete; if not, wait for the socket to become writable and call FinalizeAsyncConnect().
ConstSocketRef ConnectAsync(const ip_address& hostIP, uint16 port, bool& retIsReady);

// STATUS_OK when the connection started by ConnectAsync() succeeded.
StatusCode FinalizeAsyncConnect(const ConstSocketRef& sock);

// Two connected local stream sockets; on failure both come back NULL.
StatusCode CreateConnectedSocketPair(ConstSocketRef& retSocket1, ConstSocketRef& retSocket2, bool blocking = false);

// With neither flag set nothing is done.
StatusCode ShutdownSocket(const ConstSocketRef& sock, bool disableReception = false, bool disableTransmission = true);

StatusCode SetSocketBlockingEnabled(const ConstSocketRef& sock, bool enabled);
bool GetSocketBlockingEnabled(const ConstSocketRef& sock);

// The peer's address (plain form for IPv4 while mapping is on), invalidIP on failure.
ip_address GetPeerIPAddress(const ConstSocketRef& sock, bool expandLocalhost, uint16* optRetPort = nullptr);

// ---- Data transfer ------------------------------------------------------------------------
//
// Results are byte counts, or -1 for an error or a stream the peer closed.  (blocking) says
// how the socket is used: in blocking use moving nothing is an error; in non-blocking use a
// transfer that would block (or failed transiently) moves 0 bytes.  A write to a closed peer
// gives -1 and never raises SIGPIPE.

// A (size) of 0 only asks, without waiting, whether the socket can receive: 0 when it can (a
// stream the peer closed included), -1 when it cannot (not connected, not a socket, closed).
int32 ReceiveData(const ConstSocketRef& sock, void* buffer, uint32 size, bool blocking);
int32 SendData(const ConstSocketRef& sock, const void* buffer, uint32 size, bool blocking);

// The same through read() and write(), for descriptors that need not be sockets.
int32 ReadData(const ConstSocketRef& fd, void* buffer, uint32 size, bool blocking);
int32 WriteData(const ConstSocketRef& fd, const void* buffer, uint32 size, bool blocking);

// ---- Datagrams ----------------------------------------------------------------------------

ConstSocketRef CreateUDPSocket();

// Binds to (port) (0 = any, reported through optRetPort) on (optFrom) (invalidIP = all);
// (allowShared) lets other sockets bind the same port.
StatusCode BindUDPSocket(const ConstSocketRef& sock, uint16 port, uint16* optRetPort = nullptr,
                         const ip_address& optFrom = invalidIP, bool allowShared = false);

// Where sends without a destination go.
StatusCode SetUDPSocketTarget(const ConstSocketRef& sock, const ip_address& remoteIP, uint16 remotePort);
StatusCode SetUDPSocketTarget(const ConstSocketRef& sock, const char* remoteHostName, uint16 remotePort,
                              bool expandLocalhost = false);

// An empty datagram gives 0.  The sender's address and port go to the out-parameters given.
int32 ReceiveDataUDP(const ConstSocketRef& sock, void* buffer, uint32 size, bool blocking,
                     ip_address* optFromIP = nullptr, uint16* optFromPort = nullptr);

// Without a destination (invalidIP and port 0) the datagram goes to the socket's target;
// with only one of the two the other is the target's.  A multicast destination that names
// an interface goes out through it when the socket has no send interface of its own.
int32 SendDataUDP(const ConstSocketRef& sock, const void* buffer, uint32 size, bool blocking,
                  const ip_address& optToIP = invalidIP, uint16 optToPort = 0);

// ---- Options ------------------------------------------------------------------------------
// Setters give STATUS_ERROR for a socket without a descriptor; getters their failure value.

StatusCode SetUDPSocketBroadcastEnabled(const ConstSocketRef& sock, bool broadcast);
bool GetUDPSocketBroadcastEnabled(const ConstSocketRef& sock);

StatusCode SetSocketNaglesAlgorithmEnabled(const ConstSocketRef& sock, bool enabled);
bool GetSocketNaglesAlgorithmEnabled(const ConstSocketRef& sock);

StatusCode SetSocketSendBufferSize(const ConstSocketRef& sock, uint32 sendBufferSizeBytes);
int32 GetSocketSendBufferSize(const ConstSocketRef& sock);  // -1 on failure
StatusCode SetSocketReceiveBufferSize(const ConstSocketRef& sock, uint32 receiveBufferSizeBytes);
int32 GetSocketReceiveBufferSize(const ConstSocketRef& sock);  // -1 on failure

StatusCode SetSocketMulticastSendInterfaceIndex(const ConstSocketRef& sock, uint32 interfaceIndex);
int32 GetSocketMulticastSendInterfaceIndex(const ConstSocketRef& sock);  // -1 on failure

StatusCode SetSocketMulticastToSelf(const ConstSocketRef& sock, bool multicastToSelf);
bool GetSocketMulticastToSelf(const ConstSocketRef& sock);

StatusCode SetSocketMulticastTimeToLive(const ConstSocketRef& sock, uint8 ttl);
uint8 GetSocketMulticastTimeToLive(const ConstSocketRef& sock);  // 0 on failure

// IPv6 group membership on the group address's interface index (0 = the system's choice).
StatusCode AddSocketToMulticastGroup(const ConstSocketRef& sock, const ip_address& groupAddress);
StatusCode RemoveSocketFromMulticastGroup(const ConstSocketRef& sock, const ip_address& groupAddress);

}  // namespace plovex

#endif
