// A snapshot of what stat()/lstat() say about one path.
//
// The creation time is the file's birth time as statx() reports it (STATX_BTIME).  Where the
// file system keeps no birth time (or reports it as zero), the status-change time (st_ctime) stands in for it: it is
// the closest thing Linux has, and for a file written once (a log file) it is its creation.  Where
// statx() itself is refused (ENOSYS, EPERM), stat() answers instead, with the same stand-in.
#ifndef PLOVEX_UTIL_FILEPATHINFO_H
#define PLOVEX_UTIL_FILEPATHINFO_H

#include "support/PlovexSupport.h"

namespace plovex {

// The separator between the clauses of a file path.
const char* GetFilePathSeparator();

class FilePathInfo
{
public:
   FilePathInfo() { Reset(); }

   // Describes (optFilePath); NULL describes nothing.
   explicit FilePathInfo(const char* optFilePath) { SetFilePath(optFilePath); }

   FilePathInfo(bool exists, bool isRegularFile, bool isDirectory, bool isSymLink, uint64 fileSizeBytes,
                uint64 accessTime, uint64 creationTime, uint64 modificationTime)
      : _flags((exists ? FLAG_EXISTS : 0) | (isRegularFile ? FLAG_REGULAR_FILE : 0) |
               (isDirectory ? FLAG_DIRECTORY : 0) | (isSymLink ? FLAG_SYMLINK : 0))
      , _size(fileSizeBytes)
      , _atime(accessTime)
      , _ctime(creationTime)
      , _mtime(modificationTime)
   { /* empty */
   }

   // A trailing separator is ignored, except on a path that is nothing but the separator.
   void SetFilePath(const char* optFilePath);

   void Reset()
   {
      _flags = 0;
      _size = _atime = _ctime = _mtime = 0;
   }

   bool Exists() const { return (_flags & FLAG_EXISTS) != 0; }
   bool IsRegularFile() const { return (_flags & FLAG_REGULAR_FILE) != 0; }
   bool IsDirectory() const { return (_flags & FLAG_DIRECTORY) != 0; }
   bool IsSymLink() const { return (_flags & FLAG_SYMLINK) != 0; }

   uint32 GetFlags() const { return _flags; }
   uint64 GetFileSize() const { return _size; }

   // Microseconds since 1970.
   uint64 GetAccessTime() const { return _atime; }
   uint64 GetCreationTime() const { return _ctime; }
   uint64 GetModificationTime() const { return _mtime; }

   enum { FLAG_EXISTS = (1 << 0), FLAG_REGULAR_FILE = (1 << 1), FLAG_DIRECTORY = (1 << 2), FLAG_SYMLINK = (1 << 3) };

private:
   void SetFilePathAux(const char* path);
   void SetFromMode(uint32 mode);  // the exists flag and the type flags (stx_mode or st_mode)

   uint32 _flags;
   uint64 _size;
   uint64 _atime;
   uint64 _ctime;
   uint64 _mtime;
};

}  // namespace plovex

#endif
