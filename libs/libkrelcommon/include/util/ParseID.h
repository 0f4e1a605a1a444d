// Numbers read from text (path clauses, channel numbers, processor numbers).
//
// The C library's atoi and atol are undefined on a digit run too long for their type, and
// path clauses come from project files.  These read the text the way atol does (leading
// blanks, an optional sign, decimal digits; anything else stops the number), saturating at
// the 64-bit limits instead of overflowing.
#ifndef ZARN_UTIL_PARSEID_H
#define ZARN_UTIL_PARSEID_H

#include "support/PlovexSupport.h"
#include "util/String.h"

namespace zarn {

// The number at the start of the text as a 64-bit long, clamped to the limits of int64; 0 when
// the text holds no number.  NULL reads as the empty text.
plovex::int64 ParseLongFromText(const char* text);

// ParseLongFromText truncated to its low 32 bits, as two's complement: the one rule for every
// ID read from text (node, link and triset IDs).  Equals atoi wherever atoi is defined.
plovex::int32 ParseInt32IDFromText(const char* text);
inline plovex::int32 ParseInt32IDFromText(const plovex::String& text)
{
   return ParseInt32IDFromText(text.Cstr());
}

}  // namespace zarn

#endif
