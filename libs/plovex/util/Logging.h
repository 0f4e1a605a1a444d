// The process-wide logging facility: levels, the sinks (file logger, console
// logger, registered callbacks), the timestamped line prefix and stack traces.
#ifndef PLOVEX_UTIL_LOGGING_H
#define PLOVEX_UTIL_LOGGING_H

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "support/PlovexSupport.h"
#include "util/RefCount.h"
#include "util/String.h"

#if defined(__GNUC__)
#define PLOVEX_PRINTF_FORMAT(fmtIndex, firstArgIndex) __attribute__((format(printf, fmtIndex, firstArgIndex)))
#else
#define PLOVEX_PRINTF_FORMAT(fmtIndex, firstArgIndex)
#endif

namespace plovex {

// A sink writes a line when the line's level is less than or equal to the sink's level.
enum {
   LOG_LEVEL_NONE = 0,
   LOG_LEVEL_CRITICAL,
   LOG_LEVEL_ERRORS,
   LOG_LEVEL_WARNINGS,
   LOG_LEVEL_INFO,
   LOG_LEVEL_DEBUG,
   LOG_LEVEL_TRACE,
   NUM_PLOVEX_LOG_LEVELS
};

// "Informational" etc.; "???" out of range.
const char* GetLogLevelName(int logLevel);
// "info" etc.; "???" out of range.
const char* GetLogLevelKeyword(int logLevel);
// The level whose keyword equals the text exactly, or -1.
int ParseLogLevelKeyword(const char* keyword);

// Counts nested entries into a region; Increment() and Decrement() tell the outermost ones.
class NestCount
{
public:
   // constexpr so that a global NestCount is ready before any static constructor runs.
   constexpr NestCount()
      : _count(0)
   { /* empty */
   }

   bool Increment() { return (++_count == 1); }

   bool Decrement()
   {
      PLOVEX_ASSERT(_count > 0, "NestCount Decremented to below zero!");
      return (--_count == 0);
   }

   bool IsInBatch() const { return (_count > 0); }
   uint32 GetCount() const { return _count; }

private:
   uint32 _count;
};

class NestCountGuard
{
public:
   explicit NestCountGuard(NestCount& count)
      : _count(count)
   {
      (void) _count.Increment();
   }
   ~NestCountGuard() { (void) _count.Decrement(); }

   NestCountGuard(const NestCountGuard&)            = delete;
   NestCountGuard& operator=(const NestCountGuard&) = delete;

private:
   NestCount& _count;
};

// Raised while LogTime hands a line prefix to the file logger (which must not rotate then).
extern NestCount _inLogPreamble;

// What a sink is told about one logging call.  The argument list belongs to the call:
// a sink that formats must va_copy() it and may not keep it.
class LogCallbackArgs
{
public:
   LogCallbackArgs()
      : _when(0)
      , _logLevel(LOG_LEVEL_INFO)
      , _sourceFile("")
      , _sourceFunction("")
      , _sourceLine(0)
      , _text("")
      , _argList(nullptr)
   { /* empty */
   }

   LogCallbackArgs(int64 when, int logLevel, const char* sourceFile, const char* sourceFunction, int sourceLine,
                   const char* text, va_list* argList)
      : _when(when)
      , _logLevel(logLevel)
      , _sourceFile(sourceFile ? sourceFile : "")
      , _sourceFunction(sourceFunction ? sourceFunction : "")
      , _sourceLine(sourceLine)
      , _text(text ? text : "")
      , _argList(argList)
   { /* empty */
   }

   int64 GetWhen() const { return _when; }
   int GetLogLevel() const { return _logLevel; }
   const char* GetSourceFile() const { return _sourceFile; }
   const char* GetSourceFunction() const { return _sourceFunction; }
   int GetSourceLine() const { return _sourceLine; }
   const char* GetText() const { return _text; }
   va_list* GetArgList() const { return _argList; }

   void SetText(const char* text) { _text = text ? text : ""; }
   void SetArgList(va_list* argList) { _argList = argList; }

private:
   int64 _when;
   int _logLevel;
   const char* _sourceFile;
   const char* _sourceFunction;
   int _sourceLine;
   const char* _text;
   va_list* _argList;
};

// A log sink.  Register one with PutLogCallback() to receive the text of every line
// (without the prefix), whatever the console and file levels are.
class LogCallback : public RefCountable, private CountedObject<LogCallback>
{
public:
   LogCallback()
   { /* empty */
   }
   virtual ~LogCallback()
   { /* empty */
   }

   // (a)'s text is a printf format for (a)'s argument list.
   virtual void Log(const LogCallbackArgs& a) = 0;
   virtual void Flush()                       = 0;
};
typedef Ref<LogCallback> LogCallbackRef;

// Assembles whole lines out of the calls; a subclass implements only EmitLine().
class LogLineCallback : public LogCallback, private CountedObject<LogLineCallback>
{
public:
   LogLineCallback();
   virtual ~LogLineCallback();

   void Log(const LogCallbackArgs& a) override;
   void Flush() override;

protected:
   // Called once per finished line; (a)'s text is the line itself without its newline,
   // already formatted (so it is not a format: print it with "%s"), and (a) carries no argument list.
   virtual void EmitLine(const LogCallbackArgs& a) = 0;

private:
   LogLineCallback(const LogLineCallback&)            = delete;
   LogLineCallback& operator=(const LogLineCallback&) = delete;

   LogCallbackArgs _lastLog;  // the arguments of the last call, for Flush()
   char* _writeTo;            // end of the pending text in _buf
   char _buf[2048];           // the last byte is always 0
};

// Writes lines up to its level to standard output.
class DefaultConsoleLogger : public LogCallback
{
public:
   DefaultConsoleLogger()
      : _consoleLogLevel(LOG_LEVEL_INFO)
   { /* empty */
   }

   void Log(const LogCallbackArgs& a) override;
   void Flush() override;

   int GetConsoleLogLevel() const { return _consoleLogLevel; }
   void SetConsoleLogLevel(int logLevel) { _consoleLogLevel = logLevel; }

private:
   int _consoleLogLevel;
};

// Writes the prefix and the text to the file and console loggers, and the text alone to every
// registered callback.  Returns the status of the log lock.
StatusCode LogTime(int logLevel, const char* fmt, ...) PLOVEX_PRINTF_FORMAT(2, 3);

// As LogTime(), without the prefix.
StatusCode Log(int logLevel, const char* fmt, ...) PLOVEX_PRINTF_FORMAT(2, 3);

// Flushes every registered callback.
StatusCode LogFlush();

// Registering the same callback twice changes nothing.
StatusCode PutLogCallback(const LogCallbackRef& cb);
// STATUS_ERROR when (cb) was not registered.
StatusCode RemoveLogCallback(const LogCallbackRef& cb);
StatusCode ClearLogCallbacks();

// No-ops that always succeed in this single-threaded build; every entry point still calls them.
StatusCode LockLog();
StatusCode UnlockLog();

int GetConsoleLogLevel();
// Stores the level and confirms it with a debug line.
StatusCode SetConsoleLogLevel(int logLevel);
// The larger of the console and file levels.
int GetMaxLogLevel();

// Settings of the process-wide file logger.  Each setter stores its value and confirms it with a
// debug line; nothing touches a file that is already open (a new name applies to the next file,
// a size limit to the next size check, a count to the next file creation, the compression flag
// to the next close).  Logging to files stays off until the file level is above none.
StatusCode SetFileLogLevel(int logLevel);
int GetFileLogLevel();
// A pattern of time tokens (see HumanReadableTimeValues::ExpandTokens); empty means "%f.log".
StatusCode SetFileLogName(const String& logName);
String GetFileLogName();
// Bytes; MUINT32_MAX means unlimited.
StatusCode SetFileLogMaximumSize(uint32 maxSizeBytes);
uint32 GetFileLogMaximumSize();
// MUINT32_MAX means unlimited (and no list of old files is kept).
StatusCode SetMaxNumLogFiles(uint32 maxNumLogFiles);
uint32 GetMaxNumLogFiles();
// Closed files are gzipped (the .gz replaces the plain file).
StatusCode SetFileLogCompressionEnabled(bool enable);
bool GetFileLogCompressionEnabled();
// Counts the existing regular files matching (pattern), a directory and a wildcard file name,
// as old log files, oldest first, so that the file-count limit deletes them in turn.
StatusCode SetOldLogFilesPattern(const String& pattern);

// Room for any prefix GetStandardLogLinePreamble() writes, its NUL included.
static const uint32 MAX_LOG_LINE_PREAMBLE_SIZE = 64;

// Writes "[I 03/05 13:05:09] " (level letter, local month/day and time of (a)'s when)
// into the buffer, never more than bufferSize bytes; returns the number of characters written.
int GetStandardLogLinePreamble(char* buffer, uint32 bufferSize, const LogCallbackArgs& a);

template <uint32 N> int GetStandardLogLinePreamble(char (&buffer)[N], const LogCallbackArgs& a)
{
   return GetStandardLogLinePreamble(buffer, N, a);
}

// Stack traces of at most min(maxDepth, 256) frames.  PrintStackTrace() writes to stdout when (file) is NULL.
StatusCode PrintStackTrace(FILE* file = nullptr, uint32 maxDepth = 64);
StatusCode GetStackTrace(String& retStr, uint32 maxDepth = 64);
StatusCode LogStackTrace(int logLevel = LOG_LEVEL_INFO, uint32 maxDepth = 64);

}  // namespace plovex

#endif
