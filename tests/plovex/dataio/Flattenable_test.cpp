#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dataio/DataIO.h"
#include "dataio/Flattenable.h"
#include "util/ByteBuffer.h"

using namespace plovex;

namespace {

// A flattenable whose flattened form is simply its bytes, under its own code.
class Blob : public FlatCountable
{
public:
   std::vector<uint8> bytes;
   uint32 unflattenCalls = 0;

   explicit Blob(std::vector<uint8> b = {})
      : bytes(std::move(b))
   {}

   bool IsFixedSize() const override { return false; }
   uint32 TypeCode() const override { return 0x424C4F42; }  // 'BLOB'
   uint32 FlattenedSize() const override { return (uint32) bytes.size(); }
   void Flatten(uint8* out) const override
   {
      if (!bytes.empty()) memcpy(out, bytes.data(), bytes.size());
   }
   StatusCode Unflatten(const uint8* in, uint32 n) override
   {
      unflattenCalls++;
      bytes.assign(in, in + n);
      return STATUS_OK;
   }
};

// An in-memory stream that can be told to stop accepting bytes early.
class MemoryDataIO : public DataIO
{
public:
   std::vector<uint8> data;
   size_t pos        = 0;
   size_t writeLimit = (size_t) -1;

   int32 Read(void* buf, uint32 size) override
   {
      if (pos >= data.size()) return -1;
      const size_t n = std::min((size_t) size, data.size() - pos);
      memcpy(buf, data.data() + pos, n);
      pos += n;
      return (int32) n;
   }
   int32 Write(const void* buf, uint32 size) override
   {
      const size_t n = std::min((size_t) size, writeLimit - std::min(writeLimit, data.size()));
      if (n == 0) return -1;
      data.insert(data.end(), static_cast<const uint8*>(buf), static_cast<const uint8*>(buf) + n);
      return (int32) n;
   }
   StatusCode Seek(int64 offset, int) override
   {
      pos = (size_t) offset;
      return STATUS_OK;
   }
   int64 GetPosition() const override { return (int64) pos; }
   void FlushOutput() override {}
   void Shutdown() override {}
   const ConstSocketRef& GetReadSelectSocket() const override { return GetNullSocket(); }
   const ConstSocketRef& GetWriteSelectSocket() const override { return GetNullSocket(); }
};

std::vector<uint8> Iota(uint32 n)
{
   std::vector<uint8> v(n);
   for (uint32 i = 0; i < n; i++) v[i] = (uint8) (i * 3 + 1);
   return v;
}

std::vector<uint8> LE32(uint32 v)
{
   return {(uint8) v, (uint8) (v >> 8), (uint8) (v >> 16), (uint8) (v >> 24)};
}

}  // namespace

TEST(FlattenToDataIO, WritesTheFormWithOrWithoutASizeHeader)
{
   // 5 bytes go through the local buffer, 300 through the heap.
   for (uint32 size : {0u, 5u, 252u, 253u, 300u})
   {
      const Blob b(Iota(size));
      MemoryDataIO withHeader, without;
      ASSERT_EQ(b.FlattenToDataIO(withHeader, true), STATUS_OK) << size;
      ASSERT_EQ(b.FlattenToDataIO(without, false), STATUS_OK) << size;

      std::vector<uint8> expected = LE32(size);
      expected.insert(expected.end(), b.bytes.begin(), b.bytes.end());
      EXPECT_EQ(withHeader.data, expected) << size;
      EXPECT_EQ(without.data, b.bytes) << size;
   }
}

TEST(FlattenToDataIO, ShortWritesAndMemoryFailuresFail)
{
   const Blob small(Iota(5)), big(Iota(300));
   MemoryDataIO full;
   full.writeLimit = 8;
   EXPECT_EQ(small.FlattenToDataIO(full, true), STATUS_ERROR);

   MemoryDataIO out;
   SetAllocationFailureCountdown(1);
   EXPECT_EQ(big.FlattenToDataIO(out, false), STATUS_ERROR);
   SetAllocationFailureCountdown(0);
   EXPECT_TRUE(out.data.empty());
}

TEST(UnflattenFromDataIO, SizeHeadersAndGivenSizes)
{
   struct Case
   {
      const char* name;
      std::vector<uint8> stream;
      int32 readSize;
      uint32 maxSize;
      StatusCode expected;
      size_t bytesConsumed;
      uint32 unflattenedSize;
   };
   std::vector<uint8> header5        = LE32(5);
   std::vector<uint8> header5AndBody = header5;
   for (uint8 b : Iota(5)) header5AndBody.push_back(b);
   std::vector<uint8> header300AndBody = LE32(300);
   for (uint8 b : Iota(300)) header300AndBody.push_back(b);

   const Case cases[] = {
      {"header within limit", header5AndBody, -1, 5, STATUS_OK, 9, 5},
      {"header over the limit", header5AndBody, -1, 4, STATUS_ERROR, 4, 0},  // nothing read beyond it
      {"huge header refused", LE32(0xFFFFFFF0), -1, 1000, STATUS_ERROR, 4, 0},
      {"short header", {5, 0, 0}, -1, 100, STATUS_ERROR, 3, 0},
      {"short body", {5, 0, 0, 0, 1}, -1, 100, STATUS_ERROR, 5, 0},
      {"heap-sized body", header300AndBody, -1, MUINT32_MAX, STATUS_OK, 304, 300},
      {"given size, no limit", Iota(5), 5, 0, STATUS_OK, 5, 5},
      {"given size, short", Iota(4), 5, 0, STATUS_ERROR, 4, 0},
      {"given size zero", {}, 0, 0, STATUS_OK, 0, 0},
   };
   for (const Case& c : cases)
   {
      MemoryDataIO in;
      in.data = c.stream;
      Blob b;
      EXPECT_EQ(b.UnflattenFromDataIO(in, c.readSize, c.maxSize), c.expected) << c.name;
      EXPECT_EQ(in.pos, c.bytesConsumed) << c.name;
      if (c.expected == STATUS_OK)
      {
         EXPECT_EQ(b.bytes.size(), c.unflattenedSize) << c.name;
         EXPECT_EQ(b.unflattenCalls, 1u) << c.name;
      }
      else EXPECT_EQ(b.unflattenCalls, 0u) << c.name;
   }
}

TEST(FlattenableHelpers, RoundTripThroughAStream)
{
   const Blob src(Iota(40));
   MemoryDataIO io;
   ASSERT_EQ(src.FlattenToDataIO(io, true), STATUS_OK);
   ASSERT_EQ(src.FlattenToDataIO(io, true), STATUS_OK);
   Blob a, b;
   ASSERT_EQ(a.UnflattenFromDataIO(io, -1, 40), STATUS_OK);
   ASSERT_EQ(b.UnflattenFromDataIO(io, -1, 40), STATUS_OK);
   EXPECT_EQ(a.bytes, src.bytes);
   EXPECT_EQ(b.bytes, src.bytes);
}

TEST(FlattenableHelpers, CopyThroughTheFlattenedForm)
{
   for (uint32 size : {0u, 7u, 256u, 257u})
   {
      const Blob src(Iota(size));
      Blob dst(Iota(3));
      ASSERT_EQ(dst.CopyFromImplementation(src), STATUS_OK);
      EXPECT_EQ(dst.bytes, src.bytes) << size;
   }

   const Blob big(Iota(1000));
   Blob dst(Iota(3));
   SetAllocationFailureCountdown(1);
   EXPECT_EQ(dst.CopyFromImplementation(big), STATUS_ERROR);
   SetAllocationFailureCountdown(0);
   EXPECT_EQ(dst.bytes, Iota(3));
}

TEST(FlattenableHelpers, ToAndFromByteBuffers)
{
   const Blob src(Iota(9));
   Ref<ByteBuffer> r = src.FlattenToByteBuffer();
   ASSERT_NE(r(), nullptr);
   EXPECT_EQ(std::vector<uint8>(r()->GetBuffer(), r()->GetBuffer() + r()->GetNumBytes()), src.bytes);

   ByteBuffer existing(100, nullptr);
   ASSERT_EQ(src.FlattenToByteBuffer(existing), STATUS_OK);
   EXPECT_TRUE(existing == *r());

   Blob back;
   ASSERT_EQ(back.UnflattenFromByteBuffer(existing), STATUS_OK);
   EXPECT_EQ(back.bytes, src.bytes);
   ASSERT_EQ(back.UnflattenFromByteBuffer(ConstRef<ByteBuffer>(r)), STATUS_OK);
   EXPECT_EQ(back.unflattenCalls, 2u);
   EXPECT_EQ(back.UnflattenFromByteBuffer(ConstRef<ByteBuffer>()), STATUS_ERROR);
   EXPECT_EQ(back.unflattenCalls, 2u);

   const Blob empty;
   Ref<ByteBuffer> e = empty.FlattenToByteBuffer();
   ASSERT_NE(e(), nullptr);
   EXPECT_EQ(e()->GetNumBytes(), 0u);
}

TEST(FlattenableHelpers, ReadDataComparesAgainstWhatRemains)
{
   const std::vector<uint8> in = Iota(11);
   struct Case
   {
      uint32 offset;
      uint32 count;
      StatusCode expected;
   };
   const Case cases[] = {
      {8, 4, STATUS_ERROR},  // 3 remain
      {8, 3, STATUS_OK},
      {0, 11, STATUS_OK},
      {11, 0, STATUS_OK},
      {11, 1, STATUS_ERROR},
      {12, 0, STATUS_ERROR},          // already past the end
      {4, 0xFFFFFFFE, STATUS_ERROR},  // 4 + count wraps to 2 in 32 bits
      {0xFFFFFFFF, 2, STATUS_ERROR},  // offset + count wraps to 1
   };
   for (const Case& c : cases)
   {
      uint8 out[16];
      memset(out, 0xEE, sizeof(out));
      uint32 offset = c.offset;
      EXPECT_EQ(Flattenable::ReadData(in.data(), 11, &offset, out, c.count), c.expected) << c.offset << "+" << c.count;
      if (c.expected == STATUS_OK)
      {
         EXPECT_EQ(offset, c.offset + c.count);
         EXPECT_EQ(memcmp(out, in.data() + c.offset, c.count), 0);
      }
      else
      {
         EXPECT_EQ(offset, c.offset);
         EXPECT_EQ(out[0], 0xEE);
      }
   }
}

TEST(FlattenableHelpers, WriteDataAdvances)
{
   uint8 out[6]  = {0};
   uint32 offset = 0;
   Flattenable::WriteData(out, &offset, "ab", 2);
   Flattenable::WriteData(out, &offset, "", 0);
   Flattenable::WriteData(out, &offset, "cde", 3);
   EXPECT_EQ(offset, 5u);
   EXPECT_EQ(memcmp(out, "abcde", 5), 0);
}

TEST(FlattenableTypeCodes, OwnCodeAndRawAreAllowed)
{
   const Blob b;
   EXPECT_TRUE(b.AllowsTypeCode(0x424C4F42));
   EXPECT_TRUE(b.AllowsTypeCode(B_RAW_TYPE));
   EXPECT_EQ(B_RAW_TYPE, 0x52415754u);
   EXPECT_FALSE(b.AllowsTypeCode(0x4D534747));
}

TEST(FlatCountableRefs, ConversionsCheckTheType)
{
   class NotFlat : public RefCountable
   {};

   ConstRef<FlatCountable> fc(new Blob(Iota(2)));
   const ConstRef<RefCountable> asPlain = fc.GetRefCountableRef();
   EXPECT_EQ(asPlain(), static_cast<const RefCountable*>(fc()));
   EXPECT_TRUE(asPlain.IsRefCounting());
   EXPECT_EQ(fc()->GetRefCount(), 2u);

   const ConstRef<RefCountable> other(new NotFlat);
   EXPECT_EQ(fc.SetFromRefCountableRef(other), STATUS_ERROR);
   EXPECT_EQ(static_cast<const RefCountable*>(fc()), asPlain());  // unchanged

   ConstRef<FlatCountable> fromPlain;
   EXPECT_EQ(fromPlain.SetFromRefCountableRef(asPlain), STATUS_OK);
   EXPECT_EQ(fromPlain(), fc());

   ConstRef<FlatCountable> unchecked;
   unchecked.SetFromRefCountableRefUnchecked(asPlain);
   EXPECT_EQ(unchecked(), fc());

   EXPECT_EQ(fromPlain.SetFromRefCountableRef(ConstRef<RefCountable>()), STATUS_OK);
   EXPECT_EQ(fromPlain(), nullptr);

   // A ByteBuffer is a FlatCountable too.
   ConstRef<FlatCountable> bbAsFlat;
   EXPECT_EQ(bbAsFlat.SetFromRefCountableRef(GetByteBufferFromPool(3).GetRefCountableRef()), STATUS_OK);
   ASSERT_NE(bbAsFlat(), nullptr);
   EXPECT_EQ(bbAsFlat()->TypeCode(), B_RAW_TYPE);
}
