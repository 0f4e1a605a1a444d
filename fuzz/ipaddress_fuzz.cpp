// Address text from outside: Inet_AtoN, IsIPAddress and IPAddressAndPort::SetFromString (no
// lookups) on arbitrary text.  Whatever parses prints and parses back to the same address.
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/NetworkUtilityFunctions.h"

using namespace plovex;

namespace {

void Check(bool ok) {if (!ok) abort();}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   const std::string text(reinterpret_cast<const char*>(data), size);  // stops at an embedded NUL below
   const char* s = text.c_str();

   const ip_address ip = Inet_AtoN(s);
   const bool isAddr = IsIPAddress(s);
   if (IsValidAddress(ip))
   {
      Check(isAddr);

      char buf[IP_ADDRESS_TEXT_BUFFER_SIZE];
      Inet_NtoA(ip, buf, false);
      Check(strlen(buf) < sizeof(buf));
      Check(Inet_AtoN(buf) == ip);
      Check(IsIPAddress(buf));

      // The dotted form reads back as the plain form of the same IPv4 address.
      Inet_NtoA(ip, buf, true);
      const ip_address v4 = Inet_AtoN(buf);
      if (IsIPv4Address(ip)) Check((v4.GetHighBits() == 0) && (v4.GetLowBits() == (ip.GetLowBits() & 0xFFFFFFFF)) && (v4.GetInterfaceIndex() == 0));
      else Check(v4 == ip);
   }

   IPAddressAndPort iap;
   iap.SetFromString(String(s), 2960, false);
   const String printed = iap.ToString(true, false);
   if (iap.GetPort() > 0)
   {
      const IPAddressAndPort back(printed, 1, false);
      Check(back == iap);
   }
   (void) iap.ToString(true, true);
   (void) GetConnectString(String(s), iap.GetPort());
   return 0;
}
