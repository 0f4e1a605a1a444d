// The X11 back end under a private Xvfb: the editor opens as a child of a
// host window, draws there on idle, takes mouse events from the window and
// leaves nothing behind when closed. Skips when no Xvfb can be started.
// gtest comes first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "GuiTestSupport.h"
#include "XvfbServer.h"

using namespace VSTGUI;
using guitest::Canvas;
using guitest::FakeDelay;
using guitest::hostEvents;
using guitest::XvfbServer;

namespace {

class EditorX11Test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (!XvfbServer::get().ok()) GTEST_SKIP() << "no Xvfb could be started";
      dpy  = XvfbServer::get().display();
      host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 425, 290, 0, 0, 0);
      XMapWindow(dpy, host);
      XSync(dpy, False);
      guitest::resetHost();
   }
   void TearDown() override
   {
      if (dpy)
      {
         XDestroyWindow(dpy, host);
         XSync(dpy, False);
      }
   }
   int childCount()
   {
      Window root, parent, *children = nullptr;
      unsigned int n = 0;
      XQueryTree(dpy, host, &root, &parent, &children, &n);
      if (children) XFree(children);
      return static_cast<int>(n);
   }
   void idle(FakeDelay& effect, int times = 5)
   {
      for (int i = 0; i < times; ++i)
      {
         XSync(dpy, False);
         usleep(5000);
         effect.dispatcher(19, 0, 0, nullptr, 0);
      }
   }
   // Share of pixels of the editor window that differ from the back buffer.
   double differenceToOffscreen(FakeDelay& effect)
   {
      CFrame* frame  = effect.gui()->getFrame();
      const Window w = static_cast<Window>(frame->getPlatformWindow());
      XImage* img    = XGetImage(dpy, w, 0, 0, 425, 290, AllPlanes, ZPixmap);
      if (img == nullptr) return 1.0;
      int differ = 0;
      for (int y = 0; y < 290; ++y)
      {
         for (int x = 0; x < 425; ++x)
         {
            const unsigned long p = XGetPixel(img, x, y);
            const CColor want     = Canvas::pixelOf(frame->getBackBuffer(), x, y);
            const int r = static_cast<int>((p >> 16) & 255), g = static_cast<int>((p >> 8) & 255),
                      b = static_cast<int>(p & 255);
            if (std::abs(r - want.red) > 8 || std::abs(g - want.green) > 8 || std::abs(b - want.blue) > 8) ++differ;
         }
      }
      XDestroyImage(img);
      return differ / (425.0 * 290.0);
   }
   void sendButton(Window w, int type, int x, int y, unsigned int state)
   {
      XEvent e              = {};
      e.xbutton.type        = type;
      e.xbutton.display     = dpy;
      e.xbutton.window      = w;
      e.xbutton.x           = x;
      e.xbutton.y           = y;
      e.xbutton.button      = Button1;
      e.xbutton.state       = state;
      e.xbutton.same_screen = True;
      XSendEvent(dpy, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
      XFlush(dpy);
   }
   Display* dpy = nullptr;
   Window host  = 0;
};

TEST_F(EditorX11Test, DrawsInAChildWindowAsOffscreen)
{
   FakeDelay effect;
   ASSERT_EQ(1, effect.dispatcher(14, 0, 0, reinterpret_cast<void*>(host), 0));
   CFrame* frame = effect.gui()->getFrame();
   ASSERT_NE(nullptr, frame);
   ASSERT_NE(0u, frame->getPlatformWindow());
   EXPECT_EQ(1, childCount());
   idle(effect);
   EXPECT_LT(differenceToOffscreen(effect), 0.01);
   // Not blank: the title band and the keys are there.
   XImage* img = XGetImage(dpy, static_cast<Window>(frame->getPlatformWindow()), 0, 0, 425, 290, AllPlanes, ZPixmap);
   ASSERT_NE(nullptr, img);
   int coloured = 0;
   for (int x = 0; x < 425; ++x)
      if ((XGetPixel(img, x, 18) & 0xFFFFFF) != 0xFFFFFF) ++coloured;
   XDestroyImage(img);
   EXPECT_GT(coloured, 100);
   effect.dispatcher(15, 0, 0, nullptr, 0);
}

TEST_F(EditorX11Test, ClicksInTheWindowReachTheHostAtIdle)
{
   FakeDelay effect;
   effect.dispatcher(14, 0, 0, reinterpret_cast<void*>(host), 0);
   idle(effect);
   const Window w = static_cast<Window>(effect.gui()->getFrame()->getPlatformWindow());
   sendButton(w, ButtonPress, 270, 150, 0);
   sendButton(w, ButtonRelease, 270, 150, Button1Mask);
   XSync(dpy, False);
   EXPECT_TRUE(hostEvents().empty());  // nothing happens before the host's idle
   idle(effect);
   ASSERT_EQ(3u, hostEvents().size());
   EXPECT_EQ(0, hostEvents()[1].opcode);
   EXPECT_EQ(21, hostEvents()[1].index);
   EXPECT_FLOAT_EQ(1.0f, effect.getParameter(21));
   // The redrawn key shows in the window too.
   EXPECT_LT(differenceToOffscreen(effect), 0.01);
   effect.dispatcher(15, 0, 0, nullptr, 0);
}

TEST_F(EditorX11Test, CloseAndReopenLeavesNoWindowBehind)
{
   FakeDelay effect;
   for (int round = 0; round < 20; ++round)
   {
      effect.dispatcher(14, 0, 0, reinterpret_cast<void*>(host), 0);
      idle(effect, 1);
      effect.dispatcher(15, 0, 0, nullptr, 0);
      XSync(dpy, False);
      EXPECT_EQ(0, childCount()) << round;
   }
   effect.dispatcher(14, 0, 0, reinterpret_cast<void*>(host), 0);
   idle(effect);
   EXPECT_LT(differenceToOffscreen(effect), 0.01);
   effect.dispatcher(15, 0, 0, nullptr, 0);
}

TEST_F(EditorX11Test, HostDestroyingItsWindowBeforeCloseIsSurvived)
{
   FakeDelay effect;
   effect.dispatcher(14, 0, 0, reinterpret_cast<void*>(host), 0);
   idle(effect);
   XDestroyWindow(dpy, host);
   XSync(dpy, False);
   host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);  // for TearDown
   // Idle and close after the window is gone: no X error may end the process.
   effect.setParameter(2, 0.7f);
   effect.dispatcher(19, 0, 0, nullptr, 0);
   effect.dispatcher(15, 0, 0, nullptr, 0);
   // And a destroy that idle never saw.
   Window second = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 425, 290, 0, 0, 0);
   XMapWindow(dpy, second);
   XSync(dpy, False);
   effect.dispatcher(14, 0, 0, reinterpret_cast<void*>(second), 0);
   XDestroyWindow(dpy, second);
   XSync(dpy, False);
   effect.setParameter(2, 0.1f);
   effect.gui()->getFrame()->redrawDirty();
   effect.dispatcher(15, 0, 0, nullptr, 0);
   SUCCEED();
}

TEST_F(EditorX11Test, AWindowIdThatIsNoWindowFallsBackToOffscreen)
{
   FakeDelay effect;
   // The host passed garbage: no crash, no window, the editor still works.
   EXPECT_EQ(1, effect.dispatcher(14, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(0x7ffffff)), 0));
   ASSERT_NE(nullptr, effect.gui()->getFrame());
   EXPECT_EQ(0u, effect.gui()->getFrame()->getPlatformWindow());
   effect.dispatcher(19, 0, 0, nullptr, 0);
   effect.dispatcher(15, 0, 0, nullptr, 0);
}

}  // namespace
