#include "support/SourceCodeLocationKey.h"

#include <cctype>
#include <cstring>

namespace plovex {

// No vowels and no digits that look like letters, so a key never spells a word or reads ambiguously.
static const char _keyAlphabet[] = "2346789BCDFGHJKMNPRSTVWXYZ";
static const uint32 _keyBase     = 26;
static const uint32 _numKeyChars = 4;
static const uint32 _maxKey      = 456975;  // 26^4 - 1

uint32 GenerateSourceCodeLocationKey(const char* fileName, uint32 line)
{
   if (fileName == nullptr) fileName = "";
   const char* slash    = strrchr(fileName, '/');
   const char* baseName = slash ? (slash + 1) : fileName;
   const uint32 hash    = CalculateHashCode(baseName, static_cast<uint32>(strlen(baseName)), 0);
   return ((hash + line) % _maxKey) + 1;
}

String SourceCodeLocationKeyToString(uint32 key)
{
   if (key == 0) return String();
   if (key > _maxKey) return String("????");

   char buf[_numKeyChars + 1];
   buf[_numKeyChars] = '\0';
   for (int32 i = _numKeyChars - 1; i >= 0; i--)
   {
      buf[i] = _keyAlphabet[key % _keyBase];
      key /= _keyBase;
   }
   return String(buf);
}

uint32 SourceCodeLocationKeyFromString(const String& text)
{
   const char* s = text.Cstr();
   uint32 len    = text.Length();
   while ((len > 0) && (isspace(static_cast<unsigned char>(*s))))
   {
      s++;
      len--;
   }
   while ((len > 0) && (isspace(static_cast<unsigned char>(s[len - 1])))) len--;
   if (len != _numKeyChars) return 0;

   uint32 key = 0;
   for (uint32 i = 0; i < _numKeyChars; i++)
   {
      char c = static_cast<char>(toupper(static_cast<unsigned char>(s[i])));
      switch (c)
      {
      // Digits that a reader may type for the letters they resemble.
      case '0': c = 'O'; break;
      case '1': c = 'I'; break;
      case '5': c = 'S'; break;
      default: break;
      }
      const char* p = (c != '\0') ? strchr(_keyAlphabet, c) : nullptr;
      if (p == nullptr) return 0;
      key = (key * _keyBase) + static_cast<uint32>(p - _keyAlphabet);
   }
   return key;
}

}  // namespace plovex
