// The test host as the demo uses it: makes a sound, renders it through the
// module and refuses bad arguments with a clear exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int run(const std::string& args)
{
   const std::string command = std::string(PLINRAK_VSTHOST) + " " + args + " >/dev/null 2>&1";
   const int status          = std::system(command.c_str());
   return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long fileSize(const std::string& path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST(VstHost, RendersAndRefuses)
{
   char dir[] = "/tmp/vsthost_testXXXXXX";
   ASSERT_NE(mkdtemp(dir), nullptr);
   const std::string d      = dir;
   const std::string plugin = PLINRAK_MODULE;
   EXPECT_EQ(run("--make-test-sound " + d + "/in.wav --seconds 0.5"), 0);
   // 0.5 s stereo float: 44100 frames x 8 bytes, plus the header.
   EXPECT_GT(fileSize(d + "/in.wav"), 22050L * 8);
   EXPECT_EQ(run("--program 1 --param 2=0.4 --tempo 120 --block 100 --tail 0.25 " + plugin + " " + d + "/in.wav " + d +
                 "/out.wav"),
             0);
   EXPECT_GT(fileSize(d + "/out.wav"), (22050L + 11025L) * 8);

   struct Case
   {
      std::string args;
      int code;
   } cases[] = {
      {"--help", 0},
      {"", 2},
      {"--block 0 " + plugin + " " + d + "/in.wav " + d + "/x.wav", 2},
      {"--param 3 " + plugin + " " + d + "/in.wav " + d + "/x.wav", 2},
      {"--tempo nan " + plugin + " " + d + "/in.wav " + d + "/x.wav", 2},
      {"--bogus " + plugin + " " + d + "/in.wav " + d + "/x.wav", 2},
      {plugin + " " + d + "/missing.wav " + d + "/x.wav", 1},
      {d + "/in.wav " + d + "/in.wav " + d + "/x.wav", 1},  // not a plug-in
   };
   for (const Case& c : cases) EXPECT_EQ(run(c.args), c.code) << c.args;

   // A render that cannot be written whole (here a 64 KB file-size limit) fails instead of passing for done.
   const std::string limited = "trap '' XFSZ; ulimit -f 64; " + std::string(PLINRAK_VSTHOST) + " " + plugin + " " + d +
                               "/in.wav " + d + "/x.wav >/dev/null 2>&1";
   const int status = std::system(("sh -c \"" + limited + "\"").c_str());
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
   std::remove((d + "/in.wav").c_str());
   std::remove((d + "/out.wav").c_str());
   std::remove((d + "/x.wav").c_str());
   rmdir(dir);
}

}  // namespace
