#include "dataio/Flattenable.h"

#include <cstring>

#include "dataio/DataIO.h"
#include "util/ByteBuffer.h"

namespace plovex {

// Flattened forms up to this size go through the stack instead of the heap.
static const uint32 LOCAL_FLAT_BUFFER_SIZE = 256;

namespace {

// A scratch block: the local array when it is big enough, else the heap.
class ScratchBytes
{
public:
   explicit ScratchBytes(uint32 numBytes)
      : _bytes((numBytes <= LOCAL_FLAT_BUFFER_SIZE) ? _local : static_cast<uint8*>(PlovexMalloc(numBytes)))
   {
      if (_bytes == nullptr) PLOVEX_WARN_OUT_OF_MEMORY;
   }
   ~ScratchBytes()
   {
      if (_bytes != _local) PlovexFree(_bytes);
   }

   uint8* GetBytes() const { return _bytes; }

private:
   ScratchBytes(const ScratchBytes&)            = delete;
   ScratchBytes& operator=(const ScratchBytes&) = delete;

   uint8 _local[LOCAL_FLAT_BUFFER_SIZE];
   uint8* _bytes;
};

}  // namespace

StatusCode Flattenable::FlattenToDataIO(DataIO& outputStream, bool addSizeHeader) const
{
   const uint32 flatSize = FlattenedSize();
   const uint64 total    = (uint64) flatSize + (addSizeHeader ? sizeof(uint32) : 0);
   if (total > (uint64) MUINT32_MAX) return STATUS_ERROR;  // a header could not describe it

   ScratchBytes scratch((uint32) total);
   uint8* bytes = scratch.GetBytes();
   if (bytes == nullptr) return STATUS_ERROR;

   uint8* flatStart = bytes;
   if (addSizeHeader)
   {
      // The header is always little-endian.
      bytes[0] = (uint8) (flatSize);
      bytes[1] = (uint8) (flatSize >> 8);
      bytes[2] = (uint8) (flatSize >> 16);
      bytes[3] = (uint8) (flatSize >> 24);
      flatStart += sizeof(uint32);
   }
   Flatten(flatStart);

   return (outputStream.WriteFully(bytes, (uint32) total) == (uint32) total) ? STATUS_OK : STATUS_ERROR;
}

StatusCode Flattenable::UnflattenFromDataIO(DataIO& inputStream, int32 optReadSize, uint32 optMaxReadSize)
{
   uint32 readSize;
   if (optReadSize < 0)
   {
      uint8 header[sizeof(uint32)];
      if (inputStream.ReadFully(header, sizeof(header)) != sizeof(header)) return STATUS_ERROR;
      readSize = ((uint32) header[0]) | (((uint32) header[1]) << 8) | (((uint32) header[2]) << 16) |
                 (((uint32) header[3]) << 24);
      if (readSize > optMaxReadSize) return STATUS_ERROR;  // refused before we allocate anything for it
   }
   else readSize = (uint32) optReadSize;

   ScratchBytes scratch(readSize);
   uint8* bytes = scratch.GetBytes();
   if (bytes == nullptr) return STATUS_ERROR;

   if (inputStream.ReadFully(bytes, readSize) != readSize) return STATUS_ERROR;
   return Unflatten(bytes, readSize);
}

StatusCode Flattenable::CopyFromImplementation(const Flattenable& copyFrom)
{
   const uint32 flatSize = copyFrom.FlattenedSize();
   ScratchBytes scratch(flatSize);
   uint8* bytes = scratch.GetBytes();
   if (bytes == nullptr) return STATUS_ERROR;

   copyFrom.Flatten(bytes);
   return Unflatten(bytes, flatSize);
}

Ref<ByteBuffer> Flattenable::FlattenToByteBuffer() const
{
   Ref<ByteBuffer> ret = GetByteBufferFromPool(FlattenedSize());
   if ((ret()) && (ret()->GetNumBytes() > 0)) Flatten(ret()->GetBuffer());
   return ret;
}

StatusCode Flattenable::FlattenToByteBuffer(ByteBuffer& outBuf) const
{
   const uint32 flatSize = FlattenedSize();
   if (outBuf.SetNumBytes(flatSize, false) != STATUS_OK) return STATUS_ERROR;
   if (flatSize > 0) Flatten(outBuf.GetBuffer());
   return STATUS_OK;
}

StatusCode Flattenable::UnflattenFromByteBuffer(const ByteBuffer& buf)
{
   return Unflatten(buf.GetBuffer(), buf.GetNumBytes());
}

StatusCode Flattenable::UnflattenFromByteBuffer(const ConstRef<ByteBuffer>& buf)
{
   const ByteBuffer* bb = buf();
   return bb ? UnflattenFromByteBuffer(*bb) : STATUS_ERROR;
}

void Flattenable::WriteData(uint8* outBuf, uint32* writeOffset, const void* copyFrom, uint32 numBytes)
{
   if (numBytes > 0) memcpy(outBuf + (*writeOffset), copyFrom, numBytes);
   *writeOffset += numBytes;
}

StatusCode Flattenable::ReadData(const uint8* inBuf, uint32 inputBufferBytes, uint32* readOffset, void* copyTo,
                                 uint32 numBytes)
{
   // Compared against what remains, so a huge offset or count cannot wrap past the check.
   if ((*readOffset > inputBufferBytes) || (numBytes > inputBufferBytes - (*readOffset))) return STATUS_ERROR;
   if (numBytes > 0) memcpy(copyTo, inBuf + (*readOffset), numBytes);
   *readOffset += numBytes;
   return STATUS_OK;
}

}  // namespace plovex
