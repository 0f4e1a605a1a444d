// JSON export: document shape, numbers to the bit, key order, and what is left out.
#include <gtest/gtest.h>
#include <algorithm>
#include <fcntl.h>
#include <math.h>
#include <unistd.h>

#include "HarloxTestSupport.h"
#include "automation/VexoplanWatcher.h"

using namespace plovex;
using namespace harloxtest;
using projectmaker::LinkSpec;
using projectmaker::NodeSpec;
using projectmaker::SetSpec;

namespace {

// Tables as the watcher keeps them, built from archives the way it builds them.
struct Tables
{
   HarloxNodeTable nodes;
   HarloxTrisetTable trisets;
   HarloxLinkTable links;

   void Add(const NodeSpec& n)
   {
      zarn::ZarnSpaceNodeRef r(new zarn::ZarnSpaceNode);
      (void) r()->SetFromArchive(*projectmaker::NodeArchive(n)());
      (void) nodes.Put(n.id, r);
      for (const LinkSpec& l : n.links) AddLink(n.id, l);
   }
   void AddLink(int32 source, const LinkSpec& l)
   {
      zarn::ZarnSpaceLinkRef r(new zarn::ZarnSpaceLink);
      (void) r()->SetFromArchive(*projectmaker::LinkArchive(l)());
      (void) links.Put((int64) ((((uint64) (uint32) source) << 32) | (uint64) (uint32) l.id), r);
   }
   void Add(const SetSpec& s)
   {
      zarn::ZarnTrisetRef r(new zarn::ZarnTriset);
      (void) r()->SetFromArchive(*projectmaker::TrisetArchive(s)());
      (void) trisets.Put(s.id, r);
   }
   std::string Text() const
   {
      json_t* root = json_object();
      LoadInJsonFromTables(root, nodes, trisets, links);
      const std::string t = DumpText(root);
      json_decref(root);
      return t;
   }
   json_t* Doc() const
   {
      json_t* root = json_object();
      LoadInJsonFromTables(root, nodes, trisets, links);
      return root;
   }
};

TEST(LoadInJsonFromWatcher, ExampleMapIsWrittenToTheByte)
{
   TempDir dir;
   ASSERT_TRUE(WriteProjectFile(dir / "p.prj", {projectmaker::ExampleMap(0)}));
   RecordingWatcher w;
   ASSERT_TRUE(LoadProjectFile(w, (dir / "p.prj").c_str(), 0));
   const std::string expected = ReadFile(HARLOX_EXAMPLE_JSON);
   ASSERT_FALSE(expected.empty());
   EXPECT_EQ(ExportText(w), expected);

   // Written through the file dump too, with no newline after the last brace.
   json_t* root = json_object();
   LoadInJsonFromWatcher(root, w);
   ASSERT_EQ(json_dump_file(root, (dir / "out.json").c_str(), HARLOX_JSON_DUMP_FLAGS), 0);
   json_decref(root);
   EXPECT_EQ(ReadFile(dir / "out.json"), expected);
}

// What DumpJsonToFd leaves in a fresh file, and its answer.
std::string DumpThroughFd(const json_t* root, const std::string& path, int& retCode)
{
   const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
   if (fd < 0)
   {
      retCode = -2;
      return "";
   }
   retCode = DumpJsonToFd(root, fd, HARLOX_JSON_DUMP_FLAGS);
   (void) close(fd);
   return ReadFile(path);
}

TEST(DumpJsonToFd, WritesTheBytesJsonDumpsMakesAndReportsFailedWrites)
{
   TempDir dir;
   RecordingWatcher example, grid;
   ASSERT_TRUE(WriteProjectFile(dir / "e.prj", {projectmaker::ExampleMap(0)}));
   ASSERT_TRUE(WriteProjectFile(dir / "g.prj", {projectmaker::GridMap(0, 1500, 6000)}));
   ASSERT_TRUE(LoadProjectFile(example, (dir / "e.prj").c_str(), 0));
   ASSERT_TRUE(LoadProjectFile(grid, (dir / "g.prj").c_str(), 0));

   json_t* exampleDoc = json_object();
   json_t* gridDoc    = json_object();  // many times the write buffer
   json_t* longToken  = json_object();  // one token longer than the buffer, between short ones
   LoadInJsonFromWatcher(exampleDoc, example);
   LoadInJsonFromWatcher(gridDoc, grid);
   (void) json_object_set_new(longToken, "a", json_integer(1));
   (void) json_object_set_new(longToken, "b", json_string(std::string(200000, 'x').c_str()));
   (void) json_object_set_new(longToken, "c", json_real(0.5));
   json_t* emptyDoc = json_object();

   struct Case
   {
      const char* name;
      json_t* doc;
   };
   const Case cases[] = {{"example", exampleDoc}, {"grid", gridDoc}, {"long token", longToken}, {"empty", emptyDoc}};
   for (const Case& c : cases)
   {
      int rc                    = -3;
      const std::string written = DumpThroughFd(c.doc, dir / "out.json", rc);
      EXPECT_EQ(rc, 0) << c.name;
      EXPECT_EQ(written, DumpText(c.doc)) << c.name;

      // A device that is always full fails the first write, whether that comes while dumping
      // (large documents) or only with the last block.
      const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (full >= 0)
      {
         EXPECT_EQ(DumpJsonToFd(c.doc, full, HARLOX_JSON_DUMP_FLAGS), -1) << c.name;
         (void) close(full);
      }
      const int readOnly = open((dir / "out.json").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(readOnly, 0);
      EXPECT_EQ(DumpJsonToFd(c.doc, readOnly, HARLOX_JSON_DUMP_FLAGS), -1) << c.name;
      (void) close(readOnly);
   }
   for (const Case& c : cases) json_decref(c.doc);
}

TEST(LoadInJsonFromWatcher, EmptyWatcherGivesEmptyObjects)
{
   RecordingWatcher w;
   EXPECT_EQ(ExportText(w), EMPTY_DOCUMENT);
}

TEST(LoadInJsonFromTables, AttenuationBecomesLinearGain)
{
   struct Case
   {
      float dB;
      const char* text;
   };  // text NULL: the key is left out
   const Case cases[] = {
      {0.0f, "1.0"},
      {-6.0f, "0.50118720531463623"},
      {-20.0f, "0.10000000149011612"},
      {6.0f, "1.9952623844146729"},
      {-90.0f, "0.0"},
      {-90.5f, "0.0"},
      {-200.0f, "0.0"},
      {-89.9f, "3.1988958653528243e-5"},
      {NAN, nullptr},
      {1000.0f, nullptr},  // overflows single precision
   };
   for (const Case& c : cases)
   {
      Tables t;
      t.Add(projectmaker::Node(1, 0.0f, 0.0f, 1, 0, c.dB));
      const std::string text = t.Text();
      if (c.text)
      {
         EXPECT_NE(text.find(std::string("\"attenuation\": ") + c.text + ",\n"), std::string::npos) << c.dB << "\n"
                                                                                                    << text;
      }
      else EXPECT_EQ(text.find("attenuation"), std::string::npos) << c.dB << "\n" << text;
   }
   // The rule itself: float division, double power, rounded to float.
   EXPECT_EQ(zarn::DB20ToLIN(-6.0f), (float) pow(10.0, (double) (-6.0f / 20.0f)));
   EXPECT_GT(zarn::DB20ToLIN(-89.9f), 0.0f);
}

TEST(LoadInJsonFromTables, KeysAreSortedAsText)
{
   Tables t;
   for (int32 id : {2, 10, -5, 0, 1}) t.Add(projectmaker::Node(id, 0.0f, 0.0f, 1, 0, 0.0f));
   NodeSpec n4 = projectmaker::Node(4, 0.0f, 0.0f, 1, 0, 0.0f);
   for (int32 l : {10, 2, 1}) n4.links.push_back(LinkSpec{l, 0, 1, 1.0f});
   t.Add(n4);
   const std::string text = t.Text();
   std::vector<size_t> at;
   for (const char* k : {"\"-5\": {", "\"0\": {", "\"1\": {", "\"10\": {", "\"2\": {", "\"4\": {"})
      at.push_back(text.find(std::string("        ") + k));
   for (size_t i = 0; i < at.size(); i++) ASSERT_NE(at[i], std::string::npos) << i << "\n" << text;
   for (size_t i = 1; i < at.size(); i++) EXPECT_LT(at[i - 1], at[i]) << text;
   const size_t l1 = text.find("\"1\": {", at[5]), l10 = text.find("\"10\": {", at[5]),
                l2 = text.find("\"2\": {", at[5]);
   EXPECT_LT(l1, l10);
   EXPECT_LT(l10, l2);
}

TEST(LoadInJsonFromWatcher, TablesInAnyOrderGiveTheSameDocument)
{
   // Read in file order, the watcher's tables are in key order for some maps and not for
   // others (negative IDs, or records stored out of order): the document must not tell.
   std::vector<NodeSpec> nodes;
   for (int32 id : {-7, -1, 0, 3, 12, 40})
   {
      NodeSpec n = projectmaker::Node(id, 0.25f * (float) id, 1.0f, 1, (int16) (id & 7), -0.5f * (float) (id & 3));
      for (int32 l : {0, 2, 11, -4}) n.links.push_back(LinkSpec{l, l & 1, (id + l) % 13, 0.125f * (float) (l + 5)});
      nodes.push_back(n);
   }
   std::vector<SetSpec> sets = {{-2, -7, 0, 3}, {1, 3, 12, 40}, {5, 0, -1, 12}, {9, -1, 3, 99}};

   Tables ref;
   for (const NodeSpec& n : nodes) ref.Add(n);
   for (const SetSpec& t : sets) ref.Add(t);
   const std::string expected = ref.Text();

   struct Case
   {
      const char* name;
      bool reverseNodes;
      bool reverseLinks;
      bool reverseSets;
   };
   const Case cases[] = {
      {"all in key order", false, false, false}, {"nodes reversed", true, false, false},
      {"links reversed", false, true, false},    {"sets reversed", false, false, true},
      {"all reversed", true, true, true},
   };
   TempDir dir;
   for (const Case& c : cases)
   {
      projectmaker::MapSpec m;
      m.id    = 0;
      m.name  = "order";
      m.nodes = nodes;
      m.sets  = sets;
      if (c.reverseNodes) std::reverse(m.nodes.begin(), m.nodes.end());
      if (c.reverseLinks)
         for (NodeSpec& n : m.nodes) std::reverse(n.links.begin(), n.links.end());
      if (c.reverseSets) std::reverse(m.sets.begin(), m.sets.end());
      ASSERT_TRUE(WriteProjectFile(dir / "o.prj", {m})) << c.name;
      RecordingWatcher w;
      ASSERT_TRUE(LoadProjectFile(w, (dir / "o.prj").c_str(), 0)) << c.name;
      EXPECT_EQ(ExportText(w), expected) << c.name;
   }
}

TEST(LoadInJsonFromTables, TrisetsAndLinksNeedTheirNodes)
{
   Tables t;
   NodeSpec n4 = projectmaker::Node(4, 0.0f, 0.0f, 1, 0, 0.0f);
   n4.links.push_back(LinkSpec{0, 0, 5, 0.5f});
   n4.links.push_back(LinkSpec{1, 1, 6, 0.25f});
   t.Add(n4);
   t.Add(projectmaker::Node(5, 1.0f, 0.0f, 1, 1, 0.0f));
   t.Add(projectmaker::Node(-3, 0.0f, 1.0f, 1, 2, 0.0f));
   t.AddLink(7, LinkSpec{0, 0, 4, 1.0f});  // source node 7 is not in the map
   t.Add(SetSpec{1, 4, 5, -3});
   t.Add(SetSpec{2, 4, 99, 5});  // node 99 is not in the map
   t.Add(SetSpec{3, 99, 4, 5});
   t.Add(SetSpec{-8, -3, 5, 4});

   json_t* doc  = t.Doc();
   json_t* sets = json_object_get(doc, "sets");
   EXPECT_EQ(json_object_size(sets), 2u);
   json_t* s1 = json_object_get(sets, "1");
   ASSERT_EQ(json_array_size(s1), 3u);
   EXPECT_EQ(json_integer_value(json_array_get(s1, 0)), 4);
   EXPECT_EQ(json_integer_value(json_array_get(s1, 1)), 5);
   EXPECT_EQ(json_integer_value(json_array_get(s1, 2)), -3);
   EXPECT_TRUE(json_object_get(sets, "-8") != nullptr);

   json_t* nodes = json_object_get(doc, "nodes");
   EXPECT_EQ(json_object_size(nodes), 3u);
   EXPECT_TRUE(json_object_get(nodes, "7") == nullptr);
   json_t* links4 = json_object_get(json_object_get(nodes, "4"), "links");
   ASSERT_EQ(json_object_size(links4), 2u);
   EXPECT_EQ(json_integer_value(json_object_get(json_object_get(links4, "0"), "targetnode")), 5);
   EXPECT_EQ(json_real_value(json_object_get(json_object_get(links4, "1"), "weight")), 0.25);
   EXPECT_EQ(json_object_size(json_object_get(json_object_get(nodes, "5"), "links")), 0u);
   json_decref(doc);
}

TEST(LoadInJsonFromTables, NodeFieldsKeepTheirSignsAndBits)
{
   Tables t;
   NodeSpec n = projectmaker::Node(1, -1.0f, 0.1f, 0, -1, 0.0f);
   t.Add(n);
   NodeSpec far       = projectmaker::Node(2, 3.4e38f, -1.0e-7f, 7, 32767, 0.0f);
   far.outputCategory = (int16) 0x800C;  // not exported
   t.Add(far);
   NodeSpec odd = projectmaker::Node(3, INFINITY, 2.0f, 1, 5, 0.0f);
   t.Add(odd);

   json_t* doc   = t.Doc();
   json_t* nodes = json_object_get(doc, "nodes");
   json_t* a     = json_object_get(nodes, "1");
   EXPECT_EQ(json_integer_value(json_object_get(a, "channel")), -1);
   EXPECT_EQ(json_integer_value(json_object_get(a, "type")), 0);
   EXPECT_EQ(json_real_value(json_array_get(json_object_get(a, "position"), 1)), (double) 0.1f);
   json_t* b = json_object_get(nodes, "2");
   EXPECT_EQ(json_integer_value(json_object_get(b, "channel")), 32767);
   EXPECT_EQ(json_integer_value(json_object_get(b, "type")), 7);
   EXPECT_EQ(json_real_value(json_array_get(json_object_get(b, "position"), 0)), (double) 3.4e38f);
   EXPECT_EQ(json_object_size(b), 5u);  // channel, type, position, attenuation, links
   // A coordinate that is not finite is missing from its array.
   json_t* c = json_object_get(nodes, "3");
   ASSERT_EQ(json_array_size(json_object_get(c, "position")), 1u);
   EXPECT_EQ(json_real_value(json_array_get(json_object_get(c, "position"), 0)), 2.0);

   const std::string text = DumpText(doc);
   EXPECT_NE(text.find("-1.0000000116860974e-7"), std::string::npos) << text;
   EXPECT_NE(text.find("3.3999999521443642e38"), std::string::npos) << text;
   json_decref(doc);
}

TEST(LoadInJsonFromTables, NegativeLinkIDsAndWeightsThatAreNotNumbers)
{
   Tables t;
   NodeSpec n = projectmaker::Node(-3, 0.0f, 0.0f, 1, 0, 0.0f);
   n.links.push_back(LinkSpec{-1, 0, 5, NAN});
   n.links.push_back(LinkSpec{2, 0, 6, INFINITY});
   n.links.push_back(LinkSpec{0, 0, 7, 0.5f});
   t.Add(n);
   t.Add(projectmaker::Node(-1, 0.0f, 0.0f, 1, 1, 0.0f));  // the link ID -1 must not land here

   json_t* doc   = t.Doc();
   json_t* nodes = json_object_get(doc, "nodes");
   EXPECT_EQ(json_object_size(json_object_get(json_object_get(nodes, "-1"), "links")), 0u);
   json_t* links = json_object_get(json_object_get(nodes, "-3"), "links");
   ASSERT_EQ(json_object_size(links), 3u);
   struct Case
   {
      const char* key;
      json_int_t target;
      bool hasWeight;
   };
   const Case cases[] = {{"-1", 5, false}, {"2", 6, false}, {"0", 7, true}};
   for (const Case& c : cases)
   {
      json_t* l = json_object_get(links, c.key);
      ASSERT_TRUE(l != nullptr) << c.key;
      EXPECT_EQ(json_integer_value(json_object_get(l, "targetnode")), c.target) << c.key;
      EXPECT_EQ(json_object_get(l, "weight") != nullptr, c.hasWeight) << c.key;
   }
   const std::string text = DumpText(doc);
   EXPECT_NE(text.find("\"-1\": {\n                    \"targetnode\": 5\n                }"), std::string::npos)
      << text;
   json_decref(doc);
}

TEST(LoadInJsonFromTables, ReplacesEarlierMembersAndKeepsOthers)
{
   Tables t;
   t.Add(projectmaker::Node(1, 0.0f, 0.0f, 1, 0, 0.0f));
   json_t* root = json_object();
   (void) json_object_set_new(root, "nodes", json_integer(5));
   (void) json_object_set_new(root, "sets", json_string("x"));
   (void) json_object_set_new(root, "other", json_true());
   LoadInJsonFromTables(root, t.nodes, t.trisets, t.links);
   EXPECT_TRUE(json_is_object(json_object_get(root, "nodes")));
   EXPECT_EQ(json_object_size(json_object_get(root, "nodes")), 1u);
   EXPECT_TRUE(json_is_object(json_object_get(root, "sets")));
   EXPECT_TRUE(json_is_true(json_object_get(root, "other")));

   // A second call on the same root gives the same text.
   const std::string once = DumpText(root);
   LoadInJsonFromTables(root, t.nodes, t.trisets, t.links);
   EXPECT_EQ(DumpText(root), once);
   json_decref(root);
}

TEST(LoadInJsonFromWatcher, SpeakerRingRoundTrips)
{
   TempDir dir;
   const projectmaker::MapSpec ring = projectmaker::RingMap(3, 16);
   ASSERT_TRUE(WriteProjectFile(dir / "ring.prj", {ring}));
   RecordingWatcher w(3);
   ASSERT_TRUE(LoadProjectFile(w, (dir / "ring.prj").c_str(), 3));
   json_t* root = json_object();
   LoadInJsonFromWatcher(root, w);
   json_t* nodes = json_object_get(root, "nodes");
   ASSERT_EQ(json_object_size(nodes), ring.nodes.size());
   for (const NodeSpec& n : ring.nodes)
   {
      json_t* jn = json_object_get(nodes, projectmaker::Dec(n.id)());
      ASSERT_TRUE(jn != nullptr) << n.id;
      EXPECT_EQ(json_integer_value(json_object_get(jn, "channel")), n.output);
      EXPECT_EQ(json_integer_value(json_object_get(jn, "type")), n.type);
      EXPECT_EQ(json_real_value(json_array_get(json_object_get(jn, "position"), 0)), (double) n.x);
      EXPECT_EQ(json_real_value(json_array_get(json_object_get(jn, "position"), 1)), (double) n.y);
      EXPECT_EQ(json_real_value(json_object_get(jn, "attenuation")), (double) zarn::DB20ToLIN(n.attenuation));
      EXPECT_EQ(json_object_size(json_object_get(jn, "links")), n.links.size());
   }
   EXPECT_EQ(json_object_size(json_object_get(root, "sets")), ring.sets.size());
   json_decref(root);
}

}  // namespace
