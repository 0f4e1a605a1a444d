// Kestrum I/O points: the archive, the text forms and their parsers, categories, control-point
// addresses and the labels derived from channel names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/config/KestrumIOPoint.h"
#include "db/config/KestrumChannel.h"
#include "../RecordArchives.h"

using namespace plovex;
using namespace zarn;
using namespace zarn_test;

namespace {

struct PointFields
{
   const char* channel;
   uint32 type;
   uint8 side;
   int32 index;
   int32 location;  // < 0: not archived
   const char* name;
};

KestrumIOPoint IOPoint(const PointFields& f)
{
   Message msg(ZARN_TYPE_CODE_KESTRUM_IOPOINT);
   if (f.name[0]) (void) msg.AddString("o_name", f.name);
   (void) msg.AddInt32("gio_d", (int32) ((f.type << 4) | f.side));
   (void) msg.AddInt32("gio_d", f.index);
   (void) msg.AddString("gio_s", f.channel);
   if (f.location >= 0) (void) msg.AddInt16("gio_pl", (int16) (uint16) f.location);
   return FromArchive<KestrumIOPoint>(msg);
}

TEST(KestrumIOPointArchive, NewPointWritesIndexPairAndEmptyChannel)
{
   const KestrumIOPoint p;
   EXPECT_EQ(p.GetIOType(), 0u);
   EXPECT_EQ(p.GetIOSide(), 0u);
   EXPECT_EQ(p.GetLogicalIndex(), -1);
   EXPECT_EQ(p.GetProcessingLocation(), 0xFFFFu);
   EXPECT_EQ(p.GetChannelName(), "");

   Message msg;
   ASSERT_EQ(p.SaveToArchive(msg), STATUS_OK);
   EXPECT_EQ(msg.what, 0x64626F80u);
   EXPECT_EQ(FieldNames(msg), (std::vector<std::string>{"o_cdate", "o_cname", "gio_d", "gio_s"}));
   ASSERT_EQ(msg.GetNumValuesInName("gio_d", B_INT32_TYPE), 2u);
   EXPECT_EQ(msg.GetInt32("gio_d", 7, 0), 0);
   EXPECT_EQ(msg.GetInt32("gio_d", 7, 1), -1);
   EXPECT_TRUE(msg.HasName("gio_s", B_STRING_TYPE));
   EXPECT_EQ(msg.GetString("gio_s", "x"), "");
   ExpectRoundTrip(p);
}

TEST(KestrumIOPointArchive, RoundTripOfEveryField)
{
   const PointFields cases[] = {
      {"Stage.Input-1", 1, 0, 0, 0, "Vox"},
      {"Stage.Output-72", 2, 0, (575 << 4) | 15, 0x0200, ""},
      {"", 3, 2, 17, -1, "aux"},
      {"a.b.c", 4, 0, 5, 0xFE00, "l"},
      {"x", 15, 15, -1, 0xFFFE, ""},
   };
   for (const PointFields& c : cases)
   {
      SCOPED_TRACE(c.channel);
      const KestrumIOPoint p = IOPoint(c);
      EXPECT_EQ(p.GetChannelName(), c.channel);
      EXPECT_EQ(p.GetIOType(), c.type);
      EXPECT_EQ(p.GetIOSide(), c.side);
      EXPECT_EQ(p.GetLogicalIndex(), c.index);
      EXPECT_EQ(p.GetProcessingLocation(), (c.location < 0) ? 0xFFFFu : (uint32) c.location);

      Message msg;
      ASSERT_EQ(p.SaveToArchive(msg), STATUS_OK);
      EXPECT_EQ(msg.HasName("gio_pl", B_INT16_TYPE), c.location >= 0);
      ExpectRoundTrip(p);
   }
}

TEST(KestrumIOPointArchive, PackedTypeAndSideReadAsStored)
{
   struct Case
   {
      uint32 packed;
      uint32 type;
      uint8 side;
   };
   const Case cases[] = {{0x32, 3, 2}, {0x21, 2, 1}, {0x10, 1, 0}, {0xFFFFFFFF, 0x0FFFFFFF, 15}, {0x0F, 0, 15}};
   for (const Case& c : cases)
   {
      Message msg;
      (void) msg.AddInt32("gio_d", (int32) c.packed);
      const KestrumIOPoint p = FromArchive<KestrumIOPoint>(msg);
      EXPECT_EQ(p.GetIOType(), c.type) << c.packed;
      EXPECT_EQ(p.GetIOSide(), c.side) << c.packed;
      EXPECT_EQ(p.GetLogicalIndex(), -1);  // item 1 missing
   }
}

TEST(KestrumIOPointArchive, ReadingResetsFieldsMissingFromTheRecord)
{
   KestrumIOPoint p = IOPoint({"Stage.Input-1", 1, 0, 33, 0x100, "n"});
   ASSERT_EQ(p.SetFromArchive(Message()), STATUS_OK);
   EXPECT_TRUE(p.IsEqualTo(KestrumIOPoint()));
}

TEST(KestrumIOPointArchive, ForeignRecordLeavesThePointUnchanged)
{
   KestrumIOPoint p = IOPoint({"Stage.Input-1", 1, 0, 33, 0x100, "n"});
   const KestrumIOPoint before(p);
   Message foreign(ZARN_TYPE_CODE_SPACE_NODE);
   (void) foreign.AddInt32("gio_d", 0x20);
   (void) foreign.AddString("gio_s", "other");
   EXPECT_EQ(p.SetFromArchive(foreign), STATUS_ERROR);
   EXPECT_TRUE(p.IsEqualTo(before));
   EXPECT_EQ(p.GetChannelName(), "Stage.Input-1");
}

TEST(KestrumIOPointArchive, FailedAddsStopTheArchive)
{
   const KestrumIOPoint p = IOPoint({"c", 1, 0, 0, 0x100, ""});
   struct Case
   {
      const char* takenName;
      const char* mustBeMissing;
   };
   const Case cases[] = {{"o_cdate", "gio_d"}, {"gio_d", "gio_s"}, {"gio_pl", "gio_s"}};
   for (const Case& c : cases)
   {
      Message msg;
      (void) msg.AddBool(c.takenName, true);
      EXPECT_EQ(p.SaveToArchive(msg), STATUS_ERROR) << c.takenName;
      EXPECT_FALSE(msg.HasName(c.mustBeMissing)) << c.takenName;
   }
   Message msg;
   (void) msg.AddBool("gio_s", true);
   EXPECT_EQ(p.SaveToArchive(msg), STATUS_ERROR);
}

TEST(KestrumIOPointChecksum, SideAndLocationAreNotCountedButCompared)
{
   const KestrumIOPoint a             = IOPoint({"c", 3, 1, 5, 0x100, ""});
   const KestrumIOPoint otherSide     = IOPoint({"c", 3, 2, 5, 0x100, ""});
   const KestrumIOPoint otherLocation = IOPoint({"c", 3, 1, 5, 0x200, ""});
   EXPECT_EQ(a.CalculateChecksum(), otherSide.CalculateChecksum());
   EXPECT_EQ(a.CalculateChecksum(), otherLocation.CalculateChecksum());
   EXPECT_FALSE(a.IsEqualTo(otherSide));
   EXPECT_FALSE(a.IsEqualTo(otherLocation));

   const KestrumIOPoint counted[] = {IOPoint({"d", 3, 1, 5, 0x100, ""}), IOPoint({"c", 2, 1, 5, 0x100, ""}),
                                     IOPoint({"c", 3, 1, 6, 0x100, ""})};
   for (const KestrumIOPoint& o : counted)
   {
      EXPECT_NE(a.CalculateChecksum(), o.CalculateChecksum());
      EXPECT_FALSE(a.IsEqualTo(o));
   }
   EXPECT_EQ(a.CalculateChecksum(),
             KestrumIOPoint().ZarnDBObject::CalculateChecksum() + String("c").HashCode() + 3u + 5u);

   // a channel record is never equal to a point, whatever their fields
   EXPECT_FALSE(KestrumIOPoint().IsEqualTo(KestrumChannel()));
}

TEST(KestrumIOPointText, IOTypeWords)
{
   struct Case
   {
      uint32 type;
      uint8 side;
      const char* longForm;
      const char* shortForm;
   };
   const Case cases[] = {
      {0, 0, "", ""},
      {0, 2, "", ""},
      {1, 0, "Input", "In"},
      {1, 2, "Input", "In"},
      {2, 0, "Output", "Out"},
      {3, 0, "Aux-Mono", "Aux-M"},
      {3, 1, "Aux-Left", "Aux-L"},
      {3, 2, "Aux-Right", "Aux-R"},
      {3, 7, "Aux-???", "Aux-?"},
      {4, 0, "Listen", "Listen"},
      {5, 0, "???", "???"},
      {0xFFFFFFFF, 1, "???", "???"},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(KestrumIOPoint::GetIOTypeString(c.type, c.side, false), c.longForm) << c.type << "/" << (int) c.side;
      EXPECT_EQ(KestrumIOPoint::GetIOTypeString(c.type, c.side, true), c.shortForm) << c.type << "/" << (int) c.side;
   }
}

TEST(KestrumIOPointText, IOTypeFromText)
{
   struct Case
   {
      const char* text;
      uint32 type;
      uint8 side;
   };
   const Case cases[] = {
      {"", 0, 0},
      {"in", 1, 0},
      {"Inp", 1, 0},
      {"Input", 1, 0},
      {"INPUT-L", 1, 0},  // only aux has a side
      {"Inputs", 0, 0},   // longer than the word
      {"o", 2, 0},
      {"Output", 2, 0},
      {"aux-left", 3, 1},
      {"Aux", 3, 0},
      {"aux-M", 3, 0},
      {"Aux-Mono", 3, 0},
      {"AUX-r", 3, 2},
      {"Aux-Right", 3, 2},
      {"aux-x-L", 3, 1},  // the side follows the last "-"
      {"Aux-Left-Mono", 3, 0},
      {"L", 4, 0},
      {"listen", 4, 0},
      {"x", 0, 0},
      {"-Left", 0, 0},  // an empty prefix finds type 0
   };
   for (const Case& c : cases)
   {
      uint8 side = 99;
      EXPECT_EQ(KestrumIOPoint::GetIOTypeFromString(c.text, side), c.type) << c.text;
      EXPECT_EQ(side, c.side) << c.text;
   }
}

TEST(KestrumIOPointText, IOTypeWordsParseBack)
{
   for (uint32 type = 0; type < 5; type++)
      for (uint8 side = 0; side < ((type == 3) ? 3 : 1); side++)
         for (bool shortForm : {false, true})
         {
            uint8 retSide = 99;
            EXPECT_EQ(
               KestrumIOPoint::GetIOTypeFromString(KestrumIOPoint::GetIOTypeString(type, side, shortForm), retSide),
               type);
            EXPECT_EQ(retSide, side);
         }
}

TEST(KestrumIOPointText, LogicalIndexText)
{
   struct Case
   {
      int32 index;
      const char* text;
   };
   const Case cases[] = {
      {-1, ""},
      {-2147483647 - 1, ""},
      {0, "1a"},
      {(11 << 4) | 1, "12b"},
      {15, "1p"},
      {(575 << 4) | 2, "576c"},
      {2147483647, "134217728p"},
   };
   for (const Case& c : cases) EXPECT_EQ(KestrumIOPoint::GetLogicalIndexString(c.index), c.text) << c.index;
}

TEST(KestrumIOPointText, LogicalIndexFromText)
{
   struct Case
   {
      const char* text;
      int32 index;
   };
   const Case cases[] = {
      {"", -1},
      {"0", 0},
      {"abc", 0},
      {"1a", 0},
      {"12b", (11 << 4) | 1},
      {"12B", (11 << 4) | 1},
      {"3p", (2 << 4) | 15},
      {"3q", 2 << 4},           // q is no channel letter
      {"3 x c", (2 << 4) | 2},  // the first letter from a to p anywhere in the text
      {"576c", (575 << 4) | 2},
      {"600c", (575 << 4) | 2},
      {"-5d", 3},
      {" 7", 6 << 4},
      {"99999999999999999999999999c", (575 << 4) | 2},  // saturates, never overflows
      {"-99999999999999999999999999", 0},
   };
   for (const Case& c : cases) EXPECT_EQ(KestrumIOPoint::GetLogicalIndexFromString(c.text), c.index) << c.text;

   for (int32 index = 0; index < (576 << 4); index += 37)
   {
      EXPECT_EQ(KestrumIOPoint::GetLogicalIndexFromString(KestrumIOPoint::GetLogicalIndexString(index)), index);
   }
}

TEST(KestrumIOPointText, ProcessingLocation)
{
   struct ToCase
   {
      uint16 location;
      const char* text;
   };
   const ToCase to[] = {{0xFFFF, ""}, {0, "1"}, {512, "3"}, {0x02FF, "3"}, {0xFE00, "255"}, {0xFF00, "256"}};
   for (const ToCase& c : to)
   {
      EXPECT_EQ(KestrumIOPoint::ProcessingLocationToString(1, c.location), c.text) << c.location;
      EXPECT_EQ(KestrumIOPoint::ProcessingLocationToString(7, c.location), c.text)
         << c.location;  // category plays no part
   }

   struct FromCase
   {
      const char* text;
      uint16 location;
   };
   const FromCase from[] = {
      {"", 0xFFFF},
      {"P3", 512},
      {"3", 512},
      {"Proc 1x", 0},
      {"0", 0xFFFF},
      {"none", 0xFFFF},
      {"256", 0xFF00},
      {"257", 0x0000},    // 256 wraps to processor 0's slot
      {"65536", 0xFFFF},  // truncated to 16 bits: 0
      {"65537", 0},
      {"p-2", 0x0100},                   // the sign is before the first digit, so skipped
      {"99999999999999999999", 0xFE00},  // no overflow: saturates, then truncated to 65535
   };
   for (const FromCase& c : from) EXPECT_EQ(KestrumIOPoint::ProcessingLocationFromString(c.text), c.location) << c.text;

   for (uint32 n = 1; n <= 256; n++)
   {
      const String text = String("%1").Arg(n, "%u");
      EXPECT_EQ(KestrumIOPoint::ProcessingLocationToString(2, KestrumIOPoint::ProcessingLocationFromString(text)),
                text);
   }
}

TEST(KestrumIOPointCategories, WordsAndTypes)
{
   const char* words[] = {"None", "Input", "Output", "Unknown", "Unknown"};
   for (uint32 c = 0; c < 5; c++) EXPECT_EQ(KestrumIOPoint::GetIOCategoryString(c), words[c]);
   EXPECT_EQ(KestrumIOPoint::GetIOCategoryString(0xFFFFFFFF), "Unknown");

   struct Case
   {
      const char* text;
      uint32 category;
   };
   const Case cases[] = {{"none", 0},    {"NONE", 0}, {"Input", 1}, {"iNpUt", 1},  {"output", 2},
                         {"Unknown", 3}, {"", 3},     {"in", 3},    {"output ", 3}};
   for (const Case& c : cases) EXPECT_EQ(KestrumIOPoint::GetIOCategoryFromString(c.text), c.category) << c.text;

   const uint32 forType[] = {0, 1, 2, 2, 2, 2};
   for (uint32 t = 0; t < 6; t++) EXPECT_EQ(KestrumIOPoint::GetIOCategoryForIOType(t), forType[t]) << t;
}

TEST(KestrumIOPointCategories, VirtualAux)
{
   struct Case
   {
      PointFields f;
      bool virtualAux;
      uint32 category;
      const char* location;
   };
   const Case cases[] = {
      {{"", 3, 0, 0, -1, ""}, true, 0, ""},         {{"", 3, 1, 0, -1, ""}, true, 0, ""},
      {{"Stage.x", 3, 0, 0, -1, ""}, false, 2, ""}, {{"", 3, 0, 0, 0x100, ""}, false, 2, "2"},
      {{"", 2, 0, 0, -1, ""}, false, 2, ""},        {{"", 1, 0, 0, 0, ""}, false, 1, "1"},
      {{"", 0, 0, 0, -1, ""}, false, 0, ""},        {{"", 9, 0, 0, -1, ""}, false, 2, ""},
   };
   for (const Case& c : cases)
   {
      const KestrumIOPoint p = IOPoint(c.f);
      EXPECT_EQ(p.IsVirtualAux(), c.virtualAux) << c.f.type;
      EXPECT_EQ(p.GetIOCategory(), c.category) << c.f.type;
      EXPECT_EQ(p.GetProcessingLocationString(), c.location) << c.f.type;
   }
}

TEST(KestrumIOPointCategories, StandardCodes)
{
   struct Case
   {
      uint32 code;
      uint32 type;
      uint8 side;
   };
   const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 3, 1}, {5, 3, 2}, {6, 4, 0}};
   for (const Case& c : cases)
   {
      uint32 type = 99;
      uint8 side  = 99;
      EXPECT_EQ(GetStandardIOTypeAndSide(c.code, type, side), STATUS_OK);
      EXPECT_EQ(type, c.type) << c.code;
      EXPECT_EQ(side, c.side) << c.code;
   }
   for (uint32 code : {7u, 100u, 0xFFFFFFFFu})
   {
      uint32 type = 99;
      uint8 side  = 98;
      EXPECT_EQ(GetStandardIOTypeAndSide(code, type, side), STATUS_ERROR);
      EXPECT_EQ(type, 99u);
      EXPECT_EQ(side, 98u);
   }
}

TEST(KestrumIOPointAddress, ConstructorsAndBase)
{
   const ControlPointAddress zero;
   for (uint32 i = 0; i < 8; i++) EXPECT_EQ(zero[i], 0);
   const ControlPointAddress two(-5, 7);
   EXPECT_EQ(two[0], -5);
   EXPECT_EQ(two[1], 7);
   for (uint32 i = 2; i < 8; i++) EXPECT_EQ(two[i], 0);

   struct Case
   {
      uint32 type;
      int32 index;
      ControlPointAddress expected;
   };
   const Case cases[] = {
      {1, (12 << 4) | 3, ControlPointAddress((int16) 0x800A, 12)},
      {2, 0, ControlPointAddress((int16) 0x800B, 0)},
      {3, 575 << 4, ControlPointAddress((int16) 0x800C, 575)},
      {4, 31, ControlPointAddress((int16) 0x802A, 1)},
      {0, 100, ControlPointAddress()},
      {5, 100, ControlPointAddress()},
      {1, -1, ControlPointAddress((int16) 0x800A, -1)},  // 0x0FFFFFFF keeps its low 16 bits
      {2, 0x7FFFFFF0, ControlPointAddress((int16) 0x800B, -1)},
      {2, 0x00080000, ControlPointAddress((int16) 0x800B, -32768)},
   };
   for (const Case& c : cases)
   {
      const ControlPointAddress got = IOPoint({"", c.type, 0, c.index, -1, ""}).GetControlPointAddressBase();
      EXPECT_TRUE(got == c.expected) << c.type << "/" << c.index << " gives " << got[0] << "," << got[1];
   }
}

TEST(KestrumIOPointLabels, SuggestedDefaultLabelFromParts)
{
   struct Case
   {
      const char* device;
      uint32 category;
      uint32 index;
      const char* expected;
   };
   const Case cases[] = {
      {"AB-CDEF", 1, 0, "ABCD-i1"}, {"Stage", 2, 71, "Stag-o72"},
      {"ab", 0, 4, "ab-o5"},        {" a b ", 1, 0, "a b-i1"},  // first four, then trimmed
      {"----", 1, 1, "-i2"},        {"", 2, 0xFFFFFFFF, "-o0"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(KestrumIOPoint::GetSuggestedDefaultLabel(c.device, c.category, c.index), c.expected) << c.device;
}

TEST(KestrumIOPointLabels, LabelsFromTheChannelName)
{
   struct Case
   {
      const char* channel;
      const char* label;
      const char* module;
   };
   const Case cases[] = {
      {"Stage.Input-3", "Stag-i3", "Stage"},
      {"Site.Stage.Output-10", "Stag-o10", "Site.Stage"},
      {"Stage.Vox", "Vox", "Stage"},
      {"Site.Stage.Vox", "Vox", "Site.Stage"},
      {"Stage.Input-99", "Input-99", "Stage"},
      {"Vox", "Vox", ""},
      {"", "", ""},
      {"Stage.", "", "Stage"},
   };
   for (const Case& c : cases)
   {
      const KestrumIOPoint p = IOPoint({c.channel, 1, 0, 0, -1, ""});
      EXPECT_EQ(p.GetSuggestedDefaultLabel(), c.label) << c.channel;
      EXPECT_EQ(p.GetEffectiveModuleName(), c.module) << c.channel;
   }
}

TEST(KestrumIOPointText, LikenessSummaryAndReport)
{
   const KestrumIOPoint p = IOPoint({"Stage.Input-1", 3, 1, (11 << 4) | 1, 0x200, "Vox"});
   EXPECT_EQ(p.GetLogicalIndexKey(), (uint32) ((11 << 4) | 1 | (3 << 20)));
   EXPECT_EQ(p.GetLikeness(), "Vox/Stage.Input-1/Aux-L/3/3145905");
   EXPECT_EQ(p.ToString(), "Aux-Left 12b: [Stage.Input-1] ProcLocation=[3] DefaultLabel=[Vox]");
   EXPECT_EQ(p.ToReportString(),
             "Vox\nName:\tVox\nChannel:\tStage.Input-1\nType:\tAux-Left\nIndex:\t12b\nProcessor:\t3\n");

   const KestrumIOPoint empty;
   EXPECT_EQ(empty.GetLogicalIndexKey(), 0xFFFFFFFFu);
   EXPECT_EQ(empty.GetLikeness(), "////4294967295");
   EXPECT_EQ(empty.ToString(), " : [] ProcLocation=[] DefaultLabel=[]");
   EXPECT_EQ(empty.ToReportString(), "(Unnamed)\nChannel:\t\nType:\t\nIndex:\t\nProcessor:\t\n");

   Message msg(0);
   (void) msg.AddString("o_cmt", "spare");
   (void) msg.AddInt32("o_per", (int32) 0xFFFFFFFDu);
   (void) msg.AddInt32("gio_d", 0x10);
   (void) msg.AddInt32("gio_d", 0);
   EXPECT_EQ(FromArchive<KestrumIOPoint>(msg).ToString(),
             "Input 1a: [] ProcLocation=[] DefaultLabel=[] [spare] (Locked)");
}

// Channel names and record names are outside text: a "%N" inside them stays as it is.
TEST(KestrumIOPointText, PlaceholdersInsideNamesStayVerbatim)
{
   const KestrumIOPoint p = IOPoint({"%4.%5", 1, 0, 0, 0, "%1"});
   EXPECT_EQ(p.ToString(), "Input 1a: [%4.%5] ProcLocation=[1] DefaultLabel=[%1]");
   EXPECT_EQ(p.ToReportString(), "%1\nName:\t%1\nChannel:\t%4.%5\nType:\tInput\nIndex:\t1a\nProcessor:\t1\n");
}

}  // namespace
