// The compression codec and the shared-codec utilities against plain zlib calls
// doing the same work on the same data: one stream kept between calls, reset,
// one Z_SYNC_FLUSH deflate into a worst-case buffer; one inflate into a buffer of
// the known size.  Compare *Codec* and *Utility* times with the *Plain* ones.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "zlib/ZLibCodec.h"
#include "zlib/ZLibUtilityFunctions.h"

using namespace plovex;

namespace {

// A few MB of text with the repeats of a real archive (names, numbers, keys).
const std::vector<uint8>& Payload()
{
   static const std::vector<uint8> _payload = [] {
      static const char* words[] = {"o_name", "sn_pos ", "speaker node ", "sl_wgt 0.25 ", "ts_n ",
                                    "data ",  "0.707 ",  "12 ",           "map\n"};
      // The smoke run only checks that the benchmarks still run: 64 KB will do there.
      const size_t size = getenv("PLOVEX_BENCH_SMOKE") ? (64u << 10) : (4u << 20);
      std::vector<uint8> out;
      uint32 x = 1;
      while (out.size() < size)
      {
         x             = x * 1103515245u + 12345u;
         const char* w = words[(x >> 16) % 9];
         out.insert(out.end(), w, w + strlen(w));
         if ((x >> 8) % 5 == 0) out.push_back(static_cast<uint8>(x >> 24));  // some noise
      }
      return out;
   }();
   return _payload;
}

const uint32 _level = 6;

// --- deflate ---

void BM_PlainDeflate(benchmark::State& state)
{
   const std::vector<uint8>& in = Payload();
   z_stream s;
   memset(&s, 0, sizeof(s));
   if (deflateInit(&s, _level) != Z_OK)
   {
      state.SkipWithError("deflateInit");
      return;
   }
   for (auto _ : state)
   {
      (void) deflateReset(&s);
      const uLong room = deflateBound(&s, in.size()) + 21;
      uint8* out       = static_cast<uint8*>(malloc(8 + room));
      s.next_in        = const_cast<Bytef*>(in.data());
      s.avail_in       = static_cast<uInt>(in.size());
      s.next_out       = out + 8;
      s.avail_out      = static_cast<uInt>(room);
      if (deflate(&s, Z_SYNC_FLUSH) != Z_OK) state.SkipWithError("deflate");
      const uint32 n         = static_cast<uint32>(room - s.avail_out);
      const uint32 header[2] = {ZLIB_CODEC_HEADER_INDEPENDENT, static_cast<uint32>(in.size())};
      memcpy(out, header, 8);
      out = static_cast<uint8*>(realloc(out, 8 + n));
      benchmark::DoNotOptimize(out);
      free(out);
   }
   (void) deflateEnd(&s);
   state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_CodecDeflate(benchmark::State& state)
{
   const std::vector<uint8>& in = Payload();
   ZLibCodec codec(_level);
   for (auto _ : state)
   {
      Ref<ByteBuffer> out = codec.Deflate(in.data(), static_cast<uint32>(in.size()), true);
      if (out() == nullptr) state.SkipWithError("Deflate");
      benchmark::DoNotOptimize(out());
   }
   state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_UtilityDeflate(benchmark::State& state)
{
   const std::vector<uint8>& in = Payload();
   for (auto _ : state)
   {
      Ref<ByteBuffer> out = DeflateByteBuffer(in.data(), static_cast<uint32>(in.size()), _level);
      if (out() == nullptr) state.SkipWithError("DeflateByteBuffer");
      benchmark::DoNotOptimize(out());
   }
   state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// --- inflate ---

const std::vector<uint8>& Compressed()
{
   static const std::vector<uint8> _compressed = [] {
      ZLibCodec codec(_level);
      const Ref<ByteBuffer> b = codec.Deflate(Payload().data(), static_cast<uint32>(Payload().size()), true);
      return std::vector<uint8>(b()->GetBuffer(), b()->GetBuffer() + b()->GetNumBytes());
   }();
   return _compressed;
}

void BM_PlainInflate(benchmark::State& state)
{
   const std::vector<uint8>& in = Compressed();
   z_stream s;
   memset(&s, 0, sizeof(s));
   if (inflateInit(&s) != Z_OK)
   {
      state.SkipWithError("inflateInit");
      return;
   }
   for (auto _ : state)
   {
      uint32 rawSize;
      memcpy(&rawSize, in.data() + 4, sizeof(rawSize));
      (void) inflateReset(&s);
      uint8* out  = static_cast<uint8*>(malloc(rawSize));
      s.next_in   = const_cast<Bytef*>(in.data() + 8);
      s.avail_in  = static_cast<uInt>(in.size() - 8);
      s.next_out  = out;
      s.avail_out = rawSize;
      const int r = inflate(&s, Z_SYNC_FLUSH);
      if (((r != Z_OK) && (r != Z_STREAM_END)) || (s.avail_out != 0)) state.SkipWithError("inflate");
      benchmark::DoNotOptimize(out);
      free(out);
   }
   (void) inflateEnd(&s);
   state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Payload().size()));
}

void BM_CodecInflate(benchmark::State& state)
{
   const std::vector<uint8>& in = Compressed();
   ZLibCodec codec(_level);
   for (auto _ : state)
   {
      Ref<ByteBuffer> out = codec.Inflate(in.data(), static_cast<uint32>(in.size()));
      if (out() == nullptr) state.SkipWithError("Inflate");
      benchmark::DoNotOptimize(out());
   }
   state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Payload().size()));
}

void BM_UtilityInflate(benchmark::State& state)
{
   const std::vector<uint8>& in = Compressed();
   for (auto _ : state)
   {
      Ref<ByteBuffer> out = InflateByteBuffer(in.data(), static_cast<uint32>(in.size()));
      if (out() == nullptr) state.SkipWithError("InflateByteBuffer");
      benchmark::DoNotOptimize(out());
   }
   state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Payload().size()));
}

}  // namespace

BENCHMARK(BM_PlainDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtilityDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtilityInflate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
