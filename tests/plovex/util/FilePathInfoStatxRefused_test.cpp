// FilePathInfo where statx() is refused, as an old kernel (ENOSYS) or a container's system-call
// filter (EPERM) does.  This test binary puts its own statx in front of the C library's.
#include "util/FilePathInfo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestSupport.h"

using namespace plovex;

namespace {
int _refuseWith = 0;  // 0: call the real statx
int _statxCalls = 0;
}  // namespace

extern "C" int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* buf)
{
   _statxCalls++;
   if (_refuseWith != 0)
   {
      errno = _refuseWith;
      return -1;
   }
   typedef int (*StatxFunc)(int, const char*, int, unsigned int, struct statx*);
   static const StatxFunc real = reinterpret_cast<StatxFunc>(dlsym(RTLD_NEXT, "statx"));
   if (real == nullptr)
   {
      errno = ENOSYS;
      return -1;
   }
   return real(dirfd, path, flags, mask, buf);
}

namespace {

uint64 Micros(const struct timespec& ts)
{
   return ((uint64) ts.tv_sec * 1000000ULL) + (uint64) (ts.tv_nsec / 1000);
}

class StatxRefusedTest : public plovex_test::TempDirTest
{
protected:
   void TearDown() override
   {
      _refuseWith = 0;
      TempDirTest::TearDown();
   }
};

TEST_F(StatxRefusedTest, EverythingButTheBirthTimeComesFromStat)
{
   FILE* f = fopen(P("file.txt").c_str(), "wb");
   ASSERT_NE(f, nullptr);
   fputs("0123456789", f);
   fclose(f);
   struct timespec times[2] = {{1000000000, 123456789}, {1500000000, 987654321}};  // access, modification
   ASSERT_EQ(utimensat(AT_FDCWD, P("file.txt").c_str(), times, 0), 0);
   ASSERT_EQ(mkdir(P("sub").c_str(), 0755), 0);
   ASSERT_EQ(symlink(P("file.txt").c_str(), P("link").c_str()), 0);

   struct Case
   {
      std::string path;
      bool exists, reg, dir, link;
   };
   const Case cases[] = {
      {P("file.txt"), true, true, false, false},
      {P("sub/"), true, false, true, false},
      {P("link"), true, true, false, true},
      {P("missing"), false, false, false, false},
   };
   for (int err : {ENOSYS, EPERM})
   {
      for (const Case& c : cases)
      {
         SCOPED_TRACE(c.path + (err == ENOSYS ? " (ENOSYS)" : " (EPERM)"));
         struct stat st;
         const bool statSays = (stat(c.path.c_str(), &st) == 0);
         ASSERT_EQ(statSays, c.exists);

         _refuseWith = err;
         _statxCalls = 0;
         const FilePathInfo fpi(c.path.c_str());
         _refuseWith = 0;
         EXPECT_GT(_statxCalls, 0) << "statx() was asked first";

         EXPECT_EQ(fpi.Exists(), c.exists);
         EXPECT_EQ(fpi.IsRegularFile(), c.reg);
         EXPECT_EQ(fpi.IsDirectory(), c.dir);
         EXPECT_EQ(fpi.IsSymLink(), c.link);
         if (!c.exists)
         {
            EXPECT_EQ(fpi.GetFlags(), 0u);
            continue;
         }
         EXPECT_EQ(fpi.GetFileSize(), (uint64) st.st_size);
         EXPECT_EQ(fpi.GetAccessTime(), Micros(st.st_atim));
         EXPECT_EQ(fpi.GetModificationTime(), Micros(st.st_mtim));
         EXPECT_EQ(fpi.GetCreationTime(), Micros(st.st_ctim));  // the stand-in for the birth time
      }
   }

   // The times set above come through in microseconds.
   _refuseWith = ENOSYS;
   const FilePathInfo fpi(P("file.txt").c_str());
   _refuseWith = 0;
   EXPECT_EQ(fpi.GetFileSize(), 10u);
   EXPECT_EQ(fpi.GetAccessTime(), 1000000000123456ULL);
   EXPECT_EQ(fpi.GetModificationTime(), 1500000000987654ULL);
}

}  // namespace
