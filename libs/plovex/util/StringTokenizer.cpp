#include "util/StringTokenizer.h"

#include <cstring>

namespace plovex {

StringTokenizer::StringTokenizer(const char* text, const char* separators)
   : _allocedBufferOnHeap(true)
   , _seps(nullptr)
   , _next(nullptr)
{
   if (text == nullptr) text = "";
   if (separators == nullptr) separators = "";

   const size_t sepsLen = strlen(separators);
   const size_t textLen = strlen(text);
   char* block          = static_cast<char*>(PlovexMalloc(sepsLen + 1 + textLen + 1));
   if (block == nullptr)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return;
   }

   memcpy(block, separators, sepsLen + 1);
   memcpy(block + sepsLen + 1, text, textLen + 1);
   _seps = block;
   _next = block + sepsLen + 1;
}

StringTokenizer::~StringTokenizer()
{
   if (_allocedBufferOnHeap) PlovexFree(_seps);  // _seps is the start of the block
}

char* StringTokenizer::GetNextToken()
{
   if (_next == nullptr) return nullptr;

   SkipSeparators();
   if (*_next == '\0') return nullptr;

   char* token = _next;
   while ((*_next != '\0') && (!IsSeparator(*_next))) _next++;
   if (*_next != '\0') *_next++ = '\0';  // at the text's own NUL the cursor stays put
   return token;
}

char* StringTokenizer::GetRemainderOfString()
{
   if (_next == nullptr) return nullptr;
   SkipSeparators();
   return (*_next != '\0') ? _next : nullptr;
}

}  // namespace plovex
