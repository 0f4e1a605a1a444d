// Storage, concatenation, searching and comparison of String.
#include "util/String.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace plovex {

static const uint64 MAX_STRING_BUFFER_BYTES = 0xFFFFFFFFu;  // the buffer length is a uint32

void String::CopyFromHeapString(const String& rhs)
{
   ClearSmallBuffer();
   (void) SetFromString(rhs);
}

String::String(const String& str, uint32 beginIndex, uint32 endIndex)
   : _bufferLen(SMALL_BUFFER_SIZE)
   , _length(0)
{
   ClearSmallBuffer();
   (void) SetFromString(str, beginIndex, endIndex);
}

uint32 String::GetNextBufferSize(uint32 numBytes)
{
   if (numBytes < 32) return numBytes + 4;
   if (numBytes < STRING_PAGE_SIZE - STRING_MALLOC_OVERHEAD) return numBytes * 2;

   // Round up so that the allocation plus the allocator's overhead fills whole pages
   const uint64 pages = (((uint64) numBytes + STRING_MALLOC_OVERHEAD) / STRING_PAGE_SIZE) + 1;
   const uint64 ret   = (pages * STRING_PAGE_SIZE) - STRING_MALLOC_OVERHEAD;
   return (ret > MAX_STRING_BUFFER_BYTES) ? numBytes : (uint32) ret;  // no room to round up near 4GB
}

StatusCode String::EnsureBufferSize(uint32 numBytes, bool retainValue)
{
   if (numBytes <= _bufferLen) return STATUS_OK;

   const bool wasDynamic = IsArrayDynamicallyAllocated();
   const uint32 newSize =
      wasDynamic ? GetNextBufferSize(numBytes) : numBytes;  // first move to the heap takes exactly what was asked
   char* newBuf;
   if (retainValue)
   {
      if (wasDynamic) newBuf = (char*) PlovexRealloc(_strData._bigBuffer, newSize);
      else
      {
         newBuf = (char*) PlovexMalloc(newSize);
         if (newBuf) memcpy(newBuf, _strData._smallBuffer, _length + 1);
      }
      if (newBuf == nullptr)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return STATUS_ERROR;
      }
   }
   else
   {
      newBuf = (char*) PlovexMalloc(newSize);
      if (newBuf == nullptr)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return STATUS_ERROR;
      }
      newBuf[0] = '\0';
      if (wasDynamic) PlovexFree(_strData._bigBuffer);
      _length = 0;  // the old text is gone; never leave a length that points past the NUL
   }
   _strData._bigBuffer = newBuf;
   _bufferLen          = newSize;
   return STATUS_OK;
}

StatusCode String::EnsureCharCapacity(uint64 numChars, bool retainValue)
{
   if (numChars + 1 > MAX_STRING_BUFFER_BYTES)
   {
      // Can never be represented; fail exactly as a refused allocation would
      PLOVEX_WARN_OUT_OF_MEMORY;
      return STATUS_ERROR;
   }
   return EnsureBufferSize((uint32) (numChars + 1), retainValue);
}

StatusCode String::Prealloc(uint32 numChars)
{
   return EnsureCharCapacity(numChars, true);
}

StatusCode String::SetCstr(const char* str, uint32 maxLen)
{
   const uint32 n = str ? (uint32) strnlen(str, maxLen) : 0;
   if (n == 0)
   {
      Clear();
      return STATUS_OK;
   }

#if defined(__BYTE_ORDER__) && (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
   if ((n < SMALL_BUFFER_SIZE) && (IsArrayDynamicallyAllocated() == false))
   {
      // A short text goes inline as one 8-byte word, its NUL and zeros included: every source
      // byte is read before anything is written (the source may be our own buffer), and a
      // HashCode() right after reads the word back without waiting for byte-wise stores.
      const uint8* s = reinterpret_cast<const uint8*>(str);
      uint64 w;
      if (n >= 4)
      {
         uint32 lo, hi;  // overlapping reads of the first and the last four bytes
         memcpy(&lo, s, sizeof(lo));
         memcpy(&hi, s + n - 4, sizeof(hi));
         w = static_cast<uint64>(lo) | (static_cast<uint64>(hi) << (8 * (n - 4)));
      }
      else
         w = static_cast<uint64>(s[0]) | (static_cast<uint64>(s[n / 2]) << (8 * (n / 2))) |
             (static_cast<uint64>(s[n - 1]) << (8 * (n - 1)));
      memcpy(_strData._smallBuffer, &w, sizeof(w));
      _length = n;
      return STATUS_OK;
   }
#endif

   // A source inside our own text is never longer than our buffer, so it survives this
   if ((n >= _bufferLen) && (EnsureCharCapacity(n, false) != STATUS_OK)) return STATUS_ERROR;
   memmove(GetBuffer(), str, n);
   SetLengthAndTerminate(n);
   return STATUS_OK;
}

StatusCode String::SetFromString(const String& str, uint32 beginIndex, uint32 endIndex)
{
   if (&str == this)
   {
      if ((beginIndex == 0) && (endIndex >= _length)) return STATUS_OK;
   }
   const uint32 srcLen = str.Length();
   if (endIndex > srcLen) endIndex = srcLen;
   const uint32 n = (endIndex > beginIndex) ? (endIndex - beginIndex) : 0;
   if (n == 0)
   {
      Clear();
      return STATUS_OK;
   }

   if (EnsureCharCapacity(n, false) != STATUS_OK) return STATUS_ERROR;
   memmove(GetBuffer(), str.Cstr() + beginIndex, n);
   SetLengthAndTerminate(n);
   return STATUS_OK;
}

void String::ClearAndFlush()
{
   if (IsArrayDynamicallyAllocated()) PlovexFree(_strData._bigBuffer);
   _bufferLen = SMALL_BUFFER_SIZE;
   _length    = 0;
   ClearSmallBuffer();
}

void String::TruncateChars(uint32 numChars)
{
   if (numChars > _length) numChars = _length;
   SetLengthAndTerminate(_length - numChars);
}

void String::SwapContents(String& other)
{
   if (&other == this) return;
   const StringUnion tu = _strData;
   _strData             = other._strData;
   other._strData       = tu;
   const uint32 tb      = _bufferLen;
   _bufferLen           = other._bufferLen;
   other._bufferLen     = tb;
   const uint32 tl      = _length;
   _length              = other._length;
   other._length        = tl;
}

void String::AppendChars(const char* s, uint32 len)
{
   if (len == 0) return;
   if (EnsureCharCapacity((uint64) _length + len, true) != STATUS_OK) return;
   memcpy(GetBuffer() + _length, s, len);
   SetLengthAndTerminate(_length + len);
}

String& String::operator+=(const String& rhs)
{
   const uint32 rlen = rhs.Length();
   if (rlen == 0) return *this;
   if (EnsureCharCapacity((uint64) _length + rlen, true) != STATUS_OK) return *this;

   // The source is read only after the growth, so appending ourself is fine:
   // its characters [0, len) never overlap the destination [len, 2*len).
   memcpy(GetBuffer() + _length, rhs.Cstr(), rlen);
   SetLengthAndTerminate(_length + rlen);
   return *this;
}

String& String::operator+=(const char* rhs)
{
   if ((rhs == nullptr) || (rhs[0] == '\0')) return *this;
   if (IsCharInLocalArray(rhs))
   {
      const String copy(rhs);  // our buffer may move while growing
      return (*this += copy);
   }
   AppendChars(rhs, (uint32) strlen(rhs));
   return *this;
}

String& String::AppendCharSlow(char c)
{
   if (EnsureCharCapacity((uint64) _length + 1, true) == STATUS_OK)
   {
      GetBuffer()[_length] = c;
      SetLengthAndTerminate(_length + 1);
   }
   return *this;
}

void String::RemoveChars(uint32 index, uint32 numChars)
{
   char* b = GetBuffer();
   memmove(b + index, b + index + numChars, (_length - index - numChars) + 1);  // NUL included
   _length -= numChars;
}

String& String::operator-=(char c)
{
   const int32 idx = LastIndexOf(c);
   if (idx >= 0) RemoveChars((uint32) idx, 1);
   return *this;
}

String& String::operator-=(const String& rhs)
{
   if (*this == rhs) Clear();
   else if (rhs.HasChars())
   {
      const int32 idx = LastIndexOf(rhs);
      if (idx >= 0) RemoveChars((uint32) idx, rhs.Length());
   }
   return *this;
}

String& String::operator-=(const char* rhs)
{
   const uint32 rlen = SafeStrlen(rhs);
   if (rlen > 0)
   {
      const int32 idx = LastIndexOf(rhs);
      if (idx >= 0) RemoveChars((uint32) idx, rlen);
   }
   return *this;
}

int32 String::IndexOf(char c, uint32 fromIndex) const
{
   if (fromIndex >= _length) return -1;
   const char* s = Cstr();
   const char* p = (const char*) memchr(s + fromIndex, c, _length - fromIndex);
   return p ? (int32) (p - s) : -1;
}

int32 String::IndexOfAux(const char* str, uint32 strLen, uint32 fromIndex) const
{
   if (fromIndex >= _length) return -1;
   if (strLen == 0) return (int32) fromIndex;
   if (strLen > _length - fromIndex) return -1;

   const char* s = Cstr();
#if defined(__GLIBC__) || defined(__APPLE__)
   if (strLen > 8)
   {
      // The C library's memmem stays linear even for long, repetitive search texts
      const char* p = (const char*) memmem(s + fromIndex, _length - fromIndex, str, strLen);
      return p ? (int32) (p - s) : -1;
   }
#endif
   // Short search texts: a first-character scan is cheaper per call and still linear
   const char* p       = s + fromIndex;
   const char* lastTry = s + (_length - strLen);
   while (p <= lastTry)
   {
      p = (const char*) memchr(p, str[0], (size_t) (lastTry - p) + 1);
      if (p == nullptr) return -1;
      if (memcmp(p, str, strLen) == 0) return (int32) (p - s);
      p++;
   }
   return -1;
}

int32 String::LastIndexOf(char c, uint32 fromIndex) const
{
   if (fromIndex >= _length) return -1;
   const char* s = Cstr();
   for (uint32 i = _length; i > fromIndex; i--)
      if (s[i - 1] == c) return (int32) (i - 1);
   return -1;
}

int32 String::LastIndexOfAux(const char* str, uint32 strLen, uint32 fromIndex) const
{
   if (fromIndex >= _length) return -1;
   if (strLen == 0) return ((int32) _length) - 1;
   if (strLen > _length) return -1;

   const char* s = Cstr();
   uint32 i      = _length - strLen;
   if (fromIndex < i) i = fromIndex;
   while (true)
   {
      if ((s[i] == str[0]) && (memcmp(s + i, str, strLen) == 0)) return (int32) i;
      if (i == 0) return -1;
      i--;
   }
}

int32 String::LastIndexOfAux(const char* str, uint32 strLen) const
{
   if (strLen > _length) return -1;
   if (strLen == 0) return ((int32) _length) - 1;
   return LastIndexOfAux(str, strLen, _length - strLen);
}

uint32 String::GetNumInstancesOf(char c) const
{
   const char* s = Cstr();
   uint32 ret    = 0;
   for (uint32 i = 0; i < _length; i++)
      if (s[i] == c) ret++;
   return ret;
}

uint32 String::GetNumInstancesOfAux(const char* str, uint32 strLen) const
{
   if (strLen == 0) return 0;
   uint32 ret  = 0;
   uint32 from = 0;
   int32 idx;
   while ((idx = IndexOfAux(str, strLen, from)) >= 0)
   {
      ret++;
      from = (uint32) idx + strLen;
   }
   return ret;
}

String String::Substring(uint32 beginIndex, const char* marker) const
{
   const int32 idx = IndexOf(marker, beginIndex);
   return String(*this, beginIndex, (idx >= 0) ? (uint32) idx : MUINT32_MAX);
}

String String::Substring(const char* marker) const
{
   const int32 idx = LastIndexOf(marker);
   return (idx >= 0) ? String(*this, (uint32) idx + SafeStrlen(marker)) : *this;
}

String String::Substring(const String& marker) const
{
   const int32 idx = LastIndexOf(marker);
   return (idx >= 0) ? String(*this, (uint32) idx + marker.Length()) : *this;
}

int32 String::IndexOfIgnoreCase(const String& str, uint32 fromIndex) const
{
   return ToLowerCase().IndexOf(str.ToLowerCase(), fromIndex);
}

bool String::StartsWithIgnoreCase(const String& str) const
{
   return ToLowerCase().StartsWith(str.ToLowerCase());
}

bool String::EndsWithIgnoreCase(const String& str) const
{
   return ToLowerCase().EndsWith(str.ToLowerCase());
}

bool String::operator==(const String& rhs) const
{
   if (this == &rhs) return true;
   if (_length != rhs._length) return false;
   return memcmp(Cstr(), rhs.Cstr(), _length) == 0;
}

bool String::EqualsIgnoreCase(const String& rhs) const
{
   return Strcasecmp(Cstr(), rhs.Cstr()) == 0;
}

int32 String::CompareToIgnoreCase(const String& rhs) const
{
   return Strcasecmp(Cstr(), rhs.Cstr());
}

String String::ToLowerCase() const
{
   String ret(*this);
   char* b = ret.GetBuffer();
   for (uint32 i = 0; i < ret._length; i++) b[i] = (char) tolower((unsigned char) b[i]);
   return ret;
}

String String::ToUpperCase() const
{
   String ret(*this);
   char* b = ret.GetBuffer();
   for (uint32 i = 0; i < ret._length; i++) b[i] = (char) toupper((unsigned char) b[i]);
   return ret;
}

String String::Trim() const
{
   const char* s = Cstr();
   uint32 begin  = 0;
   uint32 end    = _length;
   while ((begin < end) && IsSpaceChar(s[begin])) begin++;
   while ((end > begin) && IsSpaceChar(s[end - 1])) end--;
   return String(*this, begin, end);
}

void String::Reverse()
{
   if (_length < 2) return;
   char* b = GetBuffer();
   for (uint32 i = 0, j = _length - 1; i < j; i++, j--)
   {
      const char t = b[i];
      b[i]         = b[j];
      b[j]         = t;
   }
}

uint32 String::Replace(char findChar, char replaceChar, uint32 maxReplaceCount)
{
   if (findChar == replaceChar) return 0;
   char* b    = GetBuffer();
   uint32 ret = 0;
   for (uint32 i = 0; (i < _length) && (ret < maxReplaceCount); i++)
   {
      if (b[i] == findChar)
      {
         b[i] = replaceChar;
         ret++;
      }
   }
   return ret;
}

void String::Flatten(uint8* buffer) const
{
   memcpy(buffer, Cstr(), _length + 1);
}

StatusCode String::Unflatten(const uint8* buffer, uint32 numBytes)
{
   return SetCstr((const char*) buffer, numBytes);
}

uint32 String::HashCodeOfHeapText() const
{
   return CalculateHashCode(Cstr(), _length, 0);
}

const String& GetEmptyString()
{
   return GetDefaultObjectForType<String>();
}

int Strcasecmp(const char* a, const char* b)
{
   return strcasecmp(a ? a : "", b ? b : "");
}

String operator+(const String& lhs, const String& rhs)
{
   String ret;
   const uint64 total = (uint64) lhs.Length() + rhs.Length();
   if (total < MAX_STRING_BUFFER_BYTES) (void) ret.Prealloc((uint32) total);
   ret = lhs;
   ret += rhs;
   return ret;
}

String operator+(const String& lhs, const char* rhs)
{
   String ret;
   const uint64 total = (uint64) lhs.Length() + (rhs ? strlen(rhs) : 0);
   if (total < MAX_STRING_BUFFER_BYTES) (void) ret.Prealloc((uint32) total);
   ret = lhs;
   ret += rhs;
   return ret;
}

String operator-(const char* lhs, const String& rhs)
{
   String ret(lhs);
   ret -= rhs;
   return ret;
}

}  // namespace plovex
