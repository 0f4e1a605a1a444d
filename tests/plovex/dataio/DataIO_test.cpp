#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dataio/DataIO.h"

using namespace plovex;

namespace {

// A stream whose every call answers from a script, to drive the loops and
// the seek-based length through their short and failing paths.
class ScriptedDataIO : public DataIO
{
public:
   std::vector<int32> answers;  // successive results of Read()/Write()
   size_t nextAnswer = 0;
   std::vector<uint32> asked;  // the sizes we were asked for
   int64 position     = 0;
   int64 length       = 100;
   bool failSeekToEnd = false;
   bool failSeekBack  = false;

   int32 Read(void* buffer, uint32 size) override { return Answer(size, static_cast<uint8*>(buffer)); }
   int32 Write(const void*, uint32 size) override { return Answer(size, nullptr); }

   StatusCode Seek(int64 offset, int whence) override
   {
      if ((whence == IO_SEEK_END) && (failSeekToEnd)) return STATUS_ERROR;
      if ((whence == IO_SEEK_SET) && (failSeekBack)) return STATUS_ERROR;
      position = (whence == IO_SEEK_END) ? length + offset : offset;
      return STATUS_OK;
   }
   int64 GetPosition() const override { return position; }
   void FlushOutput() override {}
   void Shutdown() override {}
   const ConstSocketRef& GetReadSelectSocket() const override { return GetNullSocket(); }
   const ConstSocketRef& GetWriteSelectSocket() const override { return GetNullSocket(); }

private:
   int32 Answer(uint32 size, uint8* fill)
   {
      asked.push_back(size);
      const int32 r = (nextAnswer < answers.size()) ? answers[nextAnswer++] : 0;
      if ((fill) && (r > 0)) memset(fill, 0xAB, (size_t) ((uint32) r < size ? (uint32) r : size));
      return r;
   }
};

}  // namespace

TEST(DataIOFully, LoopsUntilDoneOrTheStreamGivesUp)
{
   struct Case
   {
      const char* name;
      std::vector<int32> answers;
      uint32 expectedDone;
      std::vector<uint32> expectedAsks;
   };
   const Case cases[] = {
      {"all at once", {10}, 10, {10}},
      {"in pieces", {3, 3, 4}, 10, {10, 7, 4}},
      {"end of data", {4, 0}, 4, {10, 6}},
      {"error", {4, -1}, 4, {10, 6}},
      {"error at once", {-1}, 0, {10}},
      {"overlong answer", {25}, 10, {10}},  // a stream claiming more than asked cannot push us past the end
   };
   for (const Case& c : cases)
   {
      uint8 buf[10];
      ScriptedDataIO r;
      r.answers = c.answers;
      EXPECT_EQ(r.ReadFully(buf, sizeof(buf)), c.expectedDone) << c.name;
      EXPECT_EQ(r.asked, c.expectedAsks) << c.name;

      ScriptedDataIO w;
      w.answers = c.answers;
      EXPECT_EQ(w.WriteFully(buf, sizeof(buf)), c.expectedDone) << c.name;
      EXPECT_EQ(w.asked, c.expectedAsks) << c.name;
   }
}

TEST(DataIOFully, ZeroBytesNeedNoCall)
{
   ScriptedDataIO io;
   EXPECT_EQ(io.ReadFully(nullptr, 0), 0u);
   EXPECT_EQ(io.WriteFully(nullptr, 0), 0u);
   EXPECT_TRUE(io.asked.empty());
}

TEST(DataIOLength, SeeksToTheEndAndBack)
{
   ScriptedDataIO io;
   io.position = 42;
   EXPECT_EQ(io.GetLength(), 100);
   EXPECT_EQ(io.position, 42);
}

TEST(DataIOLength, UnknownWhenAnyStepFails)
{
   ScriptedDataIO unknownPos;
   unknownPos.position = -1;
   EXPECT_EQ(unknownPos.GetLength(), -1);

   ScriptedDataIO noEnd;
   noEnd.failSeekToEnd = true;
   EXPECT_EQ(noEnd.GetLength(), -1);

   ScriptedDataIO noWayBack;
   noWayBack.failSeekBack = true;
   EXPECT_EQ(noWayBack.GetLength(), -1);
}

TEST(DataIODefaults, OptionalOperations)
{
   ScriptedDataIO io;
   uint64 stamp = 1234;
   EXPECT_EQ(io.GetReadByteTimeStamp(0, stamp), STATUS_ERROR);
   EXPECT_EQ(stamp, 1234u);
   EXPECT_EQ(io.GetOutputStallLimit(), TIME_NEVER);
   EXPECT_FALSE(io.HasBufferedOutput());
   EXPECT_EQ(io.GetPacketMaximumSize(), 0u);
   io.WriteBufferedOutput();  // does nothing
}
