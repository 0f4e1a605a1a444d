#include <stdlib.h>

#include "trajectory/TrajectoryWatcher.h"

#include "message/Message.h"

using namespace plovex;

namespace zarn {

StatusCode ZarnTrajectoryNode::SetFromArchive(const Message& archive)
{
   _position       = archive.GetPoint("tn_pos");
   int64 d         = 0;
   _durationMicros = (archive.FindInt64("tn_dur", d) == STATUS_OK) ? (uint64) d : 0;
   return STATUS_OK;
}

void TrajectoryWatcher::AutomationUpdateBatchBeginning()
{
   _indexKeys.Clear();
}

void TrajectoryWatcher::AutomationEntryUpdated(const String& path, const MessageRef& record)
{
   // default/traj/<t>/<key>: the key is the last clause.
   const int32 slash = path.LastIndexOf('/');
   const int32 key   = atoi(path() + slash + 1);
   if (record() == nullptr)
   {
      (void) _records.Remove(key);
      return;
   }

   ZarnTrajectoryNodeRef* existing = _records.Get(key);
   if ((existing) && ((*existing)()))
   {
      (void) (*existing)()->SetFromArchive(*record());
      return;
   }

   ZarnTrajectoryNode* p = new (std::nothrow) ZarnTrajectoryNode;
   if (p == nullptr)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return;
   }
   ZarnTrajectoryNodeRef ref(p);
   (void) p->SetFromArchive(*record());
   (void) _records.Put(key, ref);
}

void TrajectoryWatcher::NodeIndexEntryInserted(const String& path, uint32 index, const String& key)
{
   (void) path;
   (void) index;  // the import inserts in order, 0, 1, 2, ...
   (void) _indexKeys.AddTail(atoi(key()));
}

void TrajectoryWatcher::AutomationUpdateBatchEnding()
{
   _ordered.Clear();
   for (uint32 i = 0; i < _indexKeys.GetNumItems(); i++)
   {
      const ZarnTrajectoryNodeRef* p = _records.Get(_indexKeys[i]);
      if (p) (void) _ordered.Put(_indexKeys[i], *p);
   }
   for (HashtableIterator<int32, ZarnTrajectoryNodeRef> it(_records); it.HasData(); it++)
   {
      if (_ordered.ContainsKey(it.GetKey()) == false) (void) _ordered.Put(it.GetKey(), it.GetValue());
   }
}

}  // namespace zarn
