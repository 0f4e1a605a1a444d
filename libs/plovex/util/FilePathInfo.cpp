#include "util/FilePathInfo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace plovex {

const char* GetFilePathSeparator()
{
   return "/";
}

static uint64 ToMicros(int64 seconds, int64 nanos)
{
   return ((uint64) seconds * 1000000ULL) + (uint64) (nanos / 1000);
}

void FilePathInfo::SetFilePath(const char* optFilePath)
{
   const char sep   = GetFilePathSeparator()[0];
   const size_t len = optFilePath ? strlen(optFilePath) : 0;

   // "/" alone stays as it is: without its separator the root would read as missing.
   if ((len > 1) && (optFilePath[len - 1] == sep))
   {
      char* copy = PlovexNewArray<char>(len);
      if (copy)
      {
         memcpy(copy, optFilePath, len - 1);
         copy[len - 1] = '\0';
         SetFilePathAux(copy);
         delete[] copy;
         return;
      }
      PLOVEX_WARN_OUT_OF_MEMORY;  // go on with the path as given
   }
   SetFilePathAux(optFilePath);
}

void FilePathInfo::SetFilePathAux(const char* path)
{
   Reset();
   if (path == nullptr) return;

   struct statx sx;
   if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0)
   {
      SetFromMode(sx.stx_mode);
      _size  = sx.stx_size;
      _atime = ToMicros(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
      _mtime = ToMicros(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
      // Some file systems claim a birth time and report zero: that is no birth time either.
      const bool hasBirthTime =
         ((sx.stx_mask & STATX_BTIME) != 0) && ((sx.stx_btime.tv_sec != 0) || (sx.stx_btime.tv_nsec != 0));
      _ctime = hasBirthTime ? ToMicros(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                            : ToMicros(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
   }
   else
   {
      // An old kernel (ENOSYS) or a container's system-call filter (EPERM) refuses statx()
      // outright; stat() still knows everything but the birth time.
      if ((errno != ENOSYS) && (errno != EPERM)) return;
      struct stat st;
      if (stat(path, &st) != 0) return;
      SetFromMode(st.st_mode);
      _size  = (uint64) st.st_size;
      _atime = ToMicros(st.st_atim.tv_sec, st.st_atim.tv_nsec);
      _mtime = ToMicros(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
      _ctime = ToMicros(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
   }

   struct stat ls;
   if ((lstat(path, &ls) == 0) && (S_ISLNK(ls.st_mode))) _flags |= FLAG_SYMLINK;
}

void FilePathInfo::SetFromMode(uint32 mode)
{
   _flags |= FLAG_EXISTS;
   if (S_ISDIR(mode)) _flags |= FLAG_DIRECTORY;
   if (S_ISREG(mode)) _flags |= FLAG_REGULAR_FILE;
}

}  // namespace plovex
