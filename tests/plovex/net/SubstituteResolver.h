// Include in exactly one source of a test program: replaces the platform resolver of the whole
// program, so that no name lookup ever leaves the machine.  It knows "localhost" (127.0.0.1)
// and nothing else.
#ifndef PLOVEX_TESTS_NET_SUBSTITUTERESOLVER_H
#define PLOVEX_TESTS_NET_SUBSTITUTERESOLVER_H

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

extern "C" int getaddrinfo(const char* node, const char* /*service*/, const struct addrinfo* /*hints*/, struct addrinfo** res)
{
   *res = NULL;
   if ((node == NULL)||(strcasecmp(node, "localhost") != 0)) return EAI_NONAME;

   struct addrinfo* ai = static_cast<struct addrinfo*>(calloc(1, sizeof(struct addrinfo) + sizeof(struct sockaddr_in)));
   if (ai == NULL) return EAI_MEMORY;
   struct sockaddr_in* sin = reinterpret_cast<struct sockaddr_in*>(ai+1);
   sin->sin_family = AF_INET;
   sin->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   ai->ai_family = AF_INET;
   ai->ai_socktype = SOCK_STREAM;
   ai->ai_addrlen = sizeof(struct sockaddr_in);
   ai->ai_addr = reinterpret_cast<struct sockaddr*>(sin);
   *res = ai;
   return 0;
}

extern "C" void freeaddrinfo(struct addrinfo* res)
{
   while (res)
   {
      struct addrinfo* next = res->ai_next;
      free(res);
      res = next;
   }
}

#endif
