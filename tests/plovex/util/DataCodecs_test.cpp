#include "util/MiscUtilityFunctions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace plovex;
using plovex_test::ScopedLogRecorder;

namespace {

std::vector<uint8> BytesOf(const ByteBuffer& b)
{
   return std::vector<uint8>(b.GetBuffer(), b.GetBuffer() + b.GetNumBytes());
}

TEST(DataCodecsTest, NybbleCodec)
{
   struct Case
   {
      std::vector<uint8> bytes;
      const char* text;
   };
   const Case cases[] = {
      {{}, ""},
      {{'a', 'b', 'c'}, "BGCGDG"},
      {{0x00, 0xFF, 0x5A}, "AAPPKF"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      ByteBuffer in;
      ASSERT_EQ(in.SetNumBytes((uint32) c.bytes.size(), false), STATUS_OK);
      if (!c.bytes.empty()) memcpy(in.GetBuffer(), c.bytes.data(), c.bytes.size());
      String text("junk");
      EXPECT_EQ(NybbleizeData(in, text), STATUS_OK);
      EXPECT_STREQ(text(), c.text);

      ByteBuffer out;
      EXPECT_EQ(DenybbleizeData(c.text, out), STATUS_OK);
      EXPECT_EQ(BytesOf(out), c.bytes);
   }

   struct Bad
   {
      const char* text;
      const char* logged;
   };
   const Bad bad[] = {
      {"ABC", "DenybblizeData:  Nybblized text [ABC] has an odd length; that shouldn't ever happen!\n"},
      {"AQ", "DenybblizeData:  Nybblized text [AQ] contains characters other than A through P!\n"},
      {"BGab", "DenybblizeData:  Nybblized text [BGab] contains characters other than A through P!\n"},
      {"%s%nAB", "DenybblizeData:  Nybblized text [%s%nAB] contains characters other than A through P!\n"},
   };
   for (const Bad& b : bad)
   {
      ScopedLogRecorder rec;
      ByteBuffer out;
      EXPECT_EQ(DenybbleizeData(b.text, out), STATUS_ERROR) << b.text;
      ASSERT_EQ(rec.Lines().size(), 1u);
      EXPECT_EQ(rec.Lines()[0], b.logged);
      EXPECT_EQ(rec.Levels()[0], LOG_LEVEL_ERRORS);
   }

   EXPECT_STREQ(NybbleizeString("abc")(), "BGCGDG");
   EXPECT_STREQ(DenybbleizeString("BGCGDG")(), "abc");
   EXPECT_STREQ(DenybbleizeString("BGAADG")(), "a");  // ends at the zero byte
   {
      ScopedLogRecorder quiet;
      EXPECT_STREQ(DenybbleizeString("BGC")(), "");
   }
}

TEST(DataCodecsTest, HexCodec)
{
   const uint8 bytes[] = {1, 171, 255};
   EXPECT_STREQ(HexBytesToString(bytes, 3)(), "01 ab ff");
   EXPECT_STREQ(HexBytesToString(bytes, 0)(), "");
   EXPECT_STREQ(HexBytesToString(nullptr, 5)(), "");

   struct Case
   {
      const char* text;
      std::vector<uint8> bytes;
   };
   const Case cases[] = {
      {"01 ab  ff /x", {1, 171, 255, 120}},
      {"\t1\r\n2 ", {1, 2}},
      {"/A / 123 zz", {65, 0, 0x23, 0}},  // "123" cut to 8 bits; no hex digits gives 0
      {"", {}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      const Ref<ByteBuffer> b = ParseHexBytes(c.text);
      ASSERT_NE(b(), nullptr);
      EXPECT_EQ(BytesOf(*b()), c.bytes);
   }
   EXPECT_NE(ParseHexBytes(nullptr)(), nullptr);
}

TEST(DataCodecsTest, BatchMessages)
{
   MessageRef batch;
   std::vector<MessageRef> sent;
   for (uint32 what : {1u, 2u, 3u})
   {
      sent.push_back(GetMessageFromPool(what));
      EXPECT_EQ(AssembleBatchMessage(batch, sent.back()), STATUS_OK);
      if (what == 1)
      {
         EXPECT_EQ(batch(), sent.back()());
      }  // the first one is the batch as it is
   }
   ASSERT_NE(batch(), nullptr);
   EXPECT_EQ(batch()->what, 0x2150633Du);
   ASSERT_EQ(batch()->GetNumValuesInName("!SnKy", B_MESSAGE_TYPE), 3u);
   for (uint32 i = 0; i < 3; i++)
   {
      MessageRef m;
      ASSERT_EQ(batch()->FindMessage("!SnKy", i, m), STATUS_OK);
      EXPECT_EQ(m(), sent[i]());
   }
}

TEST(DataCodecsTest, DnsLabelsAndPaths)
{
   struct Case
   {
      const char* in;
      const char* label;
      const char* path;
   };
   const Case cases[] = {
      {"--My Host (test)_1--", "My-Host-test-1", "My-Host-test-1"},
      {"a..b c.()", "a-b-c", "a.b-c"},
      {"\"quoted\"", "quoted", "quoted"},
      {"caf\xC3\xA9 bar", "caf-bar", "caf-bar"},
      {"", "", ""},
      {"...", "", ""},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.in);
      EXPECT_STREQ(CleanupDNSLabel(c.in)(), c.label);
      EXPECT_STREQ(CleanupDNSPath(c.in)(), c.path);
   }
   const std::string seventy(70, 'q');
   EXPECT_EQ(std::string(CleanupDNSLabel(seventy.c_str())()), std::string(63, 'q'));
}

TEST(DataCodecsTest, AnsiSequences)
{
   struct Case
   {
      std::string in;
      const char* out;
   };
   const Case cases[] = {
      {"\033[1mbold\033[0m", "bold"},
      {"a\033[Kb\033[sc\033[ud", "abcd"},
      {"x\033[=7hy", "xy"},
      {"\033[38;5;196mred", "red"},
      {"tail\033[12", "tail"},  // cut off at the end of the text
      {"no escapes [1m", "no escapes [1m"},
      {"\033[\033[1mz", "[1mz"},  // the second escape byte is the first one's last character
   };
   for (const Case& c : cases)
   {
      String s(c.in.c_str());
      RemoveANSISequences(s);
      EXPECT_STREQ(s(), c.out) << c.in;
   }
}

TEST(DataCodecsTest, ProgramNames)
{
   EXPECT_STREQ(GetHumanReadableProgramNameFromArgv0("/Applications/Tool.app/Contents/MacOS/Tool")(), "Tool");
   EXPECT_STREQ(GetHumanReadableProgramNameFromArgv0("/usr/local/bin/tool")(), "tool");
   EXPECT_STREQ(GetHumanReadableProgramNameFromArgv0("tool")(), "tool");
   EXPECT_STREQ(GetHumanReadableProgramNameFromArgv0(nullptr)(), "");
}

class FileOpsTest : public plovex_test::TempDirTest
{
protected:
   static void Write(const std::string& path, const std::string& text)
   {
      FILE* f = fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
   }
};

TEST_F(FileOpsTest, CopyRenameDelete)
{
   std::string big;
   for (int i = 0; i < 10000; i++) big += (char) ('a' + (i * 7) % 26);  // more than two blocks
   Write(P("src"), big);

   EXPECT_TRUE(FileExists(P("src").c_str()));
   EXPECT_FALSE(FileExists(P("nope").c_str()));
   EXPECT_FALSE(FileExists(nullptr));

   EXPECT_EQ(CopyFile(P("src").c_str(), P("dst").c_str()), STATUS_OK);
   EXPECT_EQ(plovex_test::ReadFileText(P("dst")), big);

   // Onto itself, under the same and under another name: nothing changes.
   EXPECT_EQ(CopyFile(P("src").c_str(), P("src").c_str()), STATUS_OK);
   EXPECT_EQ(CopyFile(P("src").c_str(), (_dir + "/./src").c_str()), STATUS_OK);
   ASSERT_EQ(link(P("src").c_str(), P("hardlink").c_str()), 0);
   EXPECT_EQ(CopyFile(P("src").c_str(), P("hardlink").c_str()), STATUS_OK);
   EXPECT_EQ(plovex_test::ReadFileText(P("src")), big);

   // A failed copy leaves no destination.
   ASSERT_EQ(mkdir(P("adir").c_str(), 0755), 0);
   EXPECT_EQ(CopyFile(P("adir").c_str(), P("fromdir").c_str()), STATUS_ERROR);  // reading a directory fails
   EXPECT_FALSE(FileExists(P("fromdir").c_str()));
   EXPECT_EQ(CopyFile(P("nope").c_str(), P("x").c_str()), STATUS_ERROR);
   EXPECT_FALSE(FileExists(P("x").c_str()));
   EXPECT_EQ(CopyFile(P("src").c_str(), P("nodir/x").c_str()), STATUS_ERROR);
   struct stat fullStat;
   if ((stat("/dev/full", &fullStat) == 0) && (S_ISCHR(fullStat.st_mode)) && (access("/dev/full", W_OK) == 0))
   {
      EXPECT_EQ(CopyFile(P("src").c_str(), "/dev/full"), STATUS_ERROR);  // every write fails
      // ... and the device is not a file of ours to remove (as root, unlink() would).
      ASSERT_EQ(stat("/dev/full", &fullStat), 0);
      EXPECT_TRUE(S_ISCHR(fullStat.st_mode));
   }

   EXPECT_EQ(RenameFile(P("dst").c_str(), P("moved").c_str()), STATUS_OK);
   EXPECT_FALSE(FileExists(P("dst").c_str()));
   EXPECT_EQ(RenameFile(P("dst").c_str(), P("moved2").c_str()), STATUS_ERROR);
   EXPECT_EQ(DeleteFile(P("moved").c_str()), STATUS_OK);
   EXPECT_EQ(DeleteFile(P("moved").c_str()), STATUS_ERROR);
}

}  // namespace
