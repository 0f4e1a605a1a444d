// The Pd class against an in-process host: registration, the object's state after
// every message, the reports, and that nothing leaks or stays open.
#include <gtest/gtest.h>
#include <dirent.h>
#include <math.h>
#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <functional>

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
      ((void (*)(t_vexo_harlox*))(void (*)(void)) fakepd::TheHost().destructor)(x);
      free(x);
   }
   void Send(t_vexo_harlox* x, const std::string& sel, const char* arg)
   {
      ((SymbolMethod) (void (*)(void)) fakepd::TheHost().methods[sel])(x, gensym(arg));
   }
   void Map(t_vexo_harlox* x, t_floatarg f) { ((FloatMethod) (void (*)(void)) fakepd::TheHost().methods["map"])(x, f); }
   std::vector<std::string> TakeOutlet()
   {
      std::vector<std::string> r;
      r.swap(fakepd::TheHost().outlet);
      return r;
   }
   std::string Doc(t_vexo_harlox* x) { return x->json_root ? DumpText(x->json_root) : std::string("(none)"); }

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
   ASSERT_TRUE(x != nullptr);
   EXPECT_TRUE(x->project_path == nullptr);
   EXPECT_EQ(x->map_id, 0);
   ASSERT_TRUE(x->watcher != nullptr);
   EXPECT_EQ(x->watcher->GetVexoplanID(), 0u);
   EXPECT_TRUE(x->json_root == nullptr);
   Destroy(x);

   fakepd::TheHost().failNextAllocation = true;
   EXPECT_TRUE(Create() == nullptr);
}

TEST_F(OrvikClass, EveryMessageLeavesTheDocumentedState)
{
   const std::string example = ReadFile(HARLOX_EXAMPLE_JSON);
   ASSERT_TRUE(WriteFile(_dir / "keep.json", "keep me"));
   t_vexo_harlox* x = Create();

   struct Step
   {
      const char* sel;     // "read_project", "map" or "write_map"
      const char* arg;     // symbol argument, or the map number as text
      const char* report;  // NULL: nothing leaves the outlet
      const char* path;    // expected project path file name, NULL for none
      int mapID;
      const char* doc;  // "(none)", "example" or "empty"
   };
   const Step steps[] = {
      {"write_map", "", "mapA write  0", nullptr, 0, "(none)"},
      {"write_map", "keep.json", "mapA write keep.json 0", nullptr, 0, "(none)"},
      {"map", "3", nullptr, nullptr, 3, "(none)"},
      {"read_project", "", "map read 0", nullptr, 3, "(none)"},
      {"read_project", "missing.prj", "map read 0", nullptr, 3, "(none)"},
      {"read_project", "ex.prj", "map read 0", "ex.prj", 3, "empty"},  // found; no map 3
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
      if (s.report)
      {
         EXPECT_EQ(out, std::vector<std::string>{s.report}) << what;
      }
      else EXPECT_TRUE(out.empty()) << what;
      if (s.path)
      {
         ASSERT_TRUE(x->project_path != nullptr) << what;
         EXPECT_EQ(std::string(x->project_path->s_name), _dir / s.path) << what;
      }
      else EXPECT_TRUE(x->project_path == nullptr) << what;
      EXPECT_EQ(x->map_id, s.mapID) << what;
      const std::string doc  = Doc(x);
      const std::string want = (std::string(s.doc) == "example") ? example
                               : (std::string(s.doc) == "empty") ? EMPTY_DOCUMENT
                                                                 : "(none)";
      EXPECT_EQ(doc, want) << what;
      if (x->project_path)
      {
         EXPECT_EQ(x->watcher->GetVexoplanID(), (plovex::uint32) x->map_id) << what;
      }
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
   const std::vector<std::string> expected = {"map read 1", "map read 1", "trajectory read 1",
                                              "trajectory write t.json 0", "mapA write m.json 1"};
   EXPECT_EQ(TakeOutlet(), expected);
   Destroy(x);
}

// Runs (fn) in a forked child and gives its exit code; 99 when it had not finished within ten
// seconds (it is then killed), so a call that blocks fails the test instead of hanging it.
int RunInChild(const std::function<int()>& fn)
{
   fflush(nullptr);
   const pid_t pid = fork();
   if (pid < 0) return 98;
   if (pid == 0) _exit(fn());
   for (int i = 0; i < 1000; i++)
   {
      int status    = 0;
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 97;
      usleep(10000);
   }
   (void) kill(pid, SIGKILL);
   (void) waitpid(pid, nullptr, 0);
   return 99;
}

std::vector<std::string> DirEntries(const std::string& dir)
{
   std::vector<std::string> names;
   DIR* d = opendir(dir.c_str());
   if (d == nullptr) return names;
   while (const dirent* e = readdir(d))
      if ((strcmp(e->d_name, ".") != 0) && (strcmp(e->d_name, "..") != 0)) names.push_back(e->d_name);
   closedir(d);
   std::sort(names.begin(), names.end());
   return names;
}

TEST_F(OrvikClass, NamesThatAreNoRegularFileAnswerAtOnceAndChangeNothing)
{
   ASSERT_EQ(mkfifo((_dir / "fifo.prj").c_str(), 0600), 0);
   ASSERT_EQ(mkdir((_dir / "dir.prj").c_str(), 0700), 0);
   const std::string example = ReadFile(HARLOX_EXAMPLE_JSON);

   const int rc = RunInChild([&]() {
      t_vexo_harlox* x = Create();
      Send(x, "read_project", "ex.prj");
      for (const char* name : {"fifo.prj", "dir.prj", "/dev/null", "/dev/zero"})
      {
         (void) TakeOutlet();
         Send(x, "read_project", name);
         if (TakeOutlet() != std::vector<std::string>{"map read 0"}) return 1;
         if ((x->project_path == nullptr) || (std::string(x->project_path->s_name) != _dir / "ex.prj")) return 2;
         if (Doc(x) != example) return 3;
      }
      Destroy(x);
      return 0;
   });
   EXPECT_EQ(rc, 0) << "99: a read blocked";
}

TEST_F(OrvikClass, MapReopensTheStoredPathOnlyWhileItIsARegularFile)
{
   const int rc = RunInChild([&]() {
      t_vexo_harlox* x = Create();
      Send(x, "read_project", "ex.prj");
      (void) TakeOutlet();
      // The file is swapped for a FIFO that nobody writes to.
      if ((unlink((_dir / "ex.prj").c_str()) != 0) || (mkfifo((_dir / "ex.prj").c_str(), 0600) != 0)) return 1;
      Map(x, 0);
      if (TakeOutlet() != std::vector<std::string>{"map read 0"}) return 2;
      if (Doc(x) != EMPTY_DOCUMENT) return 3;
      Destroy(x);
      return 0;
   });
   EXPECT_EQ(rc, 0) << "99: the reopen blocked";
}

TEST_F(OrvikClass, AFailedWriteKeepsThePreviousFileAndLeavesNothingBehind)
{
   ASSERT_TRUE(WriteFile(_dir / "out.json", "previous"));
   const std::vector<std::string> before = DirEntries(_dir.Path());
   const int rc                          = RunInChild([&]() {
      t_vexo_harlox* x = Create();
      Send(x, "read_project", "ex.prj");
      (void) TakeOutlet();
      // Room for the old file's 8 bytes, not for the new document.
      signal(SIGXFSZ, SIG_IGN);
      const struct rlimit lim = {100, 100};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 1;
      Send(x, "write_map", "out.json");
      if (TakeOutlet() != std::vector<std::string>{"mapA write out.json 0"}) return 2;
      Destroy(x);
      return 0;
   });
   EXPECT_EQ(rc, 0);
   EXPECT_EQ(ReadFile(_dir / "out.json"), "previous");
   EXPECT_EQ(DirEntries(_dir.Path()), before) << "a temporary file was left behind";
}

TEST_F(OrvikClass, WritesReplaceTheTargetWholeKeepingItsModeAndLinks)
{
   const std::string example = ReadFile(HARLOX_EXAMPLE_JSON);
   t_vexo_harlox* x          = Create();
   Send(x, "read_project", "ex.prj");

   ASSERT_TRUE(WriteFile(_dir / "old.json", std::string(5000, 'x')));  // longer than the new text
   ASSERT_EQ(chmod((_dir / "old.json").c_str(), 0640), 0);
   Send(x, "write_map", "old.json");
   EXPECT_EQ(ReadFile(_dir / "old.json"), example);
   struct stat st;
   ASSERT_EQ(stat((_dir / "old.json").c_str(), &st), 0);
   EXPECT_EQ(st.st_mode & 07777, 0640u);

   ASSERT_EQ(symlink("old.json", (_dir / "link.json").c_str()), 0);
   ASSERT_TRUE(WriteFile(_dir / "old.json", "stale"));
   Send(x, "write_map", "link.json");
   EXPECT_EQ(ReadFile(_dir / "old.json"), example) << "written through the link";
   ASSERT_EQ(lstat((_dir / "link.json").c_str(), &st), 0);
   EXPECT_TRUE(S_ISLNK(st.st_mode));

   const mode_t mask = umask(027);
   Send(x, "write_map", "new.json");
   umask(mask);
   ASSERT_EQ(stat((_dir / "new.json").c_str(), &st), 0);
   EXPECT_EQ(st.st_mode & 07777, 0640u) << "a new file takes the umask";
   EXPECT_EQ(TakeOutlet(), (std::vector<std::string>{"map read 1", "mapA write old.json 1", "mapA write link.json 1",
                                                     "mapA write new.json 1"}));
   EXPECT_EQ(DirEntries(_dir.Path()),
             (std::vector<std::string>{"bad.prj", "ex.prj", "link.json", "new.json", "old.json"}));
   Destroy(x);
}

TEST_F(OrvikClass, WriteToAFifoIsRefusedWithoutWaiting)
{
   ASSERT_EQ(mkfifo((_dir / "fifo.json").c_str(), 0600), 0);
   const int rc = RunInChild([&]() {
      t_vexo_harlox* x = Create();
      Send(x, "read_project", "ex.prj");
      (void) TakeOutlet();
      Send(x, "write_map", "fifo.json");
      const bool ok = (TakeOutlet() == std::vector<std::string>{"mapA write fifo.json 0"});
      Destroy(x);
      return ok ? 0 : 1;
   });
   EXPECT_EQ(rc, 0) << "99: the write blocked";
}

TEST_F(OrvikClass, AResolvedPathThatFillsTheHostBufferExactlyIsWritten)
{
   const std::string example = ReadFile(HARLOX_EXAMPLE_JSON);
   // Nested directories bring the resolved path to the lengths around the 1000-byte buffer.
   std::string rel;
   while (_dir.Path().size() + 1 + rel.size() + 200 < 990)
   {
      rel += std::string(150, 'd') + "/";
      ASSERT_EQ(mkdir((_dir / rel).c_str(), 0700), 0);
   }
   t_vexo_harlox* x = Create();
   Send(x, "read_project", "ex.prj");
   (void) TakeOutlet();

   struct Case
   {
      size_t length;
      bool ok;
   };
   for (const Case& c : {Case{998, true}, Case{999, true}, Case{1000, false}, Case{1001, false}, Case{1300, false}})
   {
      const size_t used      = _dir.Path().size() + 1 + rel.size();
      const std::string name = rel + std::string(c.length - used, 'f');
      ASSERT_EQ((_dir / name).size(), c.length);
      Send(x, "write_map", name.c_str());
      const std::vector<std::string> out = TakeOutlet();  // the stand-in host shortens long symbols
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].substr(0, 11), "mapA write ");
      EXPECT_EQ(out[0].back(), c.ok ? '1' : '0') << c.length;
      if (c.ok)
      {
         EXPECT_EQ(ReadFile(_dir / name), example) << c.length;
      }
   }
   Destroy(x);
}

TEST(OrvikMapNumber, TruncatesTowardsZeroAndMarksWhatDoesNotFit)
{
   struct Case
   {
      t_floatarg f;
      int32_t n;
   };
   const Case cases[] = {
      {0.0f, 0},
      {2.9f, 2},
      {-0.5f, 0},
      {-1.7f, -1},
      {-1.0f, -1},
      {2147483520.0f, 2147483520},
      {-2147483648.0f, INT32_MIN},
      {2147483648.0f, INT32_MIN},
      {1e10f, INT32_MIN},
      {-1e10f, INT32_MIN},
      {INFINITY, INT32_MIN},
      {-INFINITY, INT32_MIN},
      {NAN, INT32_MIN},
   };
   for (const Case& c : cases) EXPECT_EQ(vexo_map_number(c.f), c.n) << c.f;
}

}  // namespace
