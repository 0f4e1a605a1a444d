#include "dataio/FileDataIO.h"

namespace plovex {

FileDataIO::~FileDataIO()
{
   Shutdown();
}

int32 FileDataIO::Read(void* buffer, uint32 size)
{
   if (_file == nullptr) return -1;
   // Never ask for more than an int32 result can report.
   const size_t want = plovexMin(size, (uint32) 0x7FFFFFFF);
   const size_t got  = fread(buffer, 1, want, _file);
   return (got < 1) ? -1 : (int32) got;
}

int32 FileDataIO::Write(const void* buffer, uint32 size)
{
   if (_file == nullptr) return -1;
   const size_t want = plovexMin(size, (uint32) 0x7FFFFFFF);
   const size_t put  = fwrite(buffer, 1, want, _file);
   return (put < 1) ? -1 : (int32) put;
}

StatusCode FileDataIO::Seek(int64 offset, int whence)
{
   if (_file == nullptr) return STATUS_ERROR;

   int origin;
   switch (whence)
   {
   case IO_SEEK_SET: origin = SEEK_SET; break;
   case IO_SEEK_CUR: origin = SEEK_CUR; break;
   case IO_SEEK_END: origin = SEEK_END; break;
   default: return STATUS_ERROR;
   }
   return (fseeko(_file, (off_t) offset, origin) == 0) ? STATUS_OK : STATUS_ERROR;
}

int64 FileDataIO::GetPosition() const
{
   return _file ? (int64) ftello(_file) : -1;
}

void FileDataIO::FlushOutput()
{
   if (_file) fflush(_file);
}

void FileDataIO::Shutdown()
{
   if (_file)
   {
      fclose(_file);
      _file = nullptr;
   }
}

void FileDataIO::SetFile(FILE* file)
{
   if (file == _file) return;  // closing it first would leave us holding a closed FILE
   Shutdown();
   _file = file;
}

}  // namespace plovex
