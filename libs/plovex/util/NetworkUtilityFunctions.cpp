#include "util/NetworkUtilityFunctions.h"

#include <arpa/inet.h>
#include <endian.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "util/Hashtable.h"
#include "util/TimeUtilityFunctions.h"

namespace plovex {

namespace {

// Several threads look names up at once, so these locks are real ones, unlike the library's
// Mutex, which does nothing in this build.
class PthreadLock
{
public:
   explicit PthreadLock(pthread_mutex_t& m)
      : _m(m)
   {
      (void) pthread_mutex_lock(&_m);
   }
   ~PthreadLock() { (void) pthread_mutex_unlock(&_m); }
   PthreadLock(const PthreadLock&)            = delete;
   PthreadLock& operator=(const PthreadLock&) = delete;

private:
   pthread_mutex_t& _m;
};

// What atoi() gives wherever atoi() is defined; a run of digits too long for an int is clamped
// instead of overflowing.
int ParseDecimal(const char* s)
{
   const long v = strtol(s, nullptr, 10);
   if (v > INT_MAX) return INT_MAX;
   if (v < INT_MIN) return INT_MIN;
   return static_cast<int>(v);
}

// An interface index: what atoi() gives wherever atoi() is defined (a negative number wraps, as
// when atoi()'s result is stored in the index), the full unsigned range above that so that every
// printed index reads back, and the largest index for anything longer.
uint32 ParseInterfaceIndex(const char* s)
{
   const long long v = strtoll(s, nullptr, 10);
   if (v > (long long) 0xFFFFFFFF) return 0xFFFFFFFF;
   if (v < INT_MIN) return static_cast<uint32>(INT_MIN);
   return static_cast<uint32>(v);
}

bool IsDecimalDigit(char c)
{
   return (c >= '0') && (c <= '9');
}

const uint64 MAPPED_IPV4_PREFIX = ((uint64) 0xFFFF) << 32;

std::atomic<bool> _automaticIPv4AddressMappingEnabled(true);

// Guards the local-host override and _cachedLocalhostAddress.
pthread_mutex_t _localhostMutex = PTHREAD_MUTEX_INITIALIZER;
ip_address _localHostIPOverride(0, 0, 0);
ip_address _cachedLocalhostAddress(0, 0, 0);

}  // namespace

// ---------------------------------------------------------------------------------------------
// ip_address

void ip_address::WriteToNetworkArray(uint8* networkBuf, uint32* optInterfaceIndex) const
{
   if (networkBuf)
   {
      const uint64 high = htobe64(_highBits), low = htobe64(_lowBits);
      memcpy(networkBuf, &high, sizeof(high));
      memcpy(networkBuf + 8, &low, sizeof(low));
   }
   if (optInterfaceIndex) *optInterfaceIndex = _interfaceIndex;
}

void ip_address::ReadFromNetworkArray(const uint8* networkBuf, const uint32* optInterfaceIndex)
{
   if (networkBuf)
   {
      uint64 high, low;
      memcpy(&high, networkBuf, sizeof(high));
      memcpy(&low, networkBuf + 8, sizeof(low));
      _highBits = be64toh(high);
      _lowBits  = be64toh(low);
   }
   if (optInterfaceIndex) _interfaceIndex = *optInterfaceIndex;
}

uint32 GetHashCodeForIPAddress(const ip_address& ip)
{
   return ip.HashCode();
}

bool IsValidAddress(const ip_address& ip)
{
   return (ip.GetLowBits() != 0) || (ip.GetHighBits() != 0);
}

bool IsIPv4Address(const ip_address& ip)
{
   if ((ip == invalidIP) || (ip == localhostIP) || (ip.GetHighBits() != 0)) return false;
   const uint64 low = ip.GetLowBits();
   return ((low >> 32) == 0) || ((low >> 32) == 0xFFFF);
}

bool IsMulticastIPAddress(const ip_address& ip)
{
   if ((ip.GetHighBits() >> 56) == 0xFF) return true;
   if ((ip.GetHighBits() == 0) && ((ip.GetLowBits() >> 32) == 0xFFFF))
   {
      ip_address plain(ip);
      plain.SetLowBits(ip.GetLowBits() & 0xFFFFFFFF);
      return IsMulticastIPAddress(plain);
   }
   static const ip_address minMulticast = Inet_AtoN("224.0.0.0");
   static const ip_address maxMulticast = Inet_AtoN("239.255.255.255");
   return (ip >= minMulticast) && (ip <= maxMulticast);
}

bool IsStandardLoopbackDeviceAddress(const ip_address& ip)
{
   static const ip_address linkLocalLoopback(1, ((uint64) 0xFE80) << 48, 0);
   return (ip.EqualsIgnoreInterfaceIndex(localhostIP)) || (ip.EqualsIgnoreInterfaceIndex(localhostIP_IPv4)) ||
          (ip.EqualsIgnoreInterfaceIndex(linkLocalLoopback));
}

// ---------------------------------------------------------------------------------------------
// Text forms

static bool Inet_PtoN(const char* buf, uint8* networkBuf)
{
   return (inet_pton(AF_INET6, buf, networkBuf) > 0);
}
static bool Inet_NtoP(const uint8* networkBuf, char* outBuf, socklen_t outBufSize)
{
   return (inet_ntop(AF_INET6, networkBuf, outBuf, outBufSize) != nullptr);
}

// The dotted-decimal check and the conversion in one pass: exactly three dots, groups of one to
// three digits worth no more than 255 (an empty group after the third dot passes and reads as 0).
// A group's digit run is read only as far as the check needs, so no run can overflow; that gives
// the same answer as reading the whole run and failing it for its value or for its length.
static bool Inet4_AtoN(const char* s, uint32& retAddr)
{
   uint32 dotCount = 0, addr = 0;
   const char* p = s;
   while (true)
   {
      if (*p == '\0')
      {
         // Ended at a group start: passes only after the third dot, the empty group reading as 0.
         retAddr = addr << 8;
         return (dotCount == 3);
      }
      uint32 value = 0, digitCount = 0;
      while (IsDecimalDigit(*p))
      {
         if (++digitCount > 3) return false;
         value = (value * 10) + static_cast<uint32>(*p++ - '0');
      }
      if ((digitCount == 0) || (value > 255)) return false;  // a dot at group start, or not a digit
      addr = (addr << 8) | value;
      if (*p == '\0')
      {
         retAddr = addr;
         return (dotCount == 3);
      }
      if ((*p != '.') || (++dotCount > 3)) return false;
      p++;
   }
}

static bool IsIP4Address(const char* s)
{
   uint32 unused;
   return Inet4_AtoN(s, unused);
}

// The same text as "%i.%i.%i.%i" of the four bytes, most significant first, without the cost of
// a formatted print.
static void Inet4_NtoA(uint32 addr, char* outBuf)
{
   char* p = outBuf;
   for (int shift = 24; shift >= 0; shift -= 8)
   {
      const uint32 b = (addr >> shift) & 0xFF;
      if (b >= 100) *p++ = static_cast<char>('0' + (b / 100));
      if (b >= 10) *p++ = static_cast<char>('0' + ((b / 10) % 10));
      *p++ = static_cast<char>('0' + (b % 10));
      if (shift > 0) *p++ = '.';
   }
   *p = '\0';
}

// (mayBeIPv6) false says the text holds no ':', which every IPv6 text does.
static ip_address Inet6_AtoN(const char* buf, uint32 interfaceIndex, bool mayBeIPv6 = true)
{
   uint8 bytes[16];
   if ((mayBeIPv6) && (Inet_PtoN(buf, bytes)))
   {
      ip_address ret;
      ret.ReadFromNetworkArray(bytes, &interfaceIndex);
      return ret;
   }
   uint32 v4;
   if (Inet4_AtoN(buf, v4)) return ip_address(v4, 0, 0);
   return invalidIP;
}

ip_address Inet_AtoN(const char* buf)
{
   if (buf == nullptr) buf = "";
   const char* at = buf;
   bool sawColon  = false;
   for (; (*at != '\0') && (*at != '@'); at++)
      if (*at == ':') sawColon = true;
   if (*at == '\0') return Inet6_AtoN(buf, 0, sawColon);

   const size_t len = static_cast<size_t>(at - buf);
   char* addrText   = PlovexNewArray<char>(len + 1);
   if (addrText == nullptr)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return invalidIP;
   }
   memcpy(addrText, buf, len);
   addrText[len]        = '\0';
   const ip_address ret = Inet6_AtoN(addrText, ParseInterfaceIndex(at + 1), sawColon);
   delete[] addrText;
   return ret;
}

bool IsIPAddress(const char* buf)
{
   if (buf == nullptr) buf = "";
   uint8 bytes[16];
   if ((strchr(buf, ':') != nullptr) && (Inet_PtoN(buf, bytes))) return true;
   if (Inet_AtoN(buf) != invalidIP) return true;
   return IsIP4Address(buf);  // so that "0.0.0.0" counts
}

void Inet_NtoA(const ip_address& address, char* outBuf, bool preferIPv4Style)
{
   if ((preferIPv4Style) && (IsIPv4Address(address)))
   {
      Inet4_NtoA(static_cast<uint32>(address.GetLowBits() & 0xFFFFFFFF), outBuf);
      return;
   }

   uint8 bytes[16];
   uint32 index = 0;
   address.WriteToNetworkArray(bytes, &index);
   if (Inet_NtoP(bytes, outBuf, INET6_ADDRSTRLEN) == false)
   {
      outBuf[0] = '\0';
      return;
   }
   if (index != 0)
   {
      const size_t used = strlen(outBuf);
      snprintf(outBuf + used, IP_ADDRESS_TEXT_BUFFER_SIZE - used, "@%u", index);
   }
}

String Inet_NtoA(const ip_address& address, bool preferIPv4Style)
{
   char buf[IP_ADDRESS_TEXT_BUFFER_SIZE];
   Inet_NtoA(address, buf, preferIPv4Style);
   return buf;
}

String GetConnectString(const String& host, uint16 port)
{
   char portText[16];
   snprintf(portText, sizeof(portText), "]:%u", (unsigned) port);
   return String("[") + host + portText;
}

void SetAutomaticIPv4AddressMappingEnabled(bool enabled)
{
   _automaticIPv4AddressMappingEnabled.store(enabled);
}
bool GetAutomaticIPv4AddressMappingEnabled()
{
   return _automaticIPv4AddressMappingEnabled.load();
}

void SetLocalHostIPOverride(const ip_address& ip)
{
   PthreadLock lock(_localhostMutex);
   _localHostIPOverride = ip;
}

ip_address GetLocalHostIPOverride()
{
   PthreadLock lock(_localhostMutex);
   return _localHostIPOverride;
}

static ip_address ResolveIP(const String& s, bool allowDNSLookups)
{
   return allowDNSLookups ? GetHostByName(s(), false) : Inet_AtoN(s());
}

static uint16 ParsePort(const char* s)
{
   return static_cast<uint16>(ParseDecimal(s));
}

void IPAddressAndPort::SetFromString(const String& s, uint16 defaultPort, bool allowDNSLookups)
{
   const char* text = s();
   if (text[0] == '[')
   {
      const char* close = strchr(text, ']');
      if (close)
      {
         _ip               = ResolveIP(String(text + 1, static_cast<uint32>(close - (text + 1))), allowDNSLookups);
         const char* colon = strchr(close + 1, ':');
         _port             = ((colon) && (IsDecimalDigit(colon[1]))) ? ParsePort(colon + 1) : defaultPort;
         return;
      }
   }

   const char* colon = strchr(text, ':');
   if ((colon) && (strchr(colon + 1, ':') == nullptr) && (IsDecimalDigit(colon[1])))
   {
      _ip   = ResolveIP(String(text, static_cast<uint32>(colon - text)), allowDNSLookups);
      _port = ParsePort(colon + 1);
      return;
   }

   _ip   = ResolveIP(s, allowDNSLookups);
   _port = defaultPort;
}

String IPAddressAndPort::ToString(bool includePort, bool preferIPv4Style) const
{
   char addrText[IP_ADDRESS_TEXT_BUFFER_SIZE];
   Inet_NtoA(_ip, addrText, preferIPv4Style);
   if ((includePort) && (_port > 0))
   {
      char buf[IP_ADDRESS_TEXT_BUFFER_SIZE + 16];
      snprintf(buf, sizeof(buf), ((preferIPv4Style) && (IsIPv4Address(_ip))) ? "%s:%u" : "[%s]:%u", addrText,
               (unsigned) _port);
      return buf;
   }
   return addrText;
}

// ---------------------------------------------------------------------------------------------
// Host-name lookup and its cache

namespace {

class DNSRecord
{
public:
   DNSRecord()
      : _ip(invalidIP)
      , _expirationTime(0)
   { /* empty */
   }
   DNSRecord(const ip_address& ip, uint64 expirationTime)
      : _ip(ip)
      , _expirationTime(expirationTime)
   { /* empty */
   }

   const ip_address& GetIPAddress() const { return _ip; }
   uint64 GetExpirationTime() const { return _expirationTime; }

private:
   ip_address _ip;
   uint64 _expirationTime;
};

// Key texts are followed by at least KEY_TEXT_PADDING zero bytes, so that they are
// compared a word at a time without a look at where they end.
const uint32 KEY_TEXT_PADDING = sizeof(uint64);

uint64 LoadKeyWord(const char* p)
{
   uint64 w;
   memcpy(&w, p, sizeof(w));
   return w;
}

// A cache key: the folded name and its hash, worked out once per call.  A lookup key only points
// at the caller's folded text, so a hit builds nothing on the heap; the keys stored in the table
// share one counted copy of their text, so the table's copies of a key cannot fail.  Keys are
// only touched under the cache lock, so the count needs no atomics.  Every key text is padded
// (KEY_TEXT_PADDING).
class HostCacheKey
{
public:
   HostCacheKey()
      : _text("")
      , _length(0)
      , _hash(0)
      , _shared(nullptr)
   { /* empty */
   }

   // A lookup key: (text) must outlive it, and it must never be stored.
   HostCacheKey(const char* text, uint32 length, uint32 hash)
      : _text(text)
      , _length(length)
      , _hash(hash)
      , _shared(nullptr)
   { /* empty */
   }

   HostCacheKey(const HostCacheKey& rhs)
      : _text(rhs._text)
      , _length(rhs._length)
      , _hash(rhs._hash)
      , _shared(rhs._shared)
   {
      if (_shared) _shared->refCount++;
   }

   HostCacheKey(HostCacheKey&& rhs) noexcept
      : _text(rhs._text)
      , _length(rhs._length)
      , _hash(rhs._hash)
      , _shared(rhs._shared)
   {
      rhs._text   = "";
      rhs._length = 0;
      rhs._shared = nullptr;
   }

   ~HostCacheKey() { Release(); }

   HostCacheKey& operator=(const HostCacheKey& rhs)
   {
      if (this != &rhs)
      {
         if (rhs._shared) rhs._shared->refCount++;
         Release();
         _text = rhs._text, _length = rhs._length, _hash = rhs._hash, _shared = rhs._shared;
      }
      return *this;
   }

   HostCacheKey& operator=(HostCacheKey&& rhs) noexcept
   {
      if (this != &rhs)
      {
         Release();
         _text = rhs._text, _length = rhs._length, _hash = rhs._hash, _shared = rhs._shared;
         rhs._text = "", rhs._length = 0, rhs._shared = nullptr;
      }
      return *this;
   }

   // A key that owns a copy of (lookupKey)'s text: STATUS_ERROR when out of memory.
   StatusCode SetStorable(const HostCacheKey& lookupKey)
   {
      char* mem = PlovexNewArray<char>(sizeof(SharedText) + lookupKey._length + KEY_TEXT_PADDING);
      if (mem == nullptr)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return STATUS_ERROR;
      }
      SharedText* st = new (mem) SharedText;
      char* text     = mem + sizeof(SharedText);
      memcpy(text, lookupKey._text, lookupKey._length);
      memset(text + lookupKey._length, 0, KEY_TEXT_PADDING);
      Release();
      _text = text, _length = lookupKey._length, _hash = lookupKey._hash, _shared = st;
      return STATUS_OK;
   }

   const char* GetText() const { return _text; }
   uint32 GetLength() const { return _length; }
   uint32 GetHash() const { return _hash; }

   bool operator==(const HostCacheKey& rhs) const
   {
      if (_length != rhs._length) return false;
      for (uint32 i = 0; i < _length; i += sizeof(uint64))
         if (LoadKeyWord(_text + i) != LoadKeyWord(rhs._text + i)) return false;
      return true;
   }

private:
   struct SharedText
   {
      uint32 refCount = 1;
   };

   void Release()
   {
      if ((_shared) && (--_shared->refCount == 0))
      {
         _shared->~SharedText();
         delete[] reinterpret_cast<char*>(_shared);
      }
      _shared = nullptr;
   }

   const char* _text;
   uint32 _length;
   uint32 _hash;
   SharedText* _shared;  // NULL for lookup keys and the default key
};

// The hash was worked out with the key; the table only compares stored hashes before it calls
// AreKeysEqual().
class HostCacheKeyHashFunctor
{
public:
   uint32 operator()(const HostCacheKey& key) const { return key.GetHash(); }
   bool AreKeysEqual(const HostCacheKey& a, const HostCacheKey& b) const { return (a == b); }
};

typedef Hashtable<HostCacheKey, DNSRecord, HostCacheKeyHashFunctor> HostCache;

// A hit holds the cache lock for a few dozen instructions.
pthread_mutex_t _hostCacheMutex = PTHREAD_MUTEX_INITIALIZER;

class HostCacheLock : public PthreadLock
{
public:
   HostCacheLock()
      : PthreadLock(_hostCacheMutex)
   { /* empty */
   }
};

// Guarded by the cache lock, like the table.
uint32 _maxHostCacheSize       = 0;
uint64 _hostCacheEntryLifespan = 0;

// The table, and the seed its keys are hashed with (so that names from outside cannot be chosen
// to share a bucket).  Built on first use and never destroyed, so lookups made while other
// globals are torn down still work.
struct HostCacheState
{
   HostCacheState()
      : seed(GetHashtableSeed())
   { /* empty */
   }

   HostCache table;
   const uint32 seed;
};

HostCacheState& GetHostCacheState()
{
   alignas(HostCacheState) static unsigned char storage[sizeof(HostCacheState)];
   static HostCacheState* state = new (storage) HostCacheState;
   return *state;
}

char FoldCase(char c)
{
   return ((c >= 'A') && (c <= 'Z')) ? static_cast<char>(c - 'A' + 'a') : c;
}

// The cache key text of a name: lower-cased, with "!" when the lookup expands local host, so
// that the two kinds of result are cached apart.  Every name DNS allows fits the buffer on the
// stack; a longer one goes to the heap.  Folded in the same pass that looks for a ':', which an
// address text without a leading digit needs (see GetHostByName()).
class GetHostByNameKey
{
public:
   GetHostByNameKey(const char* name, bool expandLocalhost)
      : _text(_stackBuf)
      , _heapBuf(nullptr)
      , _length(0)
      , _sawColon(false)
   {
      size_t i = 0;
      for (; (name[i] != '\0') && (i < STACK_NAME_LENGTH); i++)
      {
         const char c = name[i];
         if (c == ':') _sawColon = true;
         _stackBuf[i] = FoldCase(c);
      }
      if (name[i] != '\0')
      {
         const size_t len = i + strlen(name + i);
         if (len < MUINT32_MAX - 1 - KEY_TEXT_PADDING) _heapBuf = PlovexNewArray<char>(len + 1 + KEY_TEXT_PADDING);
         if (_heapBuf == nullptr)
         {
            if (len < MUINT32_MAX - 1 - KEY_TEXT_PADDING) PLOVEX_WARN_OUT_OF_MEMORY;
            if (strchr(name + i, ':') != nullptr) _sawColon = true;
            _text = nullptr;
            return;
         }
         memcpy(_heapBuf, _stackBuf, i);
         for (; i < len; i++)
         {
            if (name[i] == ':') _sawColon = true;
            _heapBuf[i] = FoldCase(name[i]);
         }
         _text = _heapBuf;
      }
      // A name ending in "!" would share the key of the expanded lookup of the name without it
      // ("a!", and "a" with expansion): such a name is looked up without the cache.
      if ((i > 0) && (_text[i - 1] == '!'))
      {
         _text = nullptr;
         return;
      }
      if (expandLocalhost) _text[i++] = '!';
      memset(_text + i, 0, KEY_TEXT_PADDING);
      _length = static_cast<uint32>(i);
   }

   ~GetHostByNameKey() { delete[] _heapBuf; }

   GetHostByNameKey(const GetHostByNameKey&)            = delete;
   GetHostByNameKey& operator=(const GetHostByNameKey&) = delete;

   // NULL when the key could not be built (out of memory, or the name ends in "!"): such a
   // lookup skips the cache.
   const char* GetText() const { return _text; }
   uint32 GetLength() const { return _length; }
   bool SawColon() const { return _sawColon; }

private:
   enum { STACK_NAME_LENGTH = 254 };  // the longest DNS name is 253 characters

   char _stackBuf[STACK_NAME_LENGTH + 1 + KEY_TEXT_PADDING];  // room for the "!" and the padding
   char* _text;
   char* _heapBuf;
   uint32 _length;
   bool _sawColon;
};

// Call with the cache lock held.
void TrimHostCache()
{
   HostCache& cache = GetHostCacheState().table;
   while (cache.GetNumItems() > _maxHostCacheSize) (void) cache.RemoveLast();
}

// Call with the cache lock held: true when (rec) is the first record in the table's order, which
// a hit need not move.
bool IsFirstRecord(const HostCache& cache, const DNSRecord* rec)
{
   const HashtableIterator<HostCacheKey, DNSRecord, HostCacheKeyHashFunctor> first =
      cache.GetIterator(HTIT_FLAG_NOREGISTER);
   return (first.HasData()) && (&first.GetValue() == rec);
}

ip_address AskResolver(const char* name)
{
   struct addrinfo hints;
   memset(&hints, 0, sizeof(hints));
   hints.ai_family   = AF_UNSPEC;
   hints.ai_socktype = SOCK_STREAM;

   struct addrinfo* list = nullptr;
   if (getaddrinfo(name, nullptr, &hints, &list) != 0) return invalidIP;

   ip_address ret = invalidIP;
   for (const struct addrinfo* ai = list; ai != nullptr; ai = ai->ai_next)
   {
      if (ai->ai_addr == nullptr) continue;
      ip_address next = invalidIP;
      if ((ai->ai_family == AF_INET6) && (ai->ai_addrlen >= sizeof(struct sockaddr_in6)))
      {
         const struct sockaddr_in6* sin6 = reinterpret_cast<const struct sockaddr_in6*>(ai->ai_addr);
         const uint32 scope              = sin6->sin6_scope_id;
         next.ReadFromNetworkArray(sin6->sin6_addr.s6_addr, &scope);
      }
      else if ((ai->ai_family == AF_INET) && (ai->ai_addrlen >= sizeof(struct sockaddr_in)))
      {
         // Always the mapped form, whatever the mapping setting says.
         const struct sockaddr_in* sin = reinterpret_cast<const struct sockaddr_in*>(ai->ai_addr);
         next                          = ip_address(MAPPED_IPV4_PREFIX | ntohl(sin->sin_addr.s_addr), 0, 0);
      }
      if (IsValidAddress(next))
      {
         ret = next;
         break;
      }
   }
   freeaddrinfo(list);
   return ret;
}

}  // namespace

ip_address GetHostByName(const char* name, bool expandLocalhost)
{
   if (name == nullptr) name = "";

   const GetHostByNameKey keyText(name, expandLocalhost);

   // Address text without a ':' starts with a digit, so most names need no parse to rule it out.
   if (((keyText.SawColon()) || (IsDecimalDigit(name[0]))) && (IsIPAddress(name)))
   {
      ip_address ret = Inet_AtoN(name);
      if (expandLocalhost) ExpandLocalhostAddress(ret);
      return ret;
   }

   const bool haveKey    = (keyText.GetText() != nullptr);
   HostCacheState& state = GetHostCacheState();
   const HostCacheKey key(keyText.GetText(), keyText.GetLength(),
                          haveKey ? CalculateHashCode(keyText.GetText(), keyText.GetLength(), state.seed) : 0);
   if (haveKey)
   {
      HostCacheLock lock;
      if (_maxHostCacheSize > 0)
      {
         HostCache& cache     = state.table;
         const DNSRecord* rec = cache.Get(key);
         if ((rec) && ((rec->GetExpirationTime() == TIME_NEVER) || (rec->GetExpirationTime() > GetRunTime64())))
         {
            const ip_address ret = rec->GetIPAddress();
            if (IsFirstRecord(cache, rec) == false) (void) cache.MoveToFront(key);  // the hash is not worked out again
            return ret;
         }
      }
   }

   // The resolver may take seconds, so it runs without the lock; two threads may resolve one name
   // at once and the later store wins.
   ip_address ret = AskResolver(name);
   if (expandLocalhost) ExpandLocalhostAddress(ret);
   if (haveKey == false) return ret;

   HostCacheLock lock;
   if (_maxHostCacheSize > 0)
   {
      uint64 expiration = TIME_NEVER;
      if (_hostCacheEntryLifespan != TIME_NEVER)
      {
         // A lifespan that would wrap past the end of time lasts for good instead of expiring at once.
         const uint64 now = GetRunTime64();
         expiration       = (_hostCacheEntryLifespan < TIME_NEVER - now) ? (now + _hostCacheEntryLifespan) : TIME_NEVER;
      }
      HostCache& cache = state.table;
      HostCacheKey storable;
      if ((storable.SetStorable(key) == STATUS_OK) && (cache.Put(storable, DNSRecord(ret, expiration)) == STATUS_OK))
      {
         (void) cache.MoveToFront(key);
         TrimHostCache();
      }
   }
   return ret;
}

void SetHostNameCacheSettings(uint32 maxCacheSize, uint64 expirationTimeMicros)
{
   HostCacheLock lock;
   _maxHostCacheSize       = (expirationTimeMicros > 0) ? maxCacheSize : 0;
   _hostCacheEntryLifespan = expirationTimeMicros;
   TrimHostCache();
}

void ExpandLocalhostAddress(ip_address& ip)
{
   if (IsStandardLoopbackDeviceAddress(ip) == false) return;

   ip_address candidate = GetLocalHostIPOverride();
   if (candidate == invalidIP)
   {
      bool needListing;
      {
         PthreadLock lock(_localhostMutex);
         needListing = (_cachedLocalhostAddress == invalidIP);
      }
      if (needListing)
      {
         Queue<NetworkInterfaceInfo> scratch;
         (void) GetNetworkInterfaceInfos(scratch, INTERFACE_FILTER_IPV6 | INTERFACE_FILTER_NON_LOOPBACK |
                                                     INTERFACE_FILTER_ENABLED);
      }
      PthreadLock lock(_localhostMutex);
      candidate = _cachedLocalhostAddress;
   }
   if (IsValidAddress(candidate)) ip = candidate;
}

String GetLocalHostName()
{
   char buf[512];
   if (gethostname(buf, sizeof(buf)) != 0) return String();
   buf[sizeof(buf) - 1] = '\0';  // a truncated name need not be terminated
   return buf;
}

// ---------------------------------------------------------------------------------------------
// Network interfaces

ip_address SockAddrToIPAddr(const struct sockaddr* addr)
{
   if (addr == nullptr) return invalidIP;
   switch (addr->sa_family)
   {
   case AF_INET6: {
      const struct sockaddr_in6* sin6 = reinterpret_cast<const struct sockaddr_in6*>(addr);
      const uint32 scope              = sin6->sin6_scope_id;
      ip_address ret;
      ret.ReadFromNetworkArray(sin6->sin6_addr.s6_addr, &scope);
      return ret;
   }
   case AF_INET: {
      const struct sockaddr_in* sin = reinterpret_cast<const struct sockaddr_in*>(addr);
      return ip_address(ntohl(sin->sin_addr.s_addr), 0, 0);
   }
   default: return invalidIP;
   }
}

static bool IsGNIIBitMatch(const ip_address& ip, bool isInterfaceEnabled, uint32 includeBits)
{
   if ((isInterfaceEnabled) && ((includeBits & INTERFACE_FILTER_ENABLED) == 0)) return false;
   if ((isInterfaceEnabled == false) && ((includeBits & INTERFACE_FILTER_DISABLED) == 0)) return false;

   const bool isLoopback = IsStandardLoopbackDeviceAddress(ip);
   if ((isLoopback) && ((includeBits & INTERFACE_FILTER_LOOPBACK) == 0)) return false;
   if ((isLoopback == false) && ((includeBits & INTERFACE_FILTER_NON_LOOPBACK) == 0)) return false;

   return IsIPv4Address(ip) ? ((includeBits & INTERFACE_FILTER_IPV4) != 0)
                            : ((includeBits & INTERFACE_FILTER_IPV6) != 0);
}

String NetworkInterfaceInfo::ToString() const
{
   // Pieced together rather than filled into "%N" placeholders, so that an interface name
   // holding "%3" cannot pull in the next value.
   String ret("Name=[");
   ret += _name;
   ret += "] Description=[";
   ret += _desc;
   ret += "] IP=[";
   ret += Inet_NtoA(_ip);
   ret += "] Netmask=[";
   ret += Inet_NtoA(_netmask);
   ret += "] Broadcast=[";
   ret += Inet_NtoA(_broadcastIP);
   ret += "] Enabled=";
   ret += _enabled ? "true" : "false";
   return ret;
}

uint32 NetworkInterfaceInfo::HashCode() const
{
   return _name.HashCode() + _desc.HashCode() + _ip.HashCode() + _netmask.HashCode() + _broadcastIP.HashCode() +
          (_enabled ? 1 : 0);
}

StatusCode GetNetworkInterfaceInfos(Queue<NetworkInterfaceInfo>& results, uint32 includeBits)
{
   const uint32 origNumItems = results.GetNumItems();
   StatusCode ret            = STATUS_ERROR;

   struct ifaddrs* ifap = nullptr;
   if (getifaddrs(&ifap) == 0)
   {
      ret = STATUS_OK;
      for (const struct ifaddrs* p = ifap; p != nullptr; p = p->ifa_next)
      {
         ip_address ifaAddr       = SockAddrToIPAddr(p->ifa_addr);
         const ip_address netmask = SockAddrToIPAddr(p->ifa_netmask);
         // Linux fills this union only for broadcast and point-to-point links (with the peer for
         // the latter); elsewhere (as on lo) it may hold the interface's own address.
         const ip_address broadAddr =
            ((p->ifa_flags & (IFF_BROADCAST | IFF_POINTOPOINT)) != 0) ? SockAddrToIPAddr(p->ifa_broadaddr) : invalidIP;
         const bool enabled = ((p->ifa_flags & IFF_UP) != 0);
         if ((ifaAddr == invalidIP) || (IsGNIIBitMatch(ifaAddr, enabled, includeBits) == false)) continue;

         ifaAddr.SetInterfaceIndex(if_nametoindex(p->ifa_name));
         if (results.AddTail(NetworkInterfaceInfo(p->ifa_name, "", ifaAddr, netmask, broadAddr, enabled)) != STATUS_OK)
         {
            ret = STATUS_ERROR;
            break;
         }

         PthreadLock lock(_localhostMutex);
         if (_cachedLocalhostAddress == invalidIP) _cachedLocalhostAddress = ifaAddr;
      }
      freeifaddrs(ifap);
   }

   if ((ret == STATUS_OK) && (results.GetNumItems() == origNumItems) &&
       ((includeBits & INTERFACE_FILTER_LOOPBACK_FALLBACK) != 0))
   {
      return GetNetworkInterfaceInfos(results, (includeBits | INTERFACE_FILTER_LOOPBACK) &
                                                  ~((uint32) INTERFACE_FILTER_LOOPBACK_FALLBACK));
   }
   return ret;
}

StatusCode GetNetworkInterfaceAddresses(Queue<ip_address>& results, uint32 includeBits)
{
   Queue<NetworkInterfaceInfo> infos;
   if (GetNetworkInterfaceInfos(infos, includeBits) != STATUS_OK) return STATUS_ERROR;
   if (results.EnsureSize(results.GetNumItems() + infos.GetNumItems()) != STATUS_OK) return STATUS_ERROR;
   for (uint32 i = 0; i < infos.GetNumItems(); i++)
      (void) results.AddTail(infos.GetItemAtUnchecked(i).GetLocalAddress());
   return STATUS_OK;
}

}  // namespace plovex
