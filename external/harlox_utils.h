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
}  // namespace zarn

typedef plovex::Hashtable<plovex::int32, plovex::Ref<zarn::ZarnSpaceNode>> HarloxNodeTable;
typedef plovex::Hashtable<plovex::int32, plovex::Ref<zarn::ZarnTriset>> HarloxTrisetTable;
typedef plovex::Hashtable<plovex::int64, plovex::Ref<zarn::ZarnSpaceLink>> HarloxLinkTable;

// ---- import ----

// Follows item 0 of each "/"-separated field name from (root); empty when a clause is
// empty or missing.
plovex::MessageRef GetSubMessageByPath(const plovex::Message& root, const plovex::String& path);

// The budget of one project load.  A file is read, inflated and unflattened whole, so a small
// file could otherwise ask for gigabytes: zlib packs up to about 1000:1, and an empty nested
// message, 16 bytes inflated, takes about 120 once built.  A load that would pass a bound fails
// before the memory is taken.  For scale: a map of 10,000 nodes and 50,000 links is a 0.5 MB
// file, 9.6 MB inflated, and takes about 120 MB as a tree plus its watcher (estimated 146 MB),
// so maps four times that size still load.
static const plovex::uint32 HARLOX_MAX_PROJECT_FILE_BYTES = 256u << 20;    // the file as stored
static const plovex::uint32 HARLOX_MAX_INFLATED_BYTES     = 256u << 20;    // what its header promises
static const plovex::uint64 HARLOX_MAX_LOAD_BYTES         = 640ull << 20;  // inflated bytes + the tree's estimate

// What the estimate counts per part of the built tree, the watcher's share included (x86-64,
// measured and rounded up: a field, with its table entry, name and array, costs about 220).
static const plovex::uint32 HARLOX_TREE_BYTES_PER_MESSAGE = 256;
static const plovex::uint32 HARLOX_TREE_BYTES_PER_FIELD   = 256;
static const plovex::uint32 HARLOX_TREE_BYTES_PER_ITEM    = 32;

// Memory (bytes) that unflattening these bytes would take, by the figures above.
plovex::uint64 EstimateProjectTreeBytes(const plovex::uint8* flatBytes, plovex::uint32 numBytes);

// The inflated size that a compressed buffer's 8-byte header promises; -1 for no such header.
plovex::int64 GetProjectInflatedSize(const plovex::uint8* header, plovex::uint32 numBytes);

// A descriptor of (filePath) opened for reading when it is a regular file, else -1.  Never
// blocks, whatever the name resolves to (a FIFO without a writer included).
int OpenRegularFileForReading(const char* filePath);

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
void ReplayRecordsIntoSubscriber(const plovex::String& path, const plovex::Message& message,
                                 zarn::IAutomationSubscriber& subscriber, plovex::uint32 maxDepth);

// ---- export ----

// Stores "nodes" and "sets" built from the watcher's tables into (root), a JSON object.
void LoadInJsonFromWatcher(json_t* root, zarn::VexoplanWatcher& watcher);

// The same from the three tables themselves; they are sorted in place, hence taken by value.
void LoadInJsonFromTables(json_t* root, HarloxNodeTable nodes, HarloxTrisetTable trisets, HarloxLinkTable links);

// Writes (root) to (fd) exactly as json_dumpfd() does, but in large blocks: jansson hands its
// writer one token at a time, and a write() per token costs several times the dump itself.
// 0 on success, -1 when the dump or a write failed.
int DumpJsonToFd(const json_t* root, int fd, size_t flags);

// Flags of the written map file: four-space indentation, sorted keys.
static const size_t HARLOX_JSON_DUMP_FLAGS = JSON_INDENT(4) | JSON_SORT_KEYS;

// ---- trajectories ----

plovex::MessageRef LoadTrajectoryFromProjectFile(const plovex::String& filePath, plovex::uint32 trajID,
                                                 plovex::MessageRef& retIndex);
void LoadTrajDataIntoWatcherAux(const plovex::String& path, const plovex::Message& message,
                                zarn::TrajectoryWatcher& watcher);
void LoadTrajNodeIndexIntoWatcherAux(const plovex::String& path, const plovex::Message& index,
                                     zarn::TrajectoryWatcher& watcher);
void LoadTrajDataIntoWatcher(const plovex::Message& records, const plovex::Message& index,
                             zarn::TrajectoryWatcher& watcher, plovex::uint32 trajID);
bool LoadTrajProjectFile(zarn::TrajectoryWatcher& watcher, const char* filePath, plovex::uint32 trajID);
void LoadInJsonFromTrajectory(json_t* root, const zarn::TrajectoryWatcher& watcher);

#endif
