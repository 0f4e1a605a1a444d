// Relaxed, canonical and fully qualified channel names: parsing, composing and their round trips.
#include <gtest/gtest.h>

#include <string>

#include "util/ChannelNames.h"

using namespace plovex;
using namespace zarn;

namespace {

const std::string PREFIX = std::string(GetFullyQualifiedChannelPathPrefix(0)) + "." +
                           GetFullyQualifiedChannelPathPrefix(1) + "." + GetFullyQualifiedChannelPathPrefix(2);

TEST(KestrumRelaxedChannelName, Parse)
{
   struct Case
   {
      const char* name;
      StatusCode ret;
      const char* leading;
      const char* device;
      const char* channel;
   };
   const Case cases[] = {
      {"Stage.Vox", STATUS_OK, "", "Stage", "Vox"},
      {"a.b.c", STATUS_OK, "a", "b", "c"},
      {"a.b.c.d", STATUS_OK, "a", "c", "d"},  // only the first leading clause is kept
      {"Stage.", STATUS_OK, "", "Stage", ""},
      {".Vox", STATUS_OK, "", "", "Vox"},
      {".", STATUS_OK, "", "", ""},
      {"..", STATUS_OK, "", "", ""},
      {"a..c", STATUS_OK, "a", "", "c"},
      {"Stage-1.Input-3", STATUS_OK, "", "Stage-1", "Input-3"},
   };
   for (const Case& c : cases)
   {
      String leading("old"), device("old"), channel("old");
      EXPECT_EQ(ParseRelaxedChannelName(c.name, leading, device, channel), c.ret) << c.name;
      EXPECT_STREQ(leading(), c.leading) << c.name;
      EXPECT_STREQ(device(), c.device) << c.name;
      EXPECT_STREQ(channel(), c.channel) << c.name;
   }
}

TEST(KestrumRelaxedChannelName, NoDotLeavesOutputsAlone)
{
   for (const char* name : {"", "Vox", "Stage-Input-1"})
   {
      String leading("l"), device("d"), channel("c");
      EXPECT_EQ(ParseRelaxedChannelName(name, leading, device, channel), STATUS_ERROR);
      EXPECT_EQ(leading, "l");
      EXPECT_EQ(device, "d");
      EXPECT_EQ(channel, "c");
   }
}

TEST(KestrumRelaxedChannelName, OutputMayBeTheInput)
{
   String s("a.b.c");
   String device, channel;
   ASSERT_EQ(ParseRelaxedChannelName(s, s, device, channel), STATUS_OK);
   EXPECT_EQ(s, "a");
   EXPECT_EQ(device, "b");
   EXPECT_EQ(channel, "c");
}

TEST(KestrumRelaxedChannelName, Compose)
{
   EXPECT_EQ(GetRelaxedNameForChannel("Stage", "Vox"), "Stage.Vox");
   EXPECT_EQ(GetRelaxedNameForChannel("", "Stage", "Vox"), "Stage.Vox");
   EXPECT_EQ(GetRelaxedNameForChannel("Site", "Stage", "Vox"), "Site.Stage.Vox");
   EXPECT_EQ(GetRelaxedNameForChannel("", ""), ".");

   struct Case
   {
      const char* leading;
      const char* device;
      const char* channel;
   };
   const Case cases[] = {{"", "Stage", "Vox"}, {"Site", "Stage", "Vox"}, {"", "", ""}, {"S", "D", ""}};
   for (const Case& c : cases)
   {
      String leading, device, channel;
      ASSERT_EQ(
         ParseRelaxedChannelName(GetRelaxedNameForChannel(c.leading, c.device, c.channel), leading, device, channel),
         STATUS_OK);
      EXPECT_EQ(leading, c.leading);
      EXPECT_EQ(device, c.device);
      EXPECT_EQ(channel, c.channel);
   }
}

TEST(KestrumCanonicalChannelName, Parse)
{
   struct Case
   {
      const char* name;
      StatusCode ret;
      const char* leading;
      const char* device;
      uint32 category;
      uint32 index;
   };
   const uint32 U     = 999;  // untouched
   const Case cases[] = {
      {"Stage.Input-1", STATUS_OK, "", "Stage", 1, 0},
      {"Stage.OUTPUT-72", STATUS_OK, "", "Stage", 2, 71},
      {"Stage.none-5", STATUS_OK, "", "Stage", 0, 4},
      {"Stage.Input-7abc", STATUS_OK, "", "Stage", 1, 6},
      {"AB-CD.Input-2", STATUS_OK, "", "AB-CD", 1, 1},  // a "-" in the device is not the one
      {"Site.Stage.Output-3", STATUS_OK, "Site", "Stage", 2, 2},
      {"a.b.Stage.Input-4", STATUS_OK, "a", "Stage", 1, 3},
      {"Stage.Input-73", STATUS_ERROR, "", "", U, U},
      {"Stage.Input-0", STATUS_ERROR, "", "", U, U},
      {"Stage.Input-x", STATUS_ERROR, "", "", U, U},
      {"Stage.Input-", STATUS_ERROR, "", "", U, U},
      {"Stage.Input- 1", STATUS_ERROR, "", "", U, U},
      {"Stage.Input-+1", STATUS_ERROR, "", "", U, U},
      {"Stage.Aux-1", STATUS_ERROR, "", "", U, U},
      {"Stage.Input1", STATUS_ERROR, "", "", U, U},
      {"Stage.Unknown-1", STATUS_ERROR, "", "", U, U},
      {"Stage.-1", STATUS_ERROR, "", "", U, U},
      {"Stage.Input-4294967297", STATUS_ERROR, "", "", U, U},  // must not wrap around to channel 1
      {"Stage.Input-99999999999999999999999", STATUS_ERROR, "", "", U, U},
      {"Site.Stage.Input-0", STATUS_ERROR, "Site", "", U, U},  // leading clauses set even so
   };
   for (const Case& c : cases)
   {
      String leading("old"), device("old");
      uint32 category = U, index = U;
      EXPECT_EQ(ParseCanonicalChannelName(c.name, leading, device, category, index), c.ret) << c.name;
      EXPECT_STREQ(leading(), c.leading) << c.name;
      EXPECT_STREQ(device(), c.device) << c.name;
      EXPECT_EQ(category, c.category) << c.name;
      EXPECT_EQ(index, c.index) << c.name;
   }
}

TEST(KestrumCanonicalChannelName, NoDotLeavesOutputsAlone)
{
   String leading("l"), device("d");
   uint32 category = 5, index = 6;
   EXPECT_EQ(ParseCanonicalChannelName("Input-1", leading, device, category, index), STATUS_ERROR);
   EXPECT_EQ(leading, "l");
   EXPECT_EQ(device, "d");
   EXPECT_EQ(category, 5u);
   EXPECT_EQ(index, 6u);
}

TEST(KestrumCanonicalChannelName, ComposeAndParseBack)
{
   EXPECT_EQ(GetCanonicalNameForChannel("Stage", 1, 0), "Stage.Input-1");
   EXPECT_EQ(GetCanonicalNameForChannel("Stage", 2, 71), "Stage.Output-72");
   EXPECT_EQ(GetCanonicalNameForChannel("Stage", 0, 9), "Stage.None-10");
   EXPECT_EQ(GetCanonicalNameForChannel("Stage", 5, 0), "Stage.Unknown-1");
   EXPECT_EQ(GetCanonicalNameForChannel("Site", "Stage", 1, 2), "Site.Stage.Input-3");
   EXPECT_EQ(GetCanonicalNameForChannel("", "Stage", 1, 2), "Stage.Input-3");

   String leading, device;
   uint32 category = 0, index = 0;
   EXPECT_EQ(ParseCanonicalChannelName(GetCanonicalNameForChannel("Stage", 5, 0), leading, device, category, index),
             STATUS_ERROR);

   for (uint32 cat = 0; cat < 3; cat++)
      for (uint32 idx = 0; idx < KESTRUM_NUM_CANONICAL_CHANNELS; idx++)
      {
         ASSERT_EQ(ParseCanonicalChannelName(GetCanonicalNameForChannel("Site", "Dev", cat, idx), leading, device,
                                             category, index),
                   STATUS_OK);
         EXPECT_EQ(leading, "Site");
         EXPECT_EQ(device, "Dev");
         EXPECT_EQ(category, cat);
         EXPECT_EQ(index, idx);
      }
}

// Names come from project files: a name made of many clauses must parse without deep recursion.
TEST(KestrumChannelNames, VeryLongNamesParse)
{
   String name;
   for (int i = 0; i < 200000; i++) name += "a.";
   name += "Stage.Input-9";
   String leading, device, channel;
   uint32 category = 0, index = 0;
   ASSERT_EQ(ParseCanonicalChannelName(name, leading, device, category, index), STATUS_OK);
   EXPECT_EQ(leading, "a");
   EXPECT_EQ(device, "Stage");
   EXPECT_EQ(index, 8u);
   ASSERT_EQ(ParseRelaxedChannelName(name, leading, device, channel), STATUS_OK);
   EXPECT_EQ(channel, "Input-9");

   const String path = GetFullyQualifiedChannelPath("L", "D", name);
   EXPECT_EQ(path, "a.a.a.a.Stage.Input-9");
}

TEST(KestrumFullyQualifiedChannelPath, Padding)
{
   struct Case
   {
      const char* channel;
      std::string expected;
   };
   const Case cases[] = {
      {"", PREFIX + ".Site.Dev.<unspecified>"},
      {"...", PREFIX + ".Site.Dev.<unspecified>"},
      {"Vox", PREFIX + ".Site.Dev.Vox"},
      {"Stage.Vox", PREFIX + ".Site.Stage.Vox"},
      {"Stage..Vox", PREFIX + ".Site.Stage.Vox"},  // runs of "." are one separator
      {"Hall.Stage.Vox", PREFIX + ".Hall.Stage.Vox"},
      {"x.Hall.Stage.Vox", std::string(GetFullyQualifiedChannelPathPrefix(0)) + "." +
                              GetFullyQualifiedChannelPathPrefix(1) + ".x.Hall.Stage.Vox"},
      {"1.2.3.4.5.6", "1.2.3.4.5.6"},
      {"0.1.2.3.4.5.6.7", "2.3.4.5.6.7"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(GetFullyQualifiedChannelPath("Site", "Dev", c.channel), c.expected.c_str()) << c.channel;
}

TEST(KestrumFullyQualifiedChannelPath, ClausesBack)
{
   const String path      = GetFullyQualifiedChannelPath("Site", "Dev", "Vox");
   const char* expected[] = {GetFullyQualifiedChannelPathPrefix(0),
                             GetFullyQualifiedChannelPathPrefix(1),
                             GetFullyQualifiedChannelPathPrefix(2),
                             "Site",
                             "Dev",
                             "Vox"};
   for (uint32 i = 0; i < 6; i++)
   {
      String clause("old");
      EXPECT_EQ(ParseClauseFromFullyQualifiedChannelPath(path, i, clause), STATUS_OK);
      EXPECT_STREQ(clause(), expected[i]);
   }
   for (uint32 i : {6u, 100u, 0xFFFFFFFFu})
   {
      String clause("old");
      EXPECT_EQ(ParseClauseFromFullyQualifiedChannelPath(path, i, clause), STATUS_ERROR);
      EXPECT_EQ(clause, "old");
   }

   String clause("old");
   EXPECT_EQ(ParseClauseFromFullyQualifiedChannelPath("", 0, clause), STATUS_ERROR);
   EXPECT_EQ(ParseClauseFromFullyQualifiedChannelPath("..a...b", 1, clause), STATUS_OK);
   EXPECT_EQ(clause, "b");
}

TEST(KestrumFullyQualifiedChannelPath, PrefixIsAThreeClauseDomain)
{
   for (uint32 i = 0; i < 3; i++)
   {
      ASSERT_NE(GetFullyQualifiedChannelPathPrefix(i), nullptr);
      EXPECT_GT(strlen(GetFullyQualifiedChannelPathPrefix(i)), 0u);
      EXPECT_EQ(strchr(GetFullyQualifiedChannelPathPrefix(i), '.'), nullptr);
   }
   EXPECT_EQ(GetFullyQualifiedChannelPathPrefix(3), nullptr);
}

}  // namespace
