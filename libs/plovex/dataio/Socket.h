// A reference-counted owner of one socket descriptor.  The descriptor is
// closed when the Socket lets go of it, if the Socket was told it owns it.
#ifndef PLOVEX_DATAIO_SOCKET_H
#define PLOVEX_DATAIO_SOCKET_H

#include "support/PlovexSupport.h"
#include "util/RefCount.h"

namespace plovex {

class Socket : public RefCountable, private CountedObject<Socket>
{
public:
   Socket() : _fd(-1), _okayToClose(false) {/* empty */}
   virtual ~Socket();

   // Assignment copies nothing: it only lets go of our descriptor, which is
   // how a recycled pooled Socket drops the descriptor it held.
   Socket& operator=(const Socket&) {Clear(); return *this;}

   int GetFileDescriptor() const {return _fd;}

   // Closes the held descriptor first (when we own it and it differs from fd).
   void SetFileDescriptor(int fd, bool okayToClose);

   void Clear() {SetFileDescriptor(-1, false);}

private:
   Socket(const Socket&) = delete;  // a descriptor has one owner

   int _fd;
   bool _okayToClose;
};

class ConstSocketRef : public ConstRef<Socket>
{
public:
   ConstSocketRef() {/* empty */}
   explicit ConstSocketRef(const Socket* s, bool doRefCount = true) : ConstRef<Socket>(s, doRefCount) {/* empty */}

   // -1 when we hold no Socket.
   int GetFileDescriptor() const
   {
      const Socket* s = GetItemPointer();
      return s ? s->GetFileDescriptor() : -1;
   }
};

// A process-wide empty reference: "no socket to wait on".
const ConstSocketRef& GetNullSocket();

}  // namespace plovex

#endif
