#include "zlib/ZLibUtilityFunctions.h"
#include "zlib/ZLibCodec.h"
#include "system/SetupSystem.h"

namespace plovex {

const String PLOVEX_ZLIB_FIELD_NAME_STRING("_zlib");

static const int _numCodecLevels = 10;

static ZLibCodec* _codecs[_numCodecLevels] = {nullptr};  // one per level, built on first use
static Mutex _zlibLock;                                  // guards _codecs and every use of a codec
static bool _cleanupCallbackInstalled = false;

static ZLibCodec* GetZLibCodec(int level)
{
   ZLibCodec*& slot = _codecs[plovexClamp(level, 0, _numCodecLevels - 1)];
   if (slot == nullptr)
   {
      slot = PlovexNew<ZLibCodec>(level);
      if (slot == nullptr) PLOVEX_WARN_OUT_OF_MEMORY;
   }
   return slot;
}

static void FreeZLibCodecs()
{
   if (_zlibLock.Lock() != STATUS_OK) return;
   for (int i = 0; i < _numCodecLevels; i++)
   {
      delete _codecs[i];
      _codecs[i] = nullptr;
   }
   (void) _zlibLock.Unlock();
}

// The setup system that runs this callback is built before it (the callback is
// made on first use of a codec) and so would outlive a static object: the
// callback lives in storage that is never torn down.
static GenericCallback* GetFreeCodecsCallback()
{
   alignas(FunctionCallback) static unsigned char _storage[sizeof(FunctionCallback)];
   static FunctionCallback* _freeCodecsCallback = new (_storage) FunctionCallback(FreeZLibCodecs);
   return _freeCodecsCallback;
}

static void EnsureCleanupCallbackInstalled()
{
   if (_cleanupCallbackInstalled) return;

   Mutex* globalLock = GetGlobalPlovexLock();
   if ((globalLock == nullptr) || (globalLock->Lock() != STATUS_OK)) return;  // a later call tries again

   if (_cleanupCallbackInstalled == false)
   {
      CompleteSetupSystem* css = CompleteSetupSystem::GetCurrentCompleteSetupSystem();
      if ((css) &&
          (css->GetCleanupCallbacks().AddTail(Ref<GenericCallback>(GetFreeCodecsCallback(), false)) == STATUS_OK))
         _cleanupCallbackInstalled = true;
   }
   (void) globalLock->Unlock();
}

Ref<ByteBuffer> DeflateByteBuffer(const uint8* bytes, uint32 numBytes, int level)
{
   if (_zlibLock.Lock() != STATUS_OK) return Ref<ByteBuffer>();

   Ref<ByteBuffer> ret;
   ZLibCodec* codec = GetZLibCodec(level);
   if (codec) ret = codec->Deflate(bytes, numBytes, true, 0, 0);
   (void) _zlibLock.Unlock();

   if (codec) EnsureCleanupCallbackInstalled();  // outside _zlibLock: never hold both locks
   return ret;
}

Ref<ByteBuffer> DeflateByteBuffer(const ByteBuffer& buf, int level)
{
   return DeflateByteBuffer(buf.GetBuffer(), buf.GetNumBytes(), level);
}

Ref<ByteBuffer> InflateByteBuffer(const uint8* bytes, uint32 numBytes)
{
   if (_zlibLock.Lock() != STATUS_OK) return Ref<ByteBuffer>();

   // Any level's codec inflates every buffer.  The buffer stands alone, so its
   // stream starts fresh even when it is marked as a continuing piece: a file
   // that loaded once loads the same way every time.
   Ref<ByteBuffer> ret;
   ZLibCodec* codec = GetZLibCodec(ZLIB_CODEC_DEFAULT_LEVEL);
   if (codec) ret = codec->Inflate(bytes, numBytes, true);
   (void) _zlibLock.Unlock();

   if (codec) EnsureCleanupCallbackInstalled();
   return ret;
}

Ref<ByteBuffer> InflateByteBuffer(const ByteBuffer& buf)
{
   return InflateByteBuffer(buf.GetBuffer(), buf.GetNumBytes());
}

}  // namespace plovex
