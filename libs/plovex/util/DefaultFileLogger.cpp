#include "util/DefaultFileLogger.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/Directory.h"
#include "util/FilePathInfo.h"
#include "util/StringMatcher.h"
#include "util/TimeUtilityFunctions.h"

namespace plovex {

static const uint32 COMPRESSION_CHUNK_SIZE = 128 * 1024;

static void CloseDefaultFileLoggerAtExit()
{
   GetDefaultFileLogger().CloseLogFile();
}

// True when a new file called (name) would truncate or shadow a log file on disk: the name is
// a regular file, or something is there under its .gz name. A device or FIFO of that name is
// written to in place.
static bool IsLogFileNameTaken(const String& name)
{
   struct stat st;
   if (stat(name(), &st) == 0) return S_ISREG(st.st_mode);
   return (lstat((name + ".gz")(), &st) == 0);
}

// (name) with "-(counter)" before its extension: "logs/app.log" -> "logs/app-2.log". A name
// without an extension (or a hidden one such as ".log") gets the counter at its end.
static String WithCounter(const String& name, uint32 counter)
{
   const int32 baseStart = name.LastIndexOf(GetFilePathSeparator()[0]) + 1;
   const int32 dot       = name.LastIndexOf('.');
   char suffix[16];
   snprintf(suffix, sizeof(suffix), "-%u", counter);
   if (dot > baseStart) return name.Substring(0, (uint32) dot) + suffix + name.Substring((uint32) dot);
   return name + suffix;
}

// (name) itself unless that is taken, else the first counted form of it that is free.
static String UnusedLogFileName(const String& name)
{
   if (IsLogFileNameTaken(name) == false) return name;
   for (uint32 counter = 1; counter < 100000; counter++)
   {
      const String candidate = WithCounter(name, counter);
      if (candidate.IsEmpty()) break;  // out of memory
      if (IsLogFileNameTaken(candidate) == false) return candidate;
   }
   return name;  // nothing free: truncate, as a first file does
}

DefaultFileLogger::DefaultFileLogger()
   : _fileLogLevel(LOG_LEVEL_NONE)
   , _maxLogFileSize(MUINT32_MAX)
   , _maxNumLogFiles(MUINT32_MAX)
   , _compressionEnabled(false)
   , _logFileOpenAttemptFailed(false)
   , _bytesWritten(0)
   , _inCreate(false)
   , _inClose(false)
   , _closeAtExit(false)
   , _atExitRegistered(false)
   , _activeIsRegularFile(false)
   , _createdAFile(false)
{
   // empty
}

DefaultFileLogger::~DefaultFileLogger()
{
   CloseLogFile();
}

String DefaultFileLogger::GetLogFileHeaderString(const LogCallbackArgs&) const
{
   return String();
}

void DefaultFileLogger::Log(const LogCallbackArgs& a)
{
   if ((a.GetLogLevel() > _fileLogLevel) || (EnsureLogFileCreated(a) != STATUS_OK)) return;

   FILE* f = _logFile.GetFile();
   int numWritten;
   if (a.GetArgList())
   {
      va_list argsCopy;
      va_copy(argsCopy, *a.GetArgList());
      numWritten = vfprintf(f, a.GetText(), argsCopy);
      va_end(argsCopy);
   }
   else numWritten = fputs(a.GetText(), f) >= 0 ? (int) strlen(a.GetText()) : -1;
   if (numWritten > 0) _bytesWritten += (uint64) numWritten;

   // A prefix is always followed at once by its text, so one flush per line is enough.
   const bool inPreamble = _inLogPreamble.IsInBatch();
   if (inPreamble) return;
   fflush(f);

   // No rotation while a file is being created: its own "Created" line could otherwise
   // exceed a small limit and rotate again, without end. A device or FIFO is never rotated.
   if ((_maxLogFileSize == MUINT32_MAX) || (_inCreate) || (_activeIsRegularFile == false) ||
       (_bytesWritten < _maxLogFileSize))
      return;

   const uint32 savedMax = _maxLogFileSize;
   _maxLogFileSize       = MUINT32_MAX;
   CloseLogFile();
   _maxLogFileSize = savedMax;
   (void) EnsureLogFileCreated(a);
}

void DefaultFileLogger::Flush()
{
   _logFile.FlushOutput();
}

StatusCode DefaultFileLogger::EnsureLogFileCreated(const LogCallbackArgs& a)
{
   if (_logFile.GetFile()) return STATUS_OK;
   if ((_logFileOpenAttemptFailed) || (_inClose)) return STATUS_ERROR;

   const String pattern = _prototypeLogFileName.HasChars() ? _prototypeLogFileName : String("%f.log");
   HumanReadableTimeValues v;
   String name = (GetHumanReadableTimeValues(SecondsToMicros(a.GetWhen()), v, TIMEZONE_UTC) == STATUS_OK)
                    ? v.ExpandTokens(pattern)
                    : pattern;

   // The first file truncates its name as it always has; later ones (rotations within one
   // second, a pattern without time tokens) must not truncate the files this logger wrote.
   if (_createdAFile) name = UnusedLogFileName(name);

   FILE* f = fopen(name(), "w");
   if (f == nullptr)
   {
      _activeLogFileName.Clear();
      _logFileOpenAttemptFailed = true;
      (void) LogTime(LOG_LEVEL_ERRORS, "Failed to open Log file [%s], logging to file is now disabled.\n", name());
      return STATUS_ERROR;
   }

   struct stat st;
   _activeIsRegularFile = ((fstat(fileno(f), &st) == 0) && (S_ISREG(st.st_mode)));
   _createdAFile        = true;
   _logFile.SetFile(f);
   _activeLogFileName = name;
   _bytesWritten      = 0;
   if ((_closeAtExit) && (!_atExitRegistered)) _atExitRegistered = (atexit(CloseDefaultFileLoggerAtExit) == 0);

   const bool wasInCreate = _inCreate;
   _inCreate              = true;
   (void) LogTime(LOG_LEVEL_DEBUG, "Created Log file [%s]\n", name());
   if (_activeIsRegularFile == false)
      (void) LogTime(
         LOG_LEVEL_DEBUG,
         "Log file [%s] is not a regular file: it is written to, but never rotated, compressed or deleted.\n", name());

   DeleteOldLogFiles();

   const String header = GetLogFileHeaderString(a);
   if ((header.HasChars()) && (_logFile.GetFile()))
   {
      const int n = fprintf(_logFile.GetFile(), "%s\n", header());
      if (n > 0) _bytesWritten += (uint64) n;
      fflush(_logFile.GetFile());
   }
   _inCreate = wasInCreate;

   return _logFile.GetFile() ? STATUS_OK : STATUS_ERROR;
}

void DefaultFileLogger::DeleteOldLogFiles()
{
   struct stat openSt;
   const bool haveOpen = ((_logFile.GetFile() != nullptr) && (fstat(fileno(_logFile.GetFile()), &openSt) == 0));
   while ((_oldLogFileNames.HasItems()) && (_oldLogFileNames.GetNumItems() >= _maxNumLogFiles))
   {
      const String oldName = _oldLogFileNames.Head();
      (void) _oldLogFileNames.RemoveHead();

      // Never the file now open (it comes back on the list when it is closed), and nothing but
      // a regular file or a link.
      struct stat st;
      if (lstat(oldName(), &st) == 0)
      {
         if ((haveOpen) && (st.st_dev == openSt.st_dev) && (st.st_ino == openSt.st_ino)) continue;
         if ((S_ISREG(st.st_mode) == false) && (S_ISLNK(st.st_mode) == false))
         {
            (void) LogTime(LOG_LEVEL_WARNINGS, "Old Log file [%s] is not a regular file, leaving it in place.\n",
                           oldName());
            continue;
         }
      }
      if (unlink(oldName()) == 0) (void) LogTime(LOG_LEVEL_DEBUG, "Deleted old Log file [%s]\n", oldName());
      else if (errno != ENOENT) (void) LogTime(LOG_LEVEL_ERRORS, "Error deleting old Log file [%s]\n", oldName());
   }
}

void DefaultFileLogger::CloseLogFile()
{
   if ((_logFile.GetFile() == nullptr) || (_inClose)) return;

   _inClose = true;

   // The "Closing" line goes into the file still open and must not rotate it.
   const uint32 savedMax = _maxLogFileSize;
   _maxLogFileSize       = MUINT32_MAX;
   (void) LogTime(LOG_LEVEL_DEBUG, "Closing Log file [%s]\n", _activeLogFileName());
   _maxLogFileSize = savedMax;

   String fileName = _activeLogFileName;
   _activeLogFileName.Clear();
   _logFile.Shutdown();

   if (_activeIsRegularFile)
   {
      if (_compressionEnabled) CompressClosedFile(fileName);
      if (_maxNumLogFiles != MUINT32_MAX) (void) _oldLogFileNames.AddTail(fileName);
   }
   _activeIsRegularFile = false;

   _inClose = false;
}

void DefaultFileLogger::CompressClosedFile(String& fileName)
{
   FILE* in = fopen(fileName(), "rb");
   if (in == nullptr)
   {
      (void) LogTime(LOG_LEVEL_ERRORS, "Could not reopen Log file [%s] to compress it!\n", fileName());
      return;
   }
   FileDataIO inIO(in);

   // Something other than a regular file under the .gz name is never written into (nor deleted
   // after a failed compression).
   const String gzName = fileName + ".gz";
   struct stat st;
   const bool gzIsNotAFile = ((stat(gzName(), &st) == 0) && (S_ISREG(st.st_mode) == false));
   gzFile gz               = gzIsNotAFile ? nullptr : gzopen(gzName(), "wb9");
   if (gz == nullptr)
   {
      (void) LogTime(LOG_LEVEL_ERRORS, "Could not open compressed Log file [%s]!\n", gzName());
      return;
   }

   bool failed = false;
   uint8* buf  = PlovexNewArray<uint8>(COMPRESSION_CHUNK_SIZE);
   if (buf)
   {
      while (true)
      {
         const int32 numRead = inIO.Read(buf, COMPRESSION_CHUNK_SIZE);
         if (numRead < 1) break;
         if (gzwrite(gz, buf, (unsigned) numRead) < 1)
         {
            failed = true;
            break;
         }
      }
      delete[] buf;
   }
   else
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      failed = true;
   }

   // A read error or a failed close would leave a cut-off .gz: keep the plain file then.
   if (ferror(in)) failed = true;
   if (gzclose(gz) != Z_OK) failed = true;

   if (failed == false)
   {
      inIO.Shutdown();
      if (unlink(fileName()) != 0)
         (void) LogTime(LOG_LEVEL_ERRORS, "Error deleting log file [%s] after compressing it to [%s]!\n", fileName(),
                        gzName());
      fileName = gzName;
   }
   else if (unlink(gzName()) != 0)
      (void) LogTime(LOG_LEVEL_ERRORS, "Error deleting gzip'd log file [%s] after compression failed!\n", gzName());
}

namespace {

struct OldLogFile
{
   OldLogFile()
      : _creationTime(0)
   { /* empty */
   }
   OldLogFile(const String& name, uint64 creationTime)
      : _name(name)
      , _creationTime(creationTime)
   { /* empty */
   }

   String _name;
   uint64 _creationTime;
};

}  // anonymous namespace

uint32 DefaultFileLogger::AddPreExistingLogFiles(const String& pattern)
{
   const char* sep     = GetFilePathSeparator();
   const int32 lastSep = pattern.LastIndexOf(sep[0]);
   const String dirName =
      (lastSep < 0) ? String(".") : ((lastSep == 0) ? String(sep) : pattern.Substring(0, (uint32) lastSep));
   const String filePattern = (lastSep < 0) ? pattern : pattern.Substring((uint32) (lastSep + 1));
   if (filePattern.IsEmpty()) return 0;

   StringMatcher sm;
   if (sm.SetPattern(filePattern, true) != STATUS_OK) return 0;

   Directory d(dirName());
   if (d.IsValid() == false) return 0;

   Queue<OldLogFile> found;
   for (const char* fn; (fn = d.GetCurrentFileName()) != nullptr; d++)
   {
      if (sm.Match(fn) == false) continue;

      String fullName = dirName;
      if (fullName.EndsWith(sep[0]) == false) fullName += sep;
      fullName += fn;

      const FilePathInfo fpi(fullName());
      if ((fpi.Exists() == false) || (fpi.IsRegularFile() == false)) continue;

      // Insertion sort keeps files with equal times in listing order.
      uint32 pos = found.GetNumItems();
      while ((pos > 0) && (found[pos - 1]._creationTime > fpi.GetCreationTime())) pos--;
      if (found.AddTail(OldLogFile(fullName, fpi.GetCreationTime())) != STATUS_OK)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         break;
      }
      for (uint32 i = found.GetNumItems() - 1; i > pos; i--) found[i] = found[i - 1];
      found[pos] = OldLogFile(fullName, fpi.GetCreationTime());
   }

   uint32 numAdded = 0;
   for (uint32 i = 0; i < found.GetNumItems(); i++)
   {
      if (_oldLogFileNames.AddTail(found[i]._name) != STATUS_OK)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         break;
      }
      numAdded++;
   }
   return numAdded;
}

// ---- the global setters and getters ----

StatusCode SetFileLogName(const String& logName)
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;
   GetDefaultFileLogger().SetLogFileName(logName);
   (void) LogTime(LOG_LEVEL_DEBUG, "File log name set to: %s\n", logName());
   (void) UnlockLog();
   return STATUS_OK;
}

StatusCode SetOldLogFilesPattern(const String& pattern)
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;
   const uint32 numMatched = GetDefaultFileLogger().AddPreExistingLogFiles(pattern);
   (void) LogTime(LOG_LEVEL_DEBUG, "Old Log Files pattern set to: [%s] (%u files matched)\n", pattern(), numMatched);
   (void) UnlockLog();
   return STATUS_OK;
}

StatusCode SetFileLogMaximumSize(uint32 maxSizeBytes)
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;
   GetDefaultFileLogger().SetMaxLogFileSize(maxSizeBytes);
   if (maxSizeBytes == MUINT32_MAX) (void) LogTime(LOG_LEVEL_DEBUG, "File log maximum size set to: (unlimited).\n");
   else (void) LogTime(LOG_LEVEL_DEBUG, "File log maximum size set to: %u bytes.\n", maxSizeBytes);
   (void) UnlockLog();
   return STATUS_OK;
}

StatusCode SetMaxNumLogFiles(uint32 maxNumLogFiles)
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;
   GetDefaultFileLogger().SetMaxNumLogFiles(maxNumLogFiles);
   if (maxNumLogFiles == MUINT32_MAX)
      (void) LogTime(LOG_LEVEL_DEBUG, "Maximum number of log files set to: (unlimited).\n");
   else (void) LogTime(LOG_LEVEL_DEBUG, "Maximum number of log files to: %u\n", maxNumLogFiles);
   (void) UnlockLog();
   return STATUS_OK;
}

StatusCode SetFileLogCompressionEnabled(bool enable)
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;
   GetDefaultFileLogger().SetFileCompressionEnabled(enable);
   (void) LogTime(LOG_LEVEL_DEBUG, "File log compression %s.\n", enable ? "enabled" : "disabled");
   (void) UnlockLog();
   return STATUS_OK;
}

StatusCode SetFileLogLevel(int logLevel)
{
   if (LockLog() != STATUS_OK) return STATUS_ERROR;
   GetDefaultFileLogger().SetFileLogLevel(logLevel);
   (void) LogTime(LOG_LEVEL_DEBUG, "File logging level set to: %s\n", GetLogLevelName(logLevel));
   (void) UnlockLog();
   return STATUS_OK;
}

int GetFileLogLevel()
{
   return GetDefaultFileLogger().GetFileLogLevel();
}
String GetFileLogName()
{
   return GetDefaultFileLogger().GetFileLogName();
}
uint32 GetFileLogMaximumSize()
{
   return GetDefaultFileLogger().GetMaxLogFileSize();
}
uint32 GetMaxNumLogFiles()
{
   return GetDefaultFileLogger().GetMaxNumLogFiles();
}
bool GetFileLogCompressionEnabled()
{
   return GetDefaultFileLogger().GetFileCompressionEnabled();
}

}  // namespace plovex
