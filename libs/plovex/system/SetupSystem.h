// Set-up objects that start and stop the library.  A program makes one
// CompleteSetupSystem before it uses anything else of the library and destroys
// it last: at destruction it runs the registered cleanup callbacks (last added
// first) and then flushes every object pool.
#ifndef PLOVEX_SYSTEM_SETUPSYSTEM_H
#define PLOVEX_SYSTEM_SETUPSYSTEM_H

#include "support/PlovexSupport.h"
#include "util/Queue.h"
#include "util/RefCount.h"

namespace plovex {

class SetupSystem
{
public:
   SetupSystem()
   { /* empty */
   }
   virtual ~SetupSystem()
   { /* empty */
   }

private:
   SetupSystem(const SetupSystem&)            = delete;
   SetupSystem& operator=(const SetupSystem&) = delete;
};

/** The first one alive makes writes to a closed socket or pipe fail instead of killing us. */
class NetworkSetupSystem : public SetupSystem
{
public:
   NetworkSetupSystem();
   virtual ~NetworkSetupSystem();
};

/** The first one alive publishes its mutex as the global lock; the last one withdraws it. */
class ThreadSetupSystem : public SetupSystem
{
public:
   explicit ThreadSetupSystem(bool threadFlag = false);  // the flag means nothing in this build
   virtual ~ThreadSetupSystem();

private:
   Mutex _lock;
};

class MathSetupSystem : public SetupSystem
{
public:
   MathSetupSystem()
   { /* empty */
   }
   virtual ~MathSetupSystem()
   { /* empty */
   }
};

/** Checks at start-up that byte order and byte swapping work as this build assumes;
 * the first failure prints three lines and ends the process with exit code 10.
 */
class SanitySetupSystem : public SetupSystem
{
public:
   SanitySetupSystem();
   virtual ~SanitySetupSystem()
   { /* empty */
   }

   /** Compares (numBytes) bytes of (orig) with the swapped and the unswapped
    * candidates (any of which may be NULL) and goes insane at the first mismatch.
    */
   static void CheckOp(uint32 numBytes, const void* orig, const void* swapOne, const void* swapTwo, const void* origOne,
                       const void* origTwo, const char* errorString);

   /** Prints the failure and ends the process at once with exit code 10. */
   [[noreturn]] static void GoInsane(const char* reason, const char* optLabel = nullptr);
};

/** A reference-counted piece of code to run later. */
class GenericCallback : public RefCountable
{
public:
   GenericCallback()
   { /* empty */
   }
   virtual ~GenericCallback()
   { /* empty */
   }

   virtual StatusCode Callback(void* arg) = 0;
};

/** Calls a plain function, or a function of one untyped argument. */
class FunctionCallback : public GenericCallback
{
public:
   typedef void (*VoidFunc)();
   typedef StatusCode (*ArgFunc)(void* arg);

   explicit FunctionCallback(VoidFunc func)
      : _func(func)
      , _argFunc(nullptr)
      , _arg(nullptr)
   { /* empty */
   }
   FunctionCallback(ArgFunc func, void* arg)
      : _func(nullptr)
      , _argFunc(func)
      , _arg(arg)
   { /* empty */
   }

   /** (arg) is ignored: the stored function gets the stored argument. */
   StatusCode Callback(void* arg) override;

private:
   VoidFunc _func;
   ArgFunc _argFunc;
   void* _arg;
};

class CompleteSetupSystem : public SetupSystem
{
public:
   explicit CompleteSetupSystem(bool threadFlag = false);
   virtual ~CompleteSetupSystem();

   /** The most recently made CompleteSetupSystem still alive, or NULL. */
   static CompleteSetupSystem* GetCurrentCompleteSetupSystem();

   /** Callbacks to run at our destruction, the tail first. */
   Queue<Ref<GenericCallback>>& GetCleanupCallbacks() { return _cleanupCallbacks; }

private:
   NetworkSetupSystem _network;
   ThreadSetupSystem _threads;
   MathSetupSystem _math;
   SanitySetupSystem _sanity;
   Queue<Ref<GenericCallback>> _cleanupCallbacks;
   CompleteSetupSystem* _prevInstance;
};

}  // namespace plovex

#endif
