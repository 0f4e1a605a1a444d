// Arbitrary bytes as separators and text: the tokenizer must stay inside its copy and its tokens
// must be exactly the non-separator runs of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/StringTokenizer.h"

static bool IsSep(const std::string& seps, char c)
{
   return (c != '\0') && (seps.find(c) != std::string::npos);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size == 0) return 0;
   // First byte: how many of the following bytes are separators.  NUL bytes end each C string.
   const size_t numSeps = (data[0] % 8 < size - 1) ? (data[0] % 8) : (size - 1);
   std::string seps(reinterpret_cast<const char*>(data + 1), numSeps);
   std::string text(reinterpret_cast<const char*>(data + 1 + numSeps), size - 1 - numSeps);
   seps = seps.c_str();
   text = text.c_str();

   // What the tokens must be, worked out the slow way.
   std::string expected, got;
   bool inToken = false;
   for (char c : text)
   {
      if (IsSep(seps, c)) inToken = false;
      else
      {
         if (!inToken) expected += '|';
         expected += c;
         inToken = true;
      }
   }

   plovex::StringTokenizer tok(text.c_str(), seps.c_str());
   const bool useRemainder = (data[0] & 0x80) != 0;
   while (true)
   {
      if (useRemainder)
      {
         const char* rest = tok.GetRemainderOfString();
         if (rest && IsSep(seps, rest[0])) abort();
      }
      const char* t = tok.GetNextToken();
      if (t == nullptr) break;
      if (t[0] == '\0') abort();  // never an empty token
      for (const char* p = t; *p; p++)
         if (IsSep(seps, *p)) abort();
      got += '|';
      got += t;
   }
   if (got != expected) abort();
   if ((tok.GetNextToken() != nullptr) || (tok.GetRemainderOfString() != nullptr)) abort();
   return 0;
}
