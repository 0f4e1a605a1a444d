#include "support/PlovexSupport.h"

namespace plovex {

ObjectCounterBase* _firstObjectCounter = nullptr;
Mutex _counterListMutex;

ObjectCounterBase::ObjectCounterBase()
   : _prevCounter(nullptr)
   , _nextCounter(nullptr)
{
   MutexGuard mg(_counterListMutex);
   _nextCounter = _firstObjectCounter;
   if (_firstObjectCounter) _firstObjectCounter->_prevCounter = this;
   _firstObjectCounter = this;
}

ObjectCounterBase::~ObjectCounterBase()
{
   MutexGuard mg(_counterListMutex);
   if (_firstObjectCounter == this) _firstObjectCounter = _nextCounter;
   if (_prevCounter) _prevCounter->_nextCounter = _nextCounter;
   if (_nextCounter) _nextCounter->_prevCounter = _prevCounter;
   _prevCounter = _nextCounter = nullptr;
}

}  // namespace plovex
