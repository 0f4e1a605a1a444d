// A zlib compressor and decompressor that keeps its two streams between calls.
//
// Each compressed buffer describes itself: a 4-byte magic ('zlib' for a piece of
// a continuing stream, 'zlic' for a piece that starts a fresh one) and the
// inflated size, both little-endian, then the output of one Z_SYNC_FLUSH deflate.
// Buffers never carry the zlib checksum trailer.  Dependent pieces must be
// inflated in the order they were made, by one codec that has seen the pieces
// before them.
#ifndef PLOVEX_ZLIB_ZLIBCODEC_H
#define PLOVEX_ZLIB_ZLIBCODEC_H

#include <zlib.h>

#include "support/PlovexSupport.h"
#include "util/ByteBuffer.h"

namespace plovex {

class ZLibCodec
{
public:
   // (level) is clamped to 0..9.  A stream that fails to start stays unusable.
   explicit ZLibCodec(int level);
   ~ZLibCodec();

   int GetCompressionLevel() const { return _level; }

   /** Compresses (dataLength) bytes into a new pooled buffer laid out as
    * [headerRoom bytes][magic][raw size][zlib data][footerRoom bytes]; the
    * header and footer room are left as they come.  (independent) starts a
    * fresh zlib stream; otherwise the output continues the stream of our
    * previous Deflate.  Empty on failure.
    */
   Ref<ByteBuffer> Deflate(const uint8* data, uint32 dataLength, bool independent, uint32 headerRoom = 0,
                           uint32 footerRoom = 0);

   /** The raw size recorded in the 8-byte header at (source), or -1 when there
    * is no valid header.  On success (optIndependent) says whether the buffer
    * starts a fresh stream; on failure it is left alone.
    */
   int32 GetInflatedSize(const uint8* source, uint32 sourceLength, bool* optIndependent = nullptr) const;

   /** Inflates a buffer given from its magic to the end of its zlib data into a
    * new pooled buffer of exactly the recorded raw size.  A dependent buffer
    * continues our inflate stream, unless (startFreshStream) is set: then the
    * stream starts over whatever the buffer's kind, as a buffer that stands
    * alone (a whole file) needs.  Empty on failure.
    */
   Ref<ByteBuffer> Inflate(const uint8* source, uint32 sourceLength, bool startFreshStream = false);

   /** The largest raw size that (numZLibBytes) of zlib data can possibly inflate
    * to, counting what a continued stream may still hold from earlier input.
    * Inflate refuses headers that promise more, before allocating anything.
    */
   static uint64 GetMaxInflatableSize(uint32 numZLibBytes);

private:
   ZLibCodec(const ZLibCodec&)            = delete;
   ZLibCodec& operator=(const ZLibCodec&) = delete;

   static void InitStream(z_stream& stream);

   int _level;
   bool _inflateReady;
   z_stream _inflateStream;
   bool _deflateReady;
   z_stream _deflateStream;
};

static const uint32 ZLIB_CODEC_HEADER_DEPENDENT   = 0x7A6C6962;  // 'zlib'
static const uint32 ZLIB_CODEC_HEADER_INDEPENDENT = 0x7A6C6963;  // 'zlic'
static const uint32 ZLIB_CODEC_HEADER_SIZE        = 8;           // magic + raw size

}  // namespace plovex

#endif
