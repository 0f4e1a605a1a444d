#include "util/Logging.h"

#include <execinfo.h>
#include <cstdlib>
#include <cstring>

#include "util/DefaultFileLogger.h"
#include "util/Hashtable.h"

namespace plovex {

NestCount _inLogPreamble;

static Mutex _logMutex;

static const struct
{
   const char* keyword;
   const char* name;
} _logLevels[NUM_PLOVEX_LOG_LEVELS] = {
   {"none", "None"},          {"critical", "Critical Errors Only"},
   {"errors", "Errors Only"}, {"warnings", "Warnings and Errors Only"},
   {"info", "Informational"}, {"debug", "Debug"},
   {"trace", "Trace"},
};

const char* GetLogLevelName(int logLevel)
{
   return ((logLevel >= 0) && (logLevel < NUM_PLOVEX_LOG_LEVELS)) ? _logLevels[logLevel].name : "???";
}

const char* GetLogLevelKeyword(int logLevel)
{
   return ((logLevel >= 0) && (logLevel < NUM_PLOVEX_LOG_LEVELS)) ? _logLevels[logLevel].keyword : "???";
}

int ParseLogLevelKeyword(const char* keyword)
{
   if (keyword == nullptr) keyword = "";
   for (int i = 0; i < NUM_PLOVEX_LOG_LEVELS; i++)
      if (strcmp(keyword, _logLevels[i].keyword) == 0) return i;
   return -1;
}

// ---- the sinks ----

void DefaultConsoleLogger::Log(const LogCallbackArgs& a)
{
   if (a.GetLogLevel() > _consoleLogLevel) return;

   if (a.GetArgList())
   {
      va_list argsCopy;
      va_copy(argsCopy, *a.GetArgList());
      vprintf(a.GetText(), argsCopy);
      va_end(argsCopy);
   }
   else fputs(a.GetText(), stdout);  // no arguments: the text is plain text
   fflush(stdout);
}

void DefaultConsoleLogger::Flush()
{
   fflush(stdout);
}

namespace {

struct LogCallbackRefHashFunctor
{
   uint32 operator()(const LogCallbackRef& ref) const
   {
      const LogCallback* p = ref();
      return CalculateHashCode(p);
   }

   bool AreKeysEqual(const LogCallbackRef& a, const LogCallbackRef& b) const { return (a() == b()); }
};

typedef Hashtable<LogCallbackRef, Void, LogCallbackRefHashFunctor> LogCallbackTable;

// Set (and never cleared) once the callback table is gone at unload; a line logged after that
// still reaches the console, just not the callbacks.
bool _callbackTableDestroyed = false;

struct LogCallbackTableHolder
{
   ~LogCallbackTableHolder() { _callbackTableDestroyed = true; }

   LogCallbackTable _table;
};

LogCallbackTable* GetCallbackTable()
{
   if (_callbackTableDestroyed) return nullptr;
   static LogCallbackTableHolder _holder;
   return &_holder._table;
}

// The console logger and the file logger are built on first use in static storage and never
// destroyed: objects whose destructors log at unload (pools, setup systems) may be destroyed
// after anything of ours, whatever the link order.
DefaultConsoleLogger& GetConsoleLogger()
{
   alignas(DefaultConsoleLogger) static unsigned char _storage[sizeof(DefaultConsoleLogger)];
   static DefaultConsoleLogger* _consoleLogger = new (_storage) DefaultConsoleLogger;
   return *_consoleLogger;
}

// Never destroyed (see above), so an exit handler closes its file instead.
DefaultFileLogger* MakeDefaultFileLogger(unsigned char* storage)
{
   DefaultFileLogger* logger = new (storage) DefaultFileLogger;
   logger->SetCloseAtExit(true);
   return logger;
}

// Hands (text) with an empty argument list to the sink.
void SendPlainText(LogCallback& sink, int64 when, int logLevel, const char* text, ...)
{
   va_list args;
   va_start(args, text);
   sink.Log(LogCallbackArgs(when, logLevel, "", "", -1, text, &args));
   va_end(args);
}

// Each sink gets its own fresh copy of the arguments, so that every one can format them.
void SendFormatted(LogCallback& sink, int64 when, int logLevel, const char* fmt, va_list args)
{
   va_list argsCopy;
   va_copy(argsCopy, args);
   sink.Log(LogCallbackArgs(when, logLevel, "", "", -1, fmt, &argsCopy));
   va_end(argsCopy);
}

void SendToCallbacks(int64 when, int logLevel, const char* fmt, va_list args)
{
   LogCallbackTable* table = GetCallbackTable();
   if (table == nullptr) return;

   for (HashtableIterator<LogCallbackRef, Void, LogCallbackRefHashFunctor> iter(*table); iter.HasData(); iter++)
   {
      // Our own reference keeps the callback alive even if it unregisters itself while logging.
      LogCallbackRef cb = iter.GetKey();
      if (cb()) SendFormatted(*cb(), when, logLevel, fmt, args);
   }
}

StatusCode LogAux(bool withPreamble, int logLevel, const char* fmt, va_list args)
{
   if (fmt == nullptr) fmt = "";

   const StatusCode lockRet = LockLog();
   const int64 when         = (int64) time(nullptr);

   char preamble[MAX_LOG_LINE_PREAMBLE_SIZE];
   if (withPreamble)
      (void) GetStandardLogLinePreamble(preamble, LogCallbackArgs(when, logLevel, "", "", -1, "", nullptr));

   DefaultFileLogger& fileLogger = GetDefaultFileLogger();
   if (withPreamble)
   {
      NestCountGuard ncg(_inLogPreamble);
      SendPlainText(fileLogger, when, logLevel, preamble);
   }
   SendFormatted(fileLogger, when, logLevel, fmt, args);

   DefaultConsoleLogger& consoleLogger = GetConsoleLogger();
   if (withPreamble)
   {
      NestCountGuard ncg(_inLogPreamble);
      SendPlainText(consoleLogger, when, logLevel, preamble);
   }
   SendFormatted(consoleLogger, when, logLevel, fmt, args);

   if (lockRet == STATUS_OK)
   {
      SendToCallbacks(when, logLevel, fmt, args);
      (void) UnlockLog();
   }
   return lockRet;
}

}  // anonymous namespace

DefaultFileLogger& GetDefaultFileLogger()
{
   (void) GetConsoleLogger();  // the file logger reports through the console, so that comes first
   alignas(DefaultFileLogger) static unsigned char _storage[sizeof(DefaultFileLogger)];
   static DefaultFileLogger* _fileLogger = MakeDefaultFileLogger(_storage);
   return *_fileLogger;
}

// ---- the entry points ----

StatusCode LogTime(int logLevel, const char* fmt, ...)
{
   va_list args;
   va_start(args, fmt);
   const StatusCode ret = LogAux(true, logLevel, fmt, args);
   va_end(args);
   return ret;
}

StatusCode Log(int logLevel, const char* fmt, ...)
{
   va_list args;
   va_start(args, fmt);
   const StatusCode ret = LogAux(false, logLevel, fmt, args);
   va_end(args);
   return ret;
}

StatusCode LogFlush()
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;

   LogCallbackTable* table = GetCallbackTable();
   if (table)
   {
      for (HashtableIterator<LogCallbackRef, Void, LogCallbackRefHashFunctor> iter(*table); iter.HasData(); iter++)
      {
         LogCallbackRef cb = iter.GetKey();
         if (cb()) cb()->Flush();
      }
   }

   (void) UnlockLog();
   return STATUS_OK;
}

StatusCode PutLogCallback(const LogCallbackRef& cb)
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;
   LogCallbackTable* table = GetCallbackTable();
   const StatusCode ret    = table ? table->PutWithDefault(cb) : STATUS_ERROR;
   (void) UnlockLog();
   return ret;
}

StatusCode RemoveLogCallback(const LogCallbackRef& cb)
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;
   LogCallbackTable* table = GetCallbackTable();
   const StatusCode ret    = table ? table->Remove(cb) : STATUS_ERROR;
   (void) UnlockLog();
   return ret;
}

StatusCode ClearLogCallbacks()
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;
   LogCallbackTable* table = GetCallbackTable();
   if (table) table->Clear();
   (void) UnlockLog();
   return STATUS_OK;
}

StatusCode LockLog()
{
   return _logMutex.Lock();
}
StatusCode UnlockLog()
{
   return _logMutex.Unlock();
}

int GetConsoleLogLevel()
{
   return GetConsoleLogger().GetConsoleLogLevel();
}

StatusCode SetConsoleLogLevel(int logLevel)
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;
   GetConsoleLogger().SetConsoleLogLevel(logLevel);
   (void) LogTime(LOG_LEVEL_DEBUG, "Console logging level set to: %s\n", GetLogLevelName(logLevel));
   (void) UnlockLog();
   return STATUS_OK;
}

int GetMaxLogLevel()
{
   const int consoleLevel = GetConsoleLogLevel();
   const int fileLevel    = GetDefaultFileLogger().GetFileLogLevel();
   return (consoleLevel > fileLevel) ? consoleLevel : fileLevel;
}

int GetStandardLogLinePreamble(char* buffer, uint32 bufferSize, const LogCallbackArgs& a)
{
   if ((buffer == nullptr) || (bufferSize == 0)) return 0;

   const time_t when = (time_t) a.GetWhen();
   struct tm fields;
   if (localtime_r(&when, &fields) == nullptr) memset(&fields, 0, sizeof(fields));

   const int ret = snprintf(buffer, bufferSize, "[%c %02i/%02i %02i:%02i:%02i] ", GetLogLevelName(a.GetLogLevel())[0],
                            fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
   if (ret < 0)
   {
      buffer[0] = '\0';
      return 0;
   }
   return (ret < (int) bufferSize) ? ret : (int) (bufferSize - 1);
}

// ---- LogLineCallback ----

LogLineCallback::LogLineCallback()
   : _writeTo(_buf)
{
   _buf[0]                = '\0';
   _buf[sizeof(_buf) - 1] = '\0';
}

LogLineCallback::~LogLineCallback()
{
   // empty
}

void LogLineCallback::Log(const LogCallbackArgs& a)
{
   char* const bufLast    = &_buf[sizeof(_buf) - 1];  // stays 0 for good
   const size_t spaceLeft = (size_t) (bufLast - _writeTo);

   bool cutOff = false;
   if (a.GetArgList())
   {
      va_list argsCopy;
      va_copy(argsCopy, *a.GetArgList());
      const int count = vsnprintf(_writeTo, spaceLeft, a.GetText(), argsCopy);
      va_end(argsCopy);
      if (count < 0) *_writeTo = '\0';  // a formatting error writes nothing
      else cutOff = ((size_t) count != strlen(_writeTo));
   }
   else
   {
      const size_t textLen   = strlen(a.GetText());
      const size_t numToCopy = (textLen < spaceLeft) ? textLen : (spaceLeft - 1);
      memcpy(_writeTo, a.GetText(), numToCopy);
      _writeTo[numToCopy] = '\0';
      cutOff              = (numToCopy != textLen);
   }

   LogCallbackArgs lineArgs = a;
   lineArgs.SetArgList(nullptr);  // the lines we hand on are finished text

   char* lineStart = _buf;  // start of the text not yet emitted
   bool emittedAny = false;
   for (char* nl = strchr(_writeTo, '\n'); nl != nullptr; nl = strchr(lineStart, '\n'))
   {
      *nl = '\0';
      lineArgs.SetText(lineStart);
      EmitLine(lineArgs);
      lineStart  = nl + 1;
      emittedAny = true;
   }

   if (cutOff)
   {
      // The rest of this call's output is lost; what we have goes out as one line.
      if (*lineStart != '\0')
      {
         lineArgs.SetText(lineStart);
         EmitLine(lineArgs);
      }
      _writeTo = _buf;
      _buf[0]  = '\0';
   }
   else if (emittedAny)
   {
      const size_t restLen = strlen(lineStart);
      memmove(_buf, lineStart, restLen + 1);
      _writeTo = _buf + restLen;
   }
   else _writeTo += strlen(_writeTo);

   _lastLog = lineArgs;
}

void LogLineCallback::Flush()
{
   if (_writeTo > _buf)
   {
      LogCallbackArgs lineArgs = _lastLog;
      lineArgs.SetText(_buf);
      EmitLine(lineArgs);
      _writeTo = _buf;
      _buf[0]  = '\0';
   }
}

// ---- stack traces ----

static const uint32 MAX_STACK_TRACE_DEPTH = 256;

// Fills (frames) and returns the symbols (free() them), or NULL.
static char** CollectStackTrace(uint32 maxDepth, void** frames, int& retNumFrames)
{
   if (maxDepth > MAX_STACK_TRACE_DEPTH) maxDepth = MAX_STACK_TRACE_DEPTH;
   retNumFrames = backtrace(frames, (int) maxDepth);
   return (retNumFrames > 0) ? backtrace_symbols(frames, retNumFrames) : nullptr;
}

StatusCode PrintStackTrace(FILE* file, uint32 maxDepth)
{
   if (file == nullptr) file = stdout;

   void* frames[MAX_STACK_TRACE_DEPTH];
   int numFrames  = 0;
   char** symbols = CollectStackTrace(maxDepth, frames, numFrames);
   if (symbols == nullptr)
   {
      fprintf(file, "PrintStackTrace:  Error, could not generate stack trace!\n");
      return STATUS_ERROR;
   }

   fprintf(file, "--Stack trace follows (%zd frames):\n", (ssize_t) numFrames);
   for (int i = 0; i < numFrames; i++) fprintf(file, "  %s\n", symbols[i]);
   fprintf(file, "--End Stack trace\n");
   free(symbols);
   return STATUS_OK;
}

StatusCode GetStackTrace(String& retStr, uint32 maxDepth)
{
   void* frames[MAX_STACK_TRACE_DEPTH];
   int numFrames  = 0;
   char** symbols = CollectStackTrace(maxDepth, frames, numFrames);
   if (symbols == nullptr) return STATUS_ERROR;

   char header[64];
   snprintf(header, sizeof(header), "--Stack trace follows (%zd frames):", (ssize_t) numFrames);
   retStr += header;
   for (int i = 0; i < numFrames; i++)
   {
      retStr += "\n  ";
      retStr += symbols[i];
   }
   retStr += "\n--End Stack trace\n";
   free(symbols);
   return STATUS_OK;
}

StatusCode LogStackTrace(int logLevel, uint32 maxDepth)
{
   void* frames[MAX_STACK_TRACE_DEPTH];
   int numFrames  = 0;
   char** symbols = CollectStackTrace(maxDepth, frames, numFrames);
   if (symbols == nullptr) return STATUS_ERROR;

   (void) LogTime(logLevel, "--Stack trace follows (%zd frames):\n", (ssize_t) numFrames);
   for (int i = 0; i < numFrames; i++) (void) LogTime(logLevel, "  %s\n", symbols[i]);
   (void) LogTime(logLevel, "--End Stack trace\n");
   free(symbols);
   return STATUS_OK;
}

}  // namespace plovex
