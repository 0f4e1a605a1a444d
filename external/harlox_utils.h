// Project-file import and JSON export of the ORVIK_harlox external.
// Usable without Pure Data: the unit tests, the fuzzer and the benchmark link it directly.
#ifndef ORVIK_HARLOX_UTILS_H
#define ORVIK_HARLOX_UTILS_H

#include <jansson.h>

#include "message/Message.h"
#include "util/Hashtable.h"
#include "util/String.h"
#include "db/ZarnSpaceLink.h"
#include "db/ZarnSpaceNode.h"
#include "db/ZarnTriset.h"

namespace zarn {
class IAutomationSubscriber;
class VexoplanWatcher;
class TrajectoryWatcher;
}

typedef plovex::Hashtable<plovex::int32, plovex::Ref<zarn::ZarnSpaceNode> > HarloxNodeTable;
typedef plovex::Hashtable<plovex::int32, plovex::Ref<zarn::ZarnTriset> >    HarloxTrisetTable;
typedef plovex::Hashtable<plovex::int64, plovex::Ref<zarn::ZarnSpaceLink> > HarloxLinkTable;

// ---- import ----

// Follows item 0 of each "/"-separated field name from (root); empty when a clause is
// empty or missing.
plovex::MessageRef GetSubMessageByPath(const plovex::Message& root, const plovex::String& path);

// Reads, inflates and unflattens a whole project file; empty on any failure.
plovex::MessageRef LoadProjectMessageFromFile(const plovex::String& filePath);

// The same for project bytes already in memory.
plovex::MessageRef LoadProjectMessageFromBytes(const plovex::uint8* bytes, plovex::uint32 numBytes);

// The "kids" message of map (mapID) in the project file, or an empty reference.
plovex::MessageRef LoadVexoplanFromProjectFile(const plovex::String& filePath, plovex::uint32 mapID);

// Hands every "data" record below (message) to (watcher) as an automation update.
void LoadDataIntoWatcherAux(const plovex::String& path, const plovex::Message& message, zarn::VexoplanWatcher& watcher);

// One replay of a map's "kids" message between a batch beginning and a batch end.
void LoadDataIntoWatcher(const plovex::Message& mapKids, zarn::VexoplanWatcher& watcher, plovex::uint32 mapID);

// Fills (watcher) with map (mapID) of the project file; true when the map was found.
bool LoadProjectFile(zarn::VexoplanWatcher& watcher, const char* filePath, plovex::uint32 mapID);

// The replay for any subscriber; records below (maxDepth) nesting levels are not visited.
void ReplayRecordsIntoSubscriber(const plovex::String& path, const plovex::Message& message, zarn::IAutomationSubscriber& subscriber, plovex::uint32 maxDepth);

// ---- export ----

// Stores "nodes" and "sets" built from the watcher's tables into (root), a JSON object.
void LoadInJsonFromWatcher(json_t* root, zarn::VexoplanWatcher& watcher);

// The same from the three tables themselves; they are sorted in place, hence taken by value.
void LoadInJsonFromTables(json_t* root, HarloxNodeTable nodes, HarloxTrisetTable trisets, HarloxLinkTable links);

// Flags of the written map file: four-space indentation, sorted keys.
static const size_t HARLOX_JSON_DUMP_FLAGS = JSON_INDENT(4) | JSON_SORT_KEYS;

// ---- trajectories ----

plovex::MessageRef LoadTrajectoryFromProjectFile(const plovex::String& filePath, plovex::uint32 trajID, plovex::MessageRef& retIndex);
void LoadTrajDataIntoWatcherAux(const plovex::String& path, const plovex::Message& message, zarn::TrajectoryWatcher& watcher);
void LoadTrajNodeIndexIntoWatcherAux(const plovex::String& path, const plovex::Message& index, zarn::TrajectoryWatcher& watcher);
void LoadTrajDataIntoWatcher(const plovex::Message& records, const plovex::Message& index, zarn::TrajectoryWatcher& watcher, plovex::uint32 trajID);
bool LoadTrajProjectFile(zarn::TrajectoryWatcher& watcher, const char* filePath, plovex::uint32 trajID);
void LoadInJsonFromTrajectory(json_t* root, const zarn::TrajectoryWatcher& watcher);

#endif
