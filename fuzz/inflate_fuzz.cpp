// InflateByteBuffer over arbitrary bytes, as a project file reaches it.  Besides
// surviving, a result must hold exactly the size its header promised, the same
// bytes must inflate the same way a second time (a file loads alike however
// often), and what came out must survive a trip through DeflateByteBuffer.
// The same bytes, cut into pieces, also go through one codec as a chain of
// continuing buffers, where each result must again be null or of promised size.
#include <cstdlib>
#include <cstring>

#include "zlib/ZLibCodec.h"
#include "zlib/ZLibUtilityFunctions.h"

using namespace plovex;

static void InflateAsChain(const uint8* data, uint32 numBytes)
{
   if (numBytes < 2) return;
   ZLibCodec codec(6);
   const uint8 cuts = data[0];
   uint32 offset    = 1;
   for (uint32 i = 0; (i < 4) && (offset < numBytes); i++)
   {
      const uint32 left         = numBytes - offset;
      const uint32 len          = (i == 3) ? left : plovexMin(left, 8u + ((cuts >> (2 * i)) & 3u) * ((left / 4) + 1));
      const Ref<ByteBuffer> out = codec.Inflate(data + offset, len);
      if (out())
      {
         uint32 promised;
         memcpy(&promised, data + offset + 4, sizeof(promised));
         if (out()->GetNumBytes() != promised) abort();
      }
      offset += len;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size > (1u << 20)) return 0;
   const uint32 numBytes = static_cast<uint32>(size);
   InflateAsChain(data, numBytes);

   const Ref<ByteBuffer> first  = InflateByteBuffer(data, numBytes);
   const Ref<ByteBuffer> second = InflateByteBuffer(data, numBytes);
   if ((first() == nullptr) != (second() == nullptr)) abort();
   if (first() == nullptr) return 0;

   uint32 promised;
   memcpy(&promised, data + 4, sizeof(promised));
   if (first()->GetNumBytes() != promised) abort();
   if (*first() != *second()) abort();

   const Ref<ByteBuffer> again = DeflateByteBuffer(*first(), static_cast<int>(promised % 10));
   if (again() == nullptr) abort();
   const Ref<ByteBuffer> back = InflateByteBuffer(*again());
   if ((back() == nullptr) || (*back() != *first())) abort();
   return 0;
}
