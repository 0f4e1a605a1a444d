// Live-object counters: one per counted type, linked into a global list that the
// counted-object report walks.
#include "support/PlovexSupport.h"

#ifndef PLOVEX_SUPPORT_OBJECTCOUNTER_H
#define PLOVEX_SUPPORT_OBJECTCOUNTER_H

#include <typeinfo>

namespace plovex {

class ObjectCounterBase;

// Head of the list of counters and its guard.  Both are constant-initialised, so a counter made
// during another global's construction finds them ready.
extern ObjectCounterBase* _firstObjectCounter;
extern Mutex _counterListMutex;

class ObjectCounterBase
{
public:
   virtual const char* GetCounterTypeName() const = 0;
   virtual ~ObjectCounterBase();

   void IncrementCounter() { (void) _counter.AtomicIncrement(); }
   void DecrementCounter() { (void) _counter.AtomicDecrement(); }
   uint32 GetCount() const { return _counter.GetCount(); }
   const ObjectCounterBase* GetNextCounter() const { return _nextCounter; }

protected:
   ObjectCounterBase();

private:
   ObjectCounterBase(const ObjectCounterBase&)            = delete;
   ObjectCounterBase& operator=(const ObjectCounterBase&) = delete;

   ObjectCounterBase* _prevCounter;
   ObjectCounterBase* _nextCounter;
   AtomicCounter _counter;
};

template <typename T> class ObjectCounter : public ObjectCounterBase
{
public:
   ObjectCounter() {}
   const char* GetCounterTypeName() const override { return typeid(T).name(); }
};

// Empty base class that keeps the live count of T's objects.
template <typename T> class CountedObject
{
protected:
   CountedObject() { GetCounter().IncrementCounter(); }
   CountedObject(const CountedObject&) { GetCounter().IncrementCounter(); }
   ~CountedObject() { GetCounter().DecrementCounter(); }
   CountedObject& operator=(const CountedObject&) { return *this; }

private:
   static ObjectCounter<T>& GetCounter() { return GetGlobalObjectForType<ObjectCounter<T>>(); }
};

}  // namespace plovex

#endif
