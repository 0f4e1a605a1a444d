// Addresses and their text forms, IPAddressAndPort, and host-name lookup with its cache.  Names
// are answered by the substitute resolver below; interface listings are in NetworkInterfaces_test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "util/Hashtable.h"
#include "util/NetworkUtilityFunctions.h"
#include "util/TimeUtilityFunctions.h"

#include "SubstituteResolver.h"
#include "TestSupport.h"

using namespace plovex;

namespace {

const uint64 MAPPED = ((uint64) 0xFFFF) << 32;
const uint64 FE80   = ((uint64) 0xFE80) << 48;

// ------------------------------------------------------------------------------------------
// Parsing, printing and classifying, one row per text.

struct AddressCase
{
   const char* text;
   uint64 low, high;
   uint32 index;
   bool valid, ipv4, multicast, loopback;
   const char* printed;      // Inet_NtoA without the IPv4-text flag
   const char* printedIPv4;  // and with it
};

const AddressCase addressCases[] = {
   {"fe80::1@4", 1, FE80, 4, true, false, false, true, "fe80::1@4", "fe80::1@4"},
   {"192.168.1.2", 0xC0A80102, 0, 0, true, true, false, false, "::192.168.1.2", "192.168.1.2"},
   {"192.168.1.2@3", 0xC0A80102, 0, 0, true, true, false, false, "::192.168.1.2", "192.168.1.2"},
   {"10.0.0.1", 0x0A000001, 0, 0, true, true, false, false, "::10.0.0.1", "10.0.0.1"},
   {"::ffff:10.0.0.1", MAPPED | 0x0A000001, 0, 0, true, true, false, false, "::ffff:10.0.0.1", "10.0.0.1"},
   {"::1", 1, 0, 0, true, false, false, true, "::1", "::1"},
   {"::1@2", 1, 0, 2, true, true, false, true, "::1@2", "0.0.0.1"},
   {"127.0.0.1", 0x7F000001, 0, 0, true, true, false, true, "::127.0.0.1", "127.0.0.1"},
   {"::ffff:127.0.0.1", MAPPED | 0x7F000001, 0, 0, true, true, false, false, "::ffff:127.0.0.1", "127.0.0.1"},
   {"239.1.2.3", 0xEF010203, 0, 0, true, true, true, false, "::239.1.2.3", "239.1.2.3"},
   {"::ffff:239.1.2.3", MAPPED | 0xEF010203, 0, 0, true, true, true, false, "::ffff:239.1.2.3", "239.1.2.3"},
   {"224.0.0.0", 0xE0000000, 0, 0, true, true, true, false, "::224.0.0.0", "224.0.0.0"},
   {"239.255.255.255", 0xEFFFFFFF, 0, 0, true, true, true, false, "::239.255.255.255", "239.255.255.255"},
   {"240.0.0.1", 0xF0000001, 0, 0, true, true, false, false, "::240.0.0.1", "240.0.0.1"},
   {"ff02::1", 1, ((uint64) 0xFF02) << 48, 0, true, false, true, false, "ff02::1", "ff02::1"},
   {"ff02::1@7", 1, ((uint64) 0xFF02) << 48, 7, true, false, true, false, "ff02::1@7", "ff02::1@7"},
   {"2001:db8::5", 5, ((uint64) 0x20010DB8) << 32, 0, true, false, false, false, "2001:db8::5", "2001:db8::5"},
   {"255.255.255.255", 0xFFFFFFFF, 0, 0, true, true, false, false, "::255.255.255.255", "255.255.255.255"},
   {"1.2.3.", 0x01020300, 0, 0, true, true, false, false, "::1.2.3.0", "1.2.3.0"},
   {"::", 0, 0, 0, false, false, false, false, "::", "::"},
   {"0.0.0.0", 0, 0, 0, false, false, false, false, "::", "::"},
   // Not addresses: every one gives invalidIP.
   {"", 0, 0, 0, false, false, false, false, "::", "::"},
   {"myhost", 0, 0, 0, false, false, false, false, "::", "::"},
   {"256.1.1.1", 0, 0, 0, false, false, false, false, "::", "::"},
   {"1..2.3", 0, 0, 0, false, false, false, false, "::", "::"},
   {".1.2.3", 0, 0, 0, false, false, false, false, "::", "::"},
   {"1.2.3.4.5", 0, 0, 0, false, false, false, false, "::", "::"},
   {"1234.1.1.1", 0, 0, 0, false, false, false, false, "::", "::"},
   {"1.2.3", 0, 0, 0, false, false, false, false, "::", "::"},
   {"1.2.3.4x", 0, 0, 0, false, false, false, false, "::", "::"},
   {"-1.2.3.4", 0, 0, 0, false, false, false, false, "::", "::"},
   {"99999999999.1.1.1", 0, 0, 0, false, false, false, false, "::", "::"},
   {"4294967552.1.1.1", 0, 0, 0, false, false, false, false, "::", "::"},
};

TEST(IPAddressTest, ParsesPrintsAndClassifiesEachText)
{
   for (const AddressCase& c : addressCases)
   {
      SCOPED_TRACE(c.text);
      const ip_address ip = Inet_AtoN(c.text);
      EXPECT_EQ(ip.GetLowBits(), c.low);
      EXPECT_EQ(ip.GetHighBits(), c.high);
      EXPECT_EQ(ip.GetInterfaceIndex(), c.index);
      EXPECT_EQ(IsValidAddress(ip), c.valid);
      EXPECT_EQ(IsIPv4Address(ip), c.ipv4);
      EXPECT_EQ(IsMulticastIPAddress(ip), c.multicast);
      EXPECT_EQ(IsStandardLoopbackDeviceAddress(ip), c.loopback);
      EXPECT_STREQ(Inet_NtoA(ip, false)(), c.printed);
      EXPECT_STREQ(Inet_NtoA(ip, true)(), c.printedIPv4);

      // Whatever prints as an address parses back to the same one.
      if (c.valid)
      {
         EXPECT_EQ(Inet_AtoN(Inet_NtoA(ip, false)()), ip);
      }
   }
}

TEST(IPAddressTest, IsIPAddressAcceptsAddressTextOnly)
{
   for (const AddressCase& c : addressCases)
   {
      SCOPED_TRACE(c.text);
      // "::" and "0.0.0.0" are addresses even though they parse to invalidIP.
      const bool expected = (c.valid) || (strcmp(c.text, "::") == 0) || (strcmp(c.text, "0.0.0.0") == 0);
      EXPECT_EQ(IsIPAddress(c.text), expected);
   }
   EXPECT_FALSE(IsIPAddress(nullptr));
   EXPECT_TRUE(IsIPAddress("fe80::1@4"));
}

TEST(IPAddressTest, ConstantsAreTheAddressesTheyName)
{
   EXPECT_EQ(Inet_AtoN("::"), invalidIP);
   EXPECT_EQ(Inet_AtoN("::1"), localhostIP);
   EXPECT_EQ(Inet_AtoN("ff02::1"), broadcastIP);
   EXPECT_EQ(Inet_AtoN("255.255.255.255"), broadcastIP_IPv4);
   EXPECT_EQ(Inet_AtoN("127.0.0.1"), localhostIP_IPv4);
   EXPECT_EQ(Inet_AtoN(nullptr), invalidIP);
}

TEST(IPAddressTest, IsIPv4AddressAndLoopbackLookAtTheIndexOnlyWhereTheyShould)
{
   // localhostIP is compared with its index, so ::1 on an interface reads as plain-form 0.0.0.1.
   EXPECT_FALSE(IsIPv4Address(ip_address(1, 0, 0)));
   EXPECT_TRUE(IsIPv4Address(ip_address(1, 0, 5)));
   // The loopback check ignores the index.
   EXPECT_TRUE(IsStandardLoopbackDeviceAddress(ip_address(0x7F000001, 0, 9)));
   EXPECT_TRUE(IsStandardLoopbackDeviceAddress(ip_address(1, FE80, 3)));
   EXPECT_FALSE(IsStandardLoopbackDeviceAddress(ip_address(2, FE80, 0)));
   // Other 127/8 addresses are not the standard loopback address.
   EXPECT_FALSE(IsStandardLoopbackDeviceAddress(Inet_AtoN("127.0.0.2")));
   // Neither form counts once the high bits are set, and odd prefixes in the low bits are not IPv4.
   EXPECT_FALSE(IsIPv4Address(ip_address(0x0A000001, 1, 0)));
   EXPECT_FALSE(IsIPv4Address(ip_address(((uint64) 0xFFFE << 32) | 1, 0, 0)));
   // The multicast range is closed in the full ordering, so an index past the upper end counts.
   EXPECT_TRUE(IsMulticastIPAddress(ip_address(0xE0000000, 0, 3)));
   EXPECT_FALSE(IsMulticastIPAddress(ip_address(0xEFFFFFFF, 0, 3)));
   EXPECT_FALSE(IsMulticastIPAddress(ip_address(0xDFFFFFFF, 0, 0)));
}

TEST(IPAddressTest, LongDigitRunsAreReadWithoutOverflow)
{
   // The index reads as atoi() would wherever atoi() is defined, then on through the unsigned
   // range (so every printed index reads back); a longer run is clamped.
   EXPECT_EQ(Inet_AtoN("fe80::1@99999999999").GetInterfaceIndex(), 0xFFFFFFFFu);
   EXPECT_EQ(Inet_AtoN("fe80::1@999999999999999999999999").GetInterfaceIndex(), 0xFFFFFFFFu);
   EXPECT_EQ(Inet_AtoN("fe80::1@2147483647").GetInterfaceIndex(), 2147483647u);
   EXPECT_EQ(Inet_AtoN("fe80::1@2147483648").GetInterfaceIndex(), 2147483648u);
   EXPECT_EQ(Inet_AtoN("fe80::1@4294967295").GetInterfaceIndex(), 0xFFFFFFFFu);
   EXPECT_EQ(Inet_AtoN("fe80::1@-1").GetInterfaceIndex(), 0xFFFFFFFFu);
   EXPECT_EQ(Inet_AtoN("fe80::1@ 7").GetInterfaceIndex(), 7u);
   EXPECT_EQ(Inet_AtoN("fe80::1@x").GetInterfaceIndex(), 0u);
   EXPECT_EQ(Inet_AtoN("fe80::1@").GetInterfaceIndex(), 0u);
   EXPECT_EQ(Inet_AtoN("fe80::1@12abc").GetInterfaceIndex(), 12u);
   EXPECT_EQ(Inet_AtoN("@5"), invalidIP);
   // A dotted group that would overflow an int is simply too big.
   EXPECT_EQ(Inet_AtoN("1.2.3.99999999999999999999"), invalidIP);
   EXPECT_FALSE(IsIPAddress("1.2.99999999999.4"));
}

TEST(IPAddressTest, OutOfMemoryWhileSplittingOffTheIndexGivesInvalidIP)
{
   plovex_test::ScopedLogRecorder log;
   {
      plovex_test::AllocationFailureScope failNext(1);
      EXPECT_EQ(Inet_AtoN("fe80::1@4"), invalidIP);
   }
   EXPECT_TRUE(log->Has("OUT OF MEMORY")) << log.Text();
   EXPECT_EQ(Inet_AtoN("fe80::1@4"), ip_address(1, FE80, 4));
}

TEST(IPAddressTest, InetNtoANeverWritesPastTheNamedBufferSize)
{
   // The longest text: eight full groups, "@" and a ten-digit index.
   const ip_address longest(~(uint64) 0, ~(uint64) 0, 0xFFFFFFFF);
   const char* expected = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff@4294967295";
   ASSERT_LT(strlen(expected), (size_t) IP_ADDRESS_TEXT_BUFFER_SIZE);

   // Exactly the named size on the heap, so the sanitizer build sees a byte written past it.
   std::vector<char> buf(IP_ADDRESS_TEXT_BUFFER_SIZE + 8, 'Z');
   Inet_NtoA(longest, buf.data(), false);
   EXPECT_STREQ(buf.data(), expected);
   EXPECT_EQ(Inet_AtoN(buf.data()), longest);
   for (uint32 i = IP_ADDRESS_TEXT_BUFFER_SIZE; i < buf.size(); i++) EXPECT_EQ(buf[i], 'Z');

   char* exact = new char[IP_ADDRESS_TEXT_BUFFER_SIZE];
   Inet_NtoA(longest, exact, true);
   EXPECT_STREQ(exact, expected);
   Inet_NtoA(Inet_AtoN("::ffff:255.255.255.255"), exact, true);
   EXPECT_STREQ(exact, "255.255.255.255");
   delete[] exact;
}

TEST(IPAddressTest, IPv4TextOfEveryByteValueInEveryPosition)
{
   // Every value 0-255 in each of the four places, the other three at a few values, against the
   // C library's printing.  The mapped form prints the same text and is IPv4 even where the
   // plain form is invalidIP (0.0.0.0) or ::1 (0.0.0.1).
   const uint32 others[] = {0, 1, 100, 255};
   int mismatches        = 0;
   for (int pos = 0; pos < 4; pos++)
   {
      const int shift = 24 - (8 * pos);
      for (uint32 a : others)
      {
         for (uint32 b : others)
         {
            for (uint32 c : others)
            {
               const uint32 fixed[3] = {a, b, c};
               for (uint32 v = 0; v < 256; v++)
               {
                  uint32 value = v << shift;
                  for (int i = 0, f = 0; i < 4; i++)
                     if (i != pos) value |= fixed[f++] << (24 - (8 * i));

                  char expected[16];
                  snprintf(expected, sizeof(expected), "%u.%u.%u.%u", value >> 24, (value >> 16) & 0xFF,
                           (value >> 8) & 0xFF, value & 0xFF);
                  const ip_address mapped(MAPPED | value, 0, 0);
                  const ip_address plain(value, 0, 0);
                  const bool plainIsIPv4 = (value > 1);

                  char printed[IP_ADDRESS_TEXT_BUFFER_SIZE];
                  Inet_NtoA(mapped, printed, true);
                  bool ok = (strcmp(printed, expected) == 0);
                  if (plainIsIPv4) ok = ok && (Inet_NtoA(plain, true) == expected);

                  // And the text parses back to the plain form.
                  const ip_address parsed = Inet_AtoN(expected);
                  ok                      = ok && (parsed.GetLowBits() == value) && (parsed.GetHighBits() == 0) &&
                       (parsed.GetInterfaceIndex() == 0);

                  if ((!ok) && (mismatches++ < 10))
                  {
                     ADD_FAILURE() << "expected " << expected << ", printed " << printed << " (mapped) and "
                                   << Inet_NtoA(plain, true)() << " (plain), parsed back to low bits 0x" << std::hex
                                   << parsed.GetLowBits();
                  }
               }
            }
         }
      }
   }
   EXPECT_EQ(mismatches, 0);
}

// ------------------------------------------------------------------------------------------
// Network arrays, ordering and hashing

TEST(IPAddressTest, NetworkArraysHoldTheBytesInNetworkOrder)
{
   const ip_address ip = Inet_AtoN("2001:db8:1:2:3:4:5:6@9");
   uint8 bytes[16];
   uint32 index = 0;
   ip.WriteToNetworkArray(bytes, &index);
   const uint8 expected[16] = {0x20, 0x01, 0x0d, 0xb8, 0x00, 0x01, 0x00, 0x02,
                               0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06};
   EXPECT_EQ(memcmp(bytes, expected, 16), 0);
   EXPECT_EQ(index, 9u);

   // Its exact inverse, for addresses with every byte position in use.
   const ip_address cases[] = {ip, invalidIP, localhostIP, broadcastIP,
                               ip_address(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xFFFFFFFF)};
   for (const ip_address& c : cases)
   {
      c.WriteToNetworkArray(bytes, &index);
      ip_address back(7, 7, 7);
      back.ReadFromNetworkArray(bytes, &index);
      EXPECT_EQ(back, c);
   }

   // Either pointer may be NULL: the other part is left alone.
   ip_address partial(1, 2, 3);
   partial.ReadFromNetworkArray(expected, nullptr);
   EXPECT_EQ(partial, ip_address(ip.GetLowBits(), ip.GetHighBits(), 3));
   const uint32 newIndex = 11;
   partial.ReadFromNetworkArray(nullptr, &newIndex);
   EXPECT_EQ(partial, ip_address(ip.GetLowBits(), ip.GetHighBits(), 11));
   ip.WriteToNetworkArray(nullptr, &index);
   EXPECT_EQ(index, 9u);
   ip.WriteToNetworkArray(bytes, nullptr);
   EXPECT_EQ(memcmp(bytes, expected, 16), 0);
}

TEST(IPAddressTest, OrderingIsHighBitsThenLowBitsThenIndexUnsigned)
{
   // Listed in ascending order.
   const ip_address sorted[] = {
      ip_address(0, 0, 0),
      ip_address(0, 0, 1),
      ip_address(1, 0, 0),
      ip_address(0x8000000000000000ull, 0, 0),
      ip_address(~(uint64) 0, 0, 0xFFFFFFFF),
      ip_address(0, 1, 0),
      ip_address(0, 0x8000000000000000ull, 0),
      ip_address(0, 0x8000000000000000ull, 0x80000000),
   };
   const size_t n = sizeof(sorted) / sizeof(sorted[0]);
   for (size_t i = 0; i < n; i++)
   {
      for (size_t j = 0; j < n; j++)
      {
         SCOPED_TRACE(testing::Message() << i << " vs " << j);
         EXPECT_EQ(sorted[i] < sorted[j], i < j);
         EXPECT_EQ(sorted[i] > sorted[j], i > j);
         EXPECT_EQ(sorted[i] <= sorted[j], i <= j);
         EXPECT_EQ(sorted[i] >= sorted[j], i >= j);
         EXPECT_EQ(sorted[i] == sorted[j], i == j);
         EXPECT_EQ(sorted[i] != sorted[j], i != j);
      }
   }
   EXPECT_TRUE(ip_address(5, 6, 1).EqualsIgnoreInterfaceIndex(ip_address(5, 6, 2)));
   EXPECT_FALSE(ip_address(5, 6, 1).EqualsIgnoreInterfaceIndex(ip_address(6, 5, 1)));
}

TEST(IPAddressTest, HashCodeAddsTheHashesOfTheThreeFields)
{
   const ip_address ip(0x1122334455667788ull, 0x99AABBCCDDEEFF00ull, 42);
   const uint32 index = 42;
   const uint64 low = 0x1122334455667788ull, high = 0x99AABBCCDDEEFF00ull;
   const uint32 expected =
      CalculateHashCode(&index, 4, 0) + CalculateHashCode(&low, 8, 0) + CalculateHashCode(&high, 8, 0);
   EXPECT_EQ(ip.HashCode(), expected);
   EXPECT_EQ(GetHashCodeForIPAddress(ip), expected);

   // As a key, addresses differing only in their index are different keys.
   Hashtable<ip_address, int> table;
   ASSERT_EQ(table.Put(Inet_AtoN("fe80::1@1"), 1), STATUS_OK);
   ASSERT_EQ(table.Put(Inet_AtoN("fe80::1@2"), 2), STATUS_OK);
   ASSERT_EQ(table.Put(Inet_AtoN("10.0.0.1"), 3), STATUS_OK);
   EXPECT_EQ(table.GetNumItems(), 3u);
   EXPECT_EQ(table.GetWithDefault(Inet_AtoN("fe80::1@2")), 2);
   EXPECT_EQ(table.GetWithDefault(ip_address(0x0A000001, 0, 0)), 3);
   EXPECT_EQ(table.Get(Inet_AtoN("::ffff:10.0.0.1")), nullptr);
}

// ------------------------------------------------------------------------------------------
// Connect strings and IPAddressAndPort

TEST(IPAddressTest, ConnectStringBracketsWhateverTheHostIs)
{
   EXPECT_STREQ(GetConnectString("myhost", 80)(), "[myhost]:80");
   EXPECT_STREQ(GetConnectString("::1", 65535)(), "[::1]:65535");
   EXPECT_STREQ(GetConnectString("10.0.0.1", 0)(), "[10.0.0.1]:0");
   EXPECT_STREQ(GetConnectString("", 7)(), "[]:7");
}

TEST(IPAddressAndPortTest, SetFromStringWithoutLookups)
{
   struct Case
   {
      const char* text;
      ip_address ip;
      uint16 port;
   };
   const Case cases[] = {
      {"[::1]:8080", localhostIP, 8080},
      {"10.0.0.1", ip_address(0x0A000001, 0, 0), 2960},
      {"::1", localhostIP, 2960},
      {"10.0.0.1:80", ip_address(0x0A000001, 0, 0), 80},
      {"10.0.0.1:0", ip_address(0x0A000001, 0, 0), 0},
      {"10.0.0.1:70000", ip_address(0x0A000001, 0, 0), 4464},         // kept to 16 bits
      {"10.0.0.1:99999999999", ip_address(0x0A000001, 0, 0), 65535},  // clamped, then kept to 16 bits
      {"10.0.0.1:x", invalidIP, 2960},                                // resolved whole
      {"[fe80::1@3]:99", ip_address(1, FE80, 3), 99},
      {"[::1]", localhostIP, 2960},
      {"[::1]:", localhostIP, 2960},
      {"[::1]:x", localhostIP, 2960},
      {"[::1] junk:12", localhostIP, 12},
      {"[10.0.0.1]:5", ip_address(0x0A000001, 0, 0), 5},
      {"[::1", invalidIP, 2960},
      {"fe80::1@3", ip_address(1, FE80, 3), 2960},
      {"myhost:80", invalidIP, 80},  // no lookup asked for
      {"", invalidIP, 2960},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      IPAddressAndPort iap(ip_address(9, 9, 9), 1);
      iap.SetFromString(c.text, 2960, false);
      EXPECT_EQ(iap.GetIPAddress(), c.ip);
      EXPECT_EQ(iap.GetPort(), c.port);
      EXPECT_EQ(IPAddressAndPort(c.text, 2960, false), IPAddressAndPort(c.ip, c.port));
   }
}

TEST(IPAddressAndPortTest, ToStringAndBack)
{
   struct Case
   {
      IPAddressAndPort iap;
      bool includePort, preferIPv4;
      const char* text;
   };
   const ip_address v4(0x0A000001, 0, 0);
   const Case cases[] = {
      {IPAddressAndPort(v4, 80), true, true, "10.0.0.1:80"},
      {IPAddressAndPort(localhostIP, 80), true, true, "[::1]:80"},
      {IPAddressAndPort(v4, 0), true, true, "10.0.0.1"},
      {IPAddressAndPort(v4, 80), false, true, "10.0.0.1"},
      {IPAddressAndPort(v4, 80), true, false, "[::10.0.0.1]:80"},
      {IPAddressAndPort(Inet_AtoN("::ffff:10.0.0.1"), 9), true, true, "10.0.0.1:9"},
      {IPAddressAndPort(Inet_AtoN("::ffff:10.0.0.1"), 9), true, false, "[::ffff:10.0.0.1]:9"},
      {IPAddressAndPort(Inet_AtoN("fe80::1@4"), 65535), true, true, "[fe80::1@4]:65535"},
      {IPAddressAndPort(localhostIP, 0), true, false, "::1"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      EXPECT_STREQ(c.iap.ToString(c.includePort, c.preferIPv4)(), c.text);
      if ((c.includePort) && (c.iap.GetPort() > 0))
      {
         // The port-bearing forms read back to the same pair.
         EXPECT_EQ(IPAddressAndPort(c.iap.ToString(true, false), 1, false), c.iap);
      }
   }
}

TEST(IPAddressTest, ProcessWideSettingsKeepTheirValues)
{
   EXPECT_TRUE(GetAutomaticIPv4AddressMappingEnabled());
   SetAutomaticIPv4AddressMappingEnabled(false);
   EXPECT_FALSE(GetAutomaticIPv4AddressMappingEnabled());
   SetAutomaticIPv4AddressMappingEnabled(true);
   EXPECT_TRUE(GetAutomaticIPv4AddressMappingEnabled());

   EXPECT_EQ(GetLocalHostIPOverride(), invalidIP);
   SetLocalHostIPOverride(Inet_AtoN("2001:db8::7@2"));
   EXPECT_EQ(GetLocalHostIPOverride(), Inet_AtoN("2001:db8::7@2"));
   SetLocalHostIPOverride(invalidIP);
   EXPECT_EQ(GetLocalHostIPOverride(), invalidIP);
}

// ------------------------------------------------------------------------------------------
// Host-name lookup and its cache

class HostNameLookupTest : public testing::Test
{
protected:
   void SetUp() override
   {
      substitute_resolver::Reset();
      SetHostNameCacheSettings(0, 0);
      SetLocalHostIPOverride(invalidIP);
      substitute_resolver::SetAnswer("a.test", {"192.0.2.1"});
      substitute_resolver::SetAnswer("b.test", {"192.0.2.2"});
      substitute_resolver::SetAnswer("c.test", {"192.0.2.3"});
      substitute_resolver::SetAnswer("v6.test", {"2001:db8::6"});
   }

   void TearDown() override
   {
      SetHostNameCacheSettings(0, 0);
      SetLocalHostIPOverride(invalidIP);
      substitute_resolver::Reset();
   }

   static ip_address Mapped(uint32 v4) { return ip_address(MAPPED | v4, 0, 0); }
   static int Calls(const char* name) { return substitute_resolver::GetCallCount(name); }
};

TEST_F(HostNameLookupTest, ResolverAnswersBecomeAddresses)
{
   struct Case
   {
      const char* name;
      std::vector<std::string> answer;
      ip_address expected;
   };
   const Case cases[] = {
      // IPv4 answers come back in mapped form, whatever the mapping setting.
      {"v4only.test", {"10.0.0.1"}, Mapped(0x0A000001)},
      {"v6.test", {"2001:db8::6"}, Inet_AtoN("2001:db8::6")},
      {"scoped.test", {"fe80::5@3"}, Inet_AtoN("fe80::5@3")},
      // The first entry with a valid address wins; unknown families and :: give nothing.
      {"first.test", {"2001:db8::1", "10.0.0.2"}, Inet_AtoN("2001:db8::1")},
      {"skip.test", {"::", "not-an-address", "10.0.0.2"}, Mapped(0x0A000002)},
      {"nothing.test", {"::"}, invalidIP},
      {"missing.invalid", {}, invalidIP},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      substitute_resolver::SetAnswer(c.name, c.answer);
      EXPECT_EQ(GetHostByName(c.name, false), c.expected);
      EXPECT_EQ(Calls(c.name), 1);
   }

   SetAutomaticIPv4AddressMappingEnabled(false);
   EXPECT_EQ(GetHostByName("v4only.test"), Mapped(0x0A000001));
   SetAutomaticIPv4AddressMappingEnabled(true);
}

TEST_F(HostNameLookupTest, AddressTextSkipsResolverAndCache)
{
   SetHostNameCacheSettings(10, TIME_NEVER);
   EXPECT_EQ(GetHostByName("10.0.0.1"), ip_address(0x0A000001, 0, 0));  // plain form, unlike a name
   EXPECT_EQ(GetHostByName("fe80::1@4"), ip_address(1, FE80, 4));
   EXPECT_EQ(GetHostByName("0.0.0.0"), invalidIP);
   EXPECT_EQ(GetHostByName(nullptr), invalidIP);  // the empty name, which the substitute fails
   EXPECT_EQ(substitute_resolver::GetTotalCallCount(), 1);
   EXPECT_EQ(Calls(""), 1);
}

TEST_F(HostNameLookupTest, LocalHostExpansionUsesTheOverride)
{
   const ip_address override = Inet_AtoN("2001:db8::99@5");
   SetLocalHostIPOverride(override);
   EXPECT_EQ(GetHostByName("127.0.0.1", true), override);
   EXPECT_EQ(GetHostByName("::1", true), override);
   EXPECT_EQ(GetHostByName("fe80::1@2", true), override);
   EXPECT_EQ(GetHostByName("127.0.0.1", false), localhostIP_IPv4);
   EXPECT_EQ(GetHostByName("10.0.0.1", true), ip_address(0x0A000001, 0, 0));
   EXPECT_EQ(GetHostByName("::ffff:127.0.0.1", true), Mapped(0x7F000001));  // the mapped form is not loopback

   substitute_resolver::SetAnswer("loop.test", {"::1"});
   EXPECT_EQ(GetHostByName("loop.test", true), override);
   EXPECT_EQ(GetHostByName("loop.test", false), localhostIP);

   ip_address ip = localhostIP_IPv4;
   ExpandLocalhostAddress(ip);
   EXPECT_EQ(ip, override);
   ip = Inet_AtoN("192.0.2.1");
   ExpandLocalhostAddress(ip);
   EXPECT_EQ(ip, Inet_AtoN("192.0.2.1"));
}

TEST_F(HostNameLookupTest, RealResolverAnswersLocalhost)
{
   const ip_address ip = GetHostByName("localhost");
   EXPECT_TRUE((ip == localhostIP) || (ip == Mapped(0x7F000001))) << Inet_NtoA(ip)();
}

TEST_F(HostNameLookupTest, CacheOffAsksEveryTimeCacheOnAsksOnce)
{
   EXPECT_EQ(GetHostByName("a.test"), Mapped(0xC0000201));
   EXPECT_EQ(GetHostByName("a.test"), Mapped(0xC0000201));
   EXPECT_EQ(Calls("a.test"), 2);

   SetHostNameCacheSettings(2, TIME_NEVER);
   EXPECT_EQ(GetHostByName("a.test"), Mapped(0xC0000201));
   substitute_resolver::SetAnswer("a.test", {"192.0.2.100"});
   EXPECT_EQ(GetHostByName("a.test"), Mapped(0xC0000201));  // from the cache, not the new answer
   EXPECT_EQ(Calls("a.test"), 3);
}

TEST_F(HostNameLookupTest, LeastRecentlyUsedEntryFallsOff)
{
   SetHostNameCacheSettings(2, TIME_NEVER);
   for (const char* n : {"a.test", "b.test", "a.test", "c.test"}) (void) GetHostByName(n);
   EXPECT_EQ(Calls("a.test"), 1);
   EXPECT_EQ(Calls("b.test"), 1);
   EXPECT_EQ(Calls("c.test"), 1);

   // 'c' and 'a' are still there; 'b' was the least recently used.
   EXPECT_EQ(GetHostByName("c.test"), Mapped(0xC0000203));
   EXPECT_EQ(GetHostByName("a.test"), Mapped(0xC0000201));
   EXPECT_EQ(Calls("a.test") + Calls("c.test"), 2);
   EXPECT_EQ(GetHostByName("b.test"), Mapped(0xC0000202));
   EXPECT_EQ(Calls("b.test"), 2);
   // Storing 'b' pushed out 'c', the older of the two.
   (void) GetHostByName("a.test");
   (void) GetHostByName("c.test");
   EXPECT_EQ(Calls("a.test"), 1);
   EXPECT_EQ(Calls("c.test"), 2);
}

TEST_F(HostNameLookupTest, ShrinkingAndTurningOffEmptiesFromTheOldEnd)
{
   SetHostNameCacheSettings(3, TIME_NEVER);
   for (const char* n : {"a.test", "b.test", "c.test"}) (void) GetHostByName(n);
   SetHostNameCacheSettings(1, TIME_NEVER);
   for (const char* n : {"c.test", "a.test", "b.test"}) (void) GetHostByName(n);
   EXPECT_EQ(Calls("c.test"), 1);  // the most recent one survived
   EXPECT_EQ(Calls("a.test"), 2);
   EXPECT_EQ(Calls("b.test"), 2);

   // A lifespan of 0 turns the cache off and empties it, whatever the count.
   SetHostNameCacheSettings(5, 0);
   (void) GetHostByName("b.test");
   EXPECT_EQ(Calls("b.test"), 3);
   SetHostNameCacheSettings(5, TIME_NEVER);
   (void) GetHostByName("b.test");
   (void) GetHostByName("b.test");
   EXPECT_EQ(Calls("b.test"), 4);

   // So does a count of 0.
   SetHostNameCacheSettings(0, TIME_NEVER);
   SetHostNameCacheSettings(5, TIME_NEVER);
   (void) GetHostByName("b.test");
   EXPECT_EQ(Calls("b.test"), 5);
}

TEST_F(HostNameLookupTest, ExpiredEntriesAreAskedAgainAndReplaced)
{
   SetHostNameCacheSettings(2, 3600ull * 1000000);
   (void) GetHostByName("a.test");
   (void) GetHostByName("a.test");
   EXPECT_EQ(Calls("a.test"), 1);

   SetHostNameCacheSettings(2, 1);  // one microsecond
   (void) GetHostByName("b.test");
   const uint64 stored = GetRunTime64();
   while (GetRunTime64() < stored + 2) usleep(100);
   SetHostNameCacheSettings(2, 3600ull * 1000000);  // the stored entry keeps its expiration time
   substitute_resolver::SetAnswer("b.test", {"192.0.2.200"});
   EXPECT_EQ(GetHostByName("b.test"), Mapped(0xC00002C8));
   EXPECT_EQ(Calls("b.test"), 2);
   // The entry, first in the order, took the new answer and lifespan.
   EXPECT_EQ(GetHostByName("b.test"), Mapped(0xC00002C8));
   EXPECT_EQ(Calls("b.test"), 2);

   // A lifespan too long to add to the run time does not wrap into the past.
   SetHostNameCacheSettings(2, TIME_NEVER - 1);
   (void) GetHostByName("c.test");
   (void) GetHostByName("c.test");
   EXPECT_EQ(Calls("c.test"), 1);
}

TEST_F(HostNameLookupTest, FailedLookupsAreCachedToo)
{
   SetHostNameCacheSettings(4, TIME_NEVER);
   EXPECT_EQ(GetHostByName("gone.invalid"), invalidIP);
   EXPECT_EQ(GetHostByName("gone.invalid"), invalidIP);
   EXPECT_EQ(Calls("gone.invalid"), 1);
}

TEST_F(HostNameLookupTest, KeysFoldCaseAndKeepExpansionApart)
{
   SetHostNameCacheSettings(4, TIME_NEVER);
   EXPECT_EQ(GetHostByName("V6.Test"), Inet_AtoN("2001:db8::6"));
   EXPECT_EQ(GetHostByName("v6.test"), Inet_AtoN("2001:db8::6"));
   EXPECT_EQ(Calls("v6.test"), 1);

   // With expansion the name has its own entry.
   EXPECT_EQ(GetHostByName("v6.TEST", true), Inet_AtoN("2001:db8::6"));
   EXPECT_EQ(Calls("v6.test"), 2);
   EXPECT_EQ(GetHostByName("v6.test", true), Inet_AtoN("2001:db8::6"));
   EXPECT_EQ(Calls("v6.test"), 2);

   // The expanded entry holds the expanded address.
   const ip_address override = Inet_AtoN("2001:db8::42");
   SetLocalHostIPOverride(override);
   substitute_resolver::SetAnswer("loop.test", {"::1"});
   EXPECT_EQ(GetHostByName("LOOP.test", true), override);
   EXPECT_EQ(GetHostByName("loop.test", false), localhostIP);
   EXPECT_EQ(GetHostByName("Loop.Test", true), override);
   EXPECT_EQ(GetHostByName("loop.test", false), localhostIP);
   EXPECT_EQ(Calls("loop.test"), 2);

   // A name answered with IPv4 loopback comes back mapped, which is not the standard loopback
   // address, so expansion leaves it alone.
   substitute_resolver::SetAnswer("loop4.test", {"127.0.0.1"});
   EXPECT_EQ(GetHostByName("loop4.test", true), Mapped(0x7F000001));
}

// The expansion mark is a "!" after the name, so a name that itself ends in "!" would share the
// other kind's entry and take its answer.
TEST_F(HostNameLookupTest, ANameEndingInTheExpansionMarkDoesNotShareAnEntry)
{
   struct Step
   {
      const char* name;
      bool expand;
      ip_address expected;
   };
   const Step orders[][2] = {
      {{"a.test!", false, invalidIP}, {"a.test", true, Mapped(0xC0000201)}},
      {{"b.test", true, Mapped(0xC0000202)}, {"b.test!", false, invalidIP}},
      {{"C.TEST!", false, invalidIP}, {"c.test", true, Mapped(0xC0000203)}},
   };
   for (const auto& order : orders)
   {
      SetHostNameCacheSettings(0, 0);
      SetHostNameCacheSettings(8, TIME_NEVER);
      for (const Step& s : order)
      {
         SCOPED_TRACE(testing::Message() << s.name << (s.expand ? " with expansion" : ""));
         EXPECT_EQ(GetHostByName(s.name, s.expand), s.expected);
         EXPECT_EQ(GetHostByName(s.name, s.expand), s.expected);
      }
   }
   // Other names, one with a "!" inside included, are still cached.
   EXPECT_EQ(Calls("a.test"), 1);
   EXPECT_EQ(Calls("b.test"), 1);
   substitute_resolver::SetAnswer("x!y.test", {"192.0.2.7"});
   EXPECT_EQ(GetHostByName("x!y.test"), Mapped(0xC0000207));
   EXPECT_EQ(GetHostByName("x!y.test"), Mapped(0xC0000207));
   EXPECT_EQ(Calls("x!y.test"), 1);
}

TEST_F(HostNameLookupTest, LongNamesAreCachedAndAKeyThatCannotBeBuiltSkipsTheCache)
{
   const std::string longName = std::string(200, 'x') + ".Test";
   std::string lower          = longName;
   for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
   substitute_resolver::SetAnswer(longName.c_str(), {"192.0.2.9"});
   SetHostNameCacheSettings(4, TIME_NEVER);
   {
      plovex_test::AllocationFailureScope failNext(1);
      EXPECT_EQ(GetHostByName(longName.c_str()), Mapped(0xC0000209));
   }
   EXPECT_EQ(Calls(longName.c_str()), 1);
   EXPECT_EQ(GetHostByName(lower.c_str()), Mapped(0xC0000209));  // not cached above, so asked again
   EXPECT_EQ(Calls(longName.c_str()), 2);
   EXPECT_EQ(GetHostByName(longName.c_str()), Mapped(0xC0000209));
   EXPECT_EQ(GetHostByName(longName.c_str(), true), Mapped(0xC0000209));
   EXPECT_EQ(GetHostByName(longName.c_str(), true), Mapped(0xC0000209));
   EXPECT_EQ(Calls(longName.c_str()), 3);
}

// Hits on the first entry, which need not move, must answer, keep the order and follow changes,
// for names of every length around the key's word size.
TEST_F(HostNameLookupTest, HitsOnTheFirstEntryFollowEveryChangeOfIt)
{
   for (const size_t len : {1, 7, 8, 9, 62, 63, 64, 65, 100})
   {
      SCOPED_TRACE(len);
      SetHostNameCacheSettings(0, 0);
      substitute_resolver::Reset();
      const std::string name = std::string(len - 1, 'n') + "X";
      substitute_resolver::SetAnswer(name.c_str(), {"192.0.2.10"});
      substitute_resolver::SetAnswer("a.test", {"192.0.2.1"});
      substitute_resolver::SetAnswer("b.test", {"192.0.2.2"});
      SetHostNameCacheSettings(2, TIME_NEVER);

      for (bool expand : {false, true})
      {
         EXPECT_EQ(GetHostByName(name.c_str(), expand), Mapped(0xC000020A));
         EXPECT_EQ(GetHostByName(name.c_str(), expand), Mapped(0xC000020A));
      }
      EXPECT_EQ(Calls(name.c_str()), 2);  // with and without expansion, one entry each

      // A name one character off is another key.
      const std::string other = std::string(len - 1, 'n') + "Y";
      EXPECT_EQ(GetHostByName(other.c_str()), invalidIP);
      EXPECT_EQ(Calls(other.c_str()), 1);

      // Each hit on the entry that is not first moves it first (a hit answered as if it were
      // first already would not), so 'b' pushes out 'other', not 'a'.
      (void) GetHostByName("a.test");
      (void) GetHostByName(other.c_str());
      (void) GetHostByName("a.test");
      (void) GetHostByName("b.test");
      EXPECT_EQ(GetHostByName("a.test"), Mapped(0xC0000201));
      EXPECT_EQ(Calls("a.test"), 1);
      EXPECT_EQ(GetHostByName(other.c_str()), invalidIP);
      EXPECT_EQ(Calls(other.c_str()), 2);

      // Shrinking to the first entry keeps it; turning the cache off drops it.
      SetHostNameCacheSettings(1, TIME_NEVER);
      EXPECT_EQ(GetHostByName(other.c_str()), invalidIP);
      EXPECT_EQ(Calls(other.c_str()), 2);
      EXPECT_EQ(GetHostByName("a.test"), Mapped(0xC0000201));
      EXPECT_EQ(Calls("a.test"), 2);
      SetHostNameCacheSettings(0, TIME_NEVER);
      EXPECT_EQ(GetHostByName("a.test"), Mapped(0xC0000201));
      EXPECT_EQ(Calls("a.test"), 3);
   }
}

TEST_F(HostNameLookupTest, SetFromStringWithLookups)
{
   SetHostNameCacheSettings(4, TIME_NEVER);
   struct Case
   {
      const char* text;
      ip_address ip;
      uint16 port;
   };
   const Case cases[] = {
      {"a.test:81", Mapped(0xC0000201), 81}, {"[b.test]:82", Mapped(0xC0000202), 82},
      {"c.test", Mapped(0xC0000203), 2960},  {"[::1]:83", localhostIP, 83},
      {"none.invalid:5", invalidIP, 5},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      const IPAddressAndPort iap(c.text, 2960, true);
      EXPECT_EQ(iap.GetIPAddress(), c.ip);
      EXPECT_EQ(iap.GetPort(), c.port);
   }
   EXPECT_EQ(Calls("a.test") + Calls("b.test") + Calls("c.test") + Calls("none.invalid"), 4);
}

TEST(HostNameTest, LocalHostNameIsTheMachines)
{
   char buf[512];
   ASSERT_EQ(gethostname(buf, sizeof(buf)), 0);
   buf[sizeof(buf) - 1] = '\0';
   EXPECT_STREQ(GetLocalHostName()(), buf);
}

}  // namespace
