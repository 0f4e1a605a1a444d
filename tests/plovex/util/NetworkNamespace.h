// Runs a piece of a test in a forked child inside a network namespace of its own, so that what
// it sees of the network is exactly what the test set up there.  Needs root; where the namespace
// or the veth pair is refused the caller skips with the reason.
#ifndef PLOVEX_TESTS_NETWORK_NAMESPACE_H
#define PLOVEX_TESTS_NETWORK_NAMESPACE_H

#include <gtest/gtest.h>

#include <errno.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

enum class Net { LoopbackOnly, WithVeth };

// lo (index 1) up; veth0 (index 10) up with 192.0.2.1/24 and 2001:db8::1/64; its peer veth1
// (index 11) down with 192.0.2.2/24 and 2001:db8::2/64.  No link-local addresses, no DAD delay.
const char* const vethSetup[] = {
   "ip link add veth0 index 10 type veth peer name veth1 index 11",
   "ip link set veth0 addrgenmode none",
   "ip link set veth1 addrgenmode none",
   "ip addr add 192.0.2.1/24 brd + dev veth0",
   "ip -6 addr add 2001:db8::1/64 dev veth0 nodad",
   "ip addr add 192.0.2.2/24 brd + dev veth1",
   "ip -6 addr add 2001:db8::2/64 dev veth1 nodad",
   "ip link set veth0 up",
};

struct ChildResult
{
   bool skipped = false;
   std::string text;
};

// Runs (body) in a forked child inside a new network namespace set up as (net) asks, and returns
// what it printed (or why it could not run).
inline ChildResult RunInNamespace(Net net, const std::function<std::string()>& body)
{
   ChildResult ret;
   int fds[2];
   if (pipe(fds) != 0)
   {
      ret.skipped = true;
      ret.text    = std::string("pipe() failed: ") + strerror(errno);
      return ret;
   }

   fflush(nullptr);
   const pid_t pid = fork();
   if (pid == 0)
   {
      close(fds[0]);
      std::string out;
      if (unshare(CLONE_NEWNET) != 0) out = std::string("SKIP unshare(CLONE_NEWNET) refused: ") + strerror(errno);
      else
      {
         std::string cmds[16];
         int numCmds     = 0;
         cmds[numCmds++] = "ip link set lo up";
         if (net == Net::WithVeth)
            for (const char* c : vethSetup) cmds[numCmds++] = c;
         for (int i = 0; (i < numCmds) && (out.empty()); i++)
         {
            const std::string cmd = "/usr/sbin/ip" + cmds[i].substr(2) + " >/dev/null 2>&1";
            if (system(cmd.c_str()) != 0) out = "SKIP the namespace could not be set up: '" + cmds[i] + "' failed";
         }
         if (out.empty()) out = body();
      }
      const char* p = out.c_str();
      size_t left   = out.size();
      while (left > 0)
      {
         const ssize_t w = write(fds[1], p, left);
         if (w <= 0) break;
         p += w;
         left -= (size_t) w;
      }
      exit(0);  // not _exit(): the sanitizers report what they found in the child through its exit status
   }
   close(fds[1]);
   if (pid < 0)
   {
      close(fds[0]);
      ret.skipped = true;
      ret.text    = std::string("fork() failed: ") + strerror(errno);
      return ret;
   }

   char buf[4096];
   ssize_t r;
   while ((r = read(fds[0], buf, sizeof(buf))) > 0) ret.text.append(buf, (size_t) r);
   close(fds[0]);
   int status = 0;
   (void) waitpid(pid, &status, 0);
   if ((WIFEXITED(status) == false) || (WEXITSTATUS(status) != 0)) ret.text += "\n(child did not exit cleanly)";
   if (ret.text.compare(0, 5, "SKIP ") == 0)
   {
      ret.skipped = true;
      ret.text    = ret.text.substr(5);
   }
   return ret;
}

#define RUN_IN_NAMESPACE(var, net, body)              \
   const ChildResult var = RunInNamespace(net, body); \
   if (var.skipped) GTEST_SKIP() << var.text

}  // namespace

#endif
