#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "dataio/FileDataIO.h"
#include "util/ByteBuffer.h"
#include "util/Logging.h"
#include "util/MiscUtilityFunctions.h"
#include "util/TimeUtilityFunctions.h"
#include "TestSupport.h"

using namespace plovex;
using plovex_test::AllocationFailureScope;
using plovex_test::PrintedBy;
using plovex_test::ScopedLogRecorder;

namespace {

std::string PrintedHex(const void* bytes, uint32 n, const char* desc, uint32 cols)
{
   return PrintedBy([&](FILE* f) { PrintHexBytes(bytes, n, desc, cols, f); });
}

const std::string Desc200(200, 'd');
const std::string Desc199(199, 'd');

}  // namespace

// The printed text and the string form differ only at the very end: the
// string form leaves off the last newline of a one-line dump and of the
// annotated "NULL buffer".
TEST(HexDump, ExactTextOfBothForms)
{
   const uint8 sixteen[16] = {'0', '1', '2', '3', '4', '5', '6', '7', 0x00, 0x1f, ' ', '~', 0x7f, 0x80, 0xfe, 0xff};
   struct Case
   {
      const char* name;
      const void* bytes;
      uint32 n;
      const char* desc;
      uint32 cols;
      std::string asString;
      std::string printed;
   };
   const Case cases[] = {
      {"one line", "\x01\x02\xff", 3, "x", 0, "x: [01 02 ff]", "x: [01 02 ff]\n"},
      {"one line, no description", "\x01", 1, nullptr, 0, "[01]", "[01]\n"},
      {"one line, no bytes", "", 0, "e", 0, "e: []", "e: []\n"},
      {"one line, null", nullptr, 4, nullptr, 0, "[NULL buffer]", "[NULL buffer]\n"},
      {"annotated, partial last row", "Hello", 5, "greeting", 4,
       "--- greeting (5 bytes): \n"
       "0000: Hell [48 65 6c 6c]\n"
       "0004: o    [6f]\n",
       "--- greeting (5 bytes): \n"
       "0000: Hell [48 65 6c 6c]\n"
       "0004: o    [6f]\n"},
      {"annotated, whole rows only", sixteen, 16, "s", 8,
       "--- s (16 bytes): ----------------------\n"
       "0000: 01234567 [30 31 32 33 34 35 36 37]\n"
       "0008: .. ~.... [00 1f 20 7e 7f 80 fe ff]\n",
       "--- s (16 bytes): ----------------------\n"
       "0000: 01234567 [30 31 32 33 34 35 36 37]\n"
       "0008: .. ~.... [00 1f 20 7e 7f 80 fe ff]\n"},
      {"annotated, no description", "AB", 2, nullptr, 2,
       "---  (2 bytes): \n"
       "0000: AB [41 42]\n",
       "---  (2 bytes): \n"
       "0000: AB [41 42]\n"},
      {"annotated, 200-character description left out", "A", 1, Desc200.c_str(), 4,
       "---  (1 bytes): --------\n"
       "0000: A    [41]\n",
       "---  (1 bytes): --------\n"
       "0000: A    [41]\n"},
      {"annotated, 199-character description kept", "A", 1, Desc199.c_str(), 4,
       "--- " + Desc199 +
          " (1 bytes): \n"
          "0000: A    [41]\n",
       "--- " + Desc199 +
          " (1 bytes): \n"
          "0000: A    [41]\n"},
      {"annotated, null", nullptr, 0, "n", 4, "--- n (0 bytes): -------\nNULL buffer",
       "--- n (0 bytes): -------\nNULL buffer\n"},
      {"annotated, no bytes", "", 0, "z", 2, "--- z (0 bytes): \n", "--- z (0 bytes): \n"},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(std::string(HexBytesToAnnotatedString(c.bytes, c.n, c.desc, c.cols)()), c.asString) << c.name;
      EXPECT_EQ(PrintedHex(c.bytes, c.n, c.desc, c.cols), c.printed) << c.name;
   }
}

TEST(HexDump, ByteBufferReferenceAndQueueSourcesAgree)
{
   const uint8 bytes[5] = {'H', 'e', 'l', 'l', 'o'};
   const ByteBuffer bb(5, bytes);
   ConstRef<ByteBuffer> ref = GetByteBufferFromPool(5, bytes);
   Queue<uint8> q;
   for (int i = 0; i < 5; i++) ASSERT_EQ(q.AddHead(bytes[4 - i]), STATUS_OK);  // built from the front, so it wraps

   for (uint32 cols : {0u, 2u, 16u})
   {
      const std::string expected(HexBytesToAnnotatedString(bytes, 5, "d", cols)());
      EXPECT_EQ(std::string(HexBytesToAnnotatedString(bb, "d", cols)()), expected);
      EXPECT_EQ(std::string(HexBytesToAnnotatedString(ref, "d", cols)()), expected);
      EXPECT_EQ(std::string(HexBytesToAnnotatedString(q, "d", cols)()), expected);
   }

   // An empty reference dumps as null data.
   EXPECT_STREQ(HexBytesToAnnotatedString(ConstRef<ByteBuffer>(), "d", 0)(), "d: [NULL buffer]");
   EXPECT_STREQ(HexBytesToAnnotatedString(Queue<uint8>(), "d", 0)(), "d: []");

   const std::string printed = PrintedBy([&](FILE* f) {
      PrintHexBytes(bb, "d", 0, f);
      PrintHexBytes(ref, "d", 0, f);
      PrintHexBytes(q, "d", 0, f);
      PrintHexBytes(ConstRef<ByteBuffer>(), nullptr, 0, f);
   });
   EXPECT_EQ(printed, "d: [48 65 6c 6c 6f]\nd: [48 65 6c 6c 6f]\nd: [48 65 6c 6c 6f]\n[NULL buffer]\n");
}

TEST(HexDump, ColumnAllocationFailureStopsAfterTheHeader)
{
   const std::string printed = PrintedBy([](FILE* f) {
      AllocationFailureScope failNext(1);
      PrintHexBytes("abc", 3, "m", 4, f);
   });
   EXPECT_EQ(printed, "--- m (3 bytes): -------\n");
}

// Header, rows and the annotated "NULL buffer" carry a log prefix; dashes,
// the newline after them and the one-line pieces after the description do not.
TEST(HexDump, LoggedPiecesAndPrefixes)
{
   const int oldLevel = GetConsoleLogLevel();
   (void) SetConsoleLogLevel(LOG_LEVEL_INFO);
   const std::string prefix = "\\[W \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\] ";
   struct Case
   {
      const char* name;
      const void* bytes;
      uint32 n;
      const char* desc;
      uint32 cols;
      std::string consoleRegex;
      std::string callbackText;
      size_t numCalls;
   };
   const Case cases[] = {
      {"annotated", "Hello", 5, "g", 4,
       prefix + "--- g \\(5 bytes\\): -------\n" + prefix + "0000: Hell \\[48 65 6c 6c\\]\n" + prefix +
          "0004: o    \\[6f\\]\n",
       "--- g (5 bytes): -------\n0000: Hell [48 65 6c 6c]\n0004: o    [6f]\n", 1 + 7 + 1 + 2},
      {"annotated null", nullptr, 0, "g", 4, prefix + "--- g \\(0 bytes\\): -------\n" + prefix + "NULL buffer\n",
       "--- g (0 bytes): -------\nNULL buffer\n", 1 + 7 + 1 + 1},
      {"one line", "\x01\x02", 2, "x", 0, prefix + "x: \\[01 02\\]\n", "x: [01 02]\n", 1 + 1 + 2 + 1},
      {"one line without description", "\x01", 1, nullptr, 0, "\\[01\\]\n", "[01]\n", 1 + 1 + 1},
   };
   for (const Case& c : cases)
   {
      ScopedLogRecorder rec;
      testing::internal::CaptureStdout();
      LogHexBytes(LOG_LEVEL_WARNINGS, c.bytes, c.n, c.desc, c.cols);
      const std::string console = testing::internal::GetCapturedStdout();
      EXPECT_TRUE(std::regex_match(console, std::regex(c.consoleRegex))) << c.name << ":\n" << console;
      EXPECT_EQ(rec.Text(), c.callbackText) << c.name;
      EXPECT_EQ(rec.Lines().size(), c.numCalls) << c.name;
      for (int level : rec.Levels()) EXPECT_EQ(level, LOG_LEVEL_WARNINGS);
   }

   // The other sources log the same way.
   ScopedLogRecorder rec;
   const ByteBuffer bb(2, reinterpret_cast<const uint8*>("\x01\x02"));
   Queue<uint8> q;
   (void) q.AddTail(1);
   (void) q.AddTail(2);
   testing::internal::CaptureStdout();
   LogHexBytes(LOG_LEVEL_WARNINGS, bb, "x", 0);
   LogHexBytes(LOG_LEVEL_WARNINGS, ConstRef<ByteBuffer>(), "x", 0);
   LogHexBytes(LOG_LEVEL_WARNINGS, q, "x", 0);
   (void) testing::internal::GetCapturedStdout();
   EXPECT_EQ(rec.Text(), "x: [01 02]\nx: [NULL buffer]\nx: [01 02]\n");
   (void) SetConsoleLogLevel(oldLevel);
}

TEST(DebugTimerReport, ModesInOrderOfFirstUseWithTheirTotals)
{
   testing::internal::CaptureStdout();
   {
      DebugTimer t("tm", 0, 1, -1);
      (void) Snooze64(3000);
      t.SetMode(2);
      t.SetMode(2);  // the same mode again changes nothing
      t.SetMode(1);
      (void) Snooze64(3000);
   }
   const std::string out = testing::internal::GetCapturedStdout();

   std::smatch m;
   ASSERT_TRUE(std::regex_match(out, m,
                                std::regex("tm: mode 1: (\\d+) milliseconds elapsed\n"
                                           "tm: mode 2: \\d+ (micro|milli)seconds elapsed\n")))
      << out;
   EXPECT_GE(std::stoi(m[1].str()), 6);  // both stays in mode 1 count
}

TEST(DebugTimerReport, MinimumTimeDisabledTimersAndTheLog)
{
   testing::internal::CaptureStdout();
   {
      DebugTimer quiet("q", 3600000000ULL, 0, -1);  // nothing lasts an hour here
      quiet.SetMode(5);
   }
   {
      DebugTimer off("o", 0, 0, -1);
      off.SetEnabled(false);
      EXPECT_FALSE(off.IsEnabled());
   }
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

   ScopedLogRecorder rec;
   testing::internal::CaptureStdout();
   {
      DebugTimer logged("lg", 0, 7, LOG_LEVEL_DEBUG);
      EXPECT_EQ(logged.GetMode(), 7u);
   }
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // debug is below the console's level
   ASSERT_EQ(rec.Lines().size(), 1u);
   EXPECT_EQ(rec.Levels()[0], LOG_LEVEL_DEBUG);
   EXPECT_TRUE(std::regex_match(rec.Lines()[0], std::regex("lg: mode 7: \\d+ (micro|milli)seconds elapsed\n")))
      << rec.Lines()[0];
}

TEST(CountedObjects, TableHoldsTheLiveCounts)
{
   Hashtable<const char*, uint32> before;
   ASSERT_EQ(GetCountedObjectInfo(before), STATUS_OK);
   const uint32 base = before.GetWithDefault(typeid(FileDataIO).name());

   FileDataIO a, b;
   Hashtable<const char*, uint32> during;
   ASSERT_EQ(GetCountedObjectInfo(during), STATUS_OK);
   EXPECT_EQ(during.GetWithDefault(typeid(FileDataIO).name()), base + 2);
   EXPECT_GE(during.GetWithDefault(typeid(DataIO).name()), 2u);
}

TEST(CountedObjects, ReportIsSortedByTypeName)
{
   FileDataIO keepOneAlive;
   testing::internal::CaptureStdout();
   PrintCountedObjectInfo();
   const std::string out = testing::internal::GetCapturedStdout();

   std::smatch m;
   ASSERT_TRUE(
      std::regex_search(out, m, std::regex("^Counted Object Info report follows: \\((\\d+) types counted\\)\n")))
      << out;
   const size_t numTypes = std::stoul(m[1].str());

   std::vector<std::string> names;
   const std::regex line("   ([ \\d]{5}\\d) (\\S+)\n");
   for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) names.push_back((*it)[2].str());
   ASSERT_EQ(names.size(), numTypes);
   for (size_t i = 1; i < names.size(); i++) EXPECT_LT(strcmp(names[i - 1].c_str(), names[i].c_str()), 0);
   EXPECT_NE(std::find(names.begin(), names.end(), std::string(typeid(FileDataIO).name())), names.end());
}
