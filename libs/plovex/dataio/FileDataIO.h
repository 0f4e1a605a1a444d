// DataIO over a C stdio file.  The FileDataIO owns its FILE and closes it.
#ifndef PLOVEX_DATAIO_FILEDATAIO_H
#define PLOVEX_DATAIO_FILEDATAIO_H

#include <cstdio>

#include "dataio/DataIO.h"

namespace plovex {

class FileDataIO : public DataIO, private CountedObject<FileDataIO>
{
public:
   // (file) may be NULL; we take ownership of it.
   explicit FileDataIO(FILE* file = nullptr)
      : _file(file)
   { /* empty */
   }
   virtual ~FileDataIO();

   int32 Read(void* buffer, uint32 size) override;
   int32 Write(const void* buffer, uint32 size) override;
   StatusCode Seek(int64 offset, int whence) override;
   int64 GetPosition() const override;
   void FlushOutput() override;
   void Shutdown() override;

   const ConstSocketRef& GetReadSelectSocket() const override { return GetNullSocket(); }
   const ConstSocketRef& GetWriteSelectSocket() const override { return GetNullSocket(); }

   FILE* GetFile() const { return _file; }

   // Closes the current file first.
   void SetFile(FILE* file);

private:
   FILE* _file;
};

typedef Ref<FileDataIO> FileDataIORef;

}  // namespace plovex

#endif
