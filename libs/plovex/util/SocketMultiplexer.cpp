#include "util/SocketMultiplexer.h"

#include <errno.h>

namespace plovex {

// The longest timeout select() is handed; a later wake time just waits again next round.
static const uint64 MAX_SELECT_TIMEOUT = 0x7FFFFFFFULL * 1000000ULL;

SocketMultiplexer::SocketMultiplexer()
   : _curFDState(0)
{
   // empty
}

SocketMultiplexer::~SocketMultiplexer()
{
   // empty
}

int SocketMultiplexer::WaitForEvents(uint64 wakeTime)
{
   const int ret = GetCurrentFDState().WaitForEvents(wakeTime);
   _curFDState   = _curFDState ? 0 : 1;
   GetCurrentFDState().Reset();
   return ret;
}

SocketMultiplexer::FDState::FDState()
{
   for (int i = 0; i < NUM_FDSTATE_SETS; i++)
   {
      _maxFD[i] = -1;
      FD_ZERO(&_fdSets[i]);
   }
}

void SocketMultiplexer::FDState::Reset()
{
   // A set nobody registered in is still all zeros: only the used ones need clearing.
   for (int i = 0; i < NUM_FDSTATE_SETS; i++)
   {
      if (_maxFD[i] >= 0)
      {
         _maxFD[i] = -1;
         FD_ZERO(&_fdSets[i]);
      }
   }
}

StatusCode SocketMultiplexer::FDState::RegisterSocket(int fd, int whichSet)
{
   // FD_SET past FD_SETSIZE writes outside the set.
   if ((fd < 0) || (fd >= FD_SETSIZE)) return STATUS_ERROR;
   FD_SET(fd, &_fdSets[whichSet]);
   if (fd > _maxFD[whichSet]) _maxFD[whichSet] = fd;
   return STATUS_OK;
}

bool SocketMultiplexer::FDState::IsSocketReady(int fd, int whichSet) const
{
   return ((fd >= 0) && (fd < FD_SETSIZE)) ? (FD_ISSET(fd, &_fdSets[whichSet]) != 0) : false;
}

int SocketMultiplexer::FDState::WaitForEvents(uint64 wakeTime)
{
   uint64 timeout = TIME_NEVER;
   if (wakeTime != TIME_NEVER)
   {
      const uint64 now = GetRunTime64();
      timeout          = (wakeTime > now) ? (wakeTime - now) : 0;
   }

   int maxFD = -1;
   for (int i = 0; i < NUM_FDSTATE_SETS; i++)
      if (_maxFD[i] > maxFD) maxFD = _maxFD[i];

   if (maxFD < 0)
   {
      (void) Snooze64(timeout);
      return 0;
   }

   fd_set* sets[NUM_FDSTATE_SETS];
   for (int i = 0; i < NUM_FDSTATE_SETS; i++) sets[i] = (_maxFD[i] >= 0) ? &_fdSets[i] : nullptr;

   struct timeval tv;
   struct timeval* ptv = nullptr;
   if (timeout != TIME_NEVER)
   {
      Convert64ToTimeVal((timeout > MAX_SELECT_TIMEOUT) ? MAX_SELECT_TIMEOUT : timeout, tv);
      ptv = &tv;
   }

   const int ret = select(maxFD + 1, sets[FDSTATE_SET_READ], sets[FDSTATE_SET_WRITE], sets[FDSTATE_SET_EXCEPT], ptv);
   if (ret < 0)
   {
      // select() leaves the sets undefined on failure: report nothing ready.
      for (int i = 0; i < NUM_FDSTATE_SETS; i++) FD_ZERO(&_fdSets[i]);
      return (errno == EINTR) ? 0 : -1;
   }
   return ret;
}

}  // namespace plovex
