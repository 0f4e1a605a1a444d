// The control gallery tool, run as CI runs it, against the picture a person
// has reviewed. Fonts and anti-aliasing may move a few edge pixels.
#include <gtest/gtest.h>

#include <cairo.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "GuiTestSupport.h"

using guitest::Canvas;
using VSTGUI::CColor;

namespace {

#ifdef CONTROLGALLERY
// Runs the tool in a child with out as its argument (none when out is null);
// its exit status, -1 when it did not exit.
int run(const char* out)
{
   const pid_t pid = fork();
   if (pid == 0)
   {
      execl(CONTROLGALLERY, CONTROLGALLERY, out, static_cast<char*>(nullptr));
      _exit(127);
   }
   int status = 0;
   waitpid(pid, &status, 0);
   return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

TEST(ControlsGalleryTest, MatchesTheReviewedPicture)
{
#ifndef CONTROLGALLERY
   GTEST_SKIP() << "the controlgallery tool is not built";
#else
   char dir[] = "/tmp/controlgalleryXXXXXX";
   ASSERT_NE(nullptr, mkdtemp(dir));
   const std::string out = std::string(dir) + "/gallery.png";
   ASSERT_EQ(0, run(out.c_str()));
   cairo_surface_t* got      = cairo_image_surface_create_from_png(out.c_str());
   const std::string refPath = std::string(PLINRAK_GUI_TEST_DATA) + "/controlgallery.png";
   cairo_surface_t* ref      = cairo_image_surface_create_from_png(refPath.c_str());
   ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(got));
   ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(ref)) << refPath;
   const int w = cairo_image_surface_get_width(ref);
   const int h = cairo_image_surface_get_height(ref);
   ASSERT_EQ(w, cairo_image_surface_get_width(got));
   ASSERT_EQ(h, cairo_image_surface_get_height(got));
   const int differ = Canvas::differingPixels(ref, got, 24);
   // Probes that do not depend on fonts: a lit lamp of the meter at 0 dB, the
   // over-0-dB lamp of the one at +3 dB, an unlit lamp of the one at -40 dB.
   EXPECT_EQ(CColor(80, 80, 150, 255), Canvas::pixelOf(got, 157, 214));
   EXPECT_EQ(CColor(10, 10, 255, 255), Canvas::pixelOf(got, 187, 214));
   EXPECT_EQ(CColor(152, 152, 152, 255), Canvas::pixelOf(got, 97, 134));
   cairo_surface_destroy(got);
   cairo_surface_destroy(ref);
   EXPECT_LT(differ, w * h / 100);
   unlink(out.c_str());
   rmdir(dir);
#endif
}

// Without its one argument the tool says how to use it and fails.
TEST(ControlsGalleryTest, UsageWithoutAnOutputFile)
{
#ifndef CONTROLGALLERY
   GTEST_SKIP() << "the controlgallery tool is not built";
#else
   EXPECT_EQ(2, run(nullptr));
   EXPECT_NE(0, run("/nonexistent-dir/gallery.png"));
#endif
}

}  // namespace
