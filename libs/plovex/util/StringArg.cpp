// The Arg family: fills numbered "%N" placeholders one value at a time.
#include "util/String.h"

#include <cstdarg>
#include <cstdio>

namespace plovex {

// Formats into the usual fixed buffer, or into an exact-size one when the
// text does not fit; never writes past either.
static String FormatBoundedString(const char* fmt, ...)
{
   if (fmt == nullptr) fmt = "";

   char buf[256];
   va_list ap;
   va_start(ap, fmt);
   const int n = vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   if (n < 0) return String();
   if ((size_t) n < sizeof(buf)) return String(buf);

   // Too long for the usual buffer (e.g. 1e308 as "%f"): format again into one of the right size
   char* big = (char*) PlovexMalloc((size_t) n + 1);
   if (big == nullptr)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return String(buf);  // cut off, but never past the buffer
   }
   va_start(ap, fmt);
   (void) vsnprintf(big, (size_t) n + 1, fmt, ap);
   va_end(ap);
   String ret(big, (uint32) n);
   PlovexFree(big);
   return ret;
}

static inline bool IsDigitChar(char c)
{
   return (c >= '0') && (c <= '9');
}

// Finds the next placeholder at or after (from).  On success, (start) is the
// index of its '%', [digits, end) its digit run with leading zeros dropped
// (at least one digit kept) and (end) the index just past it.
static bool FindPlaceholder(const char* s, uint32 len, uint32 from, uint32& start, uint32& digits, uint32& end)
{
   for (uint32 i = from; i + 1 < len; i++)
   {
      if ((s[i] == '%') && IsDigitChar(s[i + 1]))
      {
         uint32 j = i + 1;
         while ((j < len) && IsDigitChar(s[j])) j++;
         uint32 k = i + 1;
         while ((k + 1 < j) && (s[k] == '0')) k++;
         start  = i;
         digits = k;
         end    = j;
         return true;
      }
   }
   return false;
}

// Compares two digit runs without leading zeros by value; no int conversion, so any length works.
static int CompareDigitRuns(const char* a, uint32 aLen, const char* b, uint32 bLen)
{
   if (aLen != bLen) return (aLen < bLen) ? -1 : 1;
   return memcmp(a, b, aLen);
}

String String::ArgAux(const char* text) const
{
   const char* s        = Cstr();
   const uint32 textLen = (uint32) strlen(text);

   // Pass 1: the smallest placeholder number
   const char* minRun = nullptr;
   uint32 minRunLen   = 0;
   uint32 start, digits, end;
   for (uint32 from = 0; FindPlaceholder(s, _length, from, start, digits, end); from = end)
   {
      if ((minRun == nullptr) || (CompareDigitRuns(s + digits, end - digits, minRun, minRunLen) < 0))
      {
         minRun    = s + digits;
         minRunLen = end - digits;
      }
   }
   if (minRun == nullptr) return *this;

   // Pass 2: the size of the result
   uint64 newLen = _length;
   for (uint32 from = 0; FindPlaceholder(s, _length, from, start, digits, end); from = end)
   {
      if (CompareDigitRuns(s + digits, end - digits, minRun, minRunLen) == 0) newLen = newLen + textLen - (end - start);
   }
   if (newLen > 0xFFFFFFFEu)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return *this;
   }

   String ret;
   if (ret.Prealloc((uint32) newLen) != STATUS_OK) return *this;

   // Pass 3: copy, filling each placeholder of the smallest number
   char* out     = ret.GetBuffer();
   uint32 copied = 0;
   for (uint32 from = 0; FindPlaceholder(s, _length, from, start, digits, end); from = end)
   {
      if (CompareDigitRuns(s + digits, end - digits, minRun, minRunLen) == 0)
      {
         memcpy(out, s + copied, start - copied);
         out += (start - copied);
         memcpy(out, text, textLen);
         out += textLen;
         copied = end;
      }
   }
   memcpy(out, s + copied, _length - copied);
   ret.SetLengthAndTerminate((uint32) newLen);
   return ret;
}

String String::Arg(bool value, const char* fmt) const
{
   const bool wantsText = (fmt != nullptr) && (strstr(fmt, "%s") != nullptr);
   return ArgAux(wantsText ? FormatBoundedString(fmt, value ? "true" : "false")
                           : FormatBoundedString(fmt, (int) value));
}

String String::Arg(char value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, (int) value));
}
String String::Arg(unsigned char value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, (unsigned int) value));
}
String String::Arg(short value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, (int) value));
}
String String::Arg(unsigned short value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, (unsigned int) value));
}
String String::Arg(int value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, value));
}
String String::Arg(unsigned int value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, value));
}
String String::Arg(long value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, value));
}
String String::Arg(unsigned long value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, value));
}
String String::Arg(long long value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, value));
}
String String::Arg(unsigned long long value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, value));
}
String String::Arg(double value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, value));
}
String String::Arg(const String& value) const
{
   return ArgAux(value.Cstr());
}
String String::Arg(const char* value) const
{
   return ArgAux(SafeCstr(value));
}
String String::Arg(const Point& value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, (double) value.x(), (double) value.y()));
}

String String::Arg(const Rect& value, const char* fmt) const
{
   return ArgAux(FormatBoundedString(fmt, (double) value.left(), (double) value.top(), (double) value.right(),
                                     (double) value.bottom()));
}

String String::Arg(const void* value) const
{
   return ArgAux(FormatBoundedString("%p", value));
}

}  // namespace plovex
