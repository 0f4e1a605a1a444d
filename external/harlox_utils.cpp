// Project-file import (file -> message tree -> watcher) and JSON export (watcher -> document).
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <unistd.h>
#include <new>
#include <sys/stat.h>

#include "harlox_utils.h"

#include "automation/AutomationGateway.h"
#include "automation/VexoplanWatcher.h"
#include "dataio/FileDataIO.h"
#include "message/WireFormat.h"
#include "system/SetupSystem.h"
#include "trajectory/TrajectoryWatcher.h"
#include "util/ByteBuffer.h"
#include "util/Queue.h"
#include "zlib/ZLibCodec.h"
#include "zlib/ZLibUtilityFunctions.h"

using namespace plovex;

// ---- import ----

MessageRef GetSubMessageByPath(const Message& root, const String& path)
{
   // Iterative, so a long outside path cannot run the stack dry.
   const Message* cur = &root;
   MessageRef sub;
   uint32 start = 0;
   while (true)
   {
      const int32 slash = path.IndexOf('/', start);
      const uint32 end  = (slash < 0) ? path.Length() : (uint32) slash;
      if (end == start) return MessageRef();  // empty clause: "", "/a", "a//b"

      sub = cur->GetMessage(path.Substring(start, end));
      if (sub() == nullptr) return MessageRef();
      if ((slash < 0) || ((uint32) slash + 1 >= path.Length())) return sub;  // "a" or "a/"
      cur   = sub();
      start = (uint32) slash + 1;
   }
}

// ---- the memory budget of one load ----

namespace {

// What a flattened tree will become once built.
struct TreeTally
{
   uint64 messages;
   uint64 fields;
   uint64 items;
};

}  // namespace

// Counts messages, fields and items of a flattened message.  Only sizes are followed, and only
// within (numBytes): whether the bytes are a sound message is for the reader to say, so what
// cannot be walked is simply not counted further.
static void TallyFlatMessage(const uint8* p, uint32 numBytes, uint32 depthLeft, TreeTally& t)
{
   t.messages++;
   LEReader r(p, numBytes);
   uint32 protocol, what, numEntries;
   if ((depthLeft == 0) || (r.ReadLE32(protocol) == false) || (r.ReadLE32(what) == false) ||
       (r.ReadLE32(numEntries) == false))
      return;
   for (uint32 i = 0; i < numEntries; i++)
   {
      uint32 nameLen, typeCode, payloadLen;
      if ((r.ReadLE32(nameLen) == false) || (r.Take(nameLen) == nullptr) || (r.ReadLE32(typeCode) == false) ||
          (r.ReadLE32(payloadLen) == false))
         return;
      const uint8* payload = r.Take(payloadLen);
      if (payload == nullptr) return;
      t.fields++;

      LEReader pr(payload, payloadLen);
      if (typeCode == B_MESSAGE_TYPE)
      {
         uint32 itemLen;
         while (pr.ReadLE32(itemLen))
         {
            const uint8* item = pr.Take(itemLen);
            if (item == nullptr) break;
            t.items++;
            if (itemLen > 0) TallyFlatMessage(item, itemLen, depthLeft - 1, t);
         }
      }
      else
      {
         // Counted item lists (strings, raw data): each item is an object of its own.  Fixed-size
         // values only add their bytes, which the inflated size already counts.
         switch (typeCode)
         {
         case B_BOOL_TYPE:
         case B_INT8_TYPE:
         case B_INT16_TYPE:
         case B_INT32_TYPE:
         case B_INT64_TYPE:
         case B_FLOAT_TYPE:
         case B_DOUBLE_TYPE:
         case B_POINT_TYPE:
         case B_RECT_TYPE: break;

         default: {
            uint32 n;
            if (pr.ReadLE32(n))
               t.items += plovexMin(n, pr.GetNumBytesRemaining() / 4);  // each item takes at least its size word
         }
         break;
         }
      }
   }
}

uint64 EstimateProjectTreeBytes(const uint8* flatBytes, uint32 numBytes)
{
   TreeTally t = {0, 0, 0};
   if (flatBytes) TallyFlatMessage(flatBytes, numBytes, MESSAGE_MAX_NESTING_DEPTH + 1, t);
   return (uint64) numBytes + t.messages * HARLOX_TREE_BYTES_PER_MESSAGE + t.fields * HARLOX_TREE_BYTES_PER_FIELD +
          t.items * HARLOX_TREE_BYTES_PER_ITEM;
}

int64 GetProjectInflatedSize(const uint8* header, uint32 numBytes)
{
   LEReader r(header, numBytes);
   uint32 magic, inflatedSize;
   if ((numBytes < ZLIB_CODEC_HEADER_SIZE) || (r.ReadLE32(magic) == false) || (r.ReadLE32(inflatedSize) == false))
      return -1;
   if ((magic != ZLIB_CODEC_HEADER_INDEPENDENT) && (magic != ZLIB_CODEC_HEADER_DEPENDENT)) return -1;
   return (int64) inflatedSize;
}

static bool InflatedSizeWithinBudget(const uint8* header, uint32 numBytes)
{
   const int64 inflatedSize = GetProjectInflatedSize(header, numBytes);
   return ((inflatedSize >= 0) && (inflatedSize <= (int64) HARLOX_MAX_INFLATED_BYTES));
}

// Builds the tree unless it would pass the budget.
static MessageRef UnflattenWithinBudget(const ByteBufferRef& inflated)
{
   if (inflated() == nullptr) return MessageRef();
   if (EstimateProjectTreeBytes(inflated()->GetBuffer(), inflated()->GetNumBytes()) > HARLOX_MAX_LOAD_BYTES)
      return MessageRef();
   return GetMessageFromPool(inflated()->GetBuffer(), inflated()->GetNumBytes());
}

MessageRef LoadProjectMessageFromBytes(const uint8* bytes, uint32 numBytes)
{
   if ((bytes == nullptr) || (InflatedSizeWithinBudget(bytes, numBytes) == false)) return MessageRef();
   return UnflattenWithinBudget(InflateByteBuffer(bytes, numBytes));
}

int OpenRegularFileForReading(const char* filePath)
{
   // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
   const int fd = open(filePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
   if (fd < 0) return -1;
   struct stat st;
   if ((fstat(fd, &st) != 0) || (S_ISREG(st.st_mode) == false))
   {
      (void) close(fd);
      return -1;
   }
   const int flags = fcntl(fd, F_GETFL);
   if ((flags == -1) || (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1))
   {
      (void) close(fd);
      return -1;
   }
   return fd;
}

MessageRef LoadProjectMessageFromFile(const String& filePath)
{
   const int fd = OpenRegularFileForReading(filePath());
   if (fd < 0) return MessageRef();
   FILE* f = fdopen(fd, "rb");
   if (f == nullptr)
   {
      (void) close(fd);
      return MessageRef();
   }
   FileDataIO fio(f);  // closes the file on every return

   // The size and the header are checked before the whole file is read.
   const int64 length = fio.GetLength();
   if ((length < (int64) ZLIB_CODEC_HEADER_SIZE) || (length > (int64) HARLOX_MAX_PROJECT_FILE_BYTES))
      return MessageRef();
   const uint32 numBytes = (uint32) length;

   uint8 header[ZLIB_CODEC_HEADER_SIZE];
   if ((fio.ReadFully(header, sizeof(header)) != sizeof(header)) ||
       (InflatedSizeWithinBudget(header, sizeof(header)) == false))
      return MessageRef();

   ByteBufferRef raw = GetByteBufferFromPool(numBytes);
   if ((raw() == nullptr) || (raw()->GetNumBytes() != numBytes)) return MessageRef();
   memcpy(raw()->GetBuffer(), header, sizeof(header));
   const uint32 rest = numBytes - (uint32) sizeof(header);
   if (fio.ReadFully(raw()->GetBuffer() + sizeof(header), rest) != rest) return MessageRef();

   // The raw bytes go back to the pool before the tree is built from the inflated ones.
   ByteBufferRef inflated = InflateByteBuffer(raw()->GetBuffer(), numBytes);
   raw.Reset();
   return UnflattenWithinBudget(inflated);
}

MessageRef LoadVexoplanFromProjectFile(const String& filePath, uint32 mapID)
{
   MessageRef project = LoadProjectMessageFromFile(filePath);
   if (project() == nullptr) return MessageRef();
   return GetSubMessageByPath(*project(), String("project/kids/maps/kids/%1/kids").Arg(mapID, "%u"));
}

// (path) is one buffer for the whole walk: each level appends its clause and takes it off again.
static void ReplayAux(String& path, const Message& message, zarn::IAutomationSubscriber& subscriber, uint32 depthLeft)
{
   if (depthLeft == 0) return;  // deeper than any message the reader accepts
   static const String kids("kids");
   static const String data("data");

   // The tree does not change while it is replayed: the walk needs no registered iterator.  Each
   // field's array comes with its name, so no field is looked up again by name.
   static const MessageRef noRecord;
   for (HashtableIterator<String, RefCountableRef> it(message.GetFieldTable(), HTIT_FLAG_NOREGISTER); it.HasData();
        it++)
   {
      const AbstractDataArray* a = static_cast<const AbstractDataArray*>(it.GetValue()());
      if ((a == nullptr) || (a->TypeCode() != B_MESSAGE_TYPE)) continue;
      const MessageRef& sub = (a->GetNumItems() > 0) ? static_cast<const MessageDataArray*>(a)->ItemAt(0) : noRecord;

      const String& name = it.GetKey();
      const bool isKids  = (name == kids);

      // A "data" field without a message still says its record is gone.
      if ((isKids == false) && (name == data)) subscriber.AutomationEntryUpdated(path, sub);
      if (sub() == nullptr) continue;  // nothing to follow

      if (isKids)
      {
         ReplayAux(path, *sub(), subscriber, depthLeft - 1);
         continue;
      }

      const uint32 len = path.Length();
      path += '/';
      path += name;
      if (path.Length() == len + 1 + name.Length()) ReplayAux(path, *sub(), subscriber, depthLeft - 1);
      else PLOVEX_WARN_OUT_OF_MEMORY;  // a cut path would name another record
      path.TruncateChars(path.Length() - len);
   }
}

void ReplayRecordsIntoSubscriber(const String& path, const Message& message, zarn::IAutomationSubscriber& subscriber,
                                 uint32 maxDepth)
{
   String buf(path);
   ReplayAux(buf, message, subscriber, maxDepth);
}

// The reader accepts MESSAGE_MAX_NESTING_DEPTH levels below a message; the replay follows no more.
static const uint32 HARLOX_MAX_REPLAY_DEPTH = MESSAGE_MAX_NESTING_DEPTH + 1;

void LoadDataIntoWatcherAux(const String& path, const Message& message, zarn::VexoplanWatcher& watcher)
{
   ReplayRecordsIntoSubscriber(path, message, watcher, HARLOX_MAX_REPLAY_DEPTH);
}

// Item 0 of a message field, or an empty reference: what GetMessage(name) gives, without the lookup.
static const MessageRef& FirstMessageOf(const RefCountableRef& field)
{
   static const MessageRef none;
   const AbstractDataArray* a = static_cast<const AbstractDataArray*>(field());
   if ((a == nullptr) || (a->TypeCode() != B_MESSAGE_TYPE) || (a->GetNumItems() == 0)) return none;
   return static_cast<const MessageDataArray*>(a)->ItemAt(0);
}

// The links below every node of a map's "nodes/kids" message (each node's "kids" children).
static uint32 CountNodeLinks(const Message& nodesKids)
{
   static const String kids("kids");
   uint64 count = 0;
   for (HashtableIterator<String, RefCountableRef> it(nodesKids.GetFieldTable(), HTIT_FLAG_NOREGISTER); it.HasData();
        it++)
   {
      const Message* node       = FirstMessageOf(it.GetValue())();
      const MessageRef nodeKids = node ? node->GetMessage(kids) : MessageRef();
      if (nodeKids()) count += nodeKids()->GetNumNames(B_MESSAGE_TYPE);
   }
   return (uint32) plovexMin(count, (uint64) MUINT32_MAX);
}

void LoadDataIntoWatcher(const Message& mapKids, zarn::VexoplanWatcher& watcher, uint32 mapID)
{
   // Room for every node, triset and link the map lists; on failure the tables just grow as they fill.
   static const String nodesKidsPath("nodes/kids");
   static const String setsKidsPath("sets/kids");
   const MessageRef nodes = GetSubMessageByPath(mapKids, nodesKidsPath);
   const MessageRef sets  = GetSubMessageByPath(mapKids, setsKidsPath);
   (void) watcher.EnsureTableSizes(nodes() ? nodes()->GetNumNames(B_MESSAGE_TYPE) : 0,
                                   sets() ? sets()->GetNumNames(B_MESSAGE_TYPE) : 0,
                                   nodes() ? CountNodeLinks(*nodes()) : 0);

   watcher.AutomationUpdateBatchBeginning();
   LoadDataIntoWatcherAux(String("default/maps/%1").Arg(mapID, "%u"), mapKids, watcher);
   watcher.AutomationUpdateBatchEnding();
}

bool LoadProjectFile(zarn::VexoplanWatcher& watcher, const char* filePath, uint32 mapID)
{
   const String path(filePath);
   MessageRef found = LoadVexoplanFromProjectFile(path, mapID);
   if (found() == nullptr) return false;
   LoadDataIntoWatcher(*found(), watcher, mapID);
   return true;
}

// ---- export ----

// The decimal text of (v), as "%d" writes it, without the cost of a formatted print.
static void KeyText(char (&buf)[16], int32 v)
{
   char digits[12];
   uint32 u = (v < 0) ? (0u - (uint32) v) : (uint32) v;
   int n    = 0;
   do {
      digits[n++] = (char) ('0' + (u % 10));
      u /= 10;
   } while (u != 0);
   int i = 0;
   if (v < 0) buf[i++] = '-';
   while (n > 0) buf[i++] = digits[--n];
   buf[i] = '\0';
}

// Builds the document from tables already in ascending key order.  They do not change while we
// walk them: no iterator needs to be told about changes.
static void LoadInJsonFromSortedTables(json_t* root, const HarloxNodeTable& nodes, const HarloxTrisetTable& trisets,
                                       const HarloxLinkTable& links)
{
   json_t* jNodes = json_object();
   json_t* jSets  = json_object();
   char key[16];

   Queue<json_t*> nodeLinks;  // each node's "links" object, in node order, for the link pass
   (void) nodeLinks.EnsureSize(nodes.GetNumItems());
   for (HashtableIterator<int32, Ref<zarn::ZarnSpaceNode>> it(nodes, HTIT_FLAG_NOREGISTER); it.HasData(); it++)
   {
      const zarn::ZarnSpaceNode* n = it.GetValue()();
      if (n == nullptr)
      {
         (void) nodeLinks.AddTail(nullptr);
         continue;
      }
      json_t* jNode  = json_object();
      json_t* pos    = json_array();
      json_t* jLinks = json_object();
      (void) json_array_append_new(pos, json_real((double) n->GetPosition().x()));
      (void) json_array_append_new(pos, json_real((double) n->GetPosition().y()));
      (void) json_object_set_new_nocheck(jNode, "channel", json_integer((json_int_t) n->GetOutput()));
      (void) json_object_set_new_nocheck(jNode, "type", json_integer((json_int_t) n->GetNodeType()));
      (void) json_object_set_new_nocheck(jNode, "position", pos);
      (void) json_object_set_new_nocheck(jNode, "attenuation",
                                         json_real((double) zarn::DB20ToLIN(n->GetAttenuation())));
      (void) json_object_set_new_nocheck(jNode, "links", jLinks);
      KeyText(key, it.GetKey());
      // Held by the node, which the nodes object holds: valid until the root is emptied.
      bool stored = ((jNode != nullptr) && (jLinks != nullptr) && (json_object_get(jNode, "links") == jLinks));
      stored      = (json_object_set_new_nocheck(jNodes, key, jNode) == 0) && (stored);
      if (nodeLinks.AddTail(stored ? jLinks : nullptr) != STATUS_OK) nodeLinks.Clear();
   }
   (void) json_object_set_new_nocheck(root, "nodes", jNodes);

   for (HashtableIterator<int32, Ref<zarn::ZarnTriset>> it(trisets, HTIT_FLAG_NOREGISTER); it.HasData(); it++)
   {
      const zarn::ZarnTriset* t = it.GetValue()();
      if (t == nullptr) continue;
      json_t* corners = json_array();
      bool complete   = true;
      for (int c = 0; c < 3; c++)
      {
         const int32 nodeID = t->GetNodeID(c);
         if (nodes.ContainsKey(nodeID) == false)
         {
            complete = false;
            break;
         }
         (void) json_array_append_new(corners, json_integer((json_int_t) nodeID));
      }
      if (complete == false)
      {
         json_decref(corners);
         continue;
      }
      KeyText(key, it.GetKey());
      (void) json_object_set_new_nocheck(jSets, key, corners);
   }
   (void) json_object_set_new_nocheck(root, "sets", jSets);

   // Sorted as signed 64-bit numbers, the links come in ascending order of their source node,
   // as the nodes did: one walk along both finds each link's "links" object.
   const bool haveNodeLinks = (nodeLinks.GetNumItems() == nodes.GetNumItems());
   HashtableIterator<int32, Ref<zarn::ZarnSpaceNode>> nodeIt(nodes, HTIT_FLAG_NOREGISTER);
   uint32 nodeIdx = 0;
   for (HashtableIterator<int64, Ref<zarn::ZarnSpaceLink>> it(links, HTIT_FLAG_NOREGISTER); it.HasData(); it++)
   {
      const zarn::ZarnSpaceLink* l = it.GetValue()();
      if (l == nullptr) continue;
      const uint64 k       = (uint64) it.GetKey();
      const int32 sourceID = (int32) (uint32) (k >> 32);

      json_t* jLinks = nullptr;
      if (haveNodeLinks)
      {
         while ((nodeIt.HasData()) && (nodeIt.GetKey() < sourceID))
         {
            nodeIt++;
            nodeIdx++;
         }
         if ((nodeIt.HasData()) && (nodeIt.GetKey() == sourceID)) jLinks = nodeLinks[nodeIdx];
      }
      else
      {
         char srcKey[16];
         KeyText(srcKey, sourceID);
         jLinks = json_object_get(json_object_get(jNodes, srcKey), "links");
      }

      // A link whose source node is not in the map has no "links" object: the set frees it.
      json_t* jLink = json_object();
      (void) json_object_set_new_nocheck(jLink, "targetnode", json_integer((json_int_t) l->GetTargetSpeakerID()));
      (void) json_object_set_new_nocheck(jLink, "weight", json_real((double) l->GetWeight()));
      KeyText(key, (int32) (uint32) (k & 0xFFFFFFFFu));
      (void) json_object_set_new_nocheck(jLinks, key, jLink);
   }
}

int DumpJsonToFd(const json_t* root, int fd, size_t flags)
{
   // A stream of our own on a copy of (fd): its buffer gathers jansson's small pieces into large
   // writes, and closing it leaves the caller's descriptor open.
   static const size_t HARLOX_DUMP_BUFFER_BYTES = 64 * 1024;
   char* buf                                    = new (std::nothrow) char[HARLOX_DUMP_BUFFER_BYTES];
   if (buf == nullptr)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return -1;
   }
   const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
   FILE* f        = (copy >= 0) ? fdopen(copy, "w") : nullptr;
   if (f == nullptr)
   {
      if (copy >= 0) (void) close(copy);
      delete[] buf;
      return -1;
   }
   (void) setvbuf(f, buf, _IOFBF, HARLOX_DUMP_BUFFER_BYTES);
   (void) __fsetlocking(f, FSETLOCKING_BYCALLER);  // no other thread sees this stream
   int ret = json_dumpf(root, f, flags);
   if (fclose(f) != 0) ret = -1;
   delete[] buf;
   return ret;
}

void LoadInJsonFromTables(json_t* root, HarloxNodeTable nodes, HarloxTrisetTable trisets, HarloxLinkTable links)
{
   nodes.SortByKey();
   trisets.SortByKey();
   links.SortByKey();
   LoadInJsonFromSortedTables(root, nodes, trisets, links);
}

// Whether the table's iteration order is already the one SortByKey() would give.
template <class KeyType, class ValueType> static bool IsSortedByKey(const Hashtable<KeyType, ValueType>& table)
{
   const CompareFunctor<KeyType> cf;
   const KeyType* prev = nullptr;
   for (HashtableIterator<KeyType, ValueType> it(table, HTIT_FLAG_NOREGISTER); it.HasData(); it++)
   {
      if ((prev) && (cf.Compare(*prev, it.GetKey(), nullptr) >= 0)) return false;
      prev = &it.GetKey();
   }
   return true;
}

// The watcher's own table when it is in key order already (a map is usually stored that way),
// else a sorted copy of it in (copy).
template <class TableType> static const TableType& SortedTable(const TableType& table, TableType& copy)
{
   if (IsSortedByKey(table)) return table;
   copy = table;
   copy.SortByKey();
   return copy;
}

void LoadInJsonFromWatcher(json_t* root, zarn::VexoplanWatcher& watcher)
{
   HarloxNodeTable nodes;
   HarloxTrisetTable trisets;
   HarloxLinkTable links;
   LoadInJsonFromSortedTables(root, SortedTable(watcher.GetVexoplanNodeTable(), nodes),
                              SortedTable(watcher.GetVexoplanTrisetTable(), trisets),
                              SortedTable(watcher.GetVexoplanLinkTable(), links));
}

// ---- trajectories ----

MessageRef LoadTrajectoryFromProjectFile(const String& filePath, uint32 trajID, MessageRef& retIndex)
{
   MessageRef project = LoadProjectMessageFromFile(filePath);
   if (project() == nullptr) return MessageRef();
   retIndex = GetSubMessageByPath(*project(), String("project/kids/traj/kids/%1/index").Arg(trajID, "%u"));
   return GetSubMessageByPath(*project(), String("project/kids/traj/kids/%1/kids").Arg(trajID, "%u"));
}

void LoadTrajDataIntoWatcherAux(const String& path, const Message& message, zarn::TrajectoryWatcher& watcher)
{
   ReplayRecordsIntoSubscriber(path, message, watcher, HARLOX_MAX_REPLAY_DEPTH);
}

void LoadTrajNodeIndexIntoWatcherAux(const String& path, const Message& index, zarn::TrajectoryWatcher& watcher)
{
   const String* key;
   for (uint32 i = 0; index.FindString("!SnKy", i, key) == STATUS_OK; i++)
      watcher.NodeIndexEntryInserted(path, i, *key);
}

void LoadTrajDataIntoWatcher(const Message& records, const Message& index, zarn::TrajectoryWatcher& watcher,
                             uint32 trajID)
{
   const String prefix = String("default/traj/%1").Arg(trajID, "%u");
   watcher.AutomationUpdateBatchBeginning();
   LoadTrajDataIntoWatcherAux(prefix, records, watcher);
   LoadTrajNodeIndexIntoWatcherAux(prefix, index, watcher);
   watcher.AutomationUpdateBatchEnding();
}

bool LoadTrajProjectFile(zarn::TrajectoryWatcher& watcher, const char* filePath, uint32 trajID)
{
   const String path(filePath);
   MessageRef index;
   MessageRef records = LoadTrajectoryFromProjectFile(path, trajID, index);
   if ((records() == nullptr) || (index() == nullptr)) return false;
   LoadTrajDataIntoWatcher(*records(), *index(), watcher, trajID);
   return true;
}

void LoadInJsonFromTrajectory(json_t* root, const zarn::TrajectoryWatcher& watcher)
{
   json_t* points = json_array();
   const zarn::TrajectoryPointTable table(watcher.GetTrajectoryNodes());
   for (HashtableIterator<int32, Ref<zarn::ZarnTrajectoryNode>> it(table); it.HasData(); it++)
   {
      const zarn::ZarnTrajectoryNode* p = it.GetValue()();
      if (p == nullptr) continue;
      json_t* jp = json_object();
      (void) json_object_set_new_nocheck(jp, "x", json_real((double) p->GetPosition().x()));
      (void) json_object_set_new_nocheck(jp, "y", json_real((double) p->GetPosition().y()));
      (void) json_object_set_new_nocheck(jp, "duration", json_real((double) (uint32) (p->GetDuration() / 1000000)));
      (void) json_array_append_new(points, jp);
   }
   (void) json_object_set_new_nocheck(root, "trajectory", points);
}

// ---- the external's lifetime ----

// Built by this file's static initialisation and kept until the host unloads us.
plovex::CompleteSetupSystem css(false);
