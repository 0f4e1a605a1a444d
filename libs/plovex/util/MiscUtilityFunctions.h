// Debugging aids: hex dumps of byte ranges, a scoped stopwatch, and the
// report of live counted objects.  The argument parsing, the data codecs and
// the daemon helpers live in headers of their own, included here.
#ifndef PLOVEX_UTIL_MISCUTILITYFUNCTIONS_H
#define PLOVEX_UTIL_MISCUTILITYFUNCTIONS_H

#include <cstdio>

#include "support/PlovexSupport.h"
#include "util/RefCount.h"
#include "util/Queue.h"
#include "util/Hashtable.h"
#include "util/String.h"
#include "util/ArgumentParsing.h"
#include "util/DataCodecs.h"
#include "util/DaemonHelpers.h"

namespace plovex {

class ByteBuffer;

// Hex dumps.  With (numColumns) 0 the bytes go on one line in brackets;
// otherwise as an annotated block: a header line, then one row per
// (numColumns) bytes with the row's offset, the printable characters and the
// hex.  (optDesc) may be NULL.  A NULL (optFile) means standard output.
void PrintHexBytes(const void* optBuf, uint32 numBytes, const char* optDesc = nullptr, uint32 numColumns = 16,
                   FILE* optFile = nullptr);
void PrintHexBytes(const ByteBuffer& bb, const char* optDesc = nullptr, uint32 numColumns = 16,
                   FILE* optFile = nullptr);
void PrintHexBytes(const ConstRef<ByteBuffer>& bbRef, const char* optDesc = nullptr, uint32 numColumns = 16,
                   FILE* optFile = nullptr);
void PrintHexBytes(const Queue<uint8>& bytes, const char* optDesc = nullptr, uint32 numColumns = 16,
                   FILE* optFile = nullptr);

// The same dumps, sent to the log at (logLevel).
void LogHexBytes(int logLevel, const void* optBuf, uint32 numBytes, const char* optDesc = nullptr,
                 uint32 numColumns = 16);
void LogHexBytes(int logLevel, const ByteBuffer& bb, const char* optDesc = nullptr, uint32 numColumns = 16);
void LogHexBytes(int logLevel, const ConstRef<ByteBuffer>& bbRef, const char* optDesc = nullptr,
                 uint32 numColumns = 16);
void LogHexBytes(int logLevel, const Queue<uint8>& bytes, const char* optDesc = nullptr, uint32 numColumns = 16);

// The same dumps, returned as text.
String HexBytesToAnnotatedString(const void* optBuf, uint32 numBytes, const char* optDesc = nullptr,
                                 uint32 numColumns = 16);
String HexBytesToAnnotatedString(const ByteBuffer& bb, const char* optDesc = nullptr, uint32 numColumns = 16);
String HexBytesToAnnotatedString(const ConstRef<ByteBuffer>& bbRef, const char* optDesc = nullptr,
                                 uint32 numColumns = 16);
String HexBytesToAnnotatedString(const Queue<uint8>& bytes, const char* optDesc = nullptr, uint32 numColumns = 16);

// A scoped stopwatch: accumulates the wall-clock time spent in each numbered
// mode and, when destroyed, reports every mode whose total reached
// (minLogTimeMicros), in order of first use.  A negative (logLevel) prints
// the report to standard output instead of logging it.
class DebugTimer
{
public:
   DebugTimer(const String& title = GetEmptyString(), uint64 minLogTimeMicros = 0, uint32 startMode = 0,
              int logLevel = -1);
   ~DebugTimer();

   void SetMode(uint32 newMode);
   uint32 GetMode() const { return _currentMode; }

   // A disabled timer reports nothing.
   void SetEnabled(bool enabled) { _enabled = enabled; }
   bool IsEnabled() const { return _enabled; }

private:
   DebugTimer(const DebugTimer&)            = delete;
   DebugTimer& operator=(const DebugTimer&) = delete;

   uint32 _currentMode;
   uint64 _startTime;
   Hashtable<uint32, uint64> _modeToElapsedTime;
   String _title;
   uint64 _minLogTime;
   int _logLevel;
   bool _enabled;
};

// Puts each counted type's name and live count into (results).
StatusCode GetCountedObjectInfo(Hashtable<const char*, uint32>& results);

// Prints the counted types, sorted by name, to standard output.
void PrintCountedObjectInfo();

}  // namespace plovex

#endif
