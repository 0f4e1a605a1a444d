// Small codecs and helpers: letters-only ("nybbleized") and hexadecimal byte text, batch
// messages, DNS label and path clean-up, removal of terminal escape sequences, a few file
// operations and a program's display name.
#ifndef PLOVEX_UTIL_DATACODECS_H
#define PLOVEX_UTIL_DATACODECS_H

#include "message/Message.h"
#include "util/ByteBuffer.h"
#include "util/String.h"

namespace plovex {

// Two letters "A".."P" per byte: the low four bits first, then the high four.
StatusCode NybbleizeData(const ByteBuffer& bytes, String& retText);
// The way back; an odd length or a letter outside "A".."P" fails (and is logged).
StatusCode DenybbleizeData(const String& text, ByteBuffer& retBytes);
// The same over a string's characters; empty on failure.  Decoding stops at a zero byte.
String NybbleizeString(const String& text);
String DenybbleizeString(const String& text);

// "01 ab ff": two lower-case digits per byte, separated by single spaces.
String HexBytesToString(const uint8* bytes, uint32 numBytes);
// Whitespace-separated hex bytes; "/c" stands for the character c.  Empty reference on failure.
Ref<ByteBuffer> ParseHexBytes(const char* text);

// What code of a batch message, and the field holding the batched messages in order.
static const uint32 PR_COMMAND_BATCH = 0x2150633D;  // "!Pc="
#define PR_NAME_KEYS "!SnKy"

// Adds (newMsg) to the batch in (batchMsg): an empty batch becomes (newMsg) itself, a batch
// message gains it, any other message is wrapped with it in a new batch message.
StatusCode AssembleBatchMessage(MessageRef& batchMsg, const MessageRef& newMsg);

// Letters and digits of the first 63 characters, other characters turned into single "-"s
// (quotes, parentheses, brackets and braces dropped), no "-" at either end.
String CleanupDNSLabel(const String& text);
// Each "."-separated part cleaned up as a label; empty parts left out.
String CleanupDNSPath(const String& text);

// Cuts out every escape sequence ("\033[" and what belongs to it).
void RemoveANSISequences(String& text);

bool FileExists(const char* path);
StatusCode RenameFile(const char* oldPath, const char* newPath);
// Copying a file onto itself (under any name) succeeds and changes nothing; a failed copy
// leaves no destination file behind.
StatusCode CopyFile(const char* oldPath, const char* newPath);
StatusCode DeleteFile(const char* path);

// "/usr/local/bin/tool" -> "tool"; "/Applications/Tool.app/Contents/MacOS/Tool" -> "Tool".
String GetHumanReadableProgramNameFromArgv0(const char* argv0);

}  // namespace plovex

#endif
