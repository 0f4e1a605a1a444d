// The file sink of the logging facility: writes lines up to its level into a log file named
// from a pattern of time tokens, rotates the file at a size limit, gzips closed files when
// asked and keeps at most a given number of log files on disk, deleting the oldest.
// Only regular files are ever rotated, compressed or deleted: a device or FIFO given as the
// log name is just written to. Once the logger has created a file, a new file whose name (or
// its .gz) is already a regular file on disk gets a counter before its extension
// ("app.log" -> "app-1.log", "app-2.log", ...), so rotations within one second lose nothing.
#ifndef PLOVEX_UTIL_DEFAULTFILELOGGER_H
#define PLOVEX_UTIL_DEFAULTFILELOGGER_H

#include "dataio/FileDataIO.h"
#include "util/Logging.h"
#include "util/Queue.h"
#include "util/String.h"

namespace plovex {

class DefaultFileLogger : public LogCallback
{
public:
   DefaultFileLogger();
   // Closes (and compresses, when asked) the open file.
   virtual ~DefaultFileLogger();

   void Log(const LogCallbackArgs& a) override;
   void Flush() override;

   // A text written as a line of its own into every new file; empty (no header) here.
   virtual String GetLogFileHeaderString(const LogCallbackArgs& a) const;

   int GetFileLogLevel() const { return _fileLogLevel; }
   void SetFileLogLevel(int logLevel) { _fileLogLevel = logLevel; }

   const String& GetFileLogName() const { return _prototypeLogFileName; }
   void SetLogFileName(const String& pattern) { _prototypeLogFileName = pattern; }

   uint32 GetMaxLogFileSize() const { return _maxLogFileSize; }
   void SetMaxLogFileSize(uint32 maxSizeBytes) { _maxLogFileSize = maxSizeBytes; }

   uint32 GetMaxNumLogFiles() const { return _maxNumLogFiles; }
   void SetMaxNumLogFiles(uint32 maxNumLogFiles) { _maxNumLogFiles = maxNumLogFiles; }

   bool GetFileCompressionEnabled() const { return _compressionEnabled; }
   void SetFileCompressionEnabled(bool enabled) { _compressionEnabled = enabled; }

   // Opens the file unless one is open; fails for good once an open has failed.
   StatusCode EnsureLogFileCreated(const LogCallbackArgs& a);

   // Closes the open file, compresses it when asked and remembers it as an old file.
   void CloseLogFile();

   // Remembers the existing regular files that match (pattern) as old files, oldest first;
   // returns how many.
   uint32 AddPreExistingLogFiles(const String& pattern);

   // The name of the file now open (empty when none is).
   const String& GetActiveLogFileName() const { return _activeLogFileName; }

   // The old files still remembered, oldest first.
   const Queue<String>& GetOldLogFileNames() const { return _oldLogFileNames; }

   // Asks for the open file to be closed by an exit handler (the process-wide logger, which is
   // never destroyed, sets this).
   void SetCloseAtExit(bool closeAtExit) { _closeAtExit = closeAtExit; }

private:
   DefaultFileLogger(const DefaultFileLogger&)            = delete;
   DefaultFileLogger& operator=(const DefaultFileLogger&) = delete;

   void CompressClosedFile(String& fileName);
   void DeleteOldLogFiles();

   int _fileLogLevel;
   String _prototypeLogFileName;
   uint32 _maxLogFileSize;
   uint32 _maxNumLogFiles;
   bool _compressionEnabled;
   String _activeLogFileName;
   FileDataIO _logFile;
   bool _logFileOpenAttemptFailed;
   Queue<String> _oldLogFileNames;

   uint64 _bytesWritten;  // the file position, without asking the kernel after every line
   bool _inCreate;        // no rotation while a new file is being set up
   bool _inClose;         // lines logged while closing never open a new file
   bool _closeAtExit;
   bool _atExitRegistered;
   bool _activeIsRegularFile;  // a device or FIFO is written to, never rotated, compressed or deleted
   bool _createdAFile;         // from then on a new file never truncates a log file already on disk
};

// The process-wide file logger (built on first use, never destroyed).
DefaultFileLogger& GetDefaultFileLogger();

}  // namespace plovex

#endif
