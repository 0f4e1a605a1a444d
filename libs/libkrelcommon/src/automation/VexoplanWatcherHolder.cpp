#include "automation/VexoplanWatcherHolder.h"

namespace zarn {

using plovex::Point;
using plovex::String;

VexoplanWatcherHolder::VexoplanWatcherHolder(IAutomationUpdateGateway* optGateway, SharedWatcherTable* optSharedTable)
   : IAutomationSubscriber(optGateway)
   , _sharedTable(optSharedTable)
{
   // empty
}

VexoplanWatcherHolder::~VexoplanWatcherHolder()
{
   SetVexoplanID(-1);
}

void VexoplanWatcherHolder::SetVexoplanID(int32 vexoplanID)
{
   const uint32 newID = (uint32) vexoplanID;
   const uint32 oldID = _watcher() ? _watcher()->GetVexoplanID() : 0xFFFFFFFF;
   if (oldID == newID) return;

   if (_watcher())
   {
      if ((_watcher()->UnregisterHolder(this) == STATUS_OK) && (_watcher()->HasRegisteredHolders() == false))
         RemoveFromSharedTable(oldID);
      _watcher.Reset();
   }
   if (vexoplanID < 0) return;

   const RefCountableVexoplanWatcherRef* shared = _sharedTable ? _sharedTable->Get(newID) : nullptr;
   if (shared) _watcher = *shared;
   else
   {
      RefCountableVexoplanWatcher* w = plovex::PlovexNew<RefCountableVexoplanWatcher>(newID, GetAutomationGateway());
      if (w == nullptr)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return;
      }
      _watcher.SetRef(w);
      if ((_sharedTable) && (_sharedTable->Put(newID, _watcher) != STATUS_OK))
         PLOVEX_WARN_OUT_OF_MEMORY;  // goes on with a private watcher
   }

   if (_watcher()->RegisterHolder(this) != STATUS_OK)
   {
      if (_watcher()->HasRegisteredHolders() == false) RemoveFromSharedTable(newID);
      _watcher.Reset();
   }
}

void VexoplanWatcherHolder::RemoveFromSharedTable(uint32 vexoplanID)
{
   // Only our own watcher: after a failed put we ran a private one, and the table may hold another's
   if ((_sharedTable) && (_sharedTable->GetWithDefault(vexoplanID)() == _watcher()))
      (void) _sharedTable->Remove(vexoplanID);
}

const String& VexoplanWatcherHolder::GetTrisetNameForPosition(const Point& position, int16 key, int32& trisetID) const
{
   return _watcher() ? _watcher()->GetTrisetNameForPosition(position, key, trisetID) : GetVexoplanNoneString();
}

}  // namespace zarn
