// Typed cursor reads over arbitrary bytes, in arbitrary order, from arbitrary
// offsets.  Input layout: [flags] [script length L] [L script bytes] [payload].
// Each script byte picks an operation (low nibble) and a count (high nibble).
#include <cstdlib>
#include <vector>

#include "util/ByteBuffer.h"

using namespace plovex;

namespace {

// Counts chosen to hit the edges: none, a few, odd ones, and "as many as you like".
const uint32 _counts[16] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 64, 255, 0x7FFFFFFF, 0xFFFFFFFF};

// Offsets that a cursor may be left at by a hostile caller.
uint32 PickOffset(uint32 sel, uint32 numBytes)
{
   switch (sel)
   {
   case 0: return 0;
   case 1: return numBytes;
   case 2: return numBytes + 1;
   case 3: return (numBytes > 0) ? numBytes - 1 : 0;
   case 4: return numBytes / 2;
   case 5: return 0xFFFFFFFF;
   case 6: return 0xFFFFFFFC;
   case 7: return 0x80000000;
   default: return sel - 8;
   }
}

void Check(bool ok)
{
   if (!ok) abort();
}

// Reads into an array of exactly the number of items that fit, so that any
// write past it is caught by the sanitizer.
template <typename T, typename ReadFunc>
void CheckedRead(const ByteBuffer& bb, uint32& offset, uint32 count, uint32 itemSize, ReadFunc read)
{
   const uint32 before   = offset;
   const uint32 fit      = bb.GetNumValidBytesAtOffset(before) / itemSize;
   const uint32 expected = (count < fit) ? count : fit;
   std::vector<T> out(expected);
   const uint32 got = read(bb, out.empty() ? nullptr : out.data(), count, offset);
   Check(got == expected);
   Check(offset == before + (got * itemSize));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size < 2) return 0;
   const uint8 flags       = data[0];
   const size_t scriptLen  = ((size_t) data[1] < size - 2) ? data[1] : size - 2;
   const uint8* script     = data + 2;
   const uint8* payload    = script + scriptLen;
   const uint32 payloadLen = (uint32) (size - 2 - scriptLen);

   ByteBuffer bb(payloadLen, payloadLen ? payload : nullptr);
   bb.SetDataFlags(flags);
   uint32 offset = 0;

   for (size_t i = 0; i < scriptLen; i++)
   {
      const uint32 op    = script[i] & 0x0F;
      const uint32 count = _counts[script[i] >> 4];
      switch (op)
      {
      case 0:
         CheckedRead<int8>(bb, offset, count, 1,
                           [](const ByteBuffer& b, int8* v, uint32 n, uint32& o) { return b.ReadInt8s(v, n, o); });
         break;
      case 1:
         CheckedRead<int16>(bb, offset, count, 2,
                            [](const ByteBuffer& b, int16* v, uint32 n, uint32& o) { return b.ReadInt16s(v, n, o); });
         break;
      case 2:
         CheckedRead<int32>(bb, offset, count, 4,
                            [](const ByteBuffer& b, int32* v, uint32 n, uint32& o) { return b.ReadInt32s(v, n, o); });
         break;
      case 3:
         CheckedRead<int64>(bb, offset, count, 8,
                            [](const ByteBuffer& b, int64* v, uint32 n, uint32& o) { return b.ReadInt64s(v, n, o); });
         break;
      case 4:
         CheckedRead<float>(bb, offset, count, 4,
                            [](const ByteBuffer& b, float* v, uint32 n, uint32& o) { return b.ReadFloats(v, n, o); });
         break;
      case 5:
         CheckedRead<double>(bb, offset, count, 8, [](const ByteBuffer& b, double* v, uint32 n, uint32& o) {
            return b.ReadDoubles(v, n, o);
         });
         break;
      case 6:
         CheckedRead<Point>(bb, offset, count, 8,
                            [](const ByteBuffer& b, Point* v, uint32 n, uint32& o) { return b.ReadPoints(v, n, o); });
         break;
      case 7:
         CheckedRead<Rect>(bb, offset, count, 16,
                           [](const ByteBuffer& b, Rect* v, uint32 n, uint32& o) { return b.ReadRects(v, n, o); });
         break;

      case 8: {
         // Every string takes at least one byte, so no more than the bytes left can be read.
         const uint32 before = offset;
         const uint32 left   = bb.GetNumValidBytesAtOffset(before);
         std::vector<String> out((count < left) ? count : left);
         const uint32 got = bb.ReadStrings(out.empty() ? nullptr : out.data(), count, offset);
         Check(got <= out.size());
         Check((got == 0) ? (offset == before) : ((offset > before) && (offset <= bb.GetNumBytes())));
         uint32 consumed = 0;
         for (uint32 s = 0; s < got; s++) consumed += out[s].Length() + 1;
         Check(offset ==
               ((before + consumed < bb.GetNumBytes()) ? before + consumed : ((got > 0) ? bb.GetNumBytes() : before)));
      }
      break;

      case 9: offset = PickOffset(script[i] >> 4, bb.GetNumBytes()); break;
      case 10: offset += count & 0xFF; break;

      case 11: {
         // Small typed writes near the end: grow or overwrite, then read back.
         if (offset > bb.GetNumBytes() + 64) break;
         const uint32 n = count & 0x0F;
         std::vector<int32> vals(n);
         for (uint32 v = 0; v < n; v++) vals[v] = (int32) (v * 0x01010101u);
         uint32 w = offset, r = offset;
         Check(bb.WriteInt32s(vals.empty() ? nullptr : vals.data(), n, w) == STATUS_OK);
         Check(w == offset + n * 4);
         std::vector<int32> back(n);
         Check(bb.ReadInt32s(back.empty() ? nullptr : back.data(), n, r) == n);
         Check(back == vals);
      }
      break;

      case 12: {
         // Our own bytes as the source: in range it works, past the end it must fail cleanly.
         if (offset >= bb.GetNumBytes()) break;
         const uint32 n    = count & 0xFF;
         const uint32 left = bb.GetNumBytes() - offset;
         Check((bb.SetBuffer(n, bb.GetBuffer() + offset) == STATUS_OK) == (n <= left));
      }
      break;

      case 13: {
         if (offset >= bb.GetNumBytes()) break;
         const uint32 n       = count & 0xFF;
         const uint32 left    = bb.GetNumBytes() - offset;
         const uint32 oldSize = bb.GetNumBytes();
         const bool ok        = (bb.AppendBytes(bb.GetBuffer() + offset, n, (count & 1) != 0) == STATUS_OK);
         Check(ok == (n <= left));
         Check(bb.GetNumBytes() == (ok ? oldSize + n : oldSize));
      }
      break;

      case 14: bb.SetDataFlags(count); break;
      default: offset = 0; break;
      }
   }
   return 0;
}
