// What the socket tests share: forked children with a time limit, a count of open
// descriptors, a private network namespace, and a socket pair whose sending side is full.
#ifndef PLOVEX_TESTS_NET_NETTESTSUPPORT_H
#define PLOVEX_TESTS_NET_NETTESTSUPPORT_H

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace net_test {

// A child's exit code that means "skipped"; the child printed why on stderr.
static const int CHILD_SKIPPED = 77;

// In a child: report a failed check with its line and leave with a code naming it.
#define CHILD_CHECK(cond)                                                         \
   do {                                                                           \
      if (!(cond))                                                                \
      {                                                                           \
         fprintf(stderr, "child check failed at line %d: %s\n", __LINE__, #cond); \
         fflush(stderr);                                                          \
         _exit(1);                                                                \
      }                                                                           \
   } while (0)

// Runs (body) in a forked child, which exits with its result.  Gives the exit code,
// or -1 when the child was killed or overran (seconds).
inline int RunInChild(const std::function<int()>& body, int seconds = 60)
{
   fflush(stdout);
   fflush(stderr);
   const pid_t pid = fork();
   if (pid < 0) return -1;
   if (pid == 0)
   {
      const int r = body();
      fflush(stdout);
      fflush(stderr);
      _exit(r);
   }
   for (int i = 0; i < seconds * 100; i++)
   {
      int status    = 0;
      const pid_t w = waitpid(pid, &status, WNOHANG);
      if (w == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (w < 0) return -1;
      usleep(10000);
   }
   (void) kill(pid, SIGKILL);
   (void) waitpid(pid, nullptr, 0);
   fprintf(stderr, "child overran its %d seconds\n", seconds);
   return -1;
}

// Runs (body) in a child and turns its exit code into a test result.
#define EXPECT_CHILD_PASSES(...)                                                                 \
   do {                                                                                          \
      const int _rc = net_test::RunInChild(__VA_ARGS__);                                         \
      if (_rc == net_test::CHILD_SKIPPED) GTEST_SKIP() << "skipped in the child (reason above)"; \
      EXPECT_EQ(_rc, 0) << "the child failed (details above)";                                   \
   } while (0)

// The descriptors this process holds, as /proc/self/fd lists them.
inline int CountOpenFileDescriptors()
{
   DIR* d = opendir("/proc/self/fd");
   if (d == nullptr) return -1;
   int n = 0;
   while (const struct dirent* e = readdir(d))
      if (e->d_name[0] != '.') n++;
   closedir(d);
   return n - 1;  // the directory's own descriptor
}

inline bool RunQuietly(const std::string& cmd)
{
   return system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// True when (ifName) has an IPv6 link-local address.
inline bool HasLinkLocalAddress(const char* ifName)
{
   struct ifaddrs* list = nullptr;
   if (getifaddrs(&list) != 0) return false;
   bool ret = false;
   for (const struct ifaddrs* a = list; (a != nullptr) && (ret == false); a = a->ifa_next)
   {
      if ((a->ifa_addr == nullptr) || (a->ifa_addr->sa_family != AF_INET6) || (strcmp(a->ifa_name, ifName) != 0))
         continue;
      ret = IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const struct sockaddr_in6*>(a->ifa_addr)->sin6_addr);
   }
   freeifaddrs(list);
   return ret;
}

// In a child only: a fresh network namespace with loopback up and a veth pair
// "pva" (192.0.2.1, 2001:db8::1) <-> "pvb" (192.0.2.2, 2001:db8::2), both up.
// False (with the reason in (why)) when the machine refuses any step.
inline bool EnterPrivateNetworkNamespace(std::string& why)
{
   if (unshare(CLONE_NEWNET) != 0)
   {
      why = std::string("unshare(CLONE_NEWNET) refused: ") + strerror(errno);
      return false;
   }
   const char* ip = "/usr/sbin/ip";
   if (access(ip, X_OK) != 0)
   {
      why = "no /usr/sbin/ip";
      return false;
   }
   const std::string I(ip);
   // No duplicate-address detection: addresses are usable at once, link-local ones included.
   for (const char* dad : {"/proc/sys/net/ipv6/conf/all/accept_dad", "/proc/sys/net/ipv6/conf/default/accept_dad"})
   {
      FILE* f = fopen(dad, "w");
      if (f)
      {
         fputs("0", f);
         fclose(f);
      }
   }
   const char* steps[] = {
      " link set lo up",
      " link add pva type veth peer name pvb",
      " addr add 192.0.2.1/24 dev pva",
      " addr add 192.0.2.2/24 dev pvb",
      " -6 addr add 2001:db8::1/64 dev pva nodad",
      " -6 addr add 2001:db8::2/64 dev pvb nodad",
      " link set pva up",
      " link set pvb up",
   };
   for (const char* s : steps)
      if (!RunQuietly(I + s))
      {
         why = std::string("ip") + s + " failed";
         return false;
      }

   // The link-local addresses come only once the pair's carrier is up; until then a link-scope
   // send goes out from a global address, or not at all.
   for (int i = 0; i < 500; i++)
   {
      if ((HasLinkLocalAddress("pva")) && (HasLinkLocalAddress("pvb"))) return true;
      usleep(10000);
   }
   why = "the veth pair got no link-local addresses within 5 seconds";
   return false;
}

// In a child only: raises the descriptor limit if need be and takes every number below
// FD_SETSIZE, so that the next descriptor opened is one an fd_set cannot hold.  False (with the
// reason in (why)) when the limit cannot be raised above 1100.
inline bool TakeEveryDescriptorBelowFDSetSize(std::string& why)
{
   const rlim_t wanted = 2048;
   struct rlimit rl;
   if (getrlimit(RLIMIT_NOFILE, &rl) != 0)
   {
      why = std::string("getrlimit() failed: ") + strerror(errno);
      return false;
   }
   if (rl.rlim_cur < wanted)
   {
      struct rlimit raised = rl;
      raised.rlim_cur      = wanted;
      if (raised.rlim_max < wanted) raised.rlim_max = wanted;
      if (setrlimit(RLIMIT_NOFILE, &raised) != 0)
      {
         raised          = rl;
         raised.rlim_cur = rl.rlim_max;  // as far as we may go without privilege
         (void) setrlimit(RLIMIT_NOFILE, &raised);
      }
      if (getrlimit(RLIMIT_NOFILE, &rl) != 0)
      {
         why = std::string("getrlimit() failed: ") + strerror(errno);
         return false;
      }
   }
   if (rl.rlim_cur <= 1100)
   {
      why = "the descriptor limit stays at " + std::to_string((unsigned long long) rl.rlim_cur) + ", not above 1100";
      return false;
   }

   const int base = open("/dev/null", O_RDONLY);
   if (base < 0)
   {
      why = std::string("open(/dev/null) failed: ") + strerror(errno);
      return false;
   }
   for (int fd = base; fd < FD_SETSIZE - 1;)
   {
      fd = dup(base);
      if (fd < 0)
      {
         why = std::string("dup() failed: ") + strerror(errno);
         return false;
      }
      // Past the range at once: every number below it was taken already.
      if (fd >= FD_SETSIZE)
      {
         close(fd);
         break;
      }
   }
   return true;
}

// Makes (fd) non-blocking and writes to it until the system takes no more.
inline void FillSendSide(int fd)
{
   (void) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
   char buf[4096] = {0};
   while (send(fd, buf, sizeof(buf), MSG_NOSIGNAL) > 0)
   { /* keep going */
   }
   while (send(fd, buf, 1, MSG_NOSIGNAL) > 0)
   { /* and the last bytes */
   }
}

}  // namespace net_test

#endif
