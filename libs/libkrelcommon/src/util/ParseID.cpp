#include "util/ParseID.h"

namespace zarn {

using plovex::int32;
using plovex::int64;
using plovex::uint32;
using plovex::uint64;

static bool IsBlankChar(char c)
{
   return (c == ' ') || ((c >= '\t') && (c <= '\r'));
}

int64 ParseLongFromText(const char* text)
{
   if (text == nullptr) return 0;
   while (IsBlankChar(*text)) text++;

   bool negative = false;
   if ((*text == '+') || (*text == '-')) negative = (*text++ == '-');

   // Accumulate the magnitude in unsigned arithmetic and stop once it leaves int64's range
   const uint64 limit = negative ? (((uint64) 1) << 63) : ((((uint64) 1) << 63) - 1);
   uint64 magnitude   = 0;
   for (; (*text >= '0') && (*text <= '9'); text++)
   {
      const uint64 digit = (uint64) (*text - '0');
      if (magnitude > (limit - digit) / 10)
      {
         magnitude = limit;
         break;
      }
      magnitude = (magnitude * 10) + digit;
   }
   if (negative == false) return (int64) magnitude;
   return (magnitude == limit) ? INT64_MIN : -((int64) magnitude);
}

int32 ParseInt32IDFromText(const char* text)
{
   const uint32 low = (uint32) (uint64) ParseLongFromText(text);
   return (low <= (uint32) INT32_MAX) ? (int32) low : (int32) (low - 0x80000000u) + INT32_MIN;
}

}  // namespace zarn
