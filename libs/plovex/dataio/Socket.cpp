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
      if ((_okayToClose)&&(_fd >= 0)) (void) close(_fd);
      _fd = fd;
   }
   _okayToClose = okayToClose;
}

const ConstSocketRef& GetNullSocket()
{
   static const ConstSocketRef _nullSocket;
   return _nullSocket;
}

}  // namespace plovex
