// The 32-bit little-endian words of the flattened message form.  Writers fill a buffer the caller
// sized beforehand; readers go through LEReader, which never reads past the bytes it was given.
#ifndef PLOVEX_MESSAGE_WIREFORMAT_H
#define PLOVEX_MESSAGE_WIREFORMAT_H

#include "support/PlovexSupport.h"

namespace plovex {

/** Writes (v) at buffer+offset, least significant byte first, and moves (offset) past it. */
inline void WriteLE32(uint8* buffer, uint32& offset, uint32 v)
{
   buffer[offset + 0] = (uint8) (v);
   buffer[offset + 1] = (uint8) (v >> 8);
   buffer[offset + 2] = (uint8) (v >> 16);
   buffer[offset + 3] = (uint8) (v >> 24);
   offset += 4;
}

/** A read cursor over outside bytes.  Invariant: offset <= numBytes, so what remains never wraps. */
class LEReader
{
public:
   /** A NULL buffer reads as no bytes at all. */
   LEReader(const uint8* buffer, uint32 numBytes)
      : _buffer(buffer)
      , _numBytes(buffer ? numBytes : 0)
      , _offset(0)
   { /* empty */
   }

   /** Reads one word; false (and nothing moves) when fewer than 4 bytes remain. */
   bool ReadLE32(uint32& ret)
   {
      if (GetNumBytesRemaining() < sizeof(uint32)) return false;
      const uint8* p = _buffer + _offset;
      ret            = ((uint32) p[0]) | (((uint32) p[1]) << 8) | (((uint32) p[2]) << 16) | (((uint32) p[3]) << 24);
      _offset += sizeof(uint32);
      return true;
   }

   /** The next (numBytes) bytes, moving past them; NULL (and nothing moves) when fewer remain. */
   const uint8* Take(uint32 numBytes)
   {
      if (numBytes > GetNumBytesRemaining()) return nullptr;
      const uint8* ret = _buffer + _offset;
      _offset += numBytes;
      return ret;
   }

   uint32 GetOffset() const { return _offset; }
   uint32 GetNumBytesRemaining() const { return _numBytes - _offset; }
   bool HasBytesRemaining() const { return (_offset < _numBytes); }

private:
   const uint8* _buffer;
   uint32 _numBytes;
   uint32 _offset;
};

}  // namespace plovex

/** Reads one word into (value) through (reader); on a short read, reports (the printf-style
 * rest) through LogTime at debug level and returns STATUS_ERROR from the calling function. */
#define PLOVEX_READ_LE32_OR_FAIL(reader, value, ...) \
   do {                                              \
      if ((reader).ReadLE32(value) == false)         \
      {                                              \
         LogTime(LOG_LEVEL_DEBUG, __VA_ARGS__);      \
         return STATUS_ERROR;                        \
      }                                              \
   } while (0)

#endif
