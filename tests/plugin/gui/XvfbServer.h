// One private Xvfb for a whole test program, on the first free display
// number; DISPLAY names it once it runs. Tests skip when none can be started.
// Include it after gtest: Xlib's macros (None, Bool) would break its templates.
#ifndef PLINRAK_TESTS_GUI_XVFBSERVER_H
#define PLINRAK_TESTS_GUI_XVFBSERVER_H

// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace guitest {

class XvfbServer
{
public:
   static XvfbServer& get()
   {
      static XvfbServer server;
      return server;
   }
   bool ok() const { return _display != nullptr; }
   // The test program's own connection.
   Display* display() const { return _display; }
   const std::string& name() const { return _name; }
   ~XvfbServer()
   {
      if (_display) XCloseDisplay(_display);
      if (_pid > 0)
      {
         kill(_pid, SIGTERM);
         waitpid(_pid, nullptr, 0);
      }
   }

private:
   XvfbServer()
   {
      // Xvfb picks a free display itself and tells us its number.
      int fds[2];
      if (pipe(fds) != 0) return;
      pid_t pid = fork();
      if (pid < 0)
      {
         close(fds[0]);
         close(fds[1]);
         return;
      }
      if (pid == 0)
      {
         close(fds[0]);
         const std::string fd = std::to_string(fds[1]);
         execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset",
                static_cast<char*>(nullptr));
         _exit(127);
      }
      close(fds[1]);
      _pid = pid;
      std::string number;
      char c;
      while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
      close(fds[0]);
      if (number.empty()) return;  // no Xvfb, or it could not start
      _name    = ":" + number;
      _display = XOpenDisplay(_name.c_str());
      if (_display) setenv("DISPLAY", _name.c_str(), 1);
   }
   Display* _display = nullptr;
   pid_t _pid        = -1;
   std::string _name;
};

}  // namespace guitest

#endif
