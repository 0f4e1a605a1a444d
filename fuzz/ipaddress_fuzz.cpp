// Address text from outside: Inet_AtoN, IsIPAddress and IPAddressAndPort::SetFromString (no
// lookups) on arbitrary text.  Whatever parses prints and parses back to the same address.
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/NetworkUtilityFunctions.h"

using namespace plovex;

namespace {

void Check(bool ok)
{
   if (!ok) abort();
}

// atoi() where it is defined, clamped where it is not.
long ClampedAtoi(const char* s)
{
   const long v = strtol(s, nullptr, 10);
   return (v > 0x7FFFFFFFL) ? 0x7FFFFFFFL : ((v < -0x7FFFFFFFL - 1) ? -0x7FFFFFFFL - 1 : v);
}

// The dotted-decimal rule as written, character by character, to check the one-pass parser against.
bool ReferenceDottedCheck(const char* s)
{
   int dots = 0, digits = 0;
   bool groupStart = true;
   for (const char* p = s; *p; p++)
   {
      if (*p == '.')
      {
         if (groupStart) return false;
         if (++dots > 3) return false;
         digits     = 0;
         groupStart = true;
      }
      else
      {
         if ((groupStart) && (ClampedAtoi(p) > 255)) return false;
         if ((*p < '0') || (*p > '9')) return false;
         if (++digits > 3) return false;
         groupStart = false;
      }
   }
   return (dots == 3);
}

uint32_t ReferenceInet4(const char* s)
{
   uint32_t ret = 0;
   int shift    = 24;
   for (const char* p = s; (shift >= 0) && (p); shift -= 8)
   {
      ret |= ((uint32_t) ClampedAtoi(p) & 0xFF) << shift;
      p = strchr(p, '.');
      if (p) p++;
   }
   return ret;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   const std::string text(reinterpret_cast<const char*>(data), size);  // stops at an embedded NUL below
   const char* s = text.c_str();

   const ip_address ip = Inet_AtoN(s);
   const bool isAddr   = IsIPAddress(s);

   // Without ':' or '@' only the dotted rule can accept the text.
   if (strpbrk(s, ":@") == nullptr)
   {
      const bool dotted = ReferenceDottedCheck(s);
      Check(isAddr == dotted);
      if (dotted) Check(ip == ip_address(ReferenceInet4(s), 0, 0));
   }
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
      if (IsIPv4Address(ip))
         Check((v4.GetHighBits() == 0) && (v4.GetLowBits() == (ip.GetLowBits() & 0xFFFFFFFF)) &&
               (v4.GetInterfaceIndex() == 0));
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
