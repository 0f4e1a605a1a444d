#include "util/ByteBuffer.h"

#include <cstring>

#include "util/Logging.h"
#include "util/MiscUtilityFunctions.h"

namespace plovex {

// Sizes are computed 64 bits wide so that nothing wraps; anything that does
// not fit our 32-bit counts is refused.
static inline bool FitsIn32(uint64 v)
{
   return v <= (uint64) MUINT32_MAX;
}

ByteBuffer::ByteBuffer(uint32 numBytes, const uint8* optBuffer, IMemoryAllocationStrategy* optStrategy)
   : _buffer(nullptr)
   , _numValidBytes(0)
   , _numAllocatedBytes(0)
   , _allocStrategyAndSwapFlag(optStrategy, false)
{
   SetDataFlags(1);
   (void) SetBuffer(numBytes, optBuffer);
}

ByteBuffer::ByteBuffer(const ByteBuffer& rhs)
   : FlatCountable()
   , _buffer(nullptr)
   , _numValidBytes(0)
   , _numAllocatedBytes(0)
   , _allocStrategyAndSwapFlag(rhs.GetMemoryAllocationStrategy(), rhs.IsEndianSwapEnabled())
{
   (void) SetBuffer(rhs._numValidBytes, rhs._buffer);
}

ByteBuffer::~ByteBuffer()
{
   Clear(true);
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& rhs)
{
   if (this != &rhs)
   {
      if (SetBuffer(rhs._numValidBytes, rhs._buffer) != STATUS_OK) Clear(false);

      // The swap flag says how to read the bytes, so it travels with them.  (This
      // is also what resets it when a pooled buffer is recycled.)
      SetDataFlags(rhs.IsEndianSwapEnabled() ? 2 : 0);
   }
   return *this;
}

bool ByteBuffer::operator==(const ByteBuffer& rhs) const
{
   if (this == &rhs) return true;
   if (_numValidBytes != rhs._numValidBytes) return false;
   return (_numValidBytes == 0) || (memcmp(_buffer, rhs._buffer, _numValidBytes) == 0);
}

void ByteBuffer::Flatten(uint8* buffer) const
{
   if ((_numValidBytes > 0) && (buffer != _buffer)) memcpy(buffer, _buffer, _numValidBytes);
}

StatusCode ByteBuffer::CopyFromImplementation(const Flattenable& copyFrom)
{
   const uint32 numBytes = copyFrom.FlattenedSize();
   if (SetNumBytes(numBytes, false) != STATUS_OK) return STATUS_ERROR;
   if (numBytes > 0) copyFrom.Flatten(_buffer);
   return STATUS_OK;
}

bool ByteBuffer::IsByteInLocalBuffer(const uint8* p) const
{
   if (_buffer == nullptr) return false;
   const uintptr_t b = (uintptr_t) _buffer, q = (uintptr_t) p;
   return ((q >= b) && (q - b < _numValidBytes));
}

// Any byte of our allocation, spare room included: memory that a resize may
// free or move, so it must never be read after one.
bool ByteBuffer::IsPointerInAllocation(const uint8* p) const
{
   if (_buffer == nullptr) return false;
   const uintptr_t b = (uintptr_t) _buffer, q = (uintptr_t) p;
   return ((q >= b) && (q - b < _numAllocatedBytes));
}

uint32 ByteBuffer::CalculateChecksum() const
{
   return ::plovex::CalculateChecksum(_buffer, _numValidBytes);
}

void ByteBuffer::PrintToStream(uint32 maxBytes, uint32 numColumns, FILE* optFile) const
{
   PrintHexBytes(_buffer, plovexMin(maxBytes, _numValidBytes), "ByteBuffer", numColumns, optFile);
}

void ByteBuffer::FreeMemory(uint8* buffer, uint32 numAllocatedBytes) const
{
   IMemoryAllocationStrategy* as = GetMemoryAllocationStrategy();
   if (as) as->FreeBuffer(buffer, numAllocatedBytes);
   else if (buffer) PlovexFree(buffer);
}

void ByteBuffer::Clear(bool releaseBuffers)
{
   if (releaseBuffers)
   {
      FreeMemory(_buffer, _numAllocatedBytes);
      _buffer        = nullptr;
      _numValidBytes = _numAllocatedBytes = 0;
   }
   else _numValidBytes = 0;
}

StatusCode ByteBuffer::SetNumBytes(uint32 newNumBytes, bool retainData)
{
   if (newNumBytes <= _numAllocatedBytes)
   {
      _numValidBytes = newNumBytes;
      return STATUS_OK;
   }

   IMemoryAllocationStrategy* as = GetMemoryAllocationStrategy();
   uint8* newBuf;
   if (retainData)
   {
      newBuf = static_cast<uint8*>(as ? as->ReallocateBuffer(_buffer, newNumBytes, _numAllocatedBytes, true)
                                      : PlovexRealloc(_buffer, newNumBytes));
      if (newBuf == nullptr)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return STATUS_ERROR;
      }
   }
   else
   {
      newBuf = static_cast<uint8*>(as ? as->AllocateBuffer(newNumBytes) : PlovexMalloc(newNumBytes));
      if (newBuf == nullptr)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return STATUS_ERROR;
      }
      if (_buffer) FreeMemory(_buffer, _numAllocatedBytes);
   }

   _buffer        = newBuf;
   _numValidBytes = _numAllocatedBytes = newNumBytes;
   return STATUS_OK;
}

StatusCode ByteBuffer::SetNumBytesWithExtraSpace(uint32 newNumBytes, bool allocExtra)
{
   uint64 askFor = newNumBytes;
   if ((allocExtra) && (newNumBytes > _numAllocatedBytes))
   {
      // The extra room is only a speed-up: past 4GB we settle for what fits.
      askFor = plovexMax((uint64) newNumBytes * 4, (uint64) 128);
      if (!FitsIn32(askFor)) askFor = MUINT32_MAX;
   }
   if (SetNumBytes((uint32) askFor, true) != STATUS_OK) return STATUS_ERROR;
   _numValidBytes = newNumBytes;
   return STATUS_OK;
}

StatusCode ByteBuffer::SetBuffer(uint32 numBytes, const uint8* optBuffer)
{
   if ((optBuffer) && (IsPointerInAllocation(optBuffer)))
   {
      // Our own bytes: slide them down in place rather than reallocating under them.
      const uint32 startOffset = (uint32) (optBuffer - _buffer);
      const uint32 available   = GetNumValidBytesAtOffset(startOffset);
      if (numBytes > available)
      {
         LogTime(LOG_LEVEL_CRITICAL,
                 "ByteBuffer::SetBuffer();  Attempted to read %u bytes off the end of our internal buffer!\n",
                 numBytes - available);
         return STATUS_ERROR;
      }
      if ((startOffset > 0) && (numBytes > 0)) memmove(_buffer, optBuffer, numBytes);
      _numValidBytes = numBytes;
      return STATUS_OK;
   }

   Clear(numBytes < (_numAllocatedBytes / 2));  // give back memory we would mostly not use
   if (SetNumBytes(numBytes, false) != STATUS_OK) return STATUS_ERROR;
   if ((optBuffer) && (_buffer) && (numBytes > 0)) memcpy(_buffer, optBuffer, numBytes);
   return STATUS_OK;
}

StatusCode ByteBuffer::AppendBytes(const uint8* optBytes, uint32 numBytes, bool allocExtra)
{
   if (numBytes == 0) return STATUS_OK;

   const uint64 newNumBytes = (uint64) _numValidBytes + numBytes;
   if (!FitsIn32(newNumBytes)) return STATUS_ERROR;

   if ((optBytes) && (IsPointerInAllocation(optBytes)))
   {
      const uint32 available = GetNumValidBytesAtOffset((uint32) (optBytes - _buffer));
      if (numBytes > available)
      {
         LogTime(LOG_LEVEL_CRITICAL,
                 "ByteBuffer::AppendBytes();  Attempted to read %u bytes off the end of our internal buffer!\n",
                 numBytes - available);
         return STATUS_ERROR;
      }
      if (newNumBytes > _numAllocatedBytes)
      {
         // Growing may move our memory out from under (optBytes), so append a copy.
         uint8* tmp = static_cast<uint8*>(PlovexMalloc(numBytes));
         if (tmp == nullptr)
         {
            PLOVEX_WARN_OUT_OF_MEMORY;
            return STATUS_ERROR;
         }
         memcpy(tmp, optBytes, numBytes);
         const StatusCode ret = AppendBytes(tmp, numBytes, allocExtra);
         PlovexFree(tmp);
         return ret;
      }
   }

   const uint32 oldNumBytes = _numValidBytes;
   if (SetNumBytesWithExtraSpace((uint32) newNumBytes, allocExtra) != STATUS_OK) return STATUS_ERROR;
   if (optBytes) memcpy(_buffer + oldNumBytes, optBytes, numBytes);
   return STATUS_OK;
}

StatusCode ByteBuffer::FreeExtraBytes()
{
   if (_numValidBytes >= _numAllocatedBytes) return STATUS_OK;

   if (_numValidBytes == 0)
   {
      // realloc() to zero bytes may or may not free; be explicit about it.
      FreeMemory(_buffer, _numAllocatedBytes);
      _buffer            = nullptr;
      _numAllocatedBytes = 0;
      return STATUS_OK;
   }

   IMemoryAllocationStrategy* as = GetMemoryAllocationStrategy();
   uint8* newBuf = static_cast<uint8*>(as ? as->ReallocateBuffer(_buffer, _numValidBytes, _numAllocatedBytes, true)
                                          : PlovexRealloc(_buffer, _numValidBytes));
   if (newBuf == nullptr) return STATUS_ERROR;
   _buffer            = newBuf;
   _numAllocatedBytes = _numValidBytes;
   return STATUS_OK;
}

void ByteBuffer::AdoptBuffer(uint32 numBytes, uint8* buffer)
{
   Clear(true);
   _buffer        = buffer;
   _numValidBytes = _numAllocatedBytes = buffer ? numBytes : 0;  // no bytes without memory
}

uint8* ByteBuffer::ReleaseBuffer()
{
   uint8* ret     = _buffer;
   _buffer        = nullptr;
   _numValidBytes = _numAllocatedBytes = 0;
   return ret;
}

// Grows us (with extra room) so that numBytes fit at byteOffset.
StatusCode ByteBuffer::EnsureWritable(uint32 byteOffset, uint64 numBytes)
{
   const uint64 end = (uint64) byteOffset + numBytes;
   if (!FitsIn32(end)) return STATUS_ERROR;
   return (end > _numValidBytes) ? SetNumBytesWithExtraSpace((uint32) end, true) : STATUS_OK;
}

static inline uint8 SwapWord(uint8 v)
{
   return v;
}
static inline uint16 SwapWord(uint16 v)
{
   return PlovexX86SwapInt16(v);
}
static inline uint32 SwapWord(uint32 v)
{
   return PlovexX86SwapInt32(v);
}
static inline uint64 SwapWord(uint64 v)
{
   return PlovexX86SwapInt64(v);
}

// IntType is the unsigned integer whose bits make up one stored word; items
// larger than one word (points, rectangles) are read as several words.
template <typename IntType> uint32 ByteBuffer::ReadWords(IntType* vals, uint32 numVals, uint32& byteOffset) const
{
   const uint32 n = plovexMin(numVals, (uint32) (GetNumValidBytesAtOffset(byteOffset) / sizeof(IntType)));
   if (n == 0) return 0;

   const uint8* from = _buffer + byteOffset;
   if (IsEndianSwapEnabled())
   {
      for (uint32 i = 0; i < n; i++)
      {
         IntType v;
         memcpy(&v, from + (i * sizeof(IntType)), sizeof(v));
         vals[i] = SwapWord(v);
      }
   }
   else memcpy(vals, from, n * sizeof(IntType));

   byteOffset += n * (uint32) sizeof(IntType);
   return n;
}

template <typename IntType> StatusCode ByteBuffer::WriteWords(const IntType* vals, uint32 numVals, uint32& byteOffset)
{
   const uint64 numBytes = (uint64) numVals * sizeof(IntType);
   if (EnsureWritable(byteOffset, numBytes) != STATUS_OK) return STATUS_ERROR;
   if (numBytes == 0) return STATUS_OK;

   uint8* to = _buffer + byteOffset;
   if (IsEndianSwapEnabled())
   {
      for (uint32 i = 0; i < numVals; i++)
      {
         const IntType v = SwapWord(vals[i]);
         memcpy(to + (i * sizeof(IntType)), &v, sizeof(v));
      }
   }
   else memcpy(to, vals, (size_t) numBytes);

   byteOffset += (uint32) numBytes;
   return STATUS_OK;
}

// Floats and doubles are bit-copied through integer words of their own size.
static_assert(sizeof(float) == sizeof(uint32), "float must be 32 bits");
static_assert(sizeof(double) == sizeof(uint64), "double must be 64 bits");

uint32 ByteBuffer::ReadInt8s(int8* vals, uint32 numVals, uint32& byteOffset) const
{
   return ReadWords(reinterpret_cast<uint8*>(vals), numVals, byteOffset);
}
uint32 ByteBuffer::ReadInt16s(int16* vals, uint32 numVals, uint32& byteOffset) const
{
   return ReadWords(reinterpret_cast<uint16*>(vals), numVals, byteOffset);
}
uint32 ByteBuffer::ReadInt32s(int32* vals, uint32 numVals, uint32& byteOffset) const
{
   return ReadWords(reinterpret_cast<uint32*>(vals), numVals, byteOffset);
}
uint32 ByteBuffer::ReadInt64s(int64* vals, uint32 numVals, uint32& byteOffset) const
{
   return ReadWords(reinterpret_cast<uint64*>(vals), numVals, byteOffset);
}

StatusCode ByteBuffer::WriteInt8s(const int8* vals, uint32 numVals, uint32& byteOffset)
{
   return WriteWords(reinterpret_cast<const uint8*>(vals), numVals, byteOffset);
}
StatusCode ByteBuffer::WriteInt16s(const int16* vals, uint32 numVals, uint32& byteOffset)
{
   return WriteWords(reinterpret_cast<const uint16*>(vals), numVals, byteOffset);
}
StatusCode ByteBuffer::WriteInt32s(const int32* vals, uint32 numVals, uint32& byteOffset)
{
   return WriteWords(reinterpret_cast<const uint32*>(vals), numVals, byteOffset);
}
StatusCode ByteBuffer::WriteInt64s(const int64* vals, uint32 numVals, uint32& byteOffset)
{
   return WriteWords(reinterpret_cast<const uint64*>(vals), numVals, byteOffset);
}

// Floats and doubles go through their bit patterns, item by item, so that a
// swapped NaN never passes through a floating-point register.
template <typename WordType, typename RealType>
uint32 ByteBuffer::ReadBitPatterns(RealType* vals, uint32 numVals, uint32& byteOffset) const
{
   static_assert(sizeof(WordType) == sizeof(RealType), "a word per value");
   const uint32 n = plovexMin(numVals, GetNumValidBytesAtOffset(byteOffset) / (uint32) sizeof(WordType));
   for (uint32 i = 0; i < n; i++)
   {
      WordType w = 0;
      (void) ReadWords(&w, 1, byteOffset);
      memcpy(&vals[i], &w, sizeof(w));
   }
   return n;
}

template <typename WordType, typename RealType>
StatusCode ByteBuffer::WriteBitPatterns(const RealType* vals, uint32 numVals, uint32& byteOffset)
{
   static_assert(sizeof(WordType) == sizeof(RealType), "a word per value");
   if (EnsureWritable(byteOffset, (uint64) numVals * sizeof(WordType)) != STATUS_OK) return STATUS_ERROR;
   for (uint32 i = 0; i < numVals; i++)
   {
      WordType w = 0;
      memcpy(&w, &vals[i], sizeof(w));
      (void) WriteWords(&w, 1, byteOffset);  // cannot fail: the room is there
   }
   return STATUS_OK;
}

uint32 ByteBuffer::ReadFloats(float* vals, uint32 numVals, uint32& byteOffset) const
{
   return ReadBitPatterns<uint32>(vals, numVals, byteOffset);
}
uint32 ByteBuffer::ReadDoubles(double* vals, uint32 numVals, uint32& byteOffset) const
{
   return ReadBitPatterns<uint64>(vals, numVals, byteOffset);
}
StatusCode ByteBuffer::WriteFloats(const float* vals, uint32 numVals, uint32& byteOffset)
{
   return WriteBitPatterns<uint32>(vals, numVals, byteOffset);
}
StatusCode ByteBuffer::WriteDoubles(const double* vals, uint32 numVals, uint32& byteOffset)
{
   return WriteBitPatterns<uint64>(vals, numVals, byteOffset);
}

uint32 ByteBuffer::ReadPoints(Point* vals, uint32 numVals, uint32& byteOffset) const
{
   const uint32 n = plovexMin(numVals, GetNumValidBytesAtOffset(byteOffset) / 8);
   for (uint32 i = 0; i < n; i++)
   {
      float xy[2];
      (void) ReadFloats(xy, 2, byteOffset);
      vals[i].Set(xy[0], xy[1]);
   }
   return n;
}

uint32 ByteBuffer::ReadRects(Rect* vals, uint32 numVals, uint32& byteOffset) const
{
   const uint32 n = plovexMin(numVals, GetNumValidBytesAtOffset(byteOffset) / 16);
   for (uint32 i = 0; i < n; i++)
   {
      float ltrb[4];
      (void) ReadFloats(ltrb, 4, byteOffset);
      vals[i].Set(ltrb[0], ltrb[1], ltrb[2], ltrb[3]);
   }
   return n;
}

StatusCode ByteBuffer::WritePoints(const Point* vals, uint32 numVals, uint32& byteOffset)
{
   if (EnsureWritable(byteOffset, (uint64) numVals * 8) != STATUS_OK) return STATUS_ERROR;
   for (uint32 i = 0; i < numVals; i++)
   {
      const float xy[2] = {vals[i].x(), vals[i].y()};
      (void) WriteFloats(xy, 2, byteOffset);
   }
   return STATUS_OK;
}

StatusCode ByteBuffer::WriteRects(const Rect* vals, uint32 numVals, uint32& byteOffset)
{
   if (EnsureWritable(byteOffset, (uint64) numVals * 16) != STATUS_OK) return STATUS_ERROR;
   for (uint32 i = 0; i < numVals; i++)
   {
      const float ltrb[4] = {vals[i].left(), vals[i].top(), vals[i].right(), vals[i].bottom()};
      (void) WriteFloats(ltrb, 4, byteOffset);
   }
   return STATUS_OK;
}

uint32 ByteBuffer::ReadStrings(String* vals, uint32 numVals, uint32& byteOffset) const
{
   uint32 i = 0;
   for (; i < numVals; i++)
   {
      const uint32 remaining = GetNumValidBytesAtOffset(byteOffset);
      if (remaining == 0) break;

      // The last string may lack its terminator: never read past our valid bytes.
      if (vals[i].SetCstr(reinterpret_cast<const char*>(_buffer + byteOffset), remaining) != STATUS_OK) break;
      byteOffset += plovexMin(vals[i].Length() + 1, remaining);
   }
   return i;
}

StatusCode ByteBuffer::WriteStrings(const String* vals, uint32 numVals, uint32& byteOffset)
{
   uint64 numBytes = 0;
   for (uint32 i = 0; i < numVals; i++) numBytes += (uint64) vals[i].Length() + 1;
   if (EnsureWritable(byteOffset, numBytes) != STATUS_OK) return STATUS_ERROR;

   for (uint32 i = 0; i < numVals; i++)
   {
      const uint32 n = vals[i].Length() + 1;  // with its NUL
      memcpy(_buffer + byteOffset, vals[i].Cstr(), n);
      byteOffset += n;
   }
   return STATUS_OK;
}

ByteBuffer operator+(const ByteBuffer& a, const ByteBuffer& b)
{
   ByteBuffer ret;
   const uint64 total = (uint64) a.GetNumBytes() + b.GetNumBytes();
   if ((total <= (uint64) MUINT32_MAX) && (ret.SetNumBytes((uint32) total, false) == STATUS_OK))
   {
      if (a.GetNumBytes() > 0) memcpy(ret.GetBuffer(), a.GetBuffer(), a.GetNumBytes());
      if (b.GetNumBytes() > 0) memcpy(ret.GetBuffer() + a.GetNumBytes(), b.GetBuffer(), b.GetNumBytes());
   }
   return ret;
}

ObjectPool<ByteBuffer>& GetByteBufferPool()
{
   static ObjectPool<ByteBuffer> _bufferPool(100);
   return _bufferPool;
}

Ref<ByteBuffer> GetByteBufferFromPool(ObjectPool<ByteBuffer>& pool, uint32 numBytes, const uint8* optBuffer)
{
   ByteBuffer* bb = pool.ObtainObject();
   if (bb == nullptr) return Ref<ByteBuffer>();

   Ref<ByteBuffer> ret(bb);
   if (bb->SetBuffer(numBytes, optBuffer) != STATUS_OK) return Ref<ByteBuffer>();  // (ret) hands it back to the pool
   return ret;
}

Ref<ByteBuffer> GetByteBufferFromPool(uint32 numBytes, const uint8* optBuffer)
{
   return GetByteBufferFromPool(GetByteBufferPool(), numBytes, optBuffer);
}

const ByteBuffer& GetEmptyByteBuffer()
{
   return GetByteBufferPool().GetDefaultObject();
}

const ConstRef<ByteBuffer>& GetEmptyByteBufferRef()
{
   static const ConstRef<ByteBuffer> _emptyBufferRef(&GetEmptyByteBuffer(), false);
   return _emptyBufferRef;
}

// Build the pool and the empty reference at load, before anyone can hand a
// buffer back to them.
[[maybe_unused]] static const ConstRef<ByteBuffer>& _emptyBufferRefAtLoad = GetEmptyByteBufferRef();

}  // namespace plovex
