// A stand-in for the platform resolver, linked into each test executable that includes this
// header: the executable's own getaddrinfo()/freeaddrinfo() win over the C library's, so the
// library under test reaches these.  Numeric text and "localhost" go on to the real resolver
// (which answers them from this machine alone); every other name is answered from a table the
// test fills, and a name not in it fails, so no query ever leaves the machine.
#ifndef PLOVEX_TESTS_SUBSTITUTE_RESOLVER_H
#define PLOVEX_TESTS_SUBSTITUTE_RESOLVER_H

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace substitute_resolver {

struct State
{
   std::mutex mutex;
   std::map<std::string, std::vector<std::string>>
      answers;                        // lower-cased name -> address texts ("fe80::5@3" gives a scope)
   std::map<std::string, int> calls;  // lower-cased name -> calls that reached the table
   std::set<const struct addrinfo*> ourLists;
   int realCalls = 0;
};

inline State& GetState()
{
   static State* s = new State;  // never destroyed: lookups may come from threads still running at exit
   return *s;
}

inline std::string Lower(const char* s)
{
   std::string ret(s ? s : "");
   for (char& c : ret) c = static_cast<char>(((c >= 'A') && (c <= 'Z')) ? (c - 'A' + 'a') : c);
   return ret;
}

// Answers (name) with these addresses, in order; IPv4 text gives an AF_INET entry, IPv6 an AF_INET6 one.
inline void SetAnswer(const char* name, const std::vector<std::string>& addresses)
{
   State& s = GetState();
   std::lock_guard<std::mutex> g(s.mutex);
   s.answers[Lower(name)] = addresses;
}

inline void Reset()
{
   State& s = GetState();
   std::lock_guard<std::mutex> g(s.mutex);
   s.answers.clear();
   s.calls.clear();
   s.realCalls = 0;
}

inline int GetCallCount(const char* name)
{
   State& s = GetState();
   std::lock_guard<std::mutex> g(s.mutex);
   auto it = s.calls.find(Lower(name));
   return (it == s.calls.end()) ? 0 : it->second;
}

inline int GetTotalCallCount()
{
   State& s = GetState();
   std::lock_guard<std::mutex> g(s.mutex);
   int ret = s.realCalls;
   for (const auto& kv : s.calls) ret += kv.second;
   return ret;
}

typedef int (*GetAddrInfoFunc)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
typedef void (*FreeAddrInfoFunc)(struct addrinfo*);

inline GetAddrInfoFunc RealGetAddrInfo()
{
   static GetAddrInfoFunc f = reinterpret_cast<GetAddrInfoFunc>(dlsym(RTLD_NEXT, "getaddrinfo"));
   return f;
}

inline FreeAddrInfoFunc RealFreeAddrInfo()
{
   static FreeAddrInfoFunc f = reinterpret_cast<FreeAddrInfoFunc>(dlsym(RTLD_NEXT, "freeaddrinfo"));
   return f;
}

struct Node
{
   struct addrinfo ai;
   struct sockaddr_storage addr;
};

inline struct addrinfo* MakeNode(const std::string& text)
{
   std::string addrText = text;
   unsigned scope       = 0;
   const size_t at      = text.find('@');
   if (at != std::string::npos)
   {
      addrText = text.substr(0, at);
      scope    = static_cast<unsigned>(strtoul(text.c_str() + at + 1, nullptr, 10));
   }

   Node* n = static_cast<Node*>(calloc(1, sizeof(Node)));
   if (n == nullptr) return nullptr;
   n->ai.ai_socktype         = SOCK_STREAM;
   n->ai.ai_protocol         = IPPROTO_TCP;
   n->ai.ai_addr             = reinterpret_cast<struct sockaddr*>(&n->addr);
   struct sockaddr_in* sin   = reinterpret_cast<struct sockaddr_in*>(&n->addr);
   struct sockaddr_in6* sin6 = reinterpret_cast<struct sockaddr_in6*>(&n->addr);
   if (inet_pton(AF_INET, addrText.c_str(), &sin->sin_addr) == 1)
   {
      sin->sin_family  = AF_INET;
      n->ai.ai_family  = AF_INET;
      n->ai.ai_addrlen = sizeof(struct sockaddr_in);
   }
   else if (inet_pton(AF_INET6, addrText.c_str(), &sin6->sin6_addr) == 1)
   {
      sin6->sin6_family   = AF_INET6;
      sin6->sin6_scope_id = scope;
      n->ai.ai_family     = AF_INET6;
      n->ai.ai_addrlen    = sizeof(struct sockaddr_in6);
   }
   else
   {
      // Anything else stands for an entry of a family the caller does not know.
      n->addr.ss_family = AF_UNIX;
      n->ai.ai_family   = AF_UNIX;
      n->ai.ai_addrlen  = sizeof(struct sockaddr_storage);
   }
   return &n->ai;
}

inline void FreeList(struct addrinfo* list)
{
   while (list)
   {
      struct addrinfo* next = list->ai_next;
      free(reinterpret_cast<Node*>(list));
      list = next;
   }
}

}  // namespace substitute_resolver

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res)
{
   using namespace substitute_resolver;
   State& s = GetState();
   *res     = nullptr;

   // Numeric text and "localhost" never need the network.
   struct addrinfo numericHints;
   memset(&numericHints, 0, sizeof(numericHints));
   if (hints) numericHints = *hints;
   numericHints.ai_flags |= AI_NUMERICHOST;
   const bool isLocalhost = (node != nullptr) && (strcasecmp(node, "localhost") == 0);
   if ((node != nullptr) && (isLocalhost || (RealGetAddrInfo()(node, service, &numericHints, res) == 0)))
   {
      {
         std::lock_guard<std::mutex> g(s.mutex);
         s.realCalls++;
      }
      if (isLocalhost) return RealGetAddrInfo()(node, service, hints, res);
      return 0;
   }
   *res = nullptr;

   std::lock_guard<std::mutex> g(s.mutex);
   const std::string key = Lower(node);
   s.calls[key]++;
   auto it = s.answers.find(key);
   if ((it == s.answers.end()) || (it->second.empty())) return EAI_NONAME;

   struct addrinfo* head  = nullptr;
   struct addrinfo** tail = &head;
   for (const std::string& text : it->second)
   {
      struct addrinfo* n = MakeNode(text);
      if (n == nullptr)
      {
         FreeList(head);
         return EAI_MEMORY;
      }
      *tail = n;
      tail  = &n->ai_next;
   }
   s.ourLists.insert(head);
   *res = head;
   return 0;
}

extern "C" void freeaddrinfo(struct addrinfo* list)
{
   using namespace substitute_resolver;
   State& s = GetState();
   {
      std::lock_guard<std::mutex> g(s.mutex);
      if (s.ourLists.erase(list) > 0)
      {
         FreeList(list);
         return;
      }
   }
   RealFreeAddrInfo()(list);
}

#endif
