// An iterator over the entries of one directory, with helpers that create a directory
// (with its parents) or delete one (with its contents).
#ifndef PLOVEX_UTIL_DIRECTORY_H
#define PLOVEX_UTIL_DIRECTORY_H

#include <dirent.h>

#include "support/PlovexSupport.h"
#include "util/RefCount.h"
#include "util/FilePathInfo.h"

namespace plovex {

class Directory : public RefCountable, private CountedObject<Directory>
{
public:
   Directory()
      : _path(nullptr)
      , _dir(nullptr)
      , _currentFileName(nullptr)
   { /* empty */
   }
   explicit Directory(const char* dirPath)
      : _path(nullptr)
      , _dir(nullptr)
      , _currentFileName(nullptr)
   {
      (void) SetDir(dirPath);
   }
   virtual ~Directory() { Reset(); }

   // Opens (dirPath) and makes its first entry current.  NULL leaves the object empty and succeeds.
   StatusCode SetDir(const char* dirPath);

   bool IsValid() const { return (_dir != nullptr); }

   // The current entry's name ("." and ".." included), or NULL after the last.
   const char* GetCurrentFileName() const { return _currentFileName; }

   void operator++(int);
   void Rewind();
   void Reset();

   // The path as given, always ending with the separator; NULL when empty.
   const char* GetPath() const { return _path; }

   // True when (dirPath) names a directory that can be opened.
   static bool Exists(const char* dirPath);

   static StatusCode MakeDirectory(const char* dirPath, bool forceCreateParentDirectoriesIfNecessary,
                                   bool errorIfAlreadyExists = false);
   // Creates the directory that (filePath) would sit in; a path without a separator needs none.
   static StatusCode MakeDirectoryForFile(const char* filePath);
   // (deleteContents) removes everything inside first; symbolic links are removed, never followed.
   // With it, a link given as (dirPath) (trailing separators or not) is removed as a link, and
   // that is success; without it, rmdir() refuses a link.
   static StatusCode DeleteDirectory(const char* dirPath, bool deleteContents);

private:
   Directory(const Directory&)            = delete;
   Directory& operator=(const Directory&) = delete;

   char* _path;
   DIR* _dir;
   const char* _currentFileName;
};

typedef Ref<Directory> DirectoryRef;

}  // namespace plovex

#endif
