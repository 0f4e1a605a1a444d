// Sharing one watcher per map among several clients.  A client derives from
// VexoplanWatcherHolder, implements VexoplanChanged() and picks a map with SetVexoplanID(); the
// holders that were given the same table share one reference-counted watcher per map, and the
// last holder to leave a map takes it out of the table.
#ifndef ZARN_AUTOMATION_VEXOPLANWATCHERHOLDER_H
#define ZARN_AUTOMATION_VEXOPLANWATCHERHOLDER_H

#include "automation/VexoplanWatcher.h"

namespace zarn {

class RefCountableVexoplanWatcher : public plovex::RefCountable, public VexoplanWatcher
{
public:
   RefCountableVexoplanWatcher(uint32 vexoplanID, IAutomationUpdateGateway* optGateway)
      : VexoplanWatcher(vexoplanID, optGateway)
   { /* empty */
   }
   virtual ~RefCountableVexoplanWatcher()
   { /* empty */
   }
};

typedef plovex::Ref<RefCountableVexoplanWatcher> RefCountableVexoplanWatcherRef;

// Told by a watcher whose metadata has changed.
class IVexoplanChangeWatcher
{
public:
   IVexoplanChangeWatcher()
   { /* empty */
   }
   virtual ~IVexoplanChangeWatcher()
   { /* empty */
   }

   virtual void VexoplanChanged() = 0;
};

class VexoplanWatcherHolder : public IAutomationSubscriber, public IVexoplanChangeWatcher
{
public:
   typedef plovex::Hashtable<uint32, RefCountableVexoplanWatcherRef> SharedWatcherTable;

   // (optSharedTable) belongs to the caller and must outlive the holder; with NULL every
   // holder gets a watcher of its own.
   VexoplanWatcherHolder(IAutomationUpdateGateway* optGateway, SharedWatcherTable* optSharedTable);
   virtual ~VexoplanWatcherHolder();

   // Switches to the shared watcher of map (vexoplanID); a negative ID leaves any map.
   void SetVexoplanID(int32 vexoplanID);

   // The current watcher's answer; "none" (triset ID untouched) without a watcher.
   const plovex::String& GetTrisetNameForPosition(const plovex::Point& position, int16 key, int32& trisetID) const;

   const RefCountableVexoplanWatcherRef& GetVexoplanWatcher() const { return _watcher; }

private:
   void RemoveFromSharedTable(uint32 vexoplanID);

   RefCountableVexoplanWatcherRef _watcher;
   SharedWatcherTable* _sharedTable;
};

}  // namespace zarn

#endif
