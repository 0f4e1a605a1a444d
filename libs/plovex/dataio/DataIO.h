// The byte-stream interface behind every read and write of the library.
#ifndef PLOVEX_DATAIO_DATAIO_H
#define PLOVEX_DATAIO_DATAIO_H

#include "support/PlovexSupport.h"
#include "util/RefCount.h"
#include "util/TimeUtilityFunctions.h"
#include "dataio/Socket.h"

namespace plovex {

// Seek origins.
enum { IO_SEEK_SET = 0, IO_SEEK_CUR, IO_SEEK_END, NUM_IO_SEEKS };

class DataIO : public RefCountable, private CountedObject<DataIO>
{
public:
   DataIO()
   { /* empty */
   }
   virtual ~DataIO()
   { /* empty */
   }

   // Bytes read or written, or -1 on error.
   virtual int32 Read(void* buffer, uint32 size)        = 0;
   virtual int32 Write(const void* buffer, uint32 size) = 0;

   // whence is IO_SEEK_SET, IO_SEEK_CUR or IO_SEEK_END.
   virtual StatusCode Seek(int64 offset, int whence) = 0;

   // -1 when the position is unknown.
   virtual int64 GetPosition() const = 0;

   virtual uint64 GetOutputStallLimit() const { return TIME_NEVER; }
   virtual void FlushOutput() = 0;
   virtual void Shutdown()    = 0;

   virtual const ConstSocketRef& GetReadSelectSocket() const  = 0;
   virtual const ConstSocketRef& GetWriteSelectSocket() const = 0;

   virtual StatusCode GetReadByteTimeStamp(int32 /*whichByte*/, uint64& /*retStamp*/) const { return STATUS_ERROR; }

   virtual bool HasBufferedOutput() const { return false; }
   virtual void WriteBufferedOutput()
   { /* empty */
   }

   // 0 means "not a packet stream".
   virtual uint32 GetPacketMaximumSize() const { return 0; }

   // Total stream length, found by seeking to the end and back; -1 if unknown.
   // The position is left where it was.
   virtual int64 GetLength();

   // Repeats Read()/Write() until everything is done or a call gives up.
   // A result below size means end of data or error.
   uint32 ReadFully(void* buffer, uint32 size);
   uint32 WriteFully(const void* buffer, uint32 size);

private:
   DataIO(const DataIO&)            = delete;
   DataIO& operator=(const DataIO&) = delete;
};

typedef Ref<DataIO> DataIORef;
typedef ConstRef<DataIO> ConstDataIORef;

}  // namespace plovex

#endif
