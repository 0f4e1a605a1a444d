// IP addresses and their text forms, host-name lookup with its cache, and the machine's network
// interfaces.  One 128-bit type, ip_address, holds IPv6 and IPv4 addresses alike: an IPv4 address
// a.b.c.d lives either in the plain form (high bits 0, low bits the 32-bit value) or in the mapped
// form ::ffff:a.b.c.d (low bits 0x0000FFFF00000000 plus the value).
#ifndef PLOVEX_UTIL_NETWORKUTILITYFUNCTIONS_H
#define PLOVEX_UTIL_NETWORKUTILITYFUNCTIONS_H

#include "support/PlovexSupport.h"
#include "support/Hashing.h"
#include "util/Queue.h"
#include "util/String.h"

struct sockaddr;

namespace plovex {

// An IPv6 address (or an IPv4 address in either form) plus the interface (scope) index that
// link-local and multicast addresses need; index 0 means none.
class ip_address
{
public:
   constexpr ip_address(uint64 lowBits = 0, uint64 highBits = 0, uint32 interfaceIndex = 0)
      : _lowBits(lowBits)
      , _highBits(highBits)
      , _interfaceIndex(interfaceIndex)
   { /* empty */
   }

   uint64 GetLowBits() const { return _lowBits; }
   uint64 GetHighBits() const { return _highBits; }
   uint32 GetInterfaceIndex() const { return _interfaceIndex; }

   void SetLowBits(uint64 lowBits) { _lowBits = lowBits; }
   void SetBits(uint64 lowBits, uint64 highBits)
   {
      _lowBits  = lowBits;
      _highBits = highBits;
   }
   void SetInterfaceIndex(uint32 interfaceIndex) { _interfaceIndex = interfaceIndex; }

   bool operator==(const ip_address& rhs) const
   {
      return (_lowBits == rhs._lowBits) && (_highBits == rhs._highBits) && (_interfaceIndex == rhs._interfaceIndex);
   }
   bool operator!=(const ip_address& rhs) const { return !(*this == rhs); }
   bool EqualsIgnoreInterfaceIndex(const ip_address& rhs) const
   {
      return (_lowBits == rhs._lowBits) && (_highBits == rhs._highBits);
   }

   // High bits first, then low bits, then the interface index, all unsigned.
   bool operator<(const ip_address& rhs) const
   {
      if (_highBits != rhs._highBits) return (_highBits < rhs._highBits);
      if (_lowBits != rhs._lowBits) return (_lowBits < rhs._lowBits);
      return (_interfaceIndex < rhs._interfaceIndex);
   }
   bool operator>(const ip_address& rhs) const { return rhs < *this; }
   bool operator<=(const ip_address& rhs) const { return !(rhs < *this); }
   bool operator>=(const ip_address& rhs) const { return !(*this < rhs); }

   uint32 HashCode() const
   {
      return CalculateHashCode(_interfaceIndex) + CalculateHashCode(_lowBits) + CalculateHashCode(_highBits);
   }

   // The 16 bytes in network order (high bits big-endian first, then the low bits) and the index,
   // as an IPv6 socket address and an IPv6 multicast request hold them.  Either pointer may be NULL.
   void WriteToNetworkArray(uint8* networkBuf, uint32* optInterfaceIndex) const;
   void ReadFromNetworkArray(const uint8* networkBuf, const uint32* optInterfaceIndex);

private:
   uint64 _lowBits;
   uint64 _highBits;
   uint32 _interfaceIndex;
};

// Every unit that includes this header holds its own copy of these.
static const ip_address invalidIP(0, 0, 0);                           // ::
static const ip_address localhostIP(1, 0, 0);                         // ::1
static const ip_address broadcastIP(1, ((uint64) 0xFF02) << 48, 0);   // ff02::1
static const ip_address broadcastIP_IPv4((uint64) 0xFFFFFFFF, 0, 0);  // 255.255.255.255, plain form
static const ip_address localhostIP_IPv4((uint64) 0x7F000001, 0, 0);  // 127.0.0.1, plain form

// Room for the longest text Inet_NtoA() writes: 45 characters of IPv6 text, "@", a 10-digit
// interface index and the terminating zero.
static const uint32 IP_ADDRESS_TEXT_BUFFER_SIZE = 45 + 1 + 10 + 1;

uint32 GetHashCodeForIPAddress(const ip_address& ip);

bool IsValidAddress(const ip_address& ip);
bool IsIPv4Address(const ip_address& ip);
bool IsMulticastIPAddress(const ip_address& ip);
bool IsStandardLoopbackDeviceAddress(const ip_address& ip);

// Text to address: IPv6 text (with an optional "@index" suffix) or dotted IPv4 text (plain form,
// any "@" suffix dropped); invalidIP when neither.
ip_address Inet_AtoN(const char* buf);
bool IsIPAddress(const char* buf);

// Address to text.  With (preferIPv4Style) an IPv4 address prints as dotted text; otherwise the
// platform's IPv6 notation with "@index" appended for a non-zero index.  The buffer must hold
// IP_ADDRESS_TEXT_BUFFER_SIZE bytes.
void Inet_NtoA(const ip_address& address, char* outBuf, bool preferIPv4Style = false);
String Inet_NtoA(const ip_address& address, bool preferIPv4Style = false);

// "[host]:port", brackets whatever the host is.
String GetConnectString(const String& host, uint16 port);

void SetAutomaticIPv4AddressMappingEnabled(bool enabled);
bool GetAutomaticIPv4AddressMappingEnabled();

// When valid, replaces the loopback address in host-name results that ask for local-host expansion.
void SetLocalHostIPOverride(const ip_address& ip);
ip_address GetLocalHostIPOverride();

class IPAddressAndPort
{
public:
   IPAddressAndPort()
      : _ip(invalidIP)
      , _port(0)
   { /* empty */
   }
   IPAddressAndPort(const ip_address& ip, uint16 port)
      : _ip(ip)
      , _port(port)
   { /* empty */
   }
   IPAddressAndPort(const String& s, uint16 defaultPort, bool allowDNSLookups)
      : _ip(invalidIP)
      , _port(0)
   {
      SetFromString(s, defaultPort, allowDNSLookups);
   }

   const ip_address& GetIPAddress() const { return _ip; }
   uint16 GetPort() const { return _port; }
   void SetIPAddress(const ip_address& ip) { _ip = ip; }
   void SetPort(uint16 port) { _port = port; }
   void Reset()
   {
      _ip   = invalidIP;
      _port = 0;
   }
   bool IsValid() const { return (IsValidAddress(_ip)) && (_port > 0); }

   bool operator==(const IPAddressAndPort& rhs) const { return (_ip == rhs._ip) && (_port == rhs._port); }
   bool operator!=(const IPAddressAndPort& rhs) const { return !(*this == rhs); }
   uint32 HashCode() const { return _ip.HashCode() + CalculateHashCode(_port); }

   // "[addr]:port", "host:port", "addr" or "host"; host names are resolved only with (allowDNSLookups).
   void SetFromString(const String& s, uint16 defaultPort, bool allowDNSLookups);
   String ToString(bool includePort = true, bool preferIPv4Style = true) const;

private:
   ip_address _ip;
   uint16 _port;
};

// Host-name lookup.  Address text is converted without asking the resolver; names go through
// getaddrinfo() and, when SetHostNameCacheSettings() turned it on, a least-recently-used cache.
// With (expandLocalhost) a loopback result is replaced by the machine's own external address.
ip_address GetHostByName(const char* name, bool expandLocalhost = false);

// Up to (maxCacheSize) entries, each kept (expirationTimeMicros) after it was stored (TIME_NEVER
// = for good).  A size or a lifespan of 0 turns the cache off and empties it.
void SetHostNameCacheSettings(uint32 maxCacheSize, uint64 expirationTimeMicros);

// Replaces a standard loopback address by the local-host override or, failing that, by the first
// enabled non-loopback IPv6 interface address; leaves any other address alone.
void ExpandLocalhostAddress(ip_address& ip);

// The machine's host name, empty on failure.
String GetLocalHostName();

// IPv4 address of a socket address in plain form, IPv6 with its scope index; invalidIP otherwise.
ip_address SockAddrToIPAddr(const struct sockaddr* addr);

class NetworkInterfaceInfo
{
public:
   NetworkInterfaceInfo()
      : _ip(invalidIP)
      , _netmask(invalidIP)
      , _broadcastIP(invalidIP)
      , _enabled(false)
   { /* empty */
   }
   NetworkInterfaceInfo(const String& name, const String& desc, const ip_address& ip, const ip_address& netmask,
                        const ip_address& broadcast, bool enabled)
      : _name(name)
      , _desc(desc)
      , _ip(ip)
      , _netmask(netmask)
      , _broadcastIP(broadcast)
      , _enabled(enabled)
   { /* empty */
   }

   const String& GetName() const { return _name; }
   const String& GetDescription() const { return _desc; }
   const ip_address& GetLocalAddress() const { return _ip; }
   const ip_address& GetNetmask() const { return _netmask; }
   const ip_address& GetBroadcastAddress() const { return _broadcastIP; }
   bool IsEnabled() const { return _enabled; }

   String ToString() const;
   uint32 HashCode() const;

private:
   String _name;
   String _desc;
   ip_address _ip;
   ip_address _netmask;
   ip_address _broadcastIP;
   bool _enabled;
};

enum {
   INTERFACE_FILTER_IPV4              = (1 << 0),  // addresses that are IPv4
   INTERFACE_FILTER_IPV6              = (1 << 1),  // the other addresses
   INTERFACE_FILTER_LOOPBACK          = (1 << 2),  // standard loopback addresses
   INTERFACE_FILTER_NON_LOOPBACK      = (1 << 3),  // the other addresses
   INTERFACE_FILTER_ENABLED           = (1 << 4),  // interfaces that are up
   INTERFACE_FILTER_DISABLED          = (1 << 5),  // interfaces that are down
   INTERFACE_FILTER_LOOPBACK_FALLBACK = (1 << 6)   // when nothing matched, list again with loopback
};

// Appends the matching interface addresses; STATUS_ERROR when the platform call or an append
// fails (what was appended stays).
StatusCode GetNetworkInterfaceInfos(Queue<NetworkInterfaceInfo>& results, uint32 includeBits);
StatusCode GetNetworkInterfaceAddresses(Queue<ip_address>& results, uint32 includeBits);

}  // namespace plovex

// The sockets and their transfers belong to the same family of network functions; they
// live in their own header, which needs the declarations above first.
#include "util/NetworkSockets.h"

#endif
