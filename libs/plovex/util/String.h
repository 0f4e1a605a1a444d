// The library's text type.
//
// Invariant: the text is NUL-terminated at _length and _length < _bufferLen.
// _bufferLen == SMALL_BUFFER_SIZE (8) means the text lives in the object
// itself (up to 7 characters); anything larger is a heap buffer that we own.
#ifndef PLOVEX_UTIL_STRING_H
#define PLOVEX_UTIL_STRING_H

#include <cstring>

#include "support/PlovexSupport.h"

namespace plovex {

// Above this size a buffer grows in whole pages (allocation plus the
// allocator's own bookkeeping bytes).
static const uint32 STRING_PAGE_SIZE       = 4096;
static const uint32 STRING_MALLOC_OVERHEAD = 12;

union StringUnion
{
   char* _bigBuffer;
   char _smallBuffer[sizeof(char*)];
};

class String
{
public:
   static constexpr uint32 SMALL_BUFFER_SIZE = sizeof(StringUnion);

   // ---- construction, assignment and storage ----
   String(const char* str = nullptr, uint32 maxLen = MUINT32_MAX)
      : _bufferLen(SMALL_BUFFER_SIZE)
      , _length(0)
   {
      ClearSmallBuffer();
      if (str) (void) SetCstr(str, maxLen);
   }
   String(const String& rhs)
      : _bufferLen(SMALL_BUFFER_SIZE)
      , _length(0)
   {
      if (rhs.IsArrayDynamicallyAllocated()) CopyFromHeapString(rhs);
      else
      {
         _strData = rhs._strData;
         _length  = rhs._length;
      }  // an inline text is just its 8 bytes
   }
   String(const String& str, uint32 beginIndex, uint32 endIndex = MUINT32_MAX);
   ~String()
   {
      if (IsArrayDynamicallyAllocated()) PlovexFree(_strData._bigBuffer);
   }

   String& operator=(const String& rhs)
   {
      // Both texts inline: the 8 bytes are the whole text, NUL included.
      if ((IsArrayDynamicallyAllocated() == false) && (rhs.IsArrayDynamicallyAllocated() == false))
      {
         _strData = rhs._strData;
         _length  = rhs._length;
         return *this;
      }
      (void) SetFromString(rhs);
      return *this;
   }
   String& operator=(const char* rhs)
   {
      (void) SetCstr(rhs);
      return *this;
   }

   StatusCode SetCstr(const char* str, uint32 maxLen = MUINT32_MAX);
   StatusCode SetFromString(const String& str, uint32 beginIndex = 0, uint32 endIndex = MUINT32_MAX);

   StatusCode EnsureBufferSize(uint32 numBytes, bool retainValue);
   StatusCode Prealloc(uint32 numChars);

   const char* Cstr() const { return IsArrayDynamicallyAllocated() ? _strData._bigBuffer : _strData._smallBuffer; }
   const char* operator()() const { return Cstr(); }
   char* GetBuffer() { return IsArrayDynamicallyAllocated() ? _strData._bigBuffer : _strData._smallBuffer; }

   uint32 Length() const { return _length; }
   bool HasChars() const { return _length > 0; }
   bool IsEmpty() const { return _length == 0; }

   // Bytes of the buffer in use, the NUL's room included (8 while inline).
   uint32 GetBufferLength() const { return _bufferLen; }
   bool IsArrayDynamicallyAllocated() const { return _bufferLen > SMALL_BUFFER_SIZE; }

   char operator[](uint32 index) const
   {
      VerifyIndex(index);
      return Cstr()[index];
   }
   char& operator[](uint32 index)
   {
      VerifyIndex(index);
      return GetBuffer()[index];
   }

   void Clear()
   {
      _length        = 0;
      GetBuffer()[0] = '\0';
   }
   void ClearAndFlush();
   void TruncateChars(uint32 numChars);
   String& operator--(int)
   {
      TruncateChars(1);
      return *this;
   }
   void SwapContents(String& other);

   bool IsCharInLocalArray(const char* p) const
   {
      const char* s = Cstr();
      return (p >= s) && (p <= s + _length);
   }
   static bool IsSpaceChar(char c) { return (c == ' ') || (c == '\t') || (c == '\r') || (c == '\n'); }

   // ---- concatenation and removal ----
   String& operator+=(const String& rhs);
   String& operator+=(const char* rhs);
   String& operator+=(char c)
   {
      if (_length + 1 < _bufferLen)  // room for the character and the NUL; cannot wrap
      {
         char* b      = GetBuffer();
         b[_length++] = c;
         b[_length]   = '\0';
         return *this;
      }
      return AppendCharSlow(c);
   }
   String& operator<<(const char* rhs) { return (*this += rhs); }
   String& operator-=(char c);
   String& operator-=(const String& rhs);
   String& operator-=(const char* rhs);

   // ---- searching ----
   int32 IndexOf(char c, uint32 fromIndex = 0) const;
   int32 IndexOf(const String& str, uint32 fromIndex = 0) const
   {
      return IndexOfAux(str.Cstr(), str.Length(), fromIndex);
   }
   int32 IndexOf(const char* str, uint32 fromIndex = 0) const
   {
      return IndexOfAux(SafeCstr(str), SafeStrlen(str), fromIndex);
   }
   int32 LastIndexOf(char c, uint32 fromIndex = 0) const;
   int32 LastIndexOf(const String& str, uint32 fromIndex) const
   {
      return LastIndexOfAux(str.Cstr(), str.Length(), fromIndex);
   }
   int32 LastIndexOf(const char* str, uint32 fromIndex) const
   {
      return LastIndexOfAux(SafeCstr(str), SafeStrlen(str), fromIndex);
   }
   int32 LastIndexOf(const String& str) const { return LastIndexOfAux(str.Cstr(), str.Length()); }
   int32 LastIndexOf(const char* str) const { return LastIndexOfAux(SafeCstr(str), SafeStrlen(str)); }

   bool StartsWith(char c) const { return Cstr()[0] == c; }
   bool EndsWith(char c) const { return (_length > 0) && (Cstr()[_length - 1] == c); }
   bool StartsWith(const String& str) const { return StartsWithAux(str.Cstr(), str.Length()); }
   bool StartsWith(const char* str) const { return StartsWithAux(SafeCstr(str), SafeStrlen(str)); }
   bool EndsWith(const String& str) const { return EndsWithAux(str.Cstr(), str.Length()); }
   bool EndsWith(const char* str) const { return EndsWithAux(SafeCstr(str), SafeStrlen(str)); }

   uint32 GetNumInstancesOf(char c) const;
   uint32 GetNumInstancesOf(const String& str) const { return GetNumInstancesOfAux(str.Cstr(), str.Length()); }
   uint32 GetNumInstancesOf(const char* str) const { return GetNumInstancesOfAux(SafeCstr(str), SafeStrlen(str)); }

   String Substring(uint32 beginIndex, uint32 endIndex = MUINT32_MAX) const
   {
      return String(*this, beginIndex, endIndex);
   }
   String Substring(uint32 beginIndex, const char* marker) const;
   String Substring(const char* marker) const;
   String Substring(const String& marker) const;

   int32 IndexOfIgnoreCase(const String& str, uint32 fromIndex = 0) const;
   bool StartsWithIgnoreCase(const String& str) const;
   bool EndsWithIgnoreCase(const String& str) const;

   // ---- comparison ----
   bool operator==(const String& rhs) const;
   bool operator==(const char* rhs) const { return strcmp(Cstr(), SafeCstr(rhs)) == 0; }
   bool operator!=(const String& rhs) const { return !(*this == rhs); }
   bool operator!=(const char* rhs) const { return !(*this == rhs); }
   bool operator<(const String& rhs) const { return (this != &rhs) && (strcmp(Cstr(), rhs.Cstr()) < 0); }
   bool operator>(const String& rhs) const { return (this != &rhs) && (strcmp(Cstr(), rhs.Cstr()) > 0); }
   bool operator<=(const String& rhs) const { return (this == &rhs) || (strcmp(Cstr(), rhs.Cstr()) <= 0); }
   bool operator>=(const String& rhs) const { return (this == &rhs) || (strcmp(Cstr(), rhs.Cstr()) >= 0); }

   bool EqualsIgnoreCase(const String& rhs) const;
   int32 CompareToIgnoreCase(const String& rhs) const;

   // ---- case, whitespace and in-place edits ----
   String ToLowerCase() const;
   String ToUpperCase() const;
   String Trim() const;
   void Reverse();
   uint32 Replace(char findChar, char replaceChar, uint32 maxReplaceCount = MUINT32_MAX);

   // ---- hashing and flattened form ----
   // CalculateHashCode() of the characters.  Field names and most keys are short enough to live
   // inline, and for those the same MurmurHash2 steps are done here in line on the 8-byte buffer.
   uint32 HashCode() const
   {
#if defined(__BYTE_ORDER__) && (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
      if (IsArrayDynamicallyAllocated() == false)
      {
         const uint32 M = 0x5bd1e995u;
         uint64 w;
         memcpy(&w, _strData._smallBuffer, sizeof(w));
         w &=
            (_length > 0) ? (~static_cast<uint64>(0) >> (64 - (8 * _length))) : 0;  // bytes past the text may be stale
         uint32 h   = _length;                                                      // seed 0, xor the length
         uint32 len = _length;
         if (len >= 4)
         {
            uint32 k = static_cast<uint32>(w);
            k *= M;
            k ^= k >> 24;
            k *= M;
            h = (h * M) ^ k;
            w >>= 32;
            len -= 4;
         }
         if (len > 0)
         {
            h ^= static_cast<uint32>(w);
            h *= M;
         }
         h ^= h >> 13;
         h *= M;
         return h ^ (h >> 15);
      }
#endif
      return HashCodeOfHeapText();
   }
   uint32 CalculateChecksum() const
   {
      return HashCode();
   }
   uint32 FlattenedSize() const
   {
      return _length + 1;
   }
   void Flatten(uint8* buffer) const;
   StatusCode Unflatten(const uint8* buffer, uint32 numBytes);

   // ---- replacement and derived copies ----
   // Returns the number of replacements, or -1 when memory ran out (unchanged then).
   int32 Replace(const String& findStr, const String& replaceStr, uint32 maxReplaceCount = MUINT32_MAX);

   String Prepend(const String& str, uint32 count = 1) const;
   String Prepend(const char* str, uint32 count = 1) const;
   String Append(const String& str, uint32 count = 1) const;
   String Append(const char* str, uint32 count = 1) const;
   String AppendWord(const char* word, const char* separator = " ") const;
   String AppendWord(const String& word, const char* separator = " ") const;
   String Pad(uint32 minLength, bool padOnRight = false, char padChar = ' ') const;
   String Indent(uint32 numIndentChars, char indentChar = ' ') const;
   String WithoutPrefix(char c, uint32 maxToRemove = 0) const;
   String WithoutPrefix(const String& str, uint32 maxToRemove = 0) const;
   String WithoutSuffix(char c, uint32 maxToRemove = 0) const;
   String WithoutSuffix(const String& str, uint32 maxToRemove = 0) const;
   String ToMixedCase() const;

   String& operator<<(int value);
   String& operator<<(float value);
   String& operator<<(bool value);

   // Fills the lowest-numbered "%N" placeholder(s) with the formatted value.
   String Arg(bool value, const char* fmt = "%s") const;
   String Arg(char value, const char* fmt = "%i") const;
   String Arg(unsigned char value, const char* fmt = "%u") const;
   String Arg(short value, const char* fmt = "%i") const;
   String Arg(unsigned short value, const char* fmt = "%u") const;
   String Arg(int value, const char* fmt = "%i") const;
   String Arg(unsigned int value, const char* fmt = "%u") const;
   String Arg(long value, const char* fmt = "%li") const;
   String Arg(unsigned long value, const char* fmt = "%lu") const;
   String Arg(long long value, const char* fmt = "%lli") const;
   String Arg(unsigned long long value, const char* fmt = "%llu") const;
   String Arg(double value, const char* fmt = "%f") const;
   String Arg(const String& value) const;
   String Arg(const char* value) const;
   String Arg(const Point& value, const char* fmt = "%f,%f") const;
   String Arg(const Rect& value, const char* fmt = "%f,%f,%f,%f") const;
   String Arg(const void* value) const;

private:
   static const char* SafeCstr(const char* s)
   {
      return s ? s : "";
   }
   static uint32 SafeStrlen(const char* s)
   {
      return s ? (uint32) strlen(s) : 0;
   }
   static uint32 GetNextBufferSize(uint32 numBytes);
   uint32 HashCodeOfHeapText() const;

   void VerifyIndex(uint32 index) const
   {
      PLOVEX_ASSERT(index < _length, "Index Out Of Bounds Exception");
   }
   void ClearSmallBuffer()
   {
      memset(_strData._smallBuffer, 0, sizeof(_strData._smallBuffer));
   }
   StatusCode EnsureCharCapacity(uint64 numChars, bool retainValue);
   void SetLengthAndTerminate(uint32 len)
   {
      _length          = len;
      GetBuffer()[len] = '\0';
   }
   void RemoveChars(uint32 index, uint32 numChars);
   void AppendChars(const char* s, uint32 len);
   void CopyFromHeapString(const String& rhs);
   String& AppendCharSlow(char c);

   int32 IndexOfAux(const char* str, uint32 strLen, uint32 fromIndex) const;
   int32 LastIndexOfAux(const char* str, uint32 strLen, uint32 fromIndex) const;
   int32 LastIndexOfAux(const char* str, uint32 strLen) const;
   bool StartsWithAux(const char* str, uint32 strLen) const
   {
      return (strLen <= _length) && (memcmp(Cstr(), str, strLen) == 0);
   }
   bool EndsWithAux(const char* str, uint32 strLen) const
   {
      return (strLen <= _length) && (memcmp(Cstr() + (_length - strLen), str, strLen) == 0);
   }
   uint32 GetNumInstancesOfAux(const char* str, uint32 strLen) const;

   String RepeatAround(const char* piece, uint32 pieceLen, uint32 count, bool before) const;
   String ArgAux(const char* text) const;
   String ArgAux(const String& text) const
   {
      return ArgAux(text.Cstr());
   }

   StringUnion _strData;
   uint32 _bufferLen;
   uint32 _length;
};

// Free functions
const String& GetEmptyString();
int Strcasecmp(const char* a, const char* b);

String operator+(const String& lhs, const String& rhs);
String operator+(const String& lhs, const char* rhs);
String operator-(const char* lhs, const String& rhs);

// Natural-order comparison: embedded digit runs compare by value.
int strnatcmp(const char* a, const char* b);
int strnatcasecmp(const char* a, const char* b);
int NumericAwareStrcmp(const char* a, const char* b);
int NumericAwareStrcasecmp(const char* a, const char* b);

}  // namespace plovex

#endif
