#include "dataio/DataIO.h"

namespace plovex {

uint32 DataIO::ReadFully(void* buffer, uint32 size)
{
   uint8* b    = static_cast<uint8*>(buffer);
   uint32 done = 0;
   while (done < size)
   {
      const int32 got = Read(b + done, size - done);
      if (got < 1) break;
      done += plovexMin((uint32) got, size - done);  // a misbehaving stream must not push us past the end
   }
   return done;
}

uint32 DataIO::WriteFully(const void* buffer, uint32 size)
{
   const uint8* b = static_cast<const uint8*>(buffer);
   uint32 done    = 0;
   while (done < size)
   {
      const int32 put = Write(b + done, size - done);
      if (put < 1) break;
      done += plovexMin((uint32) put, size - done);
   }
   return done;
}

int64 DataIO::GetLength()
{
   const int64 origPos = GetPosition();
   if (origPos < 0) return -1;
   if (Seek(0, IO_SEEK_END) != STATUS_OK) return -1;
   const int64 endPos = GetPosition();
   return (Seek(origPos, IO_SEEK_SET) == STATUS_OK) ? endPos : -1;
}

}  // namespace plovex
