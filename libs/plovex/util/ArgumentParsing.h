// The library's text form for settings: command-line arguments, argument lines and
// configuration files parsed into a Message (one "CSTR" field per key, one value per
// occurrence, "begin"/"end" sections as nested messages) or into a plain list of arguments,
// and the way back to argument and configuration text.
//
// Every parse operation takes, last, a case flag: false folds keys given with "=" and section
// names to lower case, true keeps them as written.
#ifndef PLOVEX_UTIL_ARGUMENTPARSING_H
#define PLOVEX_UTIL_ARGUMENTPARSING_H

#include <cstdio>

#include "message/Message.h"
#include "util/Queue.h"
#include "util/String.h"

namespace plovex {

// One argument, not split into tokens: "key=value" (both trimmed), or a bare key with the
// empty value.  In list mode the trimmed argument is appended as it stands.
StatusCode ParseArg(const String& arg, Message& addTo, bool caseSensitive = false);
StatusCode ParseArg(const String& arg, Queue<String>& addTo, bool caseSensitive = false);

// An argument line: double quotes group words, \" is a literal quote, "#" outside quotes starts
// a comment, and "key = value", "key =value" and "key= value" are joined into one argument.
StatusCode ParseArgs(const String& line, Message& addTo, bool caseSensitive = false);
StatusCode ParseArgs(const String& line, Queue<String>& addTo, bool caseSensitive = false);

// argv[0] (the program path) included; each element is one argument as for ParseArg().
StatusCode ParseArgs(int argc, char** argv, Message& addTo, bool caseSensitive = false);
StatusCode ParseArgs(int argc, char** argv, Queue<String>& addTo, bool caseSensitive = false);

// Configuration text: one argument line per line; in message mode "begin name" ... "end"
// makes a nested section.  A section without "end" is closed by the end of the input; an "end"
// at the top level ends the parse.  Sections nest at most MAX_CONFIG_SECTION_DEPTH deep.
StatusCode ParseFile(FILE* file, Message& addTo, bool caseSensitive = false);
StatusCode ParseFile(FILE* file, Queue<String>& addTo, bool caseSensitive = false);
StatusCode ParseFile(const String& text, Message& addTo, bool caseSensitive = false);
StatusCode ParseFile(const String& text, Queue<String>& addTo, bool caseSensitive = false);

static const uint32 MAX_CONFIG_SECTION_DEPTH = 256;

// The "CSTR" fields as one argument line that ParseArgs() reads back to the same values.
// Names are written as they are.
String UnparseArgs(const Message& args);

// Items [startIndex, afterEndIndex) of the list as one argument line.
String UnparseArgs(const Queue<String>& args, uint32 startIndex = 0, uint32 afterEndIndex = MUINT32_MAX);

// The "CSTR" and "MSGG" fields as configuration text, nested sections indented by 3 spaces.
StatusCode UnparseFile(const Message& readFrom, FILE* file);
String UnparseFile(const Message& readFrom);

}  // namespace plovex

#endif
