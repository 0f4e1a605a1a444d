#include "util/Directory.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace plovex {

// A fresh NUL-terminated copy of the first (len) characters of (s), or NULL (reported).
static char* CopyPrefix(const char* s, size_t len)
{
   char* copy = PlovexNewArray<char>(len + 1);
   if (copy == nullptr)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return nullptr;
   }
   memcpy(copy, s, len);
   copy[len] = '\0';
   return copy;
}

StatusCode Directory::SetDir(const char* dirPath)
{
   Reset();
   if (dirPath == nullptr) return STATUS_OK;

   const char sep    = GetFilePathSeparator()[0];
   const size_t len  = strlen(dirPath);
   const bool hasSep = ((len > 0) && (dirPath[len - 1] == sep));
   _path             = PlovexNewArray<char>(len + (hasSep ? 1 : 2));
   if (_path == nullptr)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return STATUS_ERROR;
   }
   memcpy(_path, dirPath, len);
   if (!hasSep) _path[len] = sep;
   _path[len + (hasSep ? 0 : 1)] = '\0';

   _dir = opendir(dirPath);
   if (_dir == nullptr)
   {
      Reset();
      return STATUS_ERROR;
   }

   (*this)++;
   return STATUS_OK;
}

void Directory::operator++(int)
{
   struct dirent* entry = _dir ? readdir(_dir) : nullptr;
   _currentFileName     = entry ? entry->d_name : nullptr;
}

void Directory::Rewind()
{
   if (_dir == nullptr) return;
   rewinddir(_dir);
   (*this)++;
}

void Directory::Reset()
{
   delete[] _path;
   _path = nullptr;
   if (_dir)
   {
      (void) closedir(_dir);
      _dir = nullptr;
   }
   _currentFileName = nullptr;
}

bool Directory::Exists(const char* dirPath)
{
   if (dirPath == nullptr) return false;
   Directory d;
   return (d.SetDir(dirPath) == STATUS_OK);
}

StatusCode Directory::MakeDirectory(const char* dirPath, bool forceCreateParentDirectoriesIfNecessary,
                                    bool errorIfAlreadyExists)
{
   if (dirPath == nullptr) return STATUS_ERROR;

   if (forceCreateParentDirectoriesIfNecessary)
   {
      // A separator in the first place is the root's, which is never ours to create.
      const char* lastSep = strrchr(dirPath, GetFilePathSeparator()[0]);
      if ((lastSep != nullptr) && (lastSep > dirPath))
      {
         char* parent = CopyPrefix(dirPath, (size_t) (lastSep - dirPath));
         if (parent == nullptr) return STATUS_ERROR;
         const StatusCode ret = Exists(parent) ? STATUS_OK : MakeDirectory(parent, true, false);
         delete[] parent;
         if (ret != STATUS_OK) return ret;
      }
   }

   if (mkdir(dirPath, 0777) == 0) return STATUS_OK;
   return ((errorIfAlreadyExists == false) && (errno == EEXIST)) ? STATUS_OK : STATUS_ERROR;
}

StatusCode Directory::MakeDirectoryForFile(const char* filePath)
{
   if (filePath == nullptr) return STATUS_ERROR;

   const char* lastSep = strrchr(filePath, GetFilePathSeparator()[0]);
   if (lastSep == nullptr) return STATUS_OK;

   // A file right under the root lives in "/", not in "" (which mkdir() could never make).
   char* dir = CopyPrefix(filePath, (lastSep == filePath) ? 1 : (size_t) (lastSep - filePath));
   if (dir == nullptr) return STATUS_ERROR;
   const StatusCode ret = MakeDirectory(dir, true, false);
   delete[] dir;
   return ret;
}

// STATUS_OK with (retIsLink) true when (dirPath), read without its trailing separators (which
// would make the system look through a link), is a symbolic link that we then removed.
static StatusCode UnlinkIfSymbolicLink(const char* dirPath, bool& retIsLink)
{
   retIsLink      = false;
   const char sep = GetFilePathSeparator()[0];
   size_t len     = strlen(dirPath);
   while ((len > 1) && (dirPath[len - 1] == sep)) len--;

   char* path = CopyPrefix(dirPath, len);
   if (path == nullptr) return STATUS_ERROR;
   struct stat st;
   retIsLink            = ((lstat(path, &st) == 0) && (S_ISLNK(st.st_mode)));
   const StatusCode ret = ((retIsLink == false) || (unlink(path) == 0)) ? STATUS_OK : STATUS_ERROR;
   delete[] path;
   return ret;
}

StatusCode Directory::DeleteDirectory(const char* dirPath, bool deleteContents)
{
   if (dirPath == nullptr) return STATUS_ERROR;

   if (deleteContents)
   {
      // A link given as the path goes as a link: its target's contents are not ours to delete.
      bool isLink;
      const StatusCode linkRet = UnlinkIfSymbolicLink(dirPath, isLink);
      if ((isLink) || (linkRet != STATUS_OK)) return linkRet;

      Directory d;
      if (d.SetDir(dirPath) != STATUS_OK) return STATUS_ERROR;

      const char sep      = GetFilePathSeparator()[0];
      const size_t dirLen = strlen(dirPath);
      const bool hasSep   = ((dirLen > 0) && (dirPath[dirLen - 1] == sep));
      for (const char* name; (name = d.GetCurrentFileName()) != nullptr; d++)
      {
         if ((strcmp(name, ".") == 0) || (strcmp(name, "..") == 0)) continue;

         const size_t nameLen = strlen(name);
         char* entry          = PlovexNewArray<char>(dirLen + 1 + nameLen + 1);
         if (entry == nullptr)
         {
            PLOVEX_WARN_OUT_OF_MEMORY;
            return STATUS_ERROR;
         }
         memcpy(entry, dirPath, dirLen);
         size_t pos = dirLen;
         if (!hasSep) entry[pos++] = sep;
         memcpy(entry + pos, name, nameLen + 1);

         // unlink() takes files and symbolic links (never their targets); what it refuses is a directory.
         const StatusCode ret = (unlink(entry) == 0) ? STATUS_OK : DeleteDirectory(entry, true);
         delete[] entry;
         if (ret != STATUS_OK) return ret;
      }
   }

   return (rmdir(dirPath) == 0) ? STATUS_OK : STATUS_ERROR;
}

}  // namespace plovex
