// Splits a text into tokens at runs of separator characters, in place, in one heap copy.
#ifndef PLOVEX_UTIL_STRINGTOKENIZER_H
#define PLOVEX_UTIL_STRINGTOKENIZER_H

#include <cstring>

#include "support/PlovexSupport.h"

namespace plovex {

// One heap block holds the separators and their NUL, then the text and its NUL; tokens are
// NUL-terminated in place.  The NUL that ends the text is never a separator: the cursor stops on it.
class StringTokenizer
{
public:
   // NULL texts count as empty.  If the block cannot be allocated, the tokenizer stays empty.
   StringTokenizer(const char* text, const char* separators);
   ~StringTokenizer();

   StringTokenizer(const StringTokenizer&)            = delete;
   StringTokenizer& operator=(const StringTokenizer&) = delete;

   // The next non-empty token, or NULL at the end of the text.
   char* GetNextToken();
   char* operator()() { return GetNextToken(); }

   // Skips separators and returns the rest of the text (the cursor stays there), or NULL at its end.
   char* GetRemainderOfString();

private:
   bool IsSeparator(char c) const { return (c != '\0') && (strchr(_seps, c) != nullptr); }
   void SkipSeparators()
   {
      while (IsSeparator(*_next)) _next++;
   }

   bool _allocedBufferOnHeap;
   char* _seps;
   char* _next;
};

}  // namespace plovex

#endif
