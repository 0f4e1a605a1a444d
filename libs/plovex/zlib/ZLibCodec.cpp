#include "zlib/ZLibCodec.h"

namespace plovex {

// Deflate's best case is 258 bytes from 2 bits.  A continued stream may also
// still hold up to 8 bytes of earlier input in its bit buffer and the tail of
// one match, hence the allowance on top.
static const uint64 _maxInflateRatio       = 1032;
static const uint64 _maxHeldInputBytes     = 16;
static const uint64 _maxPendingOutputBytes = 258;

// zlib wants a little more than deflateBound() once the sync-flush marker is added.
static const uint64 _deflateExtraRoom = 21;

ZLibCodec::ZLibCodec(int level)
   : _level(plovexClamp(level, 0, 9))
   , _inflateReady(false)
   , _deflateReady(false)
{
   InitStream(_inflateStream);
   InitStream(_deflateStream);
   _inflateReady = (inflateInit(&_inflateStream) == Z_OK);
   _deflateReady = (deflateInit(&_deflateStream, _level) == Z_OK);
}

ZLibCodec::~ZLibCodec()
{
   if (_inflateReady)
   {
      (void) inflateEnd(&_inflateStream);
      _inflateReady = false;
   }
   if (_deflateReady)
   {
      (void) deflateEnd(&_deflateStream);
      _deflateReady = false;
   }
}

void ZLibCodec::InitStream(z_stream& stream)
{
   stream.next_in   = Z_NULL;
   stream.avail_in  = 0;
   stream.total_in  = 0;
   stream.next_out  = Z_NULL;
   stream.avail_out = 0;
   stream.total_out = 0;
   stream.zalloc    = Z_NULL;
   stream.zfree     = Z_NULL;
   stream.opaque    = Z_NULL;
}

uint64 ZLibCodec::GetMaxInflatableSize(uint32 numZLibBytes)
{
   return ((static_cast<uint64>(numZLibBytes) + _maxHeldInputBytes) * _maxInflateRatio) + _maxPendingOutputBytes;
}

Ref<ByteBuffer> ZLibCodec::Deflate(const uint8* data, uint32 dataLength, bool independent, uint32 headerRoom,
                                   uint32 footerRoom)
{
   // An empty input needs no pointer; anything else does.
   if (((data == nullptr) && (dataLength > 0)) || (_deflateReady == false)) return Ref<ByteBuffer>();

   // The raw size is read back as a signed word, so a larger input could never be inflated again.
   if (dataLength > 0x7FFFFFFFu) return Ref<ByteBuffer>();

   if ((independent) && (deflateReset(&_deflateStream) != Z_OK))
   {
      _deflateReady = false;
      return Ref<ByteBuffer>();
   }

   // Sizes in 64 bits: deflateBound() grows past 32 bits for large inputs.
   const uint64 zRoom     = static_cast<uint64>(deflateBound(&_deflateStream, dataLength)) + _deflateExtraRoom;
   const uint64 bufferLen = static_cast<uint64>(headerRoom) + ZLIB_CODEC_HEADER_SIZE + zRoom + footerRoom;
   if ((zRoom > MUINT32_MAX) || (bufferLen > MUINT32_MAX)) return Ref<ByteBuffer>();

   Ref<ByteBuffer> ret = GetByteBufferFromPool(static_cast<uint32>(bufferLen));
   if (ret() == nullptr) return Ref<ByteBuffer>();

   const uint32 zOffset     = headerRoom + ZLIB_CODEC_HEADER_SIZE;
   _deflateStream.next_in   = const_cast<Bytef*>(data);
   _deflateStream.avail_in  = dataLength;
   _deflateStream.total_in  = 0;
   _deflateStream.next_out  = ret()->GetBuffer() + zOffset;
   _deflateStream.avail_out = static_cast<uInt>(zRoom);
   _deflateStream.total_out = 0;

   const int zret          = deflate(&_deflateStream, Z_SYNC_FLUSH);
   const uint32 n          = static_cast<uint32>(zRoom - _deflateStream.avail_out);
   const bool allConsumed  = (_deflateStream.avail_in == 0);
   const bool flushDone    = (_deflateStream.avail_out > 0);  // zlib wants another call when the room ran out
   _deflateStream.next_in  = Z_NULL;                          // (data) is the caller's; don't keep pointing at it
   _deflateStream.next_out = Z_NULL;

   // An empty piece right after a flush leaves zlib nothing to do; that is an empty piece, not a failure.
   const bool emptyPiece = ((zret == Z_BUF_ERROR) && (dataLength == 0) && (n == 0));
   if (((zret != Z_OK) && (emptyPiece == false)) || (allConsumed == false) || (flushDone == false))
      return Ref<ByteBuffer>();

   if (ret()->SetNumBytes(zOffset + n + footerRoom, true) != STATUS_OK) return Ref<ByteBuffer>();
   (void) ret()->FreeExtraBytes();

   const uint32 magic = independent ? ZLIB_CODEC_HEADER_INDEPENDENT : ZLIB_CODEC_HEADER_DEPENDENT;
   uint8* header      = ret()->GetBuffer() + headerRoom;
   plovexCopyOut(header, magic);
   plovexCopyOut(header + 4, dataLength);
   return ret;
}

int32 ZLibCodec::GetInflatedSize(const uint8* source, uint32 sourceLength, bool* optIndependent) const
{
   if ((source == nullptr) || (sourceLength < ZLIB_CODEC_HEADER_SIZE)) return -1;

   const uint32 magic = plovexCopyIn<uint32>(source);
   if ((magic != ZLIB_CODEC_HEADER_DEPENDENT) && (magic != ZLIB_CODEC_HEADER_INDEPENDENT)) return -1;

   if (optIndependent) *optIndependent = (magic == ZLIB_CODEC_HEADER_INDEPENDENT);
   return static_cast<int32>(plovexCopyIn<uint32>(source + 4));
}

Ref<ByteBuffer> ZLibCodec::Inflate(const uint8* source, uint32 sourceLength, bool startFreshStream)
{
   bool independent    = false;
   const int32 rawSize = GetInflatedSize(source, sourceLength, &independent);
   if ((rawSize < 0) || (_inflateReady == false)) return Ref<ByteBuffer>();

   // The header is outside data: never allocate more than the stream could fill.
   const uint32 zLength = sourceLength - ZLIB_CODEC_HEADER_SIZE;
   if (static_cast<uint64>(rawSize) > GetMaxInflatableSize(zLength)) return Ref<ByteBuffer>();

   if (((independent) || (startFreshStream)) && (inflateReset(&_inflateStream) != Z_OK))
   {
      _inflateReady = false;
      return Ref<ByteBuffer>();
   }

   Ref<ByteBuffer> ret = GetByteBufferFromPool(static_cast<uint32>(rawSize));
   if (ret() == nullptr) return Ref<ByteBuffer>();

   // zlib refuses a null output pointer even when there is no room; an empty
   // piece still has to go through, so that the stream stays in step.
   uint8 noRoom             = 0;
   _inflateStream.next_in   = const_cast<Bytef*>(source + ZLIB_CODEC_HEADER_SIZE);
   _inflateStream.avail_in  = zLength;
   _inflateStream.total_in  = 0;
   _inflateStream.next_out  = (rawSize > 0) ? ret()->GetBuffer() : &noRoom;
   _inflateStream.avail_out = static_cast<uInt>(rawSize);
   _inflateStream.total_out = 0;

   const int zret          = inflate(&_inflateStream, Z_SYNC_FLUSH);
   const uint32 produced   = static_cast<uint32>(rawSize) - _inflateStream.avail_out;
   _inflateStream.next_in  = Z_NULL;
   _inflateStream.next_out = Z_NULL;

   // Z_BUF_ERROR means zlib could make no progress, which is right only for a piece that promised nothing.
   const bool zOkay = ((zret == Z_OK) || (zret == Z_STREAM_END) || ((zret == Z_BUF_ERROR) && (rawSize == 0)));
   if ((zOkay == false) || (produced != static_cast<uint32>(rawSize))) return Ref<ByteBuffer>();
   return ret;
}

}  // namespace plovex
