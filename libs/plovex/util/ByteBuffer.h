// A resizable, reference-counted, poolable array of bytes, with cursor-style
// typed reads and writes in host byte order (or swapped, on request).
//
// Invariant: _numValidBytes <= _numAllocatedBytes; the bytes from
// _numValidBytes up to _numAllocatedBytes are spare room with no meaning.
#ifndef PLOVEX_UTIL_BYTEBUFFER_H
#define PLOVEX_UTIL_BYTEBUFFER_H

#include <cstdio>

#include "support/PlovexSupport.h"
#include "support/Point.h"
#include "support/Rect.h"
#include "util/RefCount.h"
#include "util/ObjectPool.h"
#include "util/String.h"
#include "dataio/Flattenable.h"

namespace plovex {

// Where a ByteBuffer gets its memory, when it should not use the heap.
class IMemoryAllocationStrategy
{
public:
   IMemoryAllocationStrategy()
   { /* empty */
   }
   virtual ~IMemoryAllocationStrategy()
   { /* empty */
   }

   virtual void* AllocateBuffer(size_t numBytes)                   = 0;
   virtual void* ReallocateBuffer(void* oldBuffer, size_t newNumBytes, size_t oldNumAllocatedBytes,
                                  bool retainContents)             = 0;
   virtual void FreeBuffer(void* buffer, size_t numAllocatedBytes) = 0;
};

class ByteBuffer : public FlatCountable
{
public:
   // (optBuffer) may be NULL: the bytes are then left unset.
   explicit ByteBuffer(uint32 numBytes = 0, const uint8* optBuffer = nullptr,
                       IMemoryAllocationStrategy* optStrategy = nullptr);
   ByteBuffer(const ByteBuffer& rhs);
   virtual ~ByteBuffer();

   // Takes rhs's bytes; on failure we end up empty.
   ByteBuffer& operator=(const ByteBuffer& rhs);

   bool operator==(const ByteBuffer& rhs) const;
   bool operator!=(const ByteBuffer& rhs) const { return !(*this == rhs); }

   // Flattenable
   bool IsFixedSize() const override { return false; }
   uint32 TypeCode() const override { return B_RAW_TYPE; }
   uint32 FlattenedSize() const override { return _numValidBytes; }
   void Flatten(uint8* buffer) const override;
   bool AllowsTypeCode(uint32) const override { return true; }
   StatusCode Unflatten(const uint8* buffer, uint32 size) override { return SetBuffer(size, buffer); }
   StatusCode CopyFromImplementation(const Flattenable& copyFrom) override;

   uint8* GetBuffer() { return _buffer; }
   const uint8* GetBuffer() const { return _buffer; }
   uint8* operator()() { return _buffer; }
   const uint8* operator()() const { return _buffer; }

   uint32 GetNumBytes() const { return _numValidBytes; }
   uint32 GetNumValidBytesAtOffset(uint32 offset) const
   {
      return (offset < _numValidBytes) ? (_numValidBytes - offset) : 0;
   }

   // True when (p) points at one of our valid bytes.
   bool IsByteInLocalBuffer(const uint8* p) const;

   IMemoryAllocationStrategy* GetMemoryAllocationStrategy() const { return _allocStrategyAndSwapFlag.GetPointer(); }

   // Only the bit of value 2 (swap) is kept.
   void SetDataFlags(uint32 flags) { _allocStrategyAndSwapFlag.SetBool((flags & 2) != 0); }
   bool IsEndianSwapEnabled() const { return _allocStrategyAndSwapFlag.GetBool(); }

   uint32 CalculateChecksum() const;

   // Hex dump of the first min(maxBytes, GetNumBytes()) bytes.
   void PrintToStream(uint32 maxBytes = MUINT32_MAX, uint32 numColumns = 16, FILE* optFile = nullptr) const;

   // Growth is exact: never more than asked.  On failure nothing changes.
   StatusCode SetNumBytes(uint32 newNumBytes, bool retainData);

   // With (allocExtra), growth asks for at least four times newNumBytes
   // (and at least 128 bytes), so that repeated appends are cheap.
   StatusCode SetNumBytesWithExtraSpace(uint32 newNumBytes, bool allocExtra);

   // (optBuffer) may point into our own valid bytes.
   StatusCode SetBuffer(uint32 numBytes, const uint8* optBuffer);

   // (optBytes) may be NULL (the buffer grows without writing) or point into
   // our own valid bytes.
   StatusCode AppendBytes(const uint8* optBytes, uint32 numBytes, bool allocExtra = true);
   StatusCode AppendBytes(const ByteBuffer& bb, bool allocExtra = true)
   {
      return AppendBytes(bb.GetBuffer(), bb.GetNumBytes(), allocExtra);
   }

   // Shrinks the allocation to the valid bytes.
   StatusCode FreeExtraBytes();

   // With (releaseBuffers) the memory is freed; else only the content is dropped.
   void Clear(bool releaseBuffers = false);

   // Takes ownership of (buffer), which must come from the allocator we free with.
   void AdoptBuffer(uint32 numBytes, uint8* buffer);

   // Hands our memory to the caller; we are empty afterwards.
   uint8* ReleaseBuffer();

   // Typed cursor operations.  Reads return the number of items read (fewer
   // when the data ends); writes grow the buffer as needed.  Both advance
   // (byteOffset) past what they handled.
   uint32 ReadInt8s(int8* vals, uint32 numVals, uint32& byteOffset) const;
   uint32 ReadInt16s(int16* vals, uint32 numVals, uint32& byteOffset) const;
   uint32 ReadInt32s(int32* vals, uint32 numVals, uint32& byteOffset) const;
   uint32 ReadInt64s(int64* vals, uint32 numVals, uint32& byteOffset) const;
   uint32 ReadFloats(float* vals, uint32 numVals, uint32& byteOffset) const;
   uint32 ReadDoubles(double* vals, uint32 numVals, uint32& byteOffset) const;
   uint32 ReadPoints(Point* vals, uint32 numVals, uint32& byteOffset) const;
   uint32 ReadRects(Rect* vals, uint32 numVals, uint32& byteOffset) const;
   uint32 ReadStrings(String* vals, uint32 numVals, uint32& byteOffset) const;

   StatusCode WriteInt8s(const int8* vals, uint32 numVals, uint32& byteOffset);
   StatusCode WriteInt16s(const int16* vals, uint32 numVals, uint32& byteOffset);
   StatusCode WriteInt32s(const int32* vals, uint32 numVals, uint32& byteOffset);
   StatusCode WriteInt64s(const int64* vals, uint32 numVals, uint32& byteOffset);
   StatusCode WriteFloats(const float* vals, uint32 numVals, uint32& byteOffset);
   StatusCode WriteDoubles(const double* vals, uint32 numVals, uint32& byteOffset);
   StatusCode WritePoints(const Point* vals, uint32 numVals, uint32& byteOffset);
   StatusCode WriteRects(const Rect* vals, uint32 numVals, uint32& byteOffset);
   StatusCode WriteStrings(const String* vals, uint32 numVals, uint32& byteOffset);

private:
   bool IsPointerInAllocation(const uint8* p) const;
   StatusCode EnsureWritable(uint32 byteOffset, uint64 numBytes);
   void FreeMemory(uint8* buffer, uint32 numAllocatedBytes) const;

   template <typename IntType> uint32 ReadWords(IntType* vals, uint32 numVals, uint32& byteOffset) const;
   template <typename IntType> StatusCode WriteWords(const IntType* vals, uint32 numVals, uint32& byteOffset);
   template <typename WordType, typename RealType>
   uint32 ReadBitPatterns(RealType* vals, uint32 numVals, uint32& byteOffset) const;
   template <typename WordType, typename RealType>
   StatusCode WriteBitPatterns(const RealType* vals, uint32 numVals, uint32& byteOffset);

   uint8* _buffer;
   uint32 _numValidBytes;
   uint32 _numAllocatedBytes;
   PointerAndBool<IMemoryAllocationStrategy> _allocStrategyAndSwapFlag;
};

typedef Ref<ByteBuffer> ByteBufferRef;
typedef ConstRef<ByteBuffer> ConstByteBufferRef;

// a's bytes followed by b's; an empty buffer when the memory cannot be had.
ByteBuffer operator+(const ByteBuffer& a, const ByteBuffer& b);

// The global pool that ByteBuffers normally come from.
ObjectPool<ByteBuffer>& GetByteBufferPool();

// A pooled buffer holding (numBytes) bytes (copied from optBuffer when given);
// an empty reference when no memory could be had.
Ref<ByteBuffer> GetByteBufferFromPool(uint32 numBytes = 0, const uint8* optBuffer = nullptr);
Ref<ByteBuffer> GetByteBufferFromPool(ObjectPool<ByteBuffer>& pool, uint32 numBytes = 0,
                                      const uint8* optBuffer = nullptr);

// The shared, always-empty buffer, and a non-counting reference to it.
const ByteBuffer& GetEmptyByteBuffer();
const ConstRef<ByteBuffer>& GetEmptyByteBufferRef();

}  // namespace plovex

#endif
