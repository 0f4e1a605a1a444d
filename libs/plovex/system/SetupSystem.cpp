#include "system/SetupSystem.h"
#include "util/ObjectPool.h"

#include <csignal>
#include <cstdio>

namespace plovex {

// Plain values, constant-initialised: usable by set-up objects made during any
// static initialisation and destroyed during any static destruction.
static uint32 _networkSetupCount                        = 0;
static uint32 _threadSetupCount                         = 0;
static CompleteSetupSystem* _currentCompleteSetupSystem = nullptr;

NetworkSetupSystem::NetworkSetupSystem()
{
   if (++_networkSetupCount == 1) (void) signal(SIGPIPE, SIG_IGN);
}

NetworkSetupSystem::~NetworkSetupSystem()
{
   --_networkSetupCount;
}

ThreadSetupSystem::ThreadSetupSystem(bool /*threadFlag*/)
{
   if (++_threadSetupCount == 1) SetGlobalPlovexLock(&_lock);
}

ThreadSetupSystem::~ThreadSetupSystem()
{
   if (--_threadSetupCount == 0) SetGlobalPlovexLock(nullptr);
}

void SanitySetupSystem::GoInsane(const char* reason, const char* optLabel)
{
   printf("SanitySetupSystem:  PLOVEX COMPILATION RUNTIME SANITY CHECK FAILED!\n");
   printf("REASON:  %s %s\n", reason, optLabel ? optLabel : "");
   printf("PLEASE CHECK YOUR COMPILATION SETTINGS!  THIS PROGRAM WILL NOW EXIT.\n");
   fflush(stdout);
   ExitWithoutCleanup(10);
}

// True when (b) holds the bytes of (a) in reverse order.
static bool SwapMemcmp(const void* a, const void* b, uint32 numBytes)
{
   const uint8* pa = static_cast<const uint8*>(a);
   const uint8* pb = static_cast<const uint8*>(b);
   for (uint32 i = 0; i < numBytes; i++)
      if (pa[i] != pb[numBytes - 1 - i]) return false;
   return true;
}

static bool SameBytes(const void* a, const void* b, uint32 numBytes)
{
   const uint8* pa = static_cast<const uint8*>(a);
   const uint8* pb = static_cast<const uint8*>(b);
   for (uint32 i = 0; i < numBytes; i++)
      if (pa[i] != pb[i]) return false;
   return true;
}

void SanitySetupSystem::CheckOp(uint32 numBytes, const void* orig, const void* swapOne, const void* swapTwo,
                                const void* origOne, const void* origTwo, const char* errorString)
{
   if ((swapOne) && (SwapMemcmp(orig, swapOne, numBytes) == false)) GoInsane(errorString, "(swapOne)");
   if ((swapTwo) && (SwapMemcmp(orig, swapTwo, numBytes) == false)) GoInsane(errorString, "(swapTwo)");
   if ((origOne) && (SameBytes(orig, origOne, numBytes) == false)) GoInsane(errorString, "(origOne)");
   if ((origTwo) && (SameBytes(orig, origTwo, numBytes) == false)) GoInsane(errorString, "(origTwo)");
}

// Kept in constant data on purpose: the check looks at how the build laid it out.
static const uint16 _byteOrderProbe = 1;

SanitySetupSystem::SanitySetupSystem()
{
   {
      const volatile uint8* firstByte = reinterpret_cast<const volatile uint8*>(&_byteOrderProbe);
      if (*firstByte != 1) GoInsane("PLOVEX is compiled for a little-endian CPU, but host CPU is big-endian!?");
   }

   // The swapped and unswapped forms go through volatile so the compiler cannot
   // fold the checks away and must run the helpers as built.
   {
      const volatile uint16 orig = 0x1234;
      const uint16 o             = orig;
      const uint16 swapOne       = PlovexX86SwapInt16(o);
      const uint16 swapTwo       = PlovexX86SwapInt16(orig);
      const uint16 origOne       = o;
      const uint16 origTwo       = orig;
      CheckOp(sizeof(o), &o, &swapOne, &swapTwo, &origOne, &origTwo, "16-bit swap macro does not work!");
   }
   {
      const volatile uint32 orig = 0x12345678;
      const uint32 o             = orig;
      const uint32 swapOne       = PlovexX86SwapInt32(o);
      const uint32 swapTwo       = PlovexX86SwapInt32(orig);
      const uint32 origOne       = o;
      const uint32 origTwo       = orig;
      CheckOp(sizeof(o), &o, &swapOne, &swapTwo, &origOne, &origTwo, "32-bit swap macro does not work!");
   }
   {
      const volatile uint64 orig = 0x1234567812312312ULL;
      const uint64 o             = orig;
      const uint64 swapOne       = PlovexX86SwapInt64(o);
      const uint64 swapTwo       = PlovexX86SwapInt64(orig);
      const uint64 origOne       = o;
      const uint64 origTwo       = orig;
      CheckOp(sizeof(o), &o, &swapOne, &swapTwo, &origOne, &origTwo, "64-bit swap macro does not work!");
   }
   {
      const volatile uint32 bits = 0xC996B43F;  // -1234567.875f
      const float f              = B_REINTERPRET_INT32_AS_FLOAT(bits);
      const uint32 swapOne       = PlovexX86SwapInt32(B_REINTERPRET_FLOAT_AS_INT32(f));
      const uint32 origOne       = B_REINTERPRET_FLOAT_AS_INT32(f);
      const float origTwo        = B_REINTERPRET_INT32_AS_FLOAT(origOne);
      CheckOp(sizeof(f), &f, &swapOne, nullptr, &origOne, &origTwo, "float swap macro does not work!");

      const float twiceSwapped = B_REINTERPRET_INT32_AS_FLOAT(PlovexX86SwapInt32(swapOne));
      CheckOp(sizeof(f), &f, nullptr, nullptr, &twiceSwapped, nullptr, "float swap macro does not work!");
   }
   {
      const volatile uint64 bits = 0xC31153E21E9E378DULL;  // about -1219326311370211.2
      const double d             = B_REINTERPRET_INT64_AS_DOUBLE(bits);
      const uint64 swapOne       = PlovexX86SwapInt64(B_REINTERPRET_DOUBLE_AS_INT64(d));
      const uint64 origOne       = B_REINTERPRET_DOUBLE_AS_INT64(d);
      const double origTwo       = B_REINTERPRET_INT64_AS_DOUBLE(origOne);
      CheckOp(sizeof(d), &d, &swapOne, nullptr, &origOne, &origTwo, "double swap macro does not work!");

      const double twiceSwapped = B_REINTERPRET_INT64_AS_DOUBLE(PlovexX86SwapInt64(swapOne));
      CheckOp(sizeof(d), &d, nullptr, nullptr, &twiceSwapped, nullptr, "double swap macro does not work!");
   }
}

StatusCode FunctionCallback::Callback(void* /*arg*/)
{
   if (_func)
   {
      _func();
      return STATUS_OK;
   }
   return _argFunc ? _argFunc(_arg) : STATUS_ERROR;
}

CompleteSetupSystem::CompleteSetupSystem(bool threadFlag)
   : _threads(threadFlag)
   , _prevInstance(_currentCompleteSetupSystem)
{
   _currentCompleteSetupSystem = this;
}

CompleteSetupSystem::~CompleteSetupSystem()
{
   // Last added first; each one leaves the queue before it runs, so a callback may add another.
   Ref<GenericCallback> cb;
   while (_cleanupCallbacks.RemoveTail(cb) == STATUS_OK)
   {
      if (cb()) (void) cb()->Callback(nullptr);
      cb.Reset();
   }

   AbstractObjectRecycler::GlobalFlushAllCachedObjects();

   if (_currentCompleteSetupSystem == this) _currentCompleteSetupSystem = _prevInstance;
   else
   {
      // Destroyed out of order: unlink ourself so no one is left pointing at us.
      for (CompleteSetupSystem* s = _currentCompleteSetupSystem; s; s = s->_prevInstance)
      {
         if (s->_prevInstance == this)
         {
            s->_prevInstance = _prevInstance;
            break;
         }
      }
   }
}

CompleteSetupSystem* CompleteSetupSystem::GetCurrentCompleteSetupSystem()
{
   return _currentCompleteSetupSystem;
}

}  // namespace plovex
