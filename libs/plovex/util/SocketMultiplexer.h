// Waits with select() until one of a set of descriptors is ready, or until a wake time.
//
// Registrations hold for one wait only: register, wait, ask, register again.  Two
// FDStates take turns: registrations go into the current one; after a wait the other
// one (the alternate) holds the results and the current one starts out empty.
//
// Limit: an fd_set holds only descriptors below FD_SETSIZE (1024 on Linux), so a descriptor at
// or past it cannot be registered.  A caller that may hold such a descriptor (a busy process)
// waits for it some other way; the timed Connect() polls it alone.
#ifndef PLOVEX_UTIL_SOCKETMULTIPLEXER_H
#define PLOVEX_UTIL_SOCKETMULTIPLEXER_H

#include <sys/select.h>

#include "support/PlovexSupport.h"
#include "util/TimeUtilityFunctions.h"

namespace plovex {

class SocketMultiplexer
{
public:
   SocketMultiplexer();
   ~SocketMultiplexer();

   // -1 for a descriptor below 0 or beyond what an fd_set holds.
   StatusCode RegisterSocketForWriteReady(int fd) { return GetCurrentFDState().RegisterSocket(fd, FDSTATE_SET_WRITE); }

   // Whether (fd) came back writable from the last wait.
   bool IsSocketReadyForWrite(int fd) const { return GetAlternateFDState().IsSocketReady(fd, FDSTATE_SET_WRITE); }

   // The number of ready descriptors, 0 when the wake time came (or a signal
   // interrupted the wait), -1 on error.  TIME_NEVER waits without limit.
   int WaitForEvents(uint64 wakeTime = TIME_NEVER);

private:
   enum { FDSTATE_SET_READ = 0, FDSTATE_SET_WRITE, FDSTATE_SET_EXCEPT, NUM_FDSTATE_SETS };

   // Invariant: a set whose highest descriptor is -1 holds no bits.
   class FDState
   {
   public:
      FDState();

      void Reset();
      StatusCode RegisterSocket(int fd, int whichSet);
      bool IsSocketReady(int fd, int whichSet) const;
      int WaitForEvents(uint64 wakeTime);

   private:
      int _maxFD[NUM_FDSTATE_SETS];
      fd_set _fdSets[NUM_FDSTATE_SETS];
   };

   FDState& GetCurrentFDState() { return _fdStates[_curFDState]; }
   const FDState& GetAlternateFDState() const { return _fdStates[_curFDState ? 0 : 1]; }

   SocketMultiplexer(const SocketMultiplexer&)            = delete;
   SocketMultiplexer& operator=(const SocketMultiplexer&) = delete;

   FDState _fdStates[2];
   uint32 _curFDState;
};

}  // namespace plovex

#endif
