#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "dataio/FileDataIO.h"

using namespace plovex;

namespace {

// A file of known bytes in a private temp directory, removed afterwards.
class FileDataIOTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      char tmpl[] = "/tmp/plovex_filedataio_XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      _dir  = tmpl;
      _path = _dir + "/data.bin";
      for (int i = 0; i < 60; i++) _contents.push_back((uint8) (i * 7 + 1));
      FILE* f = fopen(_path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(fwrite(_contents.data(), 1, _contents.size(), f), _contents.size());
      fclose(f);
   }

   void TearDown() override
   {
      unlink(_path.c_str());
      rmdir(_dir.c_str());
   }

   FILE* OpenForReading() const { return fopen(_path.c_str(), "rb"); }

   std::string _dir, _path;
   std::vector<uint8> _contents;
};

bool IsDescriptorOpen(int fd)
{
   return fcntl(fd, F_GETFD) != -1;
}

}  // namespace

TEST_F(FileDataIOTest, ReadsTheWholeFileAndReportsShortReadsAtTheEnd)
{
   FileDataIO io(OpenForReading());
   ASSERT_NE(io.GetFile(), nullptr);

   uint8 buf[100];
   EXPECT_EQ(io.ReadFully(buf, sizeof(buf)), 60u);  // asked 100, the file holds 60
   EXPECT_EQ(memcmp(buf, _contents.data(), 60), 0);
   EXPECT_EQ(io.Read(buf, 1), -1);  // end of file is -1, not 0
   EXPECT_EQ(io.ReadFully(buf, 1), 0u);
}

TEST_F(FileDataIOTest, LengthLeavesThePositionWhereItWas)
{
   FileDataIO io(OpenForReading());
   ASSERT_EQ(io.Seek(13, IO_SEEK_SET), STATUS_OK);
   EXPECT_EQ(io.GetLength(), 60);
   EXPECT_EQ(io.GetPosition(), 13);

   uint8 b;
   ASSERT_EQ(io.Read(&b, 1), 1);
   EXPECT_EQ(b, _contents[13]);
}

TEST_F(FileDataIOTest, SeekModes)
{
   struct Case
   {
      int64 offset;
      int whence;
      StatusCode expected;
      int64 expectedPos;
   };
   const Case cases[] = {
      {10, IO_SEEK_SET, STATUS_OK, 10}, {5, IO_SEEK_CUR, STATUS_OK, 15},
      {-4, IO_SEEK_CUR, STATUS_OK, 11}, {-1, IO_SEEK_END, STATUS_OK, 59},
      {0, IO_SEEK_END, STATUS_OK, 60},  {-1, IO_SEEK_SET, STATUS_ERROR, 60},  // before the start: fseek refuses
      {0, 3, STATUS_ERROR, 60},                                               // no such mode
      {0, -1, STATUS_ERROR, 60},
   };
   FileDataIO io(OpenForReading());
   for (const Case& c : cases)
   {
      EXPECT_EQ(io.Seek(c.offset, c.whence), c.expected) << c.offset << "/" << c.whence;
      EXPECT_EQ(io.GetPosition(), c.expectedPos) << c.offset << "/" << c.whence;
   }
}

TEST_F(FileDataIOTest, WritesAndFlushesThroughToTheFile)
{
   const std::string outPath = _dir + "/out.bin";
   {
      FileDataIO io(fopen(outPath.c_str(), "wb"));
      ASSERT_NE(io.GetFile(), nullptr);
      EXPECT_EQ(io.WriteFully(_contents.data(), 60), 60u);
      io.FlushOutput();

      FILE* check = fopen(outPath.c_str(), "rb");
      ASSERT_NE(check, nullptr);
      uint8 buf[64];
      EXPECT_EQ(fread(buf, 1, sizeof(buf), check), 60u);
      EXPECT_EQ(memcmp(buf, _contents.data(), 60), 0);
      fclose(check);
   }
   unlink(outPath.c_str());
}

TEST_F(FileDataIOTest, OwnsItsFileAndClosesItWhenReplacedOrShutDown)
{
   FILE* first  = OpenForReading();
   FILE* second = OpenForReading();
   ASSERT_NE(first, nullptr);
   ASSERT_NE(second, nullptr);
   const int firstFD = fileno(first), secondFD = fileno(second);

   FileDataIO io(first);
   io.SetFile(first);  // the same file again must not be closed under us
   EXPECT_TRUE(IsDescriptorOpen(firstFD));
   EXPECT_EQ(io.GetLength(), 60);

   io.SetFile(second);
   EXPECT_FALSE(IsDescriptorOpen(firstFD));
   EXPECT_EQ(io.GetFile(), second);

   io.Shutdown();
   EXPECT_FALSE(IsDescriptorOpen(secondFD));
   EXPECT_EQ(io.GetFile(), nullptr);
}

TEST_F(FileDataIOTest, DestructionClosesTheFile)
{
   FILE* f = OpenForReading();
   ASSERT_NE(f, nullptr);
   const int fd = fileno(f);
   {
      FileDataIORef ref(new FileDataIO(f));
   }
   EXPECT_FALSE(IsDescriptorOpen(fd));
}

TEST(FileDataIONoFile, FailsEverything)
{
   FileDataIO io;
   uint8 b = 0;
   EXPECT_EQ(io.Read(&b, 1), -1);
   EXPECT_EQ(io.Write(&b, 1), -1);
   EXPECT_EQ(io.Seek(0, IO_SEEK_SET), STATUS_ERROR);
   EXPECT_EQ(io.GetPosition(), -1);
   EXPECT_EQ(io.GetLength(), -1);
   EXPECT_EQ(io.ReadFully(&b, 1), 0u);
   io.FlushOutput();  // harmless
   io.Shutdown();
   EXPECT_EQ(io.GetReadSelectSocket().GetFileDescriptor(), -1);
   EXPECT_EQ(&io.GetWriteSelectSocket(), &GetNullSocket());
}
