// Project-file import: path walk, replay into the watcher, and every way a file can be bad.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HarloxTestSupport.h"

using namespace plovex;
using namespace harloxtest;
using projectmaker::MapSpec;

namespace {

MessageRef Chain(const char* leafText)
{
   // a -> b -> c, with a string at c so the leaf can be recognised
   MessageRef a = GetMessageFromPool(), b = GetMessageFromPool(), c = GetMessageFromPool();
   (void) c()->AddString("leaf", leafText);
   (void) b()->AddMessage("c", c);
   (void) a()->AddMessage("b", b);
   MessageRef root = GetMessageFromPool();
   (void) root()->AddMessage("a", a);
   (void) root()->AddString("s", "not a message");
   return root;
}

TEST(GetSubMessageByPath, FollowsClausesAndRefusesEmptyOnes)
{
   MessageRef root = Chain("here");
   struct Case
   {
      const char* path;
      const char* expect;
   };  // expect: "a", "b", "c" or NULL
   const Case cases[] = {
      {"a", "a"},       {"a/", "a"},          {"a/b", "b"},      {"a/b/c", "c"},     {"a/b/c/", "c"},
      {"", nullptr},    {"/a", nullptr},      {"a//b", nullptr}, {"a/b//", nullptr}, {"x", nullptr},
      {"a/x", nullptr}, {"a/b/c/d", nullptr}, {"s", nullptr},    {"A", nullptr},
   };
   const Message* a = root()->GetMessage("a")();
   const Message* b = a->GetMessage("b")();
   const Message* c = b->GetMessage("c")();
   for (const Case& cs : cases)
   {
      const MessageRef got = GetSubMessageByPath(*root(), cs.path);
      const Message* want  = (cs.expect == nullptr)  ? nullptr
                             : (cs.expect[0] == 'a') ? a
                             : (cs.expect[0] == 'b') ? b
                                                     : c;
      EXPECT_EQ(got(), want) << "path [" << cs.path << "]";
   }
}

TEST(GetSubMessageByPath, FollowsOnlyItemZero)
{
   MessageRef root = GetMessageFromPool(), first = GetMessageFromPool(), second = GetMessageFromPool();
   (void) root()->AddMessage("m", first);
   (void) root()->AddMessage("m", second);
   EXPECT_EQ(GetSubMessageByPath(*root(), "m")(), first());
}

// ---- the replay ----

MapSpec NodeLinkTriset(uint32 id)
{
   MapSpec m;
   m.id                     = id;
   m.name                   = "small";
   projectmaker::NodeSpec n = projectmaker::Node(12, 1.0f, 2.0f, 1, 4, -3.0f);
   projectmaker::LinkSpec l = {3, 0, 12, 0.25f};
   n.links.push_back(l);
   m.nodes.push_back(n);
   projectmaker::SetSpec s = {7, 12, 12, 12};
   m.sets.push_back(s);
   return m;
}

TEST(LoadProjectFile, ReplaysEveryRecordBetweenOneBatchPair)
{
   TempDir dir;
   ASSERT_TRUE(WriteProjectFile(dir / "p.prj", {NodeLinkTriset(5)}));
   RecordingWatcher w(5);
   ASSERT_TRUE(LoadProjectFile(w, (dir / "p.prj").c_str(), 5));
   const std::vector<std::string> expected = {
      "begin", "update default/maps/5/nodes/12", "update default/maps/5/nodes/12/3", "update default/maps/5/sets/7",
      "end",
   };
   EXPECT_EQ(w.calls, expected);
   EXPECT_EQ(w.GetVexoplanNodeItems().GetNumItems(), 1u);
   EXPECT_EQ(w.GetVexoplanTrisets().GetNumItems(), 1u);
   const HarloxLinkTable links        = w.GetVexoplanLinkItems();
   const zarn::ZarnSpaceLinkRef* link = links.Get((int64) 0x0000000C00000003LL);
   ASSERT_TRUE(link != nullptr);
   EXPECT_EQ((*link)()->GetWeight(), 0.25f);
}

TEST(LoadProjectFile, PicksTheRequestedMapAmongSeveral)
{
   TempDir dir;
   MapSpec empty;
   empty.id   = 2;
   empty.name = "empty";
   ASSERT_TRUE(WriteProjectFile(dir / "p.prj", {projectmaker::ExampleMap(0), projectmaker::RingMap(1, 8), empty,
                                                projectmaker::ExampleMap(4294967295u)}));
   struct Case
   {
      uint32 map;
      bool ok;
      uint32 nodes;
      uint32 sets;
      size_t calls;
   };
   const Case cases[] = {
      {0, true, 3, 1, 7},           {1, true, 10, 8, 0}, {2, true, 0, 0, 2},  // found but empty: only the batch pair
      {3, false, 0, 0, 0},                                                    // missing: no call at all
      {4294967295u, true, 3, 1, 7},
   };
   for (const Case& c : cases)
   {
      RecordingWatcher w(c.map);
      EXPECT_EQ(LoadProjectFile(w, (dir / "p.prj").c_str(), c.map), c.ok) << "map " << c.map;
      EXPECT_EQ(w.GetVexoplanNodeItems().GetNumItems(), c.nodes) << "map " << c.map;
      EXPECT_EQ(w.GetVexoplanTrisets().GetNumItems(), c.sets) << "map " << c.map;
      if (c.calls)
      {
         EXPECT_EQ(w.calls.size(), c.calls) << "map " << c.map;
      }
   }
}

TEST(LoadProjectFile, PythonMadeProjectReadsLikeOurOwn)
{
   TempDir dir;
   ASSERT_TRUE(WriteProjectFile(dir / "ours.prj", {projectmaker::ExampleMap(0)}));
   RecordingWatcher theirs, ours;
   ASSERT_TRUE(LoadProjectFile(theirs, HARLOX_PY_EXAMPLE, 0));
   ASSERT_TRUE(LoadProjectFile(ours, (dir / "ours.prj").c_str(), 0));
   EXPECT_EQ(theirs.calls, ours.calls);
   EXPECT_EQ(ExportText(theirs), ReadFile(HARLOX_EXAMPLE_JSON));
   EXPECT_EQ(ExportText(ours), ReadFile(HARLOX_EXAMPLE_JSON));
}

// A file that cannot give a map: false, and the watcher hears nothing.
void ExpectFailedLoad(const std::string& path, const std::string& what)
{
   RecordingWatcher w;
   EXPECT_FALSE(LoadProjectFile(w, path.c_str(), 0)) << what;
   EXPECT_TRUE(w.calls.empty()) << what;
   EXPECT_EQ(ExportText(w), EMPTY_DOCUMENT) << what;
}

TEST(LoadProjectFile, UnreadableOrForeignFilesFail)
{
   TempDir dir;
   const std::string good = CompressedProjectBytes({projectmaker::ExampleMap(0)});
   ASSERT_GT(good.size(), 8u);

   std::string badMagic       = good;
   badMagic[3]                = 'x';
   std::string bigger         = good;
   bigger[4]                  = (char) (bigger[4] + 1);  // promises more than the stream holds
   std::string huge           = good;
   huge[7]                    = (char) 0x80;  // raw size of 2^31 or more
   plovex::MessageRef p       = projectmaker::BuildProject({projectmaker::ExampleMap(0)});
   plovex::ByteBufferRef flat = p()->FlattenToByteBuffer();
   const std::string uncompressed((const char*) flat()->GetBuffer(), flat()->GetNumBytes());

   struct Case
   {
      const char* name;
      std::string bytes;
   };
   const Case cases[] = {
      {"empty", ""},
      {"seven bytes", good.substr(0, 7)},
      {"header only", good.substr(0, 8)},
      {"bad magic", badMagic},
      {"size promises more", bigger},
      {"size too big", huge},
      {"not compressed", uncompressed},
      {"text", "hello, this is not a project file at all"},
   };
   for (const Case& c : cases)
   {
      ASSERT_TRUE(WriteFile(dir / "bad.prj", c.bytes));
      ExpectFailedLoad(dir / "bad.prj", c.name);
   }
   ExpectFailedLoad(dir / "missing.prj", "missing file");
   ExpectFailedLoad(dir / "", "a directory");
   ExpectFailedLoad("", "empty path");

   RecordingWatcher w;
   EXPECT_FALSE(LoadProjectFile(w, nullptr, 0));
   EXPECT_TRUE(w.calls.empty());
}

TEST(LoadProjectFile, UnmeasurableFileFails)
{
   // A pipe has no length: -1 must not turn into a count of 4294967295 bytes.
   const std::string good = CompressedProjectBytes({projectmaker::ExampleMap(0)});
   int fds[2];
   ASSERT_EQ(pipe(fds), 0);
   ASSERT_EQ(write(fds[1], good.data(), good.size()), (ssize_t) good.size());
   close(fds[1]);
   ExpectFailedLoad("/proc/self/fd/" + std::to_string(fds[0]), "a pipe");
   close(fds[0]);
}

TEST(LoadBudget, EstimateCountsEveryMessageFieldAndItem)
{
   // root{a: MSGG[2 messages], s: CSTR[3 strings], n: LONG[4]}; the first nested message holds
   // one field with one message.
   MessageRef inner = GetMessageFromPool(), a0 = GetMessageFromPool(), a1 = GetMessageFromPool();
   ASSERT_EQ(a0()->AddMessage("x", inner), STATUS_OK);
   MessageRef root = GetMessageFromPool();
   ASSERT_EQ(root()->AddMessage("a", a0), STATUS_OK);
   ASSERT_EQ(root()->AddMessage("a", a1), STATUS_OK);
   for (const char* t : {"one", "two", "three"}) ASSERT_EQ(root()->AddString("s", t), STATUS_OK);
   for (int32 i = 0; i < 4; i++) ASSERT_EQ(root()->AddInt32("n", i), STATUS_OK);
   ByteBufferRef flat = root()->FlattenToByteBuffer();
   ASSERT_TRUE(flat() != nullptr);

   const uint64 messages = 4, fields = 4, items = 3 + 3;  // 3 nested messages, 3 strings
   EXPECT_EQ(EstimateProjectTreeBytes(flat()->GetBuffer(), flat()->GetNumBytes()),
             flat()->GetNumBytes() + messages * HARLOX_TREE_BYTES_PER_MESSAGE + fields * HARLOX_TREE_BYTES_PER_FIELD +
                items * HARLOX_TREE_BYTES_PER_ITEM);

   // Cut anywhere, the walk stays within the bytes and counts no more than the whole.
   const uint64 whole = EstimateProjectTreeBytes(flat()->GetBuffer(), flat()->GetNumBytes());
   for (uint32 n = 0; n < flat()->GetNumBytes(); n++)
   {
      std::vector<uint8> cut(flat()->GetBuffer(), flat()->GetBuffer() + n);
      EXPECT_LE(EstimateProjectTreeBytes(cut.data(), n), whole) << n;
   }
   EXPECT_EQ(EstimateProjectTreeBytes(nullptr, 0), 0u);
}

TEST(LoadBudget, HeadersAndTreesBeyondTheBudgetFailBeforeTheMemoryIsTaken)
{
   TempDir dir;
   const std::string good = CompressedProjectBytes({projectmaker::ExampleMap(0)});
   EXPECT_GT(GetProjectInflatedSize((const uint8*) good.data(), 8), 0);
   EXPECT_EQ(GetProjectInflatedSize((const uint8*) good.data(), 7), -1);

   // A header promising one byte more than the budget: refused from the header alone.
   std::string over     = good;
   const uint32 tooMuch = HARLOX_MAX_INFLATED_BYTES + 1;
   memcpy(&over[4], &tooMuch, 4);
   EXPECT_TRUE(LoadProjectMessageFromBytes((const uint8*) over.data(), (uint32) over.size())() == nullptr);
   ASSERT_TRUE(WriteFile(dir / "over.prj", over));
   ExpectFailedLoad(dir / "over.prj", "header beyond the budget");

   // A file whose header is fine but that is followed by more bytes than any project has: only
   // its size is looked at (the file is sparse, so nothing is written).
   ASSERT_TRUE(WriteFile(dir / "big.prj", good));
   ASSERT_EQ(truncate((dir / "big.prj").c_str(), (off_t) HARLOX_MAX_PROJECT_FILE_BYTES + 1), 0);
   ExpectFailedLoad(dir / "big.prj", "file beyond the budget");

   // A tree of empty messages whose estimate passes the budget: refused after inflating.
   const uint64 perEmpty = 16 + HARLOX_TREE_BYTES_PER_MESSAGE + HARLOX_TREE_BYTES_PER_ITEM;
   const uint32 count    = (uint32) (HARLOX_MAX_LOAD_BYTES / perEmpty) + 1;
   MessageRef p          = projectmaker::BuildProject({projectmaker::ExampleMap(0)});
   MessageRef empty      = GetMessageFromPool();
   for (uint32 i = 0; i < count; i++)
      ASSERT_EQ(p()->AddMessage("junk", empty), STATUS_OK);  // one message, many references
   ASSERT_TRUE(projectmaker::WriteProject((dir / "tree.prj").c_str(), *p(), 1));
   ExpectFailedLoad(dir / "tree.prj", "tree beyond the budget");

   // An eighth of that is a large file, and it loads.
   ASSERT_EQ(p()->RemoveName("junk"), STATUS_OK);
   for (uint32 i = 0; i < count / 8; i++) ASSERT_EQ(p()->AddMessage("junk", empty), STATUS_OK);
   ASSERT_TRUE(projectmaker::WriteProject((dir / "fits.prj").c_str(), *p(), 1));
   RecordingWatcher w;
   EXPECT_TRUE(LoadProjectFile(w, (dir / "fits.prj").c_str(), 0));
}

TEST(LoadProjectFile, TruncatedAnywhereNeverCrashes)
{
   TempDir dir;
   const std::string good     = CompressedProjectBytes({projectmaker::ExampleMap(0)});
   const std::string expected = ReadFile(HARLOX_EXAMPLE_JSON);
   uint32 failed              = 0;
   for (size_t n = 0; n < good.size(); n++)
   {
      ASSERT_TRUE(WriteFile(dir / "t.prj", good.substr(0, n)));
      RecordingWatcher w;
      if (LoadProjectFile(w, (dir / "t.prj").c_str(), 0))
      {
         // Only the empty block of the final flush may go missing without losing a byte.
         EXPECT_GE(n, good.size() - 6) << "cut at " << n;
         EXPECT_EQ(ExportText(w), expected) << "cut at " << n;
      }
      else
      {
         failed++;
         EXPECT_TRUE(w.calls.empty()) << "cut at " << n;
      }
   }
   EXPECT_GE(failed, (uint32) good.size() - 6);
}

TEST(LoadProjectFile, FlippedBytesNeverCrash)
{
   TempDir dir;
   const std::string good = CompressedProjectBytes({projectmaker::ExampleMap(0)});
   for (size_t i = 0; i < good.size(); i++)
   {
      for (unsigned char mask : {0xFFu, 0x01u, 0x80u})
      {
         std::string bad = good;
         bad[i]          = (char) (bad[i] ^ mask);
         ASSERT_TRUE(WriteFile(dir / "f.prj", bad));
         RecordingWatcher w;
         const bool ok = LoadProjectFile(w, (dir / "f.prj").c_str(), 0);
         // Byte 0 with its low bit flipped is the magic of a dependent buffer, which reads the same.
         if ((i < 10) && (!((i == 0) && (mask == 0x01u))))
         {
            EXPECT_FALSE(ok) << "header byte " << i << " mask " << (int) mask;
         }  // magic, size and zlib header
         if (!ok)
         {
            EXPECT_TRUE(w.calls.empty()) << "byte " << i;
         }
         json_t* root = json_object();
         LoadInJsonFromWatcher(root, w);
         EXPECT_TRUE(json_object_get(root, "nodes") != nullptr);
         json_decref(root);
      }
   }
}

// ---- malformed trees that unflatten fine ----

MessageRef MapKidsOf(Message& project, uint32 map)
{
   return GetSubMessageByPath(project, String("project/kids/maps/kids/%1/kids").Arg(map));
}

TEST(LoadProjectFile, FieldsWithoutAMessageAreNotFollowedButAnEmptyDataIsARemoval)
{
   TempDir dir;
   MessageRef p    = projectmaker::BuildProject({projectmaker::ExampleMap(0)});
   MessageRef kids = MapKidsOf(*p(), 0);
   ASSERT_TRUE(kids() != nullptr);
   // A node field and a "kids" field that hold no item at all, as a crafted file can.
   MessageRef nodesKids = GetSubMessageByPath(*kids(), "nodes/kids");
   ASSERT_TRUE(nodesKids()->GetOrCreateArray("77", B_MESSAGE_TYPE) != nullptr);
   MessageRef sets = GetSubMessageByPath(*kids(), "sets");
   ASSERT_EQ(sets()->RemoveName("kids"), STATUS_OK);
   ASSERT_TRUE(sets()->GetOrCreateArray("kids", B_MESSAGE_TYPE) != nullptr);
   MessageRef node2 = GetSubMessageByPath(*nodesKids(), "2");
   ASSERT_EQ(node2()->RemoveName("data"), STATUS_OK);
   ASSERT_TRUE(node2()->GetOrCreateArray("data", B_MESSAGE_TYPE) != nullptr);
   ASSERT_TRUE(projectmaker::WriteProject((dir / "e.prj").c_str(), *p()));

   RecordingWatcher w;
   ASSERT_TRUE(LoadProjectFile(w, (dir / "e.prj").c_str(), 0));
   // Node 2's "data" holds no record: that is its removal, and nothing below it is walked.
   const std::vector<std::string> expected = {
      "begin",
      "update default/maps/0/nodes/1",
      "remove default/maps/0/nodes/2",
      "update default/maps/0/nodes/10",
      "update default/maps/0/nodes/10/0",
      "end",
   };
   EXPECT_EQ(w.calls, expected);
   EXPECT_EQ(w.GetVexoplanNodeItems().GetNumItems(), 2u);

   // The map's own "kids" without a message is a missing map.
   MessageRef p2   = projectmaker::BuildProject({projectmaker::ExampleMap(0)});
   MessageRef map0 = GetSubMessageByPath(*p2(), "project/kids/maps/kids/0");
   ASSERT_EQ(map0()->RemoveName("kids"), STATUS_OK);
   ASSERT_TRUE(map0()->GetOrCreateArray("kids", B_MESSAGE_TYPE) != nullptr);
   ASSERT_TRUE(projectmaker::WriteProject((dir / "k.prj").c_str(), *p2()));
   ExpectFailedLoad(dir / "k.prj", "map without kids message");
}

TEST(LoadProjectFile, TooDeepAFileFails)
{
   TempDir dir;
   MessageRef p   = projectmaker::BuildProject({projectmaker::ExampleMap(0)});
   MessageRef cur = MapKidsOf(*p(), 0);
   for (uint32 i = 0; i < MESSAGE_MAX_NESTING_DEPTH + 10; i++)
   {
      MessageRef next = GetMessageFromPool();
      ASSERT_EQ(cur()->AddMessage((i % 2) ? "kids" : "x", next), STATUS_OK);
      cur = next;
   }
   ASSERT_TRUE(projectmaker::WriteProject((dir / "deep.prj").c_str(), *p()));
   ExpectFailedLoad(dir / "deep.prj", "nested too deeply");
}

TEST(ReplayRecordsIntoSubscriber, StopsAtTheDepthLimit)
{
   struct Counter : public zarn::IAutomationSubscriber
   {
      Counter()
         : zarn::IAutomationSubscriber(nullptr)
         , updates(0)
      {}
      virtual void AutomationEntryUpdated(const String&, const MessageRef&) override { updates++; }
      uint32 updates;
   };

   // A chain far deeper than any file can hold, a record at every level.
   MessageRef top = GetMessageFromPool(), cur = top;
   for (uint32 i = 0; i < 5000; i++)
   {
      MessageRef next = GetMessageFromPool();
      ASSERT_EQ(cur()->AddMessage("data", GetMessageFromPool()), STATUS_OK);
      ASSERT_EQ(cur()->AddMessage("kids", next), STATUS_OK);
      cur = next;
   }
   struct Case
   {
      uint32 maxDepth;
      uint32 updates;
   };
   for (const Case& c :
        {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{MESSAGE_MAX_NESTING_DEPTH + 1, MESSAGE_MAX_NESTING_DEPTH + 1}})
   {
      Counter counter;
      ReplayRecordsIntoSubscriber("p", *top(), counter, c.maxDepth);
      EXPECT_EQ(counter.updates, c.updates) << "depth " << c.maxDepth;
   }

   // A message that holds itself: the replay still ends.
   MessageRef loop = GetMessageFromPool();
   ASSERT_EQ(loop()->AddMessage("kids", loop), STATUS_OK);
   ASSERT_EQ(loop()->AddMessage("data", GetMessageFromPool()), STATUS_OK);
   Counter counter;
   ReplayRecordsIntoSubscriber("p", *loop(), counter, MESSAGE_MAX_NESTING_DEPTH + 1);
   EXPECT_EQ(counter.updates, MESSAGE_MAX_NESTING_DEPTH + 1);
   (void) loop()->RemoveName("kids");  // break the cycle so the message can go

   // Through the watcher's own entry the chain is cut as well.
   RecordingWatcher w;
   LoadDataIntoWatcher(*top(), w, 0);
   EXPECT_EQ(w.calls.size(), 2u + MESSAGE_MAX_NESTING_DEPTH + 1);
   // Released level by level: a long chain must not overflow the stack on its way out.
   while (top())
   {
      MessageRef next = top()->GetMessage("kids");
      (void) top()->RemoveName("kids");
      top = next;
   }
}

TEST(ReplayRecordsIntoSubscriber, DescendsIntoRecordsAndSkipsOtherTypes)
{
   // Replay hands "data" to the subscriber and walks into it; non-message fields are ignored.
   struct Paths : public zarn::IAutomationSubscriber
   {
      Paths()
         : zarn::IAutomationSubscriber(nullptr)
      {}
      virtual void AutomationEntryUpdated(const String& p, const MessageRef&) override { paths.push_back(p()); }
      std::vector<std::string> paths;
   };
   MessageRef inner = GetMessageFromPool(), record = GetMessageFromPool(), node = GetMessageFromPool(),
              top = GetMessageFromPool();
   (void) record()->AddMessage("data", inner);  // a record that itself holds "data"
   (void) record()->AddInt32("kids", 5);        // not a message: skipped
   (void) node()->AddMessage("data", record);
   (void) top()->AddMessage("n", node);
   (void) top()->AddString("data", "text");  // not a message: skipped
   Paths p;
   ReplayRecordsIntoSubscriber("root", *top(), p, 10);
   const std::vector<std::string> expected = {"root/n", "root/n/data"};
   EXPECT_EQ(p.paths, expected);
}

}  // namespace
