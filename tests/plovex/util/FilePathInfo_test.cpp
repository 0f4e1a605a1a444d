#include "util/FilePathInfo.h"
#include "util/Directory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace plovex;

namespace {

// A temporary directory per test, with helpers to fill and look at it.
class FileTest : public plovex_test::TempDirTest
{
protected:
   static void WriteFile(const std::string& path, const std::string& text)
   {
      FILE* f = fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr) << path;
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
   }

   static bool IsDir(const std::string& path)
   {
      struct stat st;
      return (stat(path.c_str(), &st) == 0) && S_ISDIR(st.st_mode);
   }

   static bool ExistsAtAll(const std::string& path)
   {
      struct stat st;
      return lstat(path.c_str(), &st) == 0;
   }

   static std::multiset<std::string> Entries(Directory& d)
   {
      std::multiset<std::string> names;
      for (const char* n; (n = d.GetCurrentFileName()) != nullptr; d++) names.insert(n);
      return names;
   }
};

TEST(FilePathSeparatorTest, IsSlash)
{
   EXPECT_STREQ(GetFilePathSeparator(), "/");
}

TEST_F(FileTest, FilePathInfoDescribesWhatIsThere)
{
   WriteFile(P("file.txt"), "0123456789");
   ASSERT_EQ(mkdir(P("sub").c_str(), 0755), 0);
   ASSERT_EQ(symlink(P("file.txt").c_str(), P("link").c_str()), 0);

   struct Case
   {
      std::string path;
      bool exists, reg, dir, link;
      uint64 size;
   };
   const Case cases[] = {
      {P("file.txt"), true, true, false, false, 10},
      {P("sub/"), true, false, true, false, 0},  // trailing separator: the directory itself
      {P("sub"), true, false, true, false, 0},
      {P("link"), true, true, false, true, 10},  // the target's size, and the link flag
      {P("missing"), false, false, false, false, 0},
      {"/", true, false, true, false, 0},  // the root stays the root
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.path);
      const FilePathInfo fpi(c.path.c_str());
      EXPECT_EQ(fpi.Exists(), c.exists);
      EXPECT_EQ(fpi.IsRegularFile(), c.reg);
      EXPECT_EQ(fpi.IsDirectory(), c.dir);
      EXPECT_EQ(fpi.IsSymLink(), c.link);
      if (c.reg)
      {
         EXPECT_EQ(fpi.GetFileSize(), c.size);
      }
      if (c.exists)
      {
         EXPECT_GT(fpi.GetModificationTime(), 0u);
         EXPECT_GT(fpi.GetCreationTime(), 0u);
         EXPECT_GT(fpi.GetAccessTime(), 0u);
      }
      else
      {
         EXPECT_EQ(fpi.GetFlags(), 0u);
         EXPECT_EQ(fpi.GetFileSize(), 0u);
         EXPECT_EQ(fpi.GetAccessTime(), 0u);
         EXPECT_EQ(fpi.GetCreationTime(), 0u);
         EXPECT_EQ(fpi.GetModificationTime(), 0u);
      }
   }

   const FilePathInfo none(nullptr);
   EXPECT_FALSE(none.Exists());
}

TEST_F(FileTest, FilePathInfoTimesAreMicroseconds)
{
   WriteFile(P("f"), "x");
   struct timespec times[2] = {{1000000000, 123456789}, {1500000000, 987654321}};  // access, modification
   ASSERT_EQ(utimensat(AT_FDCWD, P("f").c_str(), times, 0), 0);

   const FilePathInfo fpi(P("f").c_str());
   EXPECT_EQ(fpi.GetAccessTime(), 1000000000123456ULL);
   EXPECT_EQ(fpi.GetModificationTime(), 1500000000987654ULL);

   // Birth (or, without one, status change) happened just now, not at the times we set.
   const uint64 nowMicros = (uint64) time(nullptr) * 1000000ULL;
   EXPECT_LE(fpi.GetCreationTime(), nowMicros + 1000000);
   EXPECT_GE(fpi.GetCreationTime() + 60000000ULL, nowMicros);

   const FilePathInfo explicitValues(true, true, false, false, 5, 1, 2, 3);
   EXPECT_TRUE(explicitValues.Exists());
   EXPECT_TRUE(explicitValues.IsRegularFile());
   EXPECT_EQ(explicitValues.GetCreationTime(), 2u);
}

TEST_F(FileTest, DirectoryIteratesEveryEntryIncludingDots)
{
   ASSERT_EQ(mkdir(P("empty").c_str(), 0755), 0);
   {
      Directory d(P("empty").c_str());
      ASSERT_TRUE(d.IsValid());
      EXPECT_EQ(std::string(d.GetPath()), P("empty") + "/");
      EXPECT_EQ(Entries(d), (std::multiset<std::string>{".", ".."}));
      EXPECT_EQ(d.GetCurrentFileName(), nullptr);
      d++;  // past the end stays at the end
      EXPECT_EQ(d.GetCurrentFileName(), nullptr);
      d.Rewind();
      EXPECT_EQ(Entries(d), (std::multiset<std::string>{".", ".."}));
   }

   ASSERT_EQ(mkdir(P("full").c_str(), 0755), 0);
   WriteFile(P("full/a"), "");
   WriteFile(P("full/b"), "");
   ASSERT_EQ(mkdir(P("full/c").c_str(), 0755), 0);
   Directory d;
   EXPECT_FALSE(d.IsValid());
   EXPECT_EQ(d.GetCurrentFileName(), nullptr);
   ASSERT_EQ(d.SetDir((P("full") + "/").c_str()), STATUS_OK);
   EXPECT_EQ(std::string(d.GetPath()), P("full") + "/");
   EXPECT_EQ(Entries(d), (std::multiset<std::string>{".", "..", "a", "b", "c"}));

   EXPECT_EQ(d.SetDir(P("missing").c_str()), STATUS_ERROR);
   EXPECT_FALSE(d.IsValid());
   EXPECT_EQ(d.GetPath(), nullptr);
   EXPECT_EQ(d.SetDir(nullptr), STATUS_OK);
   EXPECT_FALSE(d.IsValid());

   EXPECT_TRUE(Directory::Exists(P("full").c_str()));
   EXPECT_FALSE(Directory::Exists(P("full/a").c_str()));
   EXPECT_FALSE(Directory::Exists(P("missing").c_str()));
   EXPECT_FALSE(Directory::Exists(nullptr));
}

TEST_F(FileTest, MakeDirectory)
{
   ASSERT_EQ(mkdir(P("a").c_str(), 0755), 0);

   EXPECT_EQ(Directory::MakeDirectory(P("a/b/c").c_str(), false, false), STATUS_ERROR);
   EXPECT_FALSE(IsDir(P("a/b")));

   EXPECT_EQ(Directory::MakeDirectory(P("a/b/c").c_str(), true, false), STATUS_OK);
   EXPECT_TRUE(IsDir(P("a/b")));
   EXPECT_TRUE(IsDir(P("a/b/c")));

   // An existing directory is an error only when asked to be.
   EXPECT_EQ(Directory::MakeDirectory(P("a/b/c").c_str(), false, false), STATUS_OK);
   EXPECT_EQ(Directory::MakeDirectory(P("a/b/c").c_str(), true, false), STATUS_OK);
   EXPECT_EQ(Directory::MakeDirectory(P("a/b/c").c_str(), false, true), STATUS_ERROR);

   // A file in the way of a parent.
   WriteFile(P("f"), "");
   EXPECT_EQ(Directory::MakeDirectory(P("f/x/y").c_str(), true, false), STATUS_ERROR);

   EXPECT_EQ(Directory::MakeDirectoryForFile(P("m/n/file.log").c_str()), STATUS_OK);
   EXPECT_TRUE(IsDir(P("m/n")));
   EXPECT_FALSE(ExistsAtAll(P("m/n/file.log")));
   EXPECT_EQ(Directory::MakeDirectoryForFile("plain-name.log"), STATUS_OK);  // nothing to make
   EXPECT_EQ(Directory::MakeDirectory(nullptr, true, false), STATUS_ERROR);
}

// Each of these files would sit in a directory that is already there (the root among them):
// nothing to make, and nothing to fail.
TEST_F(FileTest, MakeDirectoryForFileInAnExistingDirectory)
{
   for (const std::string& path : {std::string("/plovex-no-such-file.log"), P("x.log"), P("/x.log"), _dir + "/./x.log"})
   {
      EXPECT_EQ(Directory::MakeDirectoryForFile(path.c_str()), STATUS_OK) << path;
      EXPECT_FALSE(ExistsAtAll(path)) << path;
   }
}

TEST_F(FileTest, DeleteDirectoryRemovesTheTreeButNotWhatLinksPointAt)
{
   ASSERT_EQ(mkdir(P("outside").c_str(), 0755), 0);
   WriteFile(P("outside/keep.txt"), "keep");

   ASSERT_EQ(Directory::MakeDirectory(P("tree/sub/deeper").c_str(), true, false), STATUS_OK);
   WriteFile(P("tree/top.txt"), "1");
   WriteFile(P("tree/sub/mid.txt"), "2");
   WriteFile(P("tree/sub/deeper/low.txt"), "3");
   ASSERT_EQ(symlink(P("outside").c_str(), P("tree/sub/link-to-outside").c_str()), 0);

   // Without the contents flag only an empty directory goes.
   EXPECT_EQ(Directory::DeleteDirectory(P("tree").c_str(), false), STATUS_ERROR);
   EXPECT_TRUE(IsDir(P("tree")));

   EXPECT_EQ(Directory::DeleteDirectory((P("tree") + "/").c_str(), true), STATUS_OK);
   EXPECT_FALSE(ExistsAtAll(P("tree")));
   EXPECT_TRUE(IsDir(P("outside")));
   EXPECT_TRUE(ExistsAtAll(P("outside/keep.txt")));

   ASSERT_EQ(mkdir(P("empty").c_str(), 0755), 0);
   EXPECT_EQ(Directory::DeleteDirectory(P("empty").c_str(), false), STATUS_OK);
   EXPECT_FALSE(ExistsAtAll(P("empty")));

   EXPECT_EQ(Directory::DeleteDirectory(P("missing").c_str(), true), STATUS_ERROR);
   EXPECT_EQ(Directory::DeleteDirectory(nullptr, true), STATUS_ERROR);
}

TEST_F(FileTest, DeleteDirectoryOfALinkRemovesTheLinkOnly)
{
   ASSERT_EQ(Directory::MakeDirectory(P("target/sub").c_str(), true, false), STATUS_OK);
   WriteFile(P("target/a.txt"), "a");
   WriteFile(P("target/sub/b.txt"), "b");

   // The link as given and with a trailing separator (which the system reads through the link).
   for (const std::string& link : {P("vlink"), P("vlink") + "/"})
   {
      SCOPED_TRACE(link);
      ASSERT_EQ(symlink(P("target").c_str(), P("vlink").c_str()), 0);
      EXPECT_EQ(Directory::DeleteDirectory(link.c_str(), true), STATUS_OK);
      EXPECT_FALSE(ExistsAtAll(P("vlink")));
      EXPECT_TRUE(IsDir(P("target/sub")));
      EXPECT_TRUE(ExistsAtAll(P("target/a.txt")));
      EXPECT_TRUE(ExistsAtAll(P("target/sub/b.txt")));
      (void) unlink(P("vlink").c_str());
   }
}

}  // namespace
