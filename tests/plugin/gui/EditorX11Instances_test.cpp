// Several instances of the real module, loaded with dlopen, open, idle and
// close their editors in parallel threads inside a host that has its own X
// error handler. The plug-in must leave that handler alone, never hand its
// own X errors to it, and leave nothing behind that a later X error in the
// host could reach once the module is unloaded.
//
// The host runs in a child process: it installs a process-wide X error
// handler and, should the plug-in have left one of its own, would crash.
#include <gtest/gtest.h>
// clang-format off
#include "XvfbServer.h"
// clang-format on
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "TestHost.h"

using guitest::XvfbServer;

namespace {

const int kInstances = 4;
const int kRounds    = 12;
// An id no client has: the X server answers requests on it with an error.
const uintptr_t kNoWindow = 0x7ffffff;

std::atomic<int> gHostErrors(0);

int hostErrorHandler(Display*, XErrorEvent*)
{
   ++gHostErrors;
   return 0;
}

#define HOST_CHECK(cond, code)                                   \
   do {                                                          \
      if (!(cond))                                               \
      {                                                          \
         std::fprintf(stderr, "host check failed: %s\n", #cond); \
         std::fflush(stderr);                                    \
         _exit(code);                                            \
      }                                                          \
   } while (0)

int childCount(Display* d, Window w)
{
   Window root, parent, *children = nullptr;
   unsigned int n = 0;
   if (!XQueryTree(d, w, &root, &parent, &children, &n)) return -1;
   if (children) XFree(children);
   return static_cast<int>(n);
}

// The whole host; ends the process with 0 when every check held.
void runHost(const char* displayName)
{
   // The host's own connection: the test program's belongs to the parent.
   Display* d = XOpenDisplay(displayName);
   HOST_CHECK(d != nullptr, 2);
   XSetErrorHandler(hostErrorHandler);

   // Really unloaded at the end: whatever the module left behind would then point nowhere.
   plinrak::PluginModule module;
   HOST_CHECK(module.Load(PLINRAK_MODULE, false), 3);

   // The host's Xlib calls stay on this thread; the plug-in's run in the others.
   Window windows[kInstances];
   AEffect* effects[kInstances];
   for (int i = 0; i < kInstances; ++i)
   {
      windows[i] = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 425, 290, 0, 0, 0);
      XMapWindow(d, windows[i]);
      effects[i] = module.Create(plinrak::FakeHost::Callback);
      HOST_CHECK(effects[i] != nullptr, 5);
   }
   XSync(d, False);

   std::atomic<int> opened(0);
   // Each editor's first window is seen by the host before that thread goes on,
   // so the windows of all instances exist at once.
   std::atomic<bool> firstOpen[kInstances];
   std::atomic<bool> seen[kInstances];
   for (int i = 0; i < kInstances; ++i) firstOpen[i] = seen[i] = false;
   std::vector<std::thread> threads;
   for (int i = 0; i < kInstances; ++i)
   {
      threads.emplace_back([&, i] {
         AEffect* e = effects[i];
         for (int round = 0; round < kRounds; ++round)
         {
            // Now and then a window id that is no window: the plug-in's requests fail.
            const uintptr_t window = (round % 4 == 3) ? kNoWindow : static_cast<uintptr_t>(windows[i]);
            if (e->dispatcher(e, 14, 0, 0, reinterpret_cast<void*>(window), 0) == 1) ++opened;
            if (round == 0)
            {
               firstOpen[i] = true;
               for (int wait = 0; wait < 5000 && !seen[i]; ++wait) usleep(1000);
            }
            for (int step = 0; step < 4; ++step)
            {
               e->setParameter(e, step, (round + step) % 5 / 4.0f);
               e->dispatcher(e, 19, 0, 0, nullptr, 0);
            }
            e->dispatcher(e, 15, 0, 0, nullptr, 0);
         }
      });
   }
   int seenCount = 0;
   for (int wait = 0; wait < 5000 && seenCount < kInstances; ++wait)
   {
      for (int i = 0; i < kInstances; ++i)
      {
         if (!firstOpen[i] || seen[i] || childCount(d, windows[i]) != 1) continue;
         seen[i] = true;
         ++seenCount;
      }
      usleep(1000);
   }
   for (std::thread& t : threads) t.join();
   HOST_CHECK(seenCount == kInstances, 12);
   HOST_CHECK(opened.load() == kInstances * kRounds, 6);
   for (int i = 0; i < kInstances; ++i) effects[i]->dispatcher(effects[i], 1, 0, 0, nullptr, 0);

   // Every editor window is gone, and no error of the plug-in reached the host.
   XSync(d, False);
   for (int i = 0; i < kInstances; ++i) HOST_CHECK(childCount(d, windows[i]) == 0, 7);
   HOST_CHECK(gHostErrors.load() == 0, 8);
   // The host's handler is still the one in place.
   HOST_CHECK(XSetErrorHandler(hostErrorHandler) == hostErrorHandler, 9);

   module.Unload();
   HOST_CHECK(dlopen(PLINRAK_MODULE, RTLD_NOW | RTLD_NOLOAD) == nullptr, 10);  // gone, not just closed
   // An X error of the host's own, after the module is gone, reaches the host's handler.
   XMapWindow(d, static_cast<Window>(kNoWindow));
   XSync(d, False);
   HOST_CHECK(gHostErrors.load() == 1, 11);
   for (int i = 0; i < kInstances; ++i) XDestroyWindow(d, windows[i]);
   XCloseDisplay(d);
   _exit(0);
}

TEST(EditorX11InstancesTest, ParallelEditorsLeaveTheHostsErrorHandlerAlone)
{
   if (!XvfbServer::get().ok()) GTEST_SKIP() << "no Xvfb could be started";
   const std::string name = XvfbServer::get().name();
   EXPECT_EXIT(runHost(name.c_str()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
