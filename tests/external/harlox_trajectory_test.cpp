// Trajectory import and export, driven through the stand-in trajectory watcher.
#include <gtest/gtest.h>

#include "HarloxTestSupport.h"
#include "trajectory/TrajectoryWatcher.h"

using namespace plovex;
using namespace harloxtest;
using projectmaker::TrajPointSpec;
using projectmaker::TrajSpec;

namespace {

class RecordingTrajectoryWatcher : public zarn::TrajectoryWatcher
{
public:
   virtual void AutomationUpdateBatchBeginning() override
   {
      calls.push_back("begin");
      zarn::TrajectoryWatcher::AutomationUpdateBatchBeginning();
   }
   virtual void AutomationEntryUpdated(const String& path, const MessageRef& record) override
   {
      calls.push_back(std::string("update ") + path());
      zarn::TrajectoryWatcher::AutomationEntryUpdated(path, record);
   }
   virtual void AutomationUpdateBatchEnding() override
   {
      calls.push_back("end");
      zarn::TrajectoryWatcher::AutomationUpdateBatchEnding();
   }
   virtual void NodeIndexEntryInserted(const String& path, uint32 index, const String& key) override
   {
      calls.push_back(std::string("index ") + path() + " " + std::to_string(index) + " " + key());
      zarn::TrajectoryWatcher::NodeIndexEntryInserted(path, index, key);
   }
   std::vector<std::string> calls;
};

TrajSpec ThreePoints(uint32 id, bool withIndex)
{
   TrajSpec t;
   t.id        = id;
   t.withIndex = withIndex;
   // Stored in one order, indexed in another: the export follows the index.
   t.points.push_back(TrajPointSpec{7, 1.0f, 0.0f, 0});
   t.points.push_back(TrajPointSpec{5, 0.0f, 1.0f, 2500000});
   t.points.push_back(TrajPointSpec{6, 0.5f, 0.1f, 999999});
   return t;
}

bool WriteTrajProject(const std::string& path, const std::vector<TrajSpec>& trajs)
{
   MessageRef p = projectmaker::BuildProject({projectmaker::ExampleMap(0)}, trajs);
   return (p()) && (projectmaker::WriteProject(path.c_str(), *p()));
}

TEST(LoadTrajProjectFile, RecordsThenIndexThenBatchEnd)
{
   TempDir dir;
   ASSERT_TRUE(WriteTrajProject(dir / "t.prj", {ThreePoints(0, true), ThreePoints(12, true)}));
   RecordingTrajectoryWatcher w;
   ASSERT_TRUE(LoadTrajProjectFile(w, (dir / "t.prj").c_str(), 12));
   const std::vector<std::string> expected = {
      "begin",
      "update default/traj/12/7",
      "update default/traj/12/5",
      "update default/traj/12/6",
      "index default/traj/12 0 7",
      "index default/traj/12 1 5",
      "index default/traj/12 2 6",
      "end",
   };
   EXPECT_EQ(w.calls, expected);
}

TEST(LoadTrajProjectFile, FailsWithoutTheWatcherHearingAnything)
{
   TempDir dir;
   ASSERT_TRUE(WriteTrajProject(dir / "noindex.prj", {ThreePoints(0, false)}));
   ASSERT_TRUE(WriteFile(dir / "junk.prj", "junk"));
   struct Case
   {
      std::string path;
      uint32 traj;
   };
   const Case cases[] = {
      {dir / "noindex.prj", 0},                                                    // records but no index
      {dir / "noindex.prj", 1},                                                    // no such trajectory
      {dir / "junk.prj", 0},    {dir / "missing.prj", 0}, {HARLOX_PY_EXAMPLE, 0},  // a project without trajectories
   };
   for (const Case& c : cases)
   {
      RecordingTrajectoryWatcher w;
      EXPECT_FALSE(LoadTrajProjectFile(w, c.path.c_str(), c.traj)) << c.path;
      EXPECT_TRUE(w.calls.empty()) << c.path;
   }
   RecordingTrajectoryWatcher w;
   EXPECT_FALSE(LoadTrajProjectFile(w, nullptr, 0));
}

TEST(LoadInJsonFromTrajectory, PointsInIndexOrderWithWholeSeconds)
{
   TempDir dir;
   ASSERT_TRUE(WriteTrajProject(dir / "t.prj", {ThreePoints(0, true)}));
   zarn::TrajectoryWatcher w;
   ASSERT_TRUE(LoadTrajProjectFile(w, (dir / "t.prj").c_str(), 0));

   json_t* root = json_object();
   (void) json_object_set_new(root, "trajectory", json_integer(1));  // replaced
   LoadInJsonFromTrajectory(root, w);
   const std::string text = DumpText(root);
   json_decref(root);
   const char* expected = "{\n"
                          "    \"trajectory\": [\n"
                          "        {\n"
                          "            \"duration\": 0.0,\n"
                          "            \"x\": 1.0,\n"
                          "            \"y\": 0.0\n"
                          "        },\n"
                          "        {\n"
                          "            \"duration\": 2.0,\n"
                          "            \"x\": 0.0,\n"
                          "            \"y\": 1.0\n"
                          "        },\n"
                          "        {\n"
                          "            \"duration\": 0.0,\n"
                          "            \"x\": 0.5,\n"
                          "            \"y\": 0.10000000149011612\n"
                          "        }\n"
                          "    ]\n"
                          "}";
   EXPECT_EQ(text, expected);
}

TEST(LoadInJsonFromTrajectory, EmptyWatcherGivesEmptyArray)
{
   zarn::TrajectoryWatcher w;
   json_t* root = json_object();
   LoadInJsonFromTrajectory(root, w);
   EXPECT_EQ(DumpText(root), "{\n    \"trajectory\": []\n}");
   json_decref(root);
}

}  // namespace
