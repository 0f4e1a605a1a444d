// The Vexoplan map, node, link and triset records: their own archive fields and defaults, how
// they read foreign records, their texts, checksums, equality and the triset comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "db/ZarnVexoplan.h"
#include "db/ZarnSpaceNode.h"
#include "db/ZarnSpaceLink.h"
#include "db/ZarnTriset.h"
#include "RecordArchives.h"

using namespace plovex;
using namespace zarn;
using namespace zarn_test;

namespace {

ZarnTriset Triset(int32 a, int32 b, int32 c)
{
   Message msg(ZARN_TYPE_CODE_TRISET);
   (void) msg.AddInt32("ts_n", a);
   (void) msg.AddInt32("ts_n", b);
   (void) msg.AddInt32("ts_n", c);
   return FromArchive<ZarnTriset>(msg);
}

struct NodeFields
{
   float x, y;
   int32 type;
   int16 ocat, output;
   float atn;
};

ZarnSpaceNode Node(const NodeFields& f, const char* name = "")
{
   Message msg(ZARN_TYPE_CODE_SPACE_NODE);
   if (name[0]) (void) msg.AddString("o_name", name);
   (void) msg.AddPoint("sn_pos", Point(f.x, f.y));
   (void) msg.AddInt32("sn_type", f.type);
   (void) msg.AddInt16("sn_ocat", f.ocat);
   (void) msg.AddInt16("sn_out", f.output);
   (void) msg.AddFloat("sn_atn", f.atn);
   return FromArchive<ZarnSpaceNode>(msg);
}

ZarnSpaceLink Link(int32 type, int32 target, float weight)
{
   Message msg(ZARN_TYPE_CODE_SPACE_LINK);
   (void) msg.AddInt32("sl_typ", type);
   (void) msg.AddInt32("sl_trg", target);
   (void) msg.AddFloat("sl_wgt", weight);
   return FromArchive<ZarnSpaceLink>(msg);
}

const NodeFields DEFAULT_NODE = {0.0f, 0.0f, 1, (int16) 0x800B, -1, 0.0f};

TEST(ZarnMapRecordClasses, CodesNamesAndDates)
{
   struct Case
   {
      std::shared_ptr<ZarnDBObject> rec;
      uint32 code;
      const char* name;
      bool dates;
   };
   const Case cases[] = {
      {std::make_shared<ZarnVexoplan>(), 0x64626F67, "ZarnVexoplan", true},
      {std::make_shared<ZarnSpaceNode>(), 0x64626F68, "ZarnSpaceNode", false},
      {std::make_shared<ZarnTriset>(), 0x64626F69, "ZarnTriset", false},
      {std::make_shared<ZarnSpaceLink>(), 0x64626F6F, "ZarnSpaceLink", false},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.rec->TypeCode(), c.code);
      EXPECT_STREQ(c.rec->GetClassName(), c.name);
      EXPECT_EQ(c.rec->SupportsCreationDate(), c.dates);
   }
}

TEST(ZarnSpaceNode, DefaultsFromEmptyArchive)
{
   const ZarnSpaceNode n = FromArchive<ZarnSpaceNode>(Message());
   EXPECT_EQ(n.GetPosition().x(), 0.0f);
   EXPECT_EQ(n.GetPosition().y(), 0.0f);
   EXPECT_EQ(n.GetNodeType(), 1);
   EXPECT_EQ(n.GetOutputCategory(), (int16) 0x800B);
   EXPECT_EQ(n.GetOutput(), -1);
   EXPECT_EQ(n.GetAttenuation(), 0.0f);
   EXPECT_TRUE(n.IsEqualTo(ZarnSpaceNode()));
   EXPECT_EQ(n.CalculateChecksum(), ZarnSpaceNode().CalculateChecksum());
}

TEST(ZarnSpaceNode, OnlyFieldsAwayFromDefaultsAreWritten)
{
   struct Case
   {
      NodeFields f;
      std::vector<std::string> keys;
   };
   const std::vector<Case> cases = {
      {DEFAULT_NODE, {}},
      {{0.0f, 0.0f, 1, (int16) 0x800B, -1, -0.0f}, {}},  // -0.0 equals the default
      {{0.5f, 0.0f, 1, (int16) 0x800B, -1, 0.0f}, {"sn_pos"}},
      {{0.0f, -0.0f, 1, (int16) 0x800B, -1, 0.0f}, {}},
      {{0.0f, 2.0f, 1, (int16) 0x800B, -1, 0.0f}, {"sn_pos"}},
      {{0.0f, 0.0f, 0, (int16) 0x800B, -1, 0.0f}, {"sn_type"}},
      {{0.0f, 0.0f, 1, (int16) 0x800C, -1, 0.0f}, {"sn_ocat"}},
      {{0.0f, 0.0f, 1, (int16) 0x800B, 0, 0.0f}, {"sn_out"}},
      {{0.0f, 0.0f, 1, (int16) 0x800B, -1, -3.0f}, {"sn_atn"}},
      {{1.0f, 2.0f, 4, 7, 12, 1e-30f}, {"sn_atn", "sn_pos", "sn_type", "sn_ocat", "sn_out"}},
   };
   for (const Case& c : cases)
   {
      const ZarnSpaceNode n = Node(c.f);
      Message msg;
      ASSERT_EQ(n.SaveToArchive(msg), STATUS_OK);
      EXPECT_EQ(msg.what, ZARN_TYPE_CODE_SPACE_NODE);
      EXPECT_EQ(FieldNames(msg), c.keys);
      ExpectRoundTrip(n);
   }
}

TEST(ZarnSpaceNode, ArchivedTypesAreThoseOfTheFormat)
{
   Message msg;
   ASSERT_EQ(Node({1.0f, 2.0f, 4, 7, 12, 3.0f}).SaveToArchive(msg), STATUS_OK);
   EXPECT_TRUE(msg.HasName("sn_pos", B_POINT_TYPE));
   EXPECT_TRUE(msg.HasName("sn_type", B_INT32_TYPE));
   EXPECT_TRUE(msg.HasName("sn_ocat", B_INT16_TYPE));
   EXPECT_TRUE(msg.HasName("sn_out", B_INT16_TYPE));
   EXPECT_TRUE(msg.HasName("sn_atn", B_FLOAT_TYPE));
}

TEST(ZarnSpaceNode, SpeakerTypes)
{
   const bool expected[] = {false, true, false, true, false, false};
   for (int32 t = 0; t < 6; t++) EXPECT_EQ(Node({0, 0, t, 0, 0, 0}).IsAssociatedWithSpeaker(), expected[t]) << t;
   EXPECT_FALSE(Node({0, 0, -1, 0, 0, 0}).IsAssociatedWithSpeaker());
}

TEST(ZarnSpaceNode, SummaryLine)
{
   struct Case
   {
      NodeFields f;
      const char* expected;
   };
   const Case cases[] = {
      {DEFAULT_NODE,
       "ZarnSpaceNode: name=[Spk] pos=[0.000000,0.000000] type=[1] ocat=[Output] output=[-1] attenuation=[0.000000]"},
      {{1.5f, -2.0f, 3, (int16) 0x800C, 3, -6.0f},
       "ZarnSpaceNode: name=[Spk] pos=[1.500000,-2.000000] type=[3] ocat=[Aux] output=[3] attenuation=[-6.000000]"},
      {{0.0f, 0.0f, 0, 0, -32768, 0.25f},
       "ZarnSpaceNode: name=[Spk] pos=[0.000000,0.000000] type=[0] ocat=[Aux] output=[-32768] attenuation=[0.250000]"},
   };
   for (const Case& c : cases) EXPECT_EQ(Node(c.f, "Spk").ToString(), c.expected);
}

TEST(ZarnSpaceNode, AttenuationCountsForTheChecksumButNotForEquality)
{
   const ZarnSpaceNode a = Node({1.0f, 2.0f, 1, (int16) 0x800B, 4, 0.0f});
   const ZarnSpaceNode b = Node({1.0f, 2.0f, 1, (int16) 0x800B, 4, -3.0f});
   EXPECT_TRUE(a.IsEqualTo(b));
   EXPECT_NE(a.CalculateChecksum(), b.CalculateChecksum());

   // -0.0 and 0.0: same checksum, and equal
   const ZarnSpaceNode z = Node({1.0f, 2.0f, 1, (int16) 0x800B, 4, -0.0f});
   EXPECT_EQ(a.CalculateChecksum(), z.CalculateChecksum());

   struct Case
   {
      const char* what;
      NodeFields f;
   };
   const Case differing[] = {
      {"x", {1.5f, 2.0f, 1, (int16) 0x800B, 4, 0.0f}},      {"y", {1.0f, 2.5f, 1, (int16) 0x800B, 4, 0.0f}},
      {"type", {1.0f, 2.0f, 2, (int16) 0x800B, 4, 0.0f}},   {"ocat", {1.0f, 2.0f, 1, (int16) 0x800C, 4, 0.0f}},
      {"output", {1.0f, 2.0f, 1, (int16) 0x800B, 5, 0.0f}},
   };
   for (const Case& c : differing)
   {
      const ZarnSpaceNode d = Node(c.f);
      EXPECT_FALSE(a.IsEqualTo(d)) << c.what;
      EXPECT_NE(a.CalculateChecksum(), d.CalculateChecksum()) << c.what;
   }
}

TEST(ZarnSpaceNode, ChecksumSignExtendsTheShortFields)
{
   const ZarnSpaceNode n = Node({1.0f, 2.0f, 7, (int16) 0x800C, -2, 0.5f});
   const uint32 base     = ZarnSpaceNode().ZarnDBObject::CalculateChecksum();
   const uint32 expected =
      base + Point(1.0f, 2.0f).CalculateChecksum() + 7u + 0xFFFF800Cu + 0xFFFFFFFEu + CalculateChecksumForFloat(0.5f);
   EXPECT_EQ(n.CalculateChecksum(), expected);
}

TEST(ZarnSpaceLink, DefaultsArchiveAndRoundTrip)
{
   const ZarnSpaceLink d = FromArchive<ZarnSpaceLink>(Message());
   EXPECT_EQ(d.GetType(), 0);
   EXPECT_EQ(d.GetTargetSpeakerID(), -1);
   EXPECT_EQ(d.GetWeight(), 1.0f);

   struct Case
   {
      int32 type, target;
      float weight;
      std::vector<std::string> keys;
   };
   const std::vector<Case> cases = {
      {0, -1, 1.0f, {}},
      {1, -1, 1.0f, {"sl_typ"}},
      {0, 0, 1.0f, {"sl_trg"}},
      {0, -1, 0.0f, {"sl_wgt"}},
      {1, 42, 0.333f, {"sl_typ", "sl_trg", "sl_wgt"}},
   };
   for (const Case& c : cases)
   {
      const ZarnSpaceLink l = Link(c.type, c.target, c.weight);
      EXPECT_EQ(l.GetType(), c.type);
      EXPECT_EQ(l.GetTargetSpeakerID(), c.target);
      EXPECT_EQ(l.GetWeight(), c.weight);
      Message msg;
      ASSERT_EQ(l.SaveToArchive(msg), STATUS_OK);
      EXPECT_EQ(FieldNames(msg), c.keys);
      ExpectRoundTrip(l);
   }
}

TEST(ZarnSpaceLink, TextChecksumAndEquality)
{
   EXPECT_EQ(Link(1, 42, 0.5f).ToString(), "ZarnSpaceLink: name=[] type=[1] targetSpeaker=[42] weight=[0.500000]");

   const ZarnSpaceLink a        = Link(1, 42, 0.5f);
   const ZarnSpaceLink others[] = {Link(0, 42, 0.5f), Link(1, 43, 0.5f), Link(1, 42, 0.25f)};
   for (const ZarnSpaceLink& o : others)
   {
      EXPECT_FALSE(a.IsEqualTo(o));
      EXPECT_NE(a.CalculateChecksum(), o.CalculateChecksum());
   }
   EXPECT_EQ(a.CalculateChecksum(),
             ZarnSpaceLink().ZarnDBObject::CalculateChecksum() + 1u + 42u + CalculateChecksumForFloat(0.5f));
}

TEST(ZarnTriset, AlwaysWritesItsThreeIDs)
{
   Message msg;
   ASSERT_EQ(ZarnTriset().SaveToArchive(msg), STATUS_OK);
   EXPECT_EQ(FieldNames(msg), std::vector<std::string>{"ts_n"});
   ASSERT_EQ(msg.GetNumValuesInName("ts_n", B_INT32_TYPE), 3u);
   for (uint32 i = 0; i < 3; i++) EXPECT_EQ(msg.GetInt32("ts_n", 0, i), -1);

   const ZarnTriset t = Triset(5, -7, 2147483647);
   Message msg2;
   ASSERT_EQ(t.SaveToArchive(msg2), STATUS_OK);
   EXPECT_EQ(msg2.GetInt32("ts_n", 0, 0), 5);
   EXPECT_EQ(msg2.GetInt32("ts_n", 0, 1), -7);
   EXPECT_EQ(msg2.GetInt32("ts_n", 0, 2), 2147483647);
   ExpectRoundTrip(t);
}

TEST(ZarnTriset, MissingCornersReadAsMinusOne)
{
   Message msg;
   (void) msg.AddInt32("ts_n", 9);
   const ZarnTriset t = FromArchive<ZarnTriset>(msg);
   EXPECT_EQ(t.GetNodeID(0), 9);
   EXPECT_EQ(t.GetNodeID(1), -1);
   EXPECT_EQ(t.GetNodeID(2), -1);
}

TEST(ZarnTriset, TextChecksumAndEquality)
{
   EXPECT_EQ(Triset(1, -2, 3).ToString(), "ZarnTriset: name=[] nodes=1,-2,3");
   const ZarnTriset a = Triset(1, 2, 3);
   EXPECT_TRUE(a.IsEqualTo(Triset(1, 2, 3)));
   EXPECT_FALSE(a.IsEqualTo(Triset(3, 2, 1)));  // corner by corner
   EXPECT_EQ(a.CalculateChecksum(), ZarnTriset().ZarnDBObject::CalculateChecksum() + 6u);
}

TEST(ZarnTriset, HashIgnoresCornerOrder)
{
   const ZarnTriset a    = Triset(4, 9, -1);
   const uint32 expected = CalculateHashCode((int32) 4) + CalculateHashCode((int32) 9) + CalculateHashCode((int32) -1);
   EXPECT_EQ(a.HashCodeByNodeIDs(), expected);
   EXPECT_EQ(Triset(9, -1, 4).HashCodeByNodeIDs(), expected);
   EXPECT_EQ(Triset(-1, 4, 9).HashCodeByNodeIDs(), expected);
   EXPECT_NE(Triset(4, 9, 0).HashCodeByNodeIDs(), expected);
}

TEST(ZarnTriset, CompareNodeIDs)
{
   struct Case
   {
      int32 a[3];
      int32 b[3];
      int32 expected;
   };
   const Case cases[] = {
      {{1, 2, 3}, {1, 4, 0}, 2},
      {{1, 2, 3}, {1, 2, 3}, 0},
      {{5, 0, 0}, {1, 9, 9}, -4},
      {{1, 2, 3}, {1, 2, 1}, -2},
      {{-2147483647 - 1, 0, 0}, {2147483647, 0, 0}, -1},  // wraps
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(Triset(c.a[0], c.a[1], c.a[2]).CompareNodeIDs(Triset(c.b[0], c.b[1], c.b[2])), c.expected);
   }
}

TEST(ZarnTriset, MatchingPointCount)
{
   struct Case
   {
      int32 a[3];
      int32 b[3];
      uint32 expected;
   };
   const Case cases[] = {
      {{5, 5, 7}, {7, 5, 9}, 2}, {{5, 5, 7}, {5, 5, 7}, 2},  // a repeated ID counts once
      {{1, 2, 3}, {3, 1, 2}, 3}, {{1, 2, 3}, {4, 5, 6}, 0}, {{1, 1, 1}, {1, 9, 9}, 1}, {{1, 2, 3}, {2, 2, 2}, 1},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(Triset(c.a[0], c.a[1], c.a[2]).GetMatchingPointCount(Triset(c.b[0], c.b[1], c.b[2])), c.expected);
   }
}

// Map elements never refuse an archive: a foreign record leaves their base fields alone but
// still sets their own fields, each to the archived value or its default.
TEST(ZarnMapElements, ForeignRecordSetsOwnFieldsOnly)
{
   Message setup(0);
   (void) setup.AddString("o_name", "kept");
   (void) setup.AddInt32("sn_type", 4);
   (void) setup.AddInt32("sl_trg", 8);
   (void) setup.AddInt32("ts_n", 1);

   Message foreign(ZARN_TYPE_CODE_KESTRUM_CHANNEL);
   (void) foreign.AddString("o_name", "replaced");
   (void) foreign.AddInt16("sn_out", 6);
   (void) foreign.AddFloat("sl_wgt", 0.5f);
   (void) foreign.AddInt32("ts_n", 2);
   (void) foreign.AddInt32("ts_n", 3);

   ZarnSpaceNode node = FromArchive<ZarnSpaceNode>(setup);
   EXPECT_EQ(node.SetFromArchive(foreign), STATUS_OK);
   EXPECT_EQ(node.GetName(), "kept");
   EXPECT_EQ(node.GetNodeType(), 1);
   EXPECT_EQ(node.GetOutput(), 6);

   ZarnSpaceLink link = FromArchive<ZarnSpaceLink>(setup);
   EXPECT_EQ(link.SetFromArchive(foreign), STATUS_OK);
   EXPECT_EQ(link.GetName(), "kept");
   EXPECT_EQ(link.GetTargetSpeakerID(), -1);
   EXPECT_EQ(link.GetWeight(), 0.5f);

   ZarnTriset triset = FromArchive<ZarnTriset>(setup);
   EXPECT_EQ(triset.SetFromArchive(foreign), STATUS_OK);
   EXPECT_EQ(triset.GetName(), "kept");
   EXPECT_EQ(triset.GetNodeID(0), 2);
   EXPECT_EQ(triset.GetNodeID(1), 3);
   EXPECT_EQ(triset.GetNodeID(2), -1);

   ZarnVexoplan map = FromArchive<ZarnVexoplan>(setup);
   EXPECT_EQ(map.SetFromArchive(foreign), STATUS_ERROR);
   EXPECT_EQ(map.GetName(), "kept");
}

TEST(ZarnMapElements, DifferentClassesAreNeverEqual)
{
   // Same (default) base fields everywhere; only the class differs
   const std::vector<std::shared_ptr<ZarnDBObject>> recs = {
      std::make_shared<ZarnVexoplan>(), std::make_shared<ZarnSpaceNode>(), std::make_shared<ZarnSpaceLink>(),
      std::make_shared<ZarnTriset>()};
   for (size_t i = 0; i < recs.size(); i++)
      for (size_t j = 0; j < recs.size(); j++)
         EXPECT_EQ(recs[i]->IsEqualTo(*recs[j]), i == j)
            << recs[i]->GetClassName() << " vs " << recs[j]->GetClassName();
}

TEST(ZarnMapElements, FailedAddsAreReported)
{
   // a field name already bound to another type refuses the add
   Message nodeMsg;
   (void) nodeMsg.AddString("sn_atn", "taken");
   EXPECT_EQ(Node({1.0f, 1.0f, 2, 3, 4, 5.0f}).SaveToArchive(nodeMsg), STATUS_ERROR);
   EXPECT_TRUE(nodeMsg.HasName("sn_out", B_INT16_TYPE));  // the later adds still ran

   Message linkMsg;
   (void) linkMsg.AddString("sl_typ", "taken");
   EXPECT_EQ(Link(1, 2, 3.0f).SaveToArchive(linkMsg), STATUS_ERROR);
   EXPECT_TRUE(linkMsg.HasName("sl_wgt", B_FLOAT_TYPE));

   Message trisetMsg;
   (void) trisetMsg.AddInt32("o_name", 0);
   Message named(0);
   (void) named.AddString("o_name", "t");
   ZarnTriset t = FromArchive<ZarnTriset>(named);
   EXPECT_EQ(t.SaveToArchive(trisetMsg), STATUS_ERROR);
   EXPECT_FALSE(trisetMsg.HasName("ts_n"));  // no IDs after a failed base

   Message trisetMsg2;
   (void) trisetMsg2.AddString("ts_n", "taken");
   EXPECT_EQ(ZarnTriset().SaveToArchive(trisetMsg2), STATUS_ERROR);
}

TEST(ZarnMapRecord, ArchiveAndEquality)
{
   Message msg(ZARN_TYPE_CODE_VEXOPLAN);
   (void) msg.AddString("o_name", "Main");
   (void) msg.AddInt64("o_cdate", 5);
   const ZarnVexoplan map = FromArchive<ZarnVexoplan>(msg);
   EXPECT_EQ(map.ToString(), "ZarnVexoplan: name=[Main]");
   EXPECT_EQ(map.CalculateChecksum(), map.ZarnDBObject::CalculateChecksum());
   ExpectRoundTrip(map);
}

}  // namespace
