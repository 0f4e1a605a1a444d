// InflateByteBuffer over arbitrary bytes, as a project file reaches it.  Besides
// surviving, a result must hold exactly the size its header promised, the same
// bytes must inflate the same way a second time (a file loads alike however
// often), and what came out must survive a trip through DeflateByteBuffer.
#include <cstdlib>
#include <cstring>

#include "zlib/ZLibCodec.h"
#include "zlib/ZLibUtilityFunctions.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size > (1u << 20)) return 0;
   const uint32 numBytes = static_cast<uint32>(size);

   const Ref<ByteBuffer> first = InflateByteBuffer(data, numBytes);
   const Ref<ByteBuffer> second = InflateByteBuffer(data, numBytes);
   if ((first() == NULL) != (second() == NULL)) abort();
   if (first() == NULL) return 0;

   uint32 promised;
   memcpy(&promised, data + 4, sizeof(promised));
   if (first()->GetNumBytes() != promised) abort();
   if (*first() != *second()) abort();

   const Ref<ByteBuffer> again = DeflateByteBuffer(*first(), static_cast<int>(promised % 10));
   if (again() == NULL) abort();
   const Ref<ByteBuffer> back = InflateByteBuffer(*again());
   if ((back() == NULL)||(*back() != *first())) abort();
   return 0;
}
