// The least trajectory watcher the trajectory import needs: it collects point
// records delivered under default/traj/<t>/<key> and orders them by the node index.
#ifndef ORVIK_HARLOX_TRAJECTORYWATCHER_H
#define ORVIK_HARLOX_TRAJECTORYWATCHER_H

#include "automation/AutomationGateway.h"
#include "support/Point.h"
#include "util/Hashtable.h"
#include "util/Queue.h"
#include "util/RefCount.h"

namespace zarn {

// One point of a trajectory: a place in the map plane and how long to stay there.
class ZarnTrajectoryNode : public plovex::RefCountable
{
public:
   ZarnTrajectoryNode()
      : _durationMicros(0)
   { /* empty */
   }

   // Reads "tn_pos" (point) and "tn_dur" (int64 microseconds); missing fields read as 0.
   plovex::StatusCode SetFromArchive(const plovex::Message& archive);

   const plovex::Point& GetPosition() const { return _position; }
   plovex::uint64 GetDuration() const { return _durationMicros; }

private:
   plovex::Point _position;
   plovex::uint64 _durationMicros;
};

typedef plovex::Ref<ZarnTrajectoryNode> ZarnTrajectoryNodeRef;
typedef plovex::Hashtable<plovex::int32, ZarnTrajectoryNodeRef> TrajectoryPointTable;

class TrajectoryWatcher : public IAutomationSubscriber
{
public:
   TrajectoryWatcher()
      : IAutomationSubscriber(nullptr)
   { /* empty */
   }
   virtual ~TrajectoryWatcher()
   { /* empty */
   }

   virtual void AutomationUpdateBatchBeginning() override;
   virtual void AutomationEntryUpdated(const plovex::String& path, const plovex::MessageRef& record) override;
   virtual void AutomationUpdateBatchEnding() override;
   virtual void NodeIndexEntryInserted(const plovex::String& path, plovex::uint32 index,
                                       const plovex::String& key) override;

   // Points in index order; points the index does not name follow in arrival order.
   const TrajectoryPointTable& GetTrajectoryNodes() const { return _ordered; }

private:
   TrajectoryPointTable _records;            // by key, as they arrived
   plovex::Queue<plovex::int32> _indexKeys;  // the index, in order
   TrajectoryPointTable _ordered;
};

}  // namespace zarn

#endif
