#include "dataio/Socket.h"

#include <unistd.h>

namespace plovex {

Socket::~Socket()
{
   Clear();
}

void Socket::SetFileDescriptor(int fd, bool okayToClose)
{
   if (fd != _fd)
   {
      if ((_okayToClose) && (_fd >= 0)) (void) close(_fd);
      _fd = fd;
   }
   _okayToClose = okayToClose;
}

const ConstSocketRef& GetNullSocket()
{
   static const ConstSocketRef _nullSocket;
   return _nullSocket;
}

ObjectPool<Socket>& GetSocketPool()
{
   static ObjectPool<Socket> _socketPool(100);
   return _socketPool;
}

ConstSocketRef GetConstSocketRefFromPool(int fd, bool okayToClose, bool retNULLIfInvalidSocket)
{
   if ((fd < 0) && (retNULLIfInvalidSocket)) return ConstSocketRef();

   Socket* s = GetSocketPool().ObtainObject();
   if (s == nullptr)
   {
      // The caller handed us the descriptor to own; nobody else will close it.
      if ((okayToClose) && (fd >= 0)) (void) close(fd);
      return ConstSocketRef();
   }
   s->SetFileDescriptor(fd, okayToClose);
   return ConstSocketRef(s, true);
}

const ConstSocketRef& GetInvalidSocket()
{
   static const ConstSocketRef _invalidSocket(&GetDefaultObjectForType<Socket>(), false);
   return _invalidSocket;
}

}  // namespace plovex
