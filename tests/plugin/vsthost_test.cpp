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

// The samples of a WAV file we wrote: from the data chunk on, since the
// PEAK chunk before it carries the time of writing.
std::string samples(const std::string& path)
{
   std::string bytes;
   if (FILE* f = std::fopen(path.c_str(), "rb"))
   {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
      std::fclose(f);
   }
   const size_t data = bytes.find("data");
   return data == std::string::npos ? std::string() : bytes.substr(data);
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

   // A parameter may be named as the plug-in names it: the render is the one its index gives.
   const std::string io = " " + plugin + " " + d + "/in.wav ";
   EXPECT_EQ(run("--param 21=1 --param 3=0.1" + io + d + "/by-index.wav"), 0);
   EXPECT_EQ(run("--param 'pitch 8=1' --param 'grain size=0.1'" + io + d + "/by-name.wav"), 0);
   EXPECT_GT(fileSize(d + "/by-name.wav"), 22050L * 8);
   // (Compared as a truth, so that a failure does not print two renders.)
   const std::string byIndex = samples(d + "/by-index.wav");
   EXPECT_FALSE(byIndex.empty());
   EXPECT_TRUE(byIndex == samples(d + "/by-name.wav"));

   struct Case
   {
      std::string args;
      int code;
   } cases[] = {
      {"--help", 0},
      {"", 2},
      {"--block 0 " + plugin + " " + d + "/in.wav " + d + "/x.wav", 2},
      {"--param 3 " + plugin + " " + d + "/in.wav " + d + "/x.wav", 2},
      {"--param 'pitch 13=1' " + plugin + " " + d + "/in.wav " + d + "/x.wav", 2},  // no such parameter
      {"--param =1 " + plugin + " " + d + "/in.wav " + d + "/x.wav", 2},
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
   std::remove((d + "/by-index.wav").c_str());
   std::remove((d + "/by-name.wav").c_str());
   rmdir(dir);
}

}  // namespace
