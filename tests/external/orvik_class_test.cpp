// The Pd class against an in-process host: registration, the object's state after
// every message, the reports, and that nothing leaks or stays open.
#include <gtest/gtest.h>
#include <math.h>

#include "FakePdHost.h"
#include "HarloxTestSupport.h"
#include "orvik_harlox.h"

using namespace harloxtest;

namespace {

typedef void (*SymbolMethod)(t_vexo_harlox*, t_symbol*);
typedef void (*FloatMethod)(t_vexo_harlox*, t_floatarg);

class OrvikClass : public testing::Test
{
protected:
   void SetUp() override
   {
      fakepd::Reset(_dir.Path());
      ORVIK_harlox_setup();
      ASSERT_TRUE(WriteProjectFile(_dir / "ex.prj", {projectmaker::ExampleMap(0)}));
      ASSERT_TRUE(WriteFile(_dir / "bad.prj", "not a project"));
   }

   t_vexo_harlox* Create()
   {
      t_atom five;
      SETFLOAT(&five, 5);
      typedef void* (*Creator)(t_symbol*, int, t_atom*);
      return (t_vexo_harlox*) ((Creator) (void (*)(void)) fakepd::TheHost().creator)(gensym("ORVIK_harlox"), 1, &five);
   }
   void Destroy(t_vexo_harlox* x)
   {
      ((void (*)(t_vexo_harlox*)) (void (*)(void)) fakepd::TheHost().destructor)(x);
      free(x);
   }
   void Send(t_vexo_harlox* x, const std::string& sel, const char* arg)
   {
      ((SymbolMethod) (void (*)(void)) fakepd::TheHost().methods[sel])(x, gensym(arg));
   }
   void Map(t_vexo_harlox* x, t_floatarg f) {((FloatMethod) (void (*)(void)) fakepd::TheHost().methods["map"])(x, f);}
   std::vector<std::string> TakeOutlet()
   {
      std::vector<std::string> r;
      r.swap(fakepd::TheHost().outlet);
      return r;
   }
   std::string Doc(t_vexo_harlox* x) {return x->json_root ? DumpText(x->json_root) : std::string("(none)");}

   TempDir _dir;
};

TEST_F(OrvikClass, SetupRegistersThreeMethodsAndTheHelpPatch)
{
   fakepd::Host& h = fakepd::TheHost();
   EXPECT_EQ(h.methods.size(), 3u);
   EXPECT_EQ(h.methods.count("read_project"), 1u);
   EXPECT_EQ(h.methods.count("map"), 1u);
   EXPECT_EQ(h.methods.count("write_map"), 1u);
   EXPECT_EQ(h.helpSymbol, "ORVIK_harlox-help");
   EXPECT_EQ(h.recordSize, sizeof(t_vexo_harlox));
   EXPECT_FALSE(h.console.empty());
}

TEST_F(OrvikClass, NewObjectStartsEmptyAndIgnoresArguments)
{
   t_vexo_harlox* x = Create();
   ASSERT_TRUE(x != NULL);
   EXPECT_TRUE(x->project_path == NULL);
   EXPECT_EQ(x->map_id, 0);
   ASSERT_TRUE(x->watcher != NULL);
   EXPECT_EQ(x->watcher->GetVexoplanID(), 0u);
   EXPECT_TRUE(x->json_root == NULL);
   Destroy(x);

   fakepd::TheHost().failNextAllocation = true;
   EXPECT_TRUE(Create() == NULL);
}

TEST_F(OrvikClass, EveryMessageLeavesTheDocumentedState)
{
   const std::string example = ReadFile(HARLOX_EXAMPLE_JSON);
   ASSERT_TRUE(WriteFile(_dir / "keep.json", "keep me"));
   t_vexo_harlox* x = Create();

   struct Step
   {
      const char* sel;      // "read_project", "map" or "write_map"
      const char* arg;      // symbol argument, or the map number as text
      const char* report;   // NULL: nothing leaves the outlet
      const char* path;     // expected project path file name, NULL for none
      int mapID;
      const char* doc;      // "(none)", "example" or "empty"
   };
   const Step steps[] = {
      {"write_map", "", "mapA write  0", NULL, 0, "(none)"},
      {"write_map", "keep.json", "mapA write keep.json 0", NULL, 0, "(none)"},
      {"map", "3", NULL, NULL, 3, "(none)"},
      {"read_project", "", "map read 0", NULL, 3, "(none)"},
      {"read_project", "missing.prj", "map read 0", NULL, 3, "(none)"},
      {"read_project", "ex.prj", "map read 0", "ex.prj", 3, "empty"},   // found; no map 3
      {"map", "0.7", "map read 1", "ex.prj", 0, "example"},
      {"read_project", "missing.prj", "map read 0", "ex.prj", 0, "example"},  // keeps all
      {"write_map", "out.json", "mapA write out.json 1", "ex.prj", 0, "example"},
      {"read_project", "bad.prj", "map read 0", "bad.prj", 0, "empty"},
      {"map", "-1", "map read 0", "bad.prj", -1, "empty"},
      {"read_project", "ex.prj", "map read 0", "ex.prj", -1, "empty"},
      {"map", "-0.5", "map read 1", "ex.prj", 0, "example"},
      {"map", "1e10", "map read 0", "ex.prj", (int) 0x80000000u, "empty"},
      {"write_map", "nodir/x.json", "mapA write nodir/x.json 0", "ex.prj", (int) 0x80000000u, "empty"},
   };
   for (const Step& s : steps)
   {
      const std::string what = std::string(s.sel) + " [" + s.arg + "]";
      if (std::string(s.sel) == "map") Map(x, (t_floatarg) atof(s.arg));
      else Send(x, s.sel, s.arg);

      const std::vector<std::string> out = TakeOutlet();
      if (s.report) {EXPECT_EQ(out, std::vector<std::string>{s.report}) << what;}
      else EXPECT_TRUE(out.empty()) << what;
      if (s.path) {ASSERT_TRUE(x->project_path != NULL) << what; EXPECT_EQ(std::string(x->project_path->s_name), _dir / s.path) << what;}
      else EXPECT_TRUE(x->project_path == NULL) << what;
      EXPECT_EQ(x->map_id, s.mapID) << what;
      const std::string doc = Doc(x);
      const std::string want = (std::string(s.doc) == "example") ? example : (std::string(s.doc) == "empty") ? EMPTY_DOCUMENT : "(none)";
      EXPECT_EQ(doc, want) << what;
      if (x->project_path) {EXPECT_EQ(x->watcher->GetVexoplanID(), (plovex::uint32) x->map_id) << what;}
      EXPECT_EQ(fakepd::TheHost().openDescriptors, 0) << what;
   }
   EXPECT_EQ(ReadFile(_dir / "keep.json"), "keep me");
   EXPECT_EQ(ReadFile(_dir / "out.json"), example);
   Destroy(x);
}

TEST_F(OrvikClass, ReloadKeepsTheWatcherAndReportKindsPickTheSelector)
{
   t_vexo_harlox* x = Create();
   Send(x, "read_project", "ex.prj");
   zarn::VexoplanWatcher* w = x->watcher;
   vexo_init_project(x);
   EXPECT_EQ(x->watcher, w);
   EXPECT_EQ(x->watcher->GetVexoplanNodeItems().GetNumItems(), 3u);  // replayed twice, same tables
   EXPECT_EQ(Doc(x), ReadFile(HARLOX_EXAMPLE_JSON));

   vexo_read_report(x, true, 1);
   vexo_write_report(x, gensym("t.json"), false, 2);
   vexo_write_report(x, gensym("m.json"), true, 0);
   const std::vector<std::string> expected = {"map read 1", "map read 1", "trajectory read 1", "trajectory write t.json 0", "mapA write m.json 1"};
   EXPECT_EQ(TakeOutlet(), expected);
   Destroy(x);
}

TEST(OrvikMapNumber, TruncatesTowardsZeroAndMarksWhatDoesNotFit)
{
   struct Case {t_floatarg f; int32_t n;};
   const Case cases[] = {
      {0.0f, 0}, {2.9f, 2}, {-0.5f, 0}, {-1.7f, -1}, {-1.0f, -1}, {2147483520.0f, 2147483520},
      {-2147483648.0f, INT32_MIN}, {2147483648.0f, INT32_MIN}, {1e10f, INT32_MIN}, {-1e10f, INT32_MIN},
      {INFINITY, INT32_MIN}, {-INFINITY, INT32_MIN}, {NAN, INT32_MIN},
   };
   for (const Case& c : cases) EXPECT_EQ(vexo_map_number(c.f), c.n) << c.f;
}

}  // namespace
