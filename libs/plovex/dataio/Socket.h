// A reference-counted owner of one socket descriptor.  The descriptor is
// closed when the Socket lets go of it, if the Socket was told it owns it.
#ifndef PLOVEX_DATAIO_SOCKET_H
#define PLOVEX_DATAIO_SOCKET_H

#include "support/PlovexSupport.h"
#include "util/ObjectPool.h"
#include "util/RefCount.h"

namespace plovex {

class Socket : public RefCountable, private CountedObject<Socket>
{
public:
   Socket()
      : _fd(-1)
      , _okayToClose(false)
   { /* empty */
   }
   virtual ~Socket();

   // Assignment copies nothing: it only lets go of our descriptor, which is
   // how a recycled pooled Socket drops the descriptor it held.
   Socket& operator=(const Socket&)
   {
      Clear();
      return *this;
   }

   int GetFileDescriptor() const { return _fd; }

   // Closes the held descriptor first (when we own it and it differs from fd).
   void SetFileDescriptor(int fd, bool okayToClose);

   void Clear() { SetFileDescriptor(-1, false); }

private:
   Socket(const Socket&) = delete;  // a descriptor has one owner

   int _fd;
   bool _okayToClose;
};

class ConstSocketRef : public ConstRef<Socket>
{
public:
   ConstSocketRef()
   { /* empty */
   }
   explicit ConstSocketRef(const Socket* s, bool doRefCount = true)
      : ConstRef<Socket>(s, doRefCount)
   { /* empty */
   }
   ConstSocketRef(const ConstRef<Socket>& rhs)
      : ConstRef<Socket>(rhs)
   { /* empty */
   }

   // -1 when we hold no Socket.
   int GetFileDescriptor() const
   {
      const Socket* s = GetItemPointer();
      return s ? s->GetFileDescriptor() : -1;
   }
};

// A process-wide empty reference: "no socket to wait on".
const ConstSocketRef& GetNullSocket();

// The process-wide pool every library socket comes from (keeps up to 100 spare objects).
ObjectPool<Socket>& GetSocketPool();

// A pooled Socket holding (fd), owning it when (okayToClose) is set.  A negative
// (fd) gives a null reference when (retNULLIfInvalidSocket) is set.  When no
// Socket can be had, an owned (fd) is closed and the result is a null reference.
ConstSocketRef GetConstSocketRefFromPool(int fd, bool okayToClose = true, bool retNULLIfInvalidSocket = true);

// A process-wide reference, not counted, to a Socket holding no descriptor.
const ConstSocketRef& GetInvalidSocket();

}  // namespace plovex

#endif
