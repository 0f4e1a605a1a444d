// Interface listing and local-host expansion, each case in a forked child inside a network
// namespace of its own, so the expected lists are exact and the machine's own interfaces are
// never read.  Needs root; where the namespace or the veth pair is refused, the cases skip.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "util/NetworkUtilityFunctions.h"

#include "NetworkNamespace.h"

using namespace plovex;

namespace {

std::string ListInterfaces(uint32 bits)
{
   Queue<NetworkInterfaceInfo> q;
   std::string out = (GetNetworkInterfaceInfos(q, bits) == STATUS_OK) ? "" : "(error)\n";
   for (uint32 i = 0; i < q.GetNumItems(); i++)
   {
      out += q[i].ToString()();
      out += "\n";
   }
   return out;
}

const char* const LO4 =
   "Name=[lo] Description=[] IP=[::127.0.0.1@1] Netmask=[::255.0.0.0] Broadcast=[::] Enabled=true\n";
const char* const LO6 =
   "Name=[lo] Description=[] IP=[::1@1] Netmask=[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff] Broadcast=[::] Enabled=true\n";
const char* const VE04 =
   "Name=[veth0] Description=[] IP=[::192.0.2.1@10] Netmask=[::255.255.255.0] Broadcast=[::192.0.2.255] Enabled=true\n";
const char* const VE14 =
   "Name=[veth1] Description=[] IP=[::192.0.2.2@11] Netmask=[::255.255.255.0] Broadcast=[::192.0.2.255] Enabled=false\n";
const char* const VE06 =
   "Name=[veth0] Description=[] IP=[2001:db8::1@10] Netmask=[ffff:ffff:ffff:ffff::] Broadcast=[::] Enabled=true\n";
const char* const VE16 =
   "Name=[veth1] Description=[] IP=[2001:db8::2@11] Netmask=[ffff:ffff:ffff:ffff::] Broadcast=[::] Enabled=false\n";

std::string Join(std::initializer_list<const char*> lines)
{
   std::string ret;
   for (const char* l : lines) ret += l;
   return ret;
}

enum {
   V4       = INTERFACE_FILTER_IPV4,
   V6       = INTERFACE_FILTER_IPV6,
   LOOP     = INTERFACE_FILTER_LOOPBACK,
   NONLOOP  = INTERFACE_FILTER_NON_LOOPBACK,
   UP       = INTERFACE_FILTER_ENABLED,
   DOWN     = INTERFACE_FILTER_DISABLED,
   FALLBACK = INTERFACE_FILTER_LOOPBACK_FALLBACK
};

TEST(NetworkInterfacesTest, EachFilterBitSelectsExactlyItsEntries)
{
   struct Case
   {
      Net net;
      uint32 bits;
      std::string expected;
   };
   const Case cases[] = {
      {Net::WithVeth, V4 | V6 | LOOP | NONLOOP | UP | DOWN, Join({LO4, VE04, VE14, LO6, VE06, VE16})},
      {Net::WithVeth, V4 | NONLOOP | UP, Join({VE04})},
      {Net::WithVeth, V4 | NONLOOP | DOWN, Join({VE14})},
      {Net::WithVeth, V4 | LOOP | UP, Join({LO4})},
      {Net::WithVeth, V6 | LOOP | UP | DOWN, Join({LO6})},
      {Net::WithVeth, V6 | NONLOOP | UP | DOWN, Join({VE06, VE16})},
      {Net::WithVeth, V4 | V6 | LOOP | NONLOOP | DOWN, Join({VE14, VE16})},
      {Net::WithVeth, V4 | NONLOOP | UP | FALLBACK, Join({VE04})},  // matched, no fallback
      {Net::WithVeth, LOOP | NONLOOP | UP | DOWN, ""},              // no family bit
      {Net::WithVeth, V4 | V6 | LOOP | NONLOOP, ""},                // neither up nor down
      {Net::LoopbackOnly, V4 | NONLOOP | UP, ""},
      {Net::LoopbackOnly, V4 | NONLOOP | UP | FALLBACK, Join({LO4})},  // falls back to loopback
      {Net::LoopbackOnly, V4 | V6 | NONLOOP | UP | FALLBACK, Join({LO4, LO6})},
      {Net::LoopbackOnly, V6 | NONLOOP | DOWN | FALLBACK, ""},  // lo is up
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << "bits " << c.bits
                                      << (c.net == Net::WithVeth ? " with veth" : " loopback only"));
      const uint32 bits = c.bits;
      RUN_IN_NAMESPACE(r, c.net, [bits]() { return ListInterfaces(bits); });
      EXPECT_EQ(r.text, c.expected);
   }
}

TEST(NetworkInterfacesTest, ListingsAppendAndAddressesFollowTheInfos)
{
   RUN_IN_NAMESPACE(r, Net::WithVeth, []() {
      std::string out;
      Queue<NetworkInterfaceInfo> infos;
      (void) infos.AddTail(NetworkInterfaceInfo("keep", "me", invalidIP, invalidIP, invalidIP, false));
      if (GetNetworkInterfaceInfos(infos, V4 | NONLOOP | UP) != STATUS_OK) out += "infos failed\n";
      for (uint32 i = 0; i < infos.GetNumItems(); i++) out += std::string(infos[i].GetName()()) + "\n";

      Queue<ip_address> addrs;
      (void) addrs.AddTail(Inet_AtoN("::5"));
      if (GetNetworkInterfaceAddresses(addrs, V6 | NONLOOP | UP | DOWN) != STATUS_OK) out += "addresses failed\n";
      for (uint32 i = 0; i < addrs.GetNumItems(); i++) out += std::string(Inet_NtoA(addrs[i])()) + "\n";
      return out;
   });
   EXPECT_EQ(r.text, "keep\nveth0\n::5\n2001:db8::1@10\n2001:db8::2@11\n");
}

TEST(NetworkInterfacesTest, InfoHashCodeAndDefaults)
{
   const NetworkInterfaceInfo empty;
   EXPECT_STREQ(empty.ToString()(), "Name=[] Description=[] IP=[::] Netmask=[::] Broadcast=[::] Enabled=false");
   EXPECT_EQ(empty.GetLocalAddress(), invalidIP);

   const ip_address ip = Inet_AtoN("2001:db8::1@10"), mask = Inet_AtoN("ffff:ffff:ffff:ffff::"), brd = Inet_AtoN("::");
   const NetworkInterfaceInfo a("veth0", "", ip, mask, brd, true);
   EXPECT_EQ(a.HashCode(),
             String("veth0").HashCode() + String("").HashCode() + ip.HashCode() + mask.HashCode() + brd.HashCode() + 1);
   const NetworkInterfaceInfo b("veth0", "", ip, mask, brd, false);
   EXPECT_EQ(a.HashCode(), b.HashCode() + 1);

   // A name that looks like a placeholder stays as it is.
   const NetworkInterfaceInfo odd("x%3%6", "%2", ip, mask, brd, true);
   EXPECT_STREQ(
      odd.ToString()(),
      "Name=[x%3%6] Description=[%2] IP=[2001:db8::1@10] Netmask=[ffff:ffff:ffff:ffff::] Broadcast=[::] Enabled=true");
}

// What GetHostByName("::1", true) and the expansion of 127.0.0.1 give in the child.
std::string ExpandBoth()
{
   ip_address v4 = localhostIP_IPv4;
   ExpandLocalhostAddress(v4);
   return std::string(Inet_NtoA(GetHostByName("::1", true))()) + " " + Inet_NtoA(v4)();
}

TEST(NetworkInterfacesTest, LocalHostExpansion)
{
   struct Case
   {
      const char* what;
      Net net;
      std::function<std::string()> body;
      const char* expected;
   };
   const Case cases[] = {
      // The first enabled, non-loopback IPv6 address.
      {"first IPv6 interface", Net::WithVeth, []() { return ExpandBoth(); }, "2001:db8::1@10 2001:db8::1@10"},
      // Whatever listing ran first fills the cached address, whatever its filter.
      {"earlier listing wins", Net::WithVeth,
       []() {
          (void) ListInterfaces(V4 | NONLOOP | DOWN);
          return ExpandBoth();
       },
       "::192.0.2.2@11 ::192.0.2.2@11"},
      // A listing that appended nothing leaves it empty.
      {"empty listing", Net::WithVeth,
       []() {
          (void) ListInterfaces(V6 | LOOP | DOWN);
          return ExpandBoth();
       },
       "2001:db8::1@10 2001:db8::1@10"},
      // The override comes first, and is not cached.
      {"override", Net::WithVeth,
       []() {
          SetLocalHostIPOverride(Inet_AtoN("2001:db8::77"));
          std::string out = ExpandBoth();
          SetLocalHostIPOverride(invalidIP);
          return out + " " + ExpandBoth();
       },
       "2001:db8::77 2001:db8::77 2001:db8::1@10 2001:db8::1@10"},
      // Nothing to expand to: the loopback address stays.
      {"loopback only", Net::LoopbackOnly, []() { return ExpandBoth(); }, "::1 ::127.0.0.1"},
      // Other addresses are never touched, and need no listing.
      {"not loopback", Net::WithVeth,
       []() {
          ip_address ip = Inet_AtoN("192.0.2.9");
          ExpandLocalhostAddress(ip);
          ip_address mapped = Inet_AtoN("::ffff:127.0.0.1");
          ExpandLocalhostAddress(mapped);
          return std::string(Inet_NtoA(ip, true)()) + " " + Inet_NtoA(mapped)() + " " + ExpandBoth();
       },
       "192.0.2.9 ::ffff:127.0.0.1 2001:db8::1@10 2001:db8::1@10"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      RUN_IN_NAMESPACE(r, c.net, c.body);
      EXPECT_EQ(r.text, c.expected);
   }
}

}  // namespace
