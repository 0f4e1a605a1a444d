// Substring replacement and the copies derived from a String.
#include "util/String.h"

#include <cctype>
#include <cstdio>

namespace plovex {

static const uint64 MAX_STRING_CHARS = 0xFFFFFFFEu;  // plus the NUL, the most a uint32 buffer length can hold

static inline bool IsLineBreak(char c)
{
   return (c == '\r') || (c == '\n');
}

static inline bool IsAsciiAlphaNumeric(char c)
{
   return ((c >= 'a') && (c <= 'z')) || ((c >= 'A') && (c <= 'Z')) || ((c >= '0') && (c <= '9'));
}

int32 String::Replace(const String& findStr, const String& replaceStr, uint32 maxReplaceCount)
{
   if ((maxReplaceCount == 0) || findStr.IsEmpty()) return 0;
   if (findStr == replaceStr)
   {
      const uint32 n = GetNumInstancesOf(findStr);
      return (int32) ((n < maxReplaceCount) ? n : maxReplaceCount);
   }
   if (&findStr == this) return (SetFromString(replaceStr) == STATUS_OK) ? 1 : -1;
   if (&replaceStr == this)
   {
      const String copy(replaceStr);
      if (copy.Length() != replaceStr.Length()) return -1;  // the copy could not be made (already reported)
      return Replace(findStr, copy, maxReplaceCount);
   }

   const uint32 findLen = findStr.Length();
   const uint32 repLen  = replaceStr.Length();
   const char* find     = findStr.Cstr();
   const char* rep      = replaceStr.Cstr();

   if (repLen > findLen)
   {
      // Growing: count first, then build the result in one buffer sized for all of it
      uint32 count = 0;
      for (int32 idx = IndexOfAux(find, findLen, 0); (idx >= 0) && (count < maxReplaceCount);
           idx       = IndexOfAux(find, findLen, (uint32) idx + findLen))
         count++;
      if (count == 0) return 0;

      const uint64 newLen = (uint64) _length + ((uint64) (repLen - findLen) * count);
      if (newLen > MAX_STRING_CHARS)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return -1;
      }

      String result;
      if (result.Prealloc((uint32) newLen) != STATUS_OK) return -1;

      const char* in = Cstr();
      char* out      = result.GetBuffer();
      uint32 readPos = 0;
      for (uint32 i = 0; i < count; i++)
      {
         const uint32 idx = (uint32) IndexOfAux(find, findLen, readPos);
         memcpy(out, in + readPos, idx - readPos);
         out += (idx - readPos);
         memcpy(out, rep, repLen);
         out += repLen;
         readPos = idx + findLen;
      }
      memcpy(out, in + readPos, _length - readPos);
      result.SetLengthAndTerminate((uint32) newLen);
      SwapContents(result);
      return (int32) count;
   }

   // Same size or shrinking: the write position never passes the read position, so work in place
   char* buf       = GetBuffer();
   uint32 readPos  = 0;
   uint32 writePos = 0;
   uint32 count    = 0;
   while (count < maxReplaceCount)
   {
      const int32 idx = IndexOfAux(find, findLen, readPos);
      if (idx < 0) break;

      const uint32 chunk = (uint32) idx - readPos;
      if (writePos != readPos) memmove(buf + writePos, buf + readPos, chunk);
      writePos += chunk;
      memcpy(buf + writePos, rep, repLen);
      writePos += repLen;
      readPos = (uint32) idx + findLen;
      count++;
   }
   if (count == 0) return 0;

   const uint32 rest = _length - readPos;
   memmove(buf + writePos, buf + readPos, rest);
   SetLengthAndTerminate(writePos + rest);
   return (int32) count;
}

String String::RepeatAround(const char* piece, uint32 pieceLen, uint32 count, bool before) const
{
   String ret;
   const uint64 total = (uint64) _length + ((uint64) pieceLen * count);
   if (total > MAX_STRING_CHARS)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return ret;
   }
   if (ret.Prealloc((uint32) total) != STATUS_OK) return ret;

   // We are const and write only into ret, so a piece taken from our own text is safe
   char* out = ret.GetBuffer();
   if (before == false)
   {
      memcpy(out, Cstr(), _length);
      out += _length;
   }
   for (uint32 i = 0; i < count; i++)
   {
      memcpy(out, piece, pieceLen);
      out += pieceLen;
   }
   if (before) memcpy(out, Cstr(), _length);
   ret.SetLengthAndTerminate((uint32) total);
   return ret;
}

String String::Prepend(const String& str, uint32 count) const
{
   return RepeatAround(str.Cstr(), str.Length(), count, true);
}

String String::Prepend(const char* str, uint32 count) const
{
   if ((str == nullptr) || (str[0] == '\0')) return *this;
   return RepeatAround(str, (uint32) strlen(str), count, true);
}

String String::Append(const String& str, uint32 count) const
{
   return RepeatAround(str.Cstr(), str.Length(), count, false);
}

String String::Append(const char* str, uint32 count) const
{
   if ((str == nullptr) || (str[0] == '\0')) return *this;
   return RepeatAround(str, (uint32) strlen(str), count, false);
}

String String::AppendWord(const char* word, const char* separator) const
{
   if ((word == nullptr) || (word[0] == '\0')) return *this;
   const char* sep     = SafeCstr(separator);
   const size_t sepLen = strlen(sep);

   String ret(*this);
   if (HasChars() && (strncmp(word, sep, sepLen) != 0) && (EndsWith(sep) == false)) ret += sep;
   ret += word;
   return ret;
}

String String::AppendWord(const String& word, const char* separator) const
{
   return AppendWord(word.Cstr(), separator);
}

String String::Pad(uint32 minLength, bool padOnRight, char padChar) const
{
   if (_length >= minLength) return *this;
   const char padStr[2] = {padChar, '\0'};
   return padOnRight ? Append(padStr, minLength - _length) : Prepend(padStr, minLength - _length);
}

String String::Indent(uint32 numIndentChars, char indentChar) const
{
   if ((numIndentChars == 0) || (indentChar == '\0')) return *this;

   const char* s = Cstr();

   // Count the indentations first so the result is sized once and its size checked
   uint64 numIndents = ((_length > 0) && IsLineBreak(s[0])) ? 1 : 0;
   bool lineIndented = false;
   for (uint32 i = 0; i < _length; i++)
   {
      if (IsLineBreak(s[i])) lineIndented = false;
      else if (lineIndented == false)
      {
         numIndents++;
         lineIndented = true;
      }
   }

   String ret;
   const uint64 total = (uint64) _length + (numIndents * numIndentChars);
   if (total > MAX_STRING_CHARS)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return ret;
   }
   if (ret.Prealloc((uint32) total) != STATUS_OK) return ret;

   char* out = ret.GetBuffer();
   if ((_length > 0) && IsLineBreak(s[0]))
   {
      memset(out, indentChar, numIndentChars);
      out += numIndentChars;
   }
   lineIndented = false;
   for (uint32 i = 0; i < _length; i++)
   {
      const char c = s[i];
      if (IsLineBreak(c)) lineIndented = false;
      else if (lineIndented == false)
      {
         memset(out, indentChar, numIndentChars);
         out += numIndentChars;
         lineIndented = true;
      }
      *out++ = c;
   }
   ret.SetLengthAndTerminate((uint32) total);
   return ret;
}

String String::WithoutPrefix(char c, uint32 maxToRemove) const
{
   const char* s = Cstr();
   uint32 n      = 0;
   while ((n < _length) && (s[n] == c) && ((maxToRemove == 0) || (n < maxToRemove))) n++;
   return Substring(n);
}

String String::WithoutPrefix(const String& str, uint32 maxToRemove) const
{
   const uint32 sl = str.Length();
   if (sl == 0) return *this;

   const char* s  = Cstr();
   uint32 begin   = 0;
   uint32 removed = 0;
   while (((maxToRemove == 0) || (removed < maxToRemove)) && ((_length - begin) >= sl) &&
          (memcmp(s + begin, str.Cstr(), sl) == 0))
   {
      begin += sl;
      removed++;
   }
   return Substring(begin);
}

String String::WithoutSuffix(char c, uint32 maxToRemove) const
{
   const char* s  = Cstr();
   uint32 end     = _length;
   uint32 removed = 0;
   while ((end > 0) && (s[end - 1] == c) && ((maxToRemove == 0) || (removed < maxToRemove)))
   {
      end--;
      removed++;
   }
   return Substring(0, end);
}

String String::WithoutSuffix(const String& str, uint32 maxToRemove) const
{
   const uint32 sl = str.Length();
   if (sl == 0) return *this;

   const char* s  = Cstr();
   uint32 end     = _length;
   uint32 removed = 0;
   while (((maxToRemove == 0) || (removed < maxToRemove)) && (end >= sl) &&
          (memcmp(s + (end - sl), str.Cstr(), sl) == 0))
   {
      end -= sl;
      removed++;
   }
   return Substring(0, end);
}

String String::ToMixedCase() const
{
   String ret(*this);
   char* b                  = ret.GetBuffer();
   bool prevWasAlphaNumeric = false;
   for (uint32 i = 0; i < ret._length; i++)
   {
      const char c        = b[i];
      b[i]                = (char) (prevWasAlphaNumeric ? tolower((unsigned char) c) : toupper((unsigned char) c));
      prevWasAlphaNumeric = IsAsciiAlphaNumeric(c);
   }
   return ret;
}

String& String::operator<<(int value)
{
   char buf[32];
   snprintf(buf, sizeof(buf), "%d", value);
   return (*this += buf);
}

String& String::operator<<(float value)
{
   char buf[64];  // FLT_MAX is 39 digits before the point
   snprintf(buf, sizeof(buf), "%.2f", value);
   return (*this += buf);
}

String& String::operator<<(bool value)
{
   return (*this += (value ? "true" : "false"));
}

}  // namespace plovex
