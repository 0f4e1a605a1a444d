// Short codes that name a place in the source (file name and line), and their four-letter text form.
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_SOURCECODELOCATIONKEY_H
#define PLOVEX_SUPPORT_SOURCECODELOCATIONKEY_H

#include "util/String.h"

namespace plovex {

// A key from 1 to 456975, made from the file's base name (after the last '/') and the line.
uint32 GenerateSourceCodeLocationKey(const char* fileName, uint32 line);

// Four characters of "2346789BCDFGHJKMNPRSTVWXYZ", most significant first; "" for 0, "????" when too large.
String SourceCodeLocationKeyToString(uint32 key);

// The key of such a text (case-insensitive, blanks around it ignored, 0/1/5 read as O/I/S), or 0.
uint32 SourceCodeLocationKeyFromString(const String& text);

}  // namespace plovex

#endif
