// The shared record fields: which keys an archive carries, what reading gives back, the refusal
// of foreign records, failures while archiving, permission words, texts, checksum and equality.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/ZarnDBObject.h"
#include "db/ZarnVexoplan.h"
#include "db/ZarnSpaceNode.h"
#include "db/ZarnSpaceLink.h"
#include "db/ZarnTriset.h"
#include "db/config/KestrumIOPoint.h"
#include "db/config/KestrumChannel.h"
#include "RecordArchives.h"

using namespace plovex;
using namespace zarn;
using namespace zarn_test;

namespace {

const uint64 JAN_2_2020 = 1577934245ULL * 1000000ULL;  // 2020/01/02 03:04:05 UTC

ZarnVexoplan MapWith(const BaseFields& f)
{
   Message msg(ZARN_TYPE_CODE_VEXOPLAN);
   AddBaseFields(msg, f);
   return FromArchive<ZarnVexoplan>(msg);
}

std::vector<std::string> Keys(std::initializer_list<const char*> keys)
{
   std::vector<std::string> ret;
   for (const char* k : keys) ret.push_back(k);
   return ret;
}

TEST(ZarnDBObjectArchive, RecordsWithoutDatesAtTheirDefaultsWriteNoFields)
{
   const std::vector<std::shared_ptr<ZarnDBObject>> records = {std::make_shared<ZarnSpaceNode>(),
                                                               std::make_shared<ZarnSpaceLink>()};
   for (const auto& rec : records)
   {
      Message msg;
      ASSERT_EQ(rec->SaveToArchive(msg), STATUS_OK);
      EXPECT_EQ(msg.what, rec->TypeCode());
      EXPECT_FALSE(msg.HasFields()) << rec->GetClassName() << ": " << msg.ToString()();
   }
}

TEST(ZarnDBObjectArchive, RecordsWithDatesAlwaysWriteBothPairs)
{
   Message msg;
   ASSERT_EQ(ZarnVexoplan().SaveToArchive(msg), STATUS_OK);
   EXPECT_EQ(msg.what, 0x64626F67u);
   EXPECT_EQ(FieldNames(msg), Keys({"o_cdate", "o_cname"}));
   EXPECT_EQ(msg.GetNumValuesInName("o_cdate", B_INT64_TYPE), 2u);
   EXPECT_EQ(msg.GetNumValuesInName("o_cname", B_STRING_TYPE), 2u);
   EXPECT_EQ(msg.GetString("o_cname", "x", 1), "");

   const ZarnVexoplan back = FromArchive<ZarnVexoplan>(msg);
   EXPECT_TRUE(back.IsEqualTo(ZarnVexoplan()));
}

TEST(ZarnDBObjectArchive, EachFieldIsWrittenOnlyAwayFromItsDefault)
{
   struct Case
   {
      const char* what;
      std::function<void(BaseFields&)> set;
      std::vector<std::string> extraKeys;
   };
   const std::vector<Case> cases = {
      {"all defaults", [](BaseFields&) {}, {}},
      {"name", [](BaseFields& f) { f.name = "Hall"; }, Keys({"o_name"})},
      {"comment", [](BaseFields& f) { f.comment = "c"; }, Keys({"o_cmt"})},
      {"o_uc positive", [](BaseFields& f) { f.ucValue = 5; }, Keys({"o_uc"})},
      {"o_uc negative", [](BaseFields& f) { f.ucValue = -1; }, Keys({"o_uc"})},
      {"icon", [](BaseFields& f) { f.icon = 0x80000000u; }, Keys({"o_ic"})},
      {"one bit cleared", [](BaseFields& f) { f.permissionBits = 0xFFFFFFFEu; }, Keys({"o_per"})},
      {"no bit set", [](BaseFields& f) { f.permissionBits = 0; }, Keys({"o_per"})},
      {"dates and names",
       [](BaseFields& f) {
          f.creationDate     = 1;
          f.modificationDate = 2;
          f.creator          = "a";
          f.modifier         = "b";
       },
       {}},
      {"everything",
       [](BaseFields& f) {
          f.name           = "n";
          f.comment        = "c";
          f.ucValue        = 9;
          f.icon           = 4;
          f.permissionBits = 3;
       },
       Keys({"o_name", "o_cmt", "o_uc", "o_ic", "o_per"})},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      BaseFields f;
      c.set(f);
      const ZarnVexoplan rec = MapWith(f);

      Message msg;
      ASSERT_EQ(rec.SaveToArchive(msg), STATUS_OK);
      std::vector<std::string> expected = Keys({"o_cdate", "o_cname"});
      expected.insert(expected.end(), c.extraKeys.begin(), c.extraKeys.end());
      EXPECT_EQ(FieldNames(msg), expected);
      ExpectRoundTrip(rec);
   }
}

TEST(ZarnDBObjectArchive, ReadingRestoresEveryBaseField)
{
   BaseFields f;
   f.name                 = "Main hall";
   f.comment              = "front";
   f.creator              = "ann";
   f.modifier             = "bob";
   f.creationDate         = JAN_2_2020;
   f.modificationDate     = JAN_2_2020 + 1;
   f.permissionBits       = 0x12345678;
   f.ucValue              = -7;
   f.icon                 = 12;
   const ZarnVexoplan rec = MapWith(f);
   EXPECT_EQ(rec.GetName(), "Main hall");
   EXPECT_EQ(rec.GetComment(), "front");
   EXPECT_EQ(rec.GetCreatorName(), "ann");
   EXPECT_EQ(rec.GetModifierName(), "bob");
   EXPECT_EQ(rec.GetCreationDate(), JAN_2_2020);
   EXPECT_EQ(rec.GetModificationDate(), JAN_2_2020 + 1);
   EXPECT_EQ(rec.GetPermissionBits(), 0x12345678u);
   EXPECT_EQ(rec.GetUCValue(), -7);
   EXPECT_EQ(rec.GetIcon(), 12u);
   ExpectRoundTrip(rec);
}

TEST(ZarnDBObjectArchive, MissingOrMistypedFieldsReadAsDefaults)
{
   BaseFields f;
   f.name             = "x";
   f.comment          = "y";
   f.creator          = "c";
   f.modifier         = "m";
   f.creationDate     = 5;
   f.modificationDate = 6;
   f.icon             = 1;
   f.ucValue          = 2;
   f.permissionBits   = 0;
   ZarnVexoplan rec   = MapWith(f);

   Message msg(ZARN_TYPE_CODE_VEXOPLAN);
   (void) msg.AddInt64("o_cdate", 77);       // only the creation date
   (void) msg.AddString("o_cname", "only");  // only the creator
   (void) msg.AddInt32("o_name", 3);         // wrong type
   (void) msg.AddString("o_per", "0");       // wrong type
   ASSERT_EQ(rec.SetFromArchive(msg), STATUS_OK);
   EXPECT_EQ(rec.GetCreationDate(), 77u);
   EXPECT_EQ(rec.GetModificationDate(), 0u);
   EXPECT_EQ(rec.GetCreatorName(), "only");
   EXPECT_EQ(rec.GetModifierName(), "");
   EXPECT_EQ(rec.GetName(), "");
   EXPECT_EQ(rec.GetComment(), "");
   EXPECT_EQ(rec.GetPermissionBits(), 0xFFFFFFFFu);
   EXPECT_EQ(rec.GetIcon(), 0u);
   EXPECT_EQ(rec.GetUCValue(), 0);
}

TEST(ZarnDBObjectArchive, ArchivesWithoutBaseFieldsResetEveryBaseField)
{
   BaseFields f;
   f.name             = "x";
   f.comment          = "y";
   f.creator          = "c";
   f.modifier         = "m";
   f.creationDate     = 5;
   f.modificationDate = 6;
   f.icon             = 1;
   f.ucValue          = 2;
   f.permissionBits   = 0;

   // Names that only look like base fields, and one real base field among others.
   struct Case
   {
      const char* name;
      std::vector<const char*> int32Fields;
      int32 expectedUC;
   };
   const Case cases[] = {
      {"no fields", {}, 0},
      {"other fields", {"sn_type", "sn_out"}, 0},
      {"near names", {"o", "O_uc", "xo_uc", "o-uc"}, 0},
      {"one base field", {"sn_type", "o_uc"}, 9},
   };
   for (const Case& c : cases)
   {
      ZarnVexoplan rec = MapWith(f);
      Message msg(ZARN_TYPE_CODE_VEXOPLAN);
      for (const char* n : c.int32Fields) ASSERT_EQ(msg.AddInt32(n, 9), STATUS_OK);
      ASSERT_EQ(rec.SetFromArchive(msg), STATUS_OK) << c.name;
      EXPECT_EQ(rec.GetName(), "") << c.name;
      EXPECT_EQ(rec.GetComment(), "") << c.name;
      EXPECT_EQ(rec.GetCreatorName(), "") << c.name;
      EXPECT_EQ(rec.GetModifierName(), "") << c.name;
      EXPECT_EQ(rec.GetCreationDate(), 0u) << c.name;
      EXPECT_EQ(rec.GetModificationDate(), 0u) << c.name;
      EXPECT_EQ(rec.GetPermissionBits(), 0xFFFFFFFFu) << c.name;
      EXPECT_EQ(rec.GetIcon(), 0u) << c.name;
      EXPECT_EQ(rec.GetUCValue(), c.expectedUC) << c.name;
      EXPECT_TRUE(rec.IsEqualTo(MapWith(BaseFields())) == (c.expectedUC == 0)) << c.name;
   }
}

TEST(ZarnDBObjectArchive, ClassesWithoutDatesDropArchivedDates)
{
   BaseFields f;
   f.name             = "ch";
   f.creator          = "ann";
   f.modifier         = "bob";
   f.creationDate     = JAN_2_2020;
   f.modificationDate = JAN_2_2020;
   Message in(ZARN_TYPE_CODE_KESTRUM_CHANNEL);
   AddBaseFields(in, f);
   const KestrumChannel ch = FromArchive<KestrumChannel>(in);
   EXPECT_EQ(ch.GetName(), "ch");
   EXPECT_EQ(ch.GetCreationDate(), 0u);
   EXPECT_EQ(ch.GetModificationDate(), 0u);
   EXPECT_EQ(ch.GetCreatorName(), "");
   EXPECT_EQ(ch.GetModifierName(), "");

   Message out;
   ASSERT_EQ(ch.SaveToArchive(out), STATUS_OK);
   EXPECT_FALSE(out.HasName("o_cdate"));
   EXPECT_FALSE(out.HasName("o_cname"));
}

// Records that refuse a foreign what code keep every field; what code 0 is read by every class.
TEST(ZarnDBObjectArchive, ForeignWhatCodeIsRefusedAndZeroIsAccepted)
{
   struct Case
   {
      std::function<std::shared_ptr<ZarnDBObject>()> make;
   };
   const std::vector<Case> cases = {
      {[] { return std::make_shared<ZarnVexoplan>(); }},
      {[] { return std::make_shared<KestrumIOPoint>(); }},
      {[] { return std::make_shared<KestrumChannel>(); }},
   };
   const uint32 codes[] = {ZARN_TYPE_CODE_VEXOPLAN,
                           ZARN_TYPE_CODE_SPACE_NODE,
                           ZARN_TYPE_CODE_TRISET,
                           ZARN_TYPE_CODE_SPACE_LINK,
                           ZARN_TYPE_CODE_KESTRUM_IOPOINT,
                           ZARN_TYPE_CODE_KESTRUM_CHANNEL,
                           0x12345678};
   for (const Case& c : cases)
   {
      std::shared_ptr<ZarnDBObject> rec = c.make();
      SCOPED_TRACE(rec->GetClassName());

      BaseFields original;
      original.name = "kept";
      original.icon = 3;
      Message setup(rec->TypeCode());
      AddBaseFields(setup, original);
      ASSERT_EQ(rec->SetFromArchive(setup), STATUS_OK);
      const uint32 checksumBefore = rec->CalculateChecksum();

      BaseFields other;
      other.name = "replaced";
      for (uint32 code : codes)
      {
         if (code == rec->TypeCode()) continue;
         Message foreign(code);
         AddBaseFields(foreign, other);
         EXPECT_EQ(rec->SetFromArchive(foreign), STATUS_ERROR) << std::hex << code;
         EXPECT_EQ(rec->GetName(), "kept");
         EXPECT_EQ(rec->CalculateChecksum(), checksumBefore);
         EXPECT_FALSE(rec->AcceptsTypeCode(code));
      }

      Message anonymous(0);
      AddBaseFields(anonymous, other);
      EXPECT_EQ(rec->SetFromArchive(anonymous), STATUS_OK);
      EXPECT_EQ(rec->GetName(), "replaced");
      EXPECT_TRUE(rec->AcceptsTypeCode(rec->TypeCode()));
   }
}

// A message whose field name already holds another type refuses the add: that is how these
// tests make archiving fail.
TEST(ZarnDBObjectArchive, FailedDateAddStopsAtOnce)
{
   const ZarnVexoplan rec = MapWith(BaseFields{"n", "c"});
   Message msg;
   (void) msg.AddString("o_cdate", "taken");
   EXPECT_EQ(rec.SaveToArchive(msg), STATUS_ERROR);
   EXPECT_EQ(msg.what, ZARN_TYPE_CODE_VEXOPLAN);
   EXPECT_FALSE(msg.HasName("o_cname"));
   EXPECT_FALSE(msg.HasName("o_name"));
}

TEST(ZarnDBObjectArchive, FailedConditionalAddStillAttemptsTheOthers)
{
   BaseFields f;
   f.name                 = "n";
   f.comment              = "c";
   f.ucValue              = 1;
   f.icon                 = 2;
   f.permissionBits       = 0;
   const ZarnVexoplan rec = MapWith(f);
   Message msg;
   (void) msg.AddInt32("o_name", 1);
   EXPECT_EQ(rec.SaveToArchive(msg), STATUS_ERROR);
   EXPECT_EQ(msg.GetString("o_cmt"), "c");
   EXPECT_EQ(msg.GetInt32("o_uc"), 1);
   EXPECT_EQ(msg.GetInt32("o_ic"), 2);
   EXPECT_EQ(msg.GetInt32("o_per", -1), 0);
}

TEST(ZarnDBObjectPermissions, WordsOfClearedBits)
{
   struct Case
   {
      uint32 bits;
      const char* words;
      bool shown;
   };
   const Case cases[] = {
      {0xFFFFFFFFu, "", false},
      {0xFFFFFFFEu, "NoRead", true},
      {0xFFFFFFFDu, "Locked", true},
      {0xFFFFFFDFu, "Hidden", true},
      {0xFFFFFFC0u, "NoRead Locked Disabled NoDelete NoUnlock Hidden", true},
      {0xFFFFFFEAu, "NoRead Disabled NoUnlock", true},
      {0x7FFFFFFFu, "", true},  // a cleared bit without a word
      {0xFFFFFFBFu, "", true},
      {0x0000003Fu, "", true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.bits);
      ZarnVexoplan rec;
      rec.SetPermissionBits(c.bits);
      EXPECT_STREQ(rec.GetPermissionsString()(), c.words);

      const std::string line   = rec.ToString()();
      const std::string clause = std::string(" perms=[") + c.words + "]";
      EXPECT_EQ(line, std::string("ZarnVexoplan: name=[]") + (c.shown ? clause : ""));

      const std::string report = rec.ToReportString()();
      const std::string flags  = std::string("Flags:\t") + c.words + "\n";
      EXPECT_EQ(report, std::string("(Unnamed)\n") + (c.shown ? flags : ""));
   }
}

TEST(ZarnDBObjectPermissions, BitNumbersWrapAtThirtyTwo)
{
   ZarnVexoplan rec;
   rec.SetPermissionBits(0);
   rec.SetPermissionBit(33);
   EXPECT_EQ(rec.GetPermissionBits(), 0x2u);
   EXPECT_TRUE(rec.IsPermissionBitSet(1));
   EXPECT_TRUE(rec.IsPermissionBitSet(65));
   EXPECT_FALSE(rec.IsPermissionBitSet(32));
   rec.SetPermissionBit(31);
   EXPECT_EQ(rec.GetPermissionBits(), 0x80000002u);

   rec.SetPermissionBits(0xFFFFFFFFu);
   rec.ClearPermissionBit(32);
   rec.ClearPermissionBit(37);
   EXPECT_EQ(rec.GetPermissionBits(), 0xFFFFFFDEu);
   EXPECT_EQ(rec.GetPermissionsString(), "NoRead Hidden");
}

TEST(ZarnDBObjectText, DateAndAttribution)
{
   struct Case
   {
      uint64 date;
      const char* name;
      const char* expected;
   };
   const Case cases[] = {
      {0, "", ""},
      {0, "ann", "ann"},
      {JAN_2_2020, "", "2020/01/02 03:04:05"},
      {JAN_2_2020, "ann", "2020/01/02 03:04:05 by ann"},
   };
   for (const Case& c : cases) EXPECT_EQ(GetDateAndAttributionString(c.date, c.name), c.expected) << c.expected;

   BaseFields f;
   f.creationDate         = JAN_2_2020;
   f.creator              = "ann";
   f.modifier             = "bob";
   const ZarnVexoplan rec = MapWith(f);
   EXPECT_EQ(rec.GetDateAndAttributionString(false), "2020/01/02 03:04:05 by ann");
   EXPECT_EQ(rec.GetDateAndAttributionString(true), "bob");
}

TEST(ZarnDBObjectText, SummaryLine)
{
   struct Case
   {
      BaseFields f;
      const char* expected;
   };
   const Case cases[] = {
      {BaseFields{}, "ZarnVexoplan: name=[]"},
      {BaseFields{"Hall"}, "ZarnVexoplan: name=[Hall]"},
      {BaseFields{"Hall", "front"}, "ZarnVexoplan: name=[Hall] comment=[front]"},
      {BaseFields{"", "", "", "", 0, 0, 0xFFFFFFFFu, 0, 4000000000u}, "ZarnVexoplan: name=[] icon=[4000000000]"},
      {BaseFields{"H", "c", "", "", 0, 0, 0xFFFFFFFDu, 0, 2},
       "ZarnVexoplan: name=[H] comment=[c] icon=[2] perms=[Locked]"},
      // the o_uc value and the dates are not shown
      {BaseFields{"H", "", "ann", "", JAN_2_2020, 0, 0xFFFFFFFFu, 9, 0}, "ZarnVexoplan: name=[H]"},
   };
   for (const Case& c : cases) EXPECT_EQ(MapWith(c.f).ToString(), c.expected);
}

TEST(ZarnDBObjectText, Report)
{
   struct Case
   {
      BaseFields f;
      const char* expected;
   };
   const Case cases[] = {
      {BaseFields{}, "(Unnamed)\n"},
      {BaseFields{"Hall"}, "Hall\nName:\tHall\n"},
      {BaseFields{"", "note"}, "(Unnamed)\nComment:\tnote\n"},
      {BaseFields{"Hall", "note", "ann", "bob", JAN_2_2020, JAN_2_2020 + 86400000000ULL, 0xFFFFFFFEu, 0, 7},
       "Hall\nName:\tHall\nComment:\tnote\nIcon:\t7\nCreated:\t2020/01/02 03:04:05 by ann\n"
       "Modified:\t2020/01/03 03:04:05 by bob\nFlags:\tNoRead\n"},
      // no date, no line, even with a name to attribute
      {BaseFields{"", "", "ann", "bob"}, "(Unnamed)\n"},
      {BaseFields{"", "", "", "bob", 0, JAN_2_2020}, "(Unnamed)\nModified:\t2020/01/02 03:04:05 by bob\n"},
   };
   for (const Case& c : cases) EXPECT_EQ(MapWith(c.f).ToReportString(), c.expected);
}

// A "%N" inside a name or comment is text, never a placeholder for a later value.
TEST(ZarnDBObjectText, PlaceholdersInsideNamesStayVerbatim)
{
   EXPECT_EQ(MapWith(BaseFields{"%1 %2", "%1%3"}).ToString(), "ZarnVexoplan: name=[%1 %2] comment=[%1%3]");
   EXPECT_EQ(MapWith(BaseFields{"%2", "%1"}).ToReportString(), "%2\nName:\t%2\nComment:\t%1\n");

   Message msg(ZARN_TYPE_CODE_SPACE_NODE);
   (void) msg.AddString("o_name", "%1%2%3");
   (void) msg.AddInt32("sn_type", 2);
   EXPECT_EQ(
      FromArchive<ZarnSpaceNode>(msg).ToString(),
      "ZarnSpaceNode: name=[%1%2%3] pos=[0.000000,0.000000] type=[2] ocat=[Output] output=[-1] attenuation=[0.000000]");

   Message link(ZARN_TYPE_CODE_SPACE_LINK);
   (void) link.AddString("o_name", "%2");
   EXPECT_EQ(FromArchive<ZarnSpaceLink>(link).ToString(),
             "ZarnSpaceLink: name=[%2] type=[0] targetSpeaker=[-1] weight=[1.000000]");
}

TEST(ZarnDBObjectChecksum, EveryFieldCountsAndEqualityFollows)
{
   BaseFields base;
   base.name                    = "n";
   base.comment                 = "c";
   base.creator                 = "a";
   base.modifier                = "m";
   base.creationDate            = 10;
   base.modificationDate        = 20;
   base.permissionBits          = 0xF0;
   base.ucValue                 = 3;
   base.icon                    = 4;
   const ZarnVexoplan reference = MapWith(base);

   struct Case
   {
      const char* what;
      std::function<void(BaseFields&)> change;
   };
   const std::vector<Case> cases = {
      {"name", [](BaseFields& f) { f.name = "N"; }},
      {"comment", [](BaseFields& f) { f.comment = ""; }},
      {"creator", [](BaseFields& f) { f.creator = "b"; }},
      {"modifier", [](BaseFields& f) { f.modifier = ""; }},
      {"created", [](BaseFields& f) { f.creationDate = 11; }},
      {"modified", [](BaseFields& f) { f.modificationDate = 0x100000014ULL; }},
      {"perms", [](BaseFields& f) { f.permissionBits = 0xF1; }},
      {"o_uc", [](BaseFields& f) { f.ucValue = -3; }},
      {"icon", [](BaseFields& f) { f.icon = 5; }},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      BaseFields f = base;
      c.change(f);
      const ZarnVexoplan changed = MapWith(f);
      EXPECT_NE(changed.CalculateChecksum(), reference.CalculateChecksum());
      EXPECT_FALSE(changed.IsEqualTo(reference));
      EXPECT_FALSE(reference.IsEqualTo(changed));
   }
   const ZarnVexoplan same = MapWith(base);
   EXPECT_TRUE(same.IsEqualTo(reference));
   EXPECT_EQ(same.CalculateChecksum(), reference.CalculateChecksum());
}

// The checksum is a stored value: its sum is fixed, summand by summand.
TEST(ZarnDBObjectChecksum, SumOfTheFieldChecksums)
{
   BaseFields f;
   f.name               = "Hall";
   f.comment            = "c";
   f.creator            = "a";
   f.modifier           = "m";
   f.creationDate       = JAN_2_2020;
   f.modificationDate   = 7;
   f.permissionBits     = 0xFFFFFFF0u;
   f.ucValue            = -2;
   f.icon               = 9;
   const uint32 strings = String("Hall").HashCode() + String("c").HashCode();
   const uint32 plain   = strings + 0xFFFFFFF0u + (uint32) -2 + 9u;
   const uint32 dates   = CalculateChecksumForUint64(JAN_2_2020) + CalculateChecksumForUint64(7) +
                        String("a").HashCode() + String("m").HashCode();
   EXPECT_EQ(MapWith(f).CalculateChecksum(), plain + dates);

   Message msg(ZARN_TYPE_CODE_KESTRUM_CHANNEL);
   AddBaseFields(msg, f);
   EXPECT_EQ(FromArchive<KestrumChannel>(msg).CalculateChecksum(), plain);  // bits 0, no dates
}

TEST(ZarnDBObjectCopy, CopyHasEveryFieldAndItsOwnCount)
{
   BaseFields f;
   f.name           = "a long name that does not fit inline";
   f.comment        = "c";
   f.creator        = "x";
   f.creationDate   = 3;
   f.permissionBits = 1;
   ZarnVexoplanRef orig(new ZarnVexoplan(MapWith(f)));
   ZarnVexoplanRef extra = orig;
   EXPECT_EQ(orig()->GetRefCount(), 2u);

   const ZarnVexoplan copy(*orig());
   EXPECT_EQ(copy.GetRefCount(), 0u);
   EXPECT_EQ(copy.GetManager(), nullptr);
   EXPECT_TRUE(copy.IsEqualTo(*orig()));
   EXPECT_EQ(copy.CalculateChecksum(), orig()->CalculateChecksum());
}

}  // namespace
