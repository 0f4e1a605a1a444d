// Builds sound-system project files (compressed, flattened message trees) for
// tests, benchmarks and the demo, so none of them needs a checked-in binary.
// Header-only on purpose: the benchmark and fuzz programs include it directly.
#ifndef HARLOX_TOOLS_PROJECTBUILDER_H
#define HARLOX_TOOLS_PROJECTBUILDER_H

#include <stdio.h>
#include <unordered_set>
#include <vector>

#include "message/Message.h"
#include "support/Point.h"
#include "util/ByteBuffer.h"
#include "util/String.h"
#include "zlib/ZLibUtilityFunctions.h"

namespace projectmaker {

using plovex::int16;
using plovex::int32;
using plovex::int64;
using plovex::uint8;
using plovex::uint32;
using plovex::uint64;
using plovex::Message;
using plovex::MessageRef;
using plovex::String;

static const uint32 TYPE_CODE_MAP        = 0x64626F67;  // "dbog"
static const uint32 TYPE_CODE_NODE       = 0x64626F68;  // "dboh"
static const uint32 TYPE_CODE_TRISET     = 0x64626F69;  // "dboi"
static const uint32 TYPE_CODE_LINK       = 0x64626F6F;  // "dboo"
static const uint32 TYPE_CODE_TRAJ_POINT = 0x7472706E;  // "trpn", our trajectory point records

struct LinkSpec
{
   int32 id;
   int32 type;
   int32 target;
   float weight;
};

struct NodeSpec
{
   int32 id;
   float x, y;
   int32 type;
   int16 outputCategory;
   int16 output;
   float attenuation;  // dB
   std::vector<LinkSpec> links;
};

struct SetSpec
{
   int32 id;
   int32 a, b, c;
};

struct MapSpec
{
   uint32 id;
   const char* name;
   std::vector<NodeSpec> nodes;
   std::vector<SetSpec> sets;
};

struct TrajPointSpec
{
   int32 key;
   float x, y;
   uint64 durationMicros;
};

struct TrajSpec
{
   uint32 id;
   std::vector<TrajPointSpec> points;
   bool withIndex;
};

inline NodeSpec Node(int32 id, float x, float y, int32 type, int16 output, float atnDB)
{
   NodeSpec n;
   n.id             = id;
   n.x              = x;
   n.y              = y;
   n.type           = type;
   n.outputCategory = (int16) 0x800B;
   n.output         = output;
   n.attenuation    = atnDB;
   return n;
}

// ---- archives of single records, written the way the show database writes them ----

inline MessageRef NodeArchive(const NodeSpec& n)
{
   MessageRef m = plovex::GetMessageFromPool(TYPE_CODE_NODE);
   if (m() == nullptr) return m;
   if (n.attenuation != 0.0f) (void) m()->AddFloat("sn_atn", n.attenuation);
   if ((n.x != 0.0f) || (n.y != 0.0f)) (void) m()->AddPoint("sn_pos", plovex::Point(n.x, n.y));
   if (n.type != 1) (void) m()->AddInt32("sn_type", n.type);
   if (n.outputCategory != (int16) 0x800B) (void) m()->AddInt16("sn_ocat", n.outputCategory);
   if (n.output != -1) (void) m()->AddInt16("sn_out", n.output);
   return m;
}

inline MessageRef LinkArchive(const LinkSpec& l)
{
   MessageRef m = plovex::GetMessageFromPool(TYPE_CODE_LINK);
   if (m() == nullptr) return m;
   if (l.type != 0) (void) m()->AddInt32("sl_typ", l.type);
   if (l.target != -1) (void) m()->AddInt32("sl_trg", l.target);
   if (l.weight != 1.0f) (void) m()->AddFloat("sl_wgt", l.weight);
   return m;
}

inline MessageRef TrisetArchive(const SetSpec& s)
{
   MessageRef m = plovex::GetMessageFromPool(TYPE_CODE_TRISET);
   if (m() == nullptr) return m;
   (void) m()->AddInt32("ts_n", s.a);
   (void) m()->AddInt32("ts_n", s.b);
   (void) m()->AddInt32("ts_n", s.c);
   return m;
}

inline MessageRef TrajPointArchive(const TrajPointSpec& p)
{
   MessageRef m = plovex::GetMessageFromPool(TYPE_CODE_TRAJ_POINT);
   if (m() == nullptr) return m;
   (void) m()->AddPoint("tn_pos", plovex::Point(p.x, p.y));
   (void) m()->AddInt64("tn_dur", (int64) p.durationMicros);
   return m;
}

// ---- the tree: a node is a message with an optional "data" record and its children under "kids" ----

inline MessageRef TreeNode(const MessageRef& data)
{
   MessageRef m = plovex::GetMessageFromPool();
   if ((m()) && (data())) (void) m()->AddMessage("data", data);
   return m;
}

// The message under (node)'s "kids", made on first use.
inline MessageRef Kids(Message& node)
{
   MessageRef k = node.GetMessage("kids");
   if (k() == nullptr)
   {
      k = plovex::GetMessageFromPool();
      if (k()) (void) node.AddMessage("kids", k);
   }
   return k;
}

inline MessageRef AddChild(Message& parent, const String& key, const MessageRef& data)
{
   MessageRef child = TreeNode(data);
   MessageRef k     = Kids(parent);
   if ((child()) && (k())) (void) k()->AddMessage(key, child);
   return child;
}

inline String Dec(int64 v)
{
   char buf[32];
   snprintf(buf, sizeof(buf), "%lli", (long long) v);
   return buf;
}

inline void AddMapTo(Message& mapsNode, const MapSpec& map)
{
   MessageRef mapRecord = plovex::GetMessageFromPool(TYPE_CODE_MAP);
   if ((mapRecord()) && (map.name)) (void) mapRecord()->AddString("o_name", map.name);
   MessageRef mapNode = AddChild(mapsNode, Dec(map.id), mapRecord);
   if (mapNode() == nullptr) return;

   MessageRef nodes = AddChild(*mapNode(), "nodes", MessageRef());
   MessageRef sets  = AddChild(*mapNode(), "sets", MessageRef());
   if ((nodes() == nullptr) || (sets() == nullptr)) return;
   (void) Kids(*nodes());  // an empty map still has its "kids" levels
   (void) Kids(*sets());
   for (size_t i = 0; i < map.nodes.size(); i++)
   {
      const NodeSpec& n   = map.nodes[i];
      MessageRef nodeNode = AddChild(*nodes(), Dec(n.id), NodeArchive(n));
      if (nodeNode() == nullptr) continue;
      for (size_t j = 0; j < n.links.size(); j++)
         (void) AddChild(*nodeNode(), Dec(n.links[j].id), LinkArchive(n.links[j]));
   }
   for (size_t i = 0; i < map.sets.size(); i++)
      (void) AddChild(*sets(), Dec(map.sets[i].id), TrisetArchive(map.sets[i]));
}

inline void AddTrajTo(Message& trajNode, const TrajSpec& traj)
{
   MessageRef t = AddChild(trajNode, Dec(traj.id), MessageRef());
   if (t() == nullptr) return;
   (void) Kids(*t());
   for (size_t i = 0; i < traj.points.size(); i++)
      (void) AddChild(*t(), Dec(traj.points[i].key), TrajPointArchive(traj.points[i]));
   if (traj.withIndex)
   {
      MessageRef index = plovex::GetMessageFromPool();
      if (index() == nullptr) return;
      for (size_t i = 0; i < traj.points.size(); i++) (void) index()->AddString("!SnKy", Dec(traj.points[i].key));
      (void) t()->AddMessage("index", index);
   }
}

// The whole project tree: project/kids/maps/kids/<m>/..., project/kids/traj/kids/<t>/...
inline MessageRef BuildProject(const std::vector<MapSpec>& maps,
                               const std::vector<TrajSpec>& trajs = std::vector<TrajSpec>())
{
   MessageRef root = plovex::GetMessageFromPool();
   if (root() == nullptr) return root;
   MessageRef project = plovex::GetMessageFromPool();
   if (project() == nullptr) return MessageRef();
   (void) root()->AddMessage("project", project);
   MessageRef mapsNode = AddChild(*project(), "maps", MessageRef());
   if (mapsNode() == nullptr) return MessageRef();
   (void) Kids(*mapsNode());
   for (size_t i = 0; i < maps.size(); i++) AddMapTo(*mapsNode(), maps[i]);
   if (trajs.empty() == false)
   {
      MessageRef trajNode = AddChild(*project(), "traj", MessageRef());
      if (trajNode() == nullptr) return MessageRef();
      for (size_t i = 0; i < trajs.size(); i++) AddTrajTo(*trajNode(), trajs[i]);
   }
   return root;
}

// Flattened and compressed into the project-file format.
inline plovex::ByteBufferRef CompressMessage(const Message& msg, int level = 6)
{
   plovex::ByteBufferRef flat = msg.FlattenToByteBuffer();
   if (flat() == nullptr) return flat;
   return plovex::DeflateByteBuffer(*flat(), level);
}

inline bool WriteBytes(const char* path, const uint8* bytes, uint32 numBytes)
{
   FILE* f = fopen(path, "wb");
   if (f == nullptr) return false;
   const bool ok = (fwrite(bytes, 1, numBytes, f) == numBytes);
   return (fclose(f) == 0) && (ok);
}

inline bool WriteProject(const char* path, const Message& project, int level = 6)
{
   plovex::ByteBufferRef buf = CompressMessage(project, level);
   return (buf()) && (WriteBytes(path, buf()->GetBuffer(), buf()->GetNumBytes()));
}

// ---- maps worth having ----

// Three nodes, one link, one triset: node 1 at 0 dB, node 2 at -6 dB with y 0.1,
// node 10 muted (-90 dB) without an output and with link 0 to node 1, triset 3.
inline MapSpec ExampleMap(uint32 id)
{
   MapSpec m;
   m.id   = id;
   m.name = "example";
   m.nodes.push_back(Node(1, 0.0f, 1.5f, 1, 0, 0.0f));
   m.nodes.push_back(Node(2, -1.0f, 0.1f, 1, 1, -6.0f));
   NodeSpec n10 = Node(10, 0.5f, 0.0f, 0, -1, -90.0f);
   LinkSpec l   = {0, 0, 1, 0.5f};
   n10.links.push_back(l);
   m.nodes.push_back(n10);
   SetSpec s = {3, 1, 2, 10};
   m.sets.push_back(s);
   return m;
}

// A ring of (numSpeakers) speakers around a virtual centre node, a triangle fan
// over it, and a subwoofer fed from the centre through links.
inline MapSpec RingMap(uint32 id, uint32 numSpeakers)
{
   MapSpec m;
   m.id            = id;
   m.name          = "ring";
   NodeSpec centre = Node(0, 0.0f, 0.0f, 2, -1, 0.0f);
   for (uint32 i = 0; i < numSpeakers; i++)
   {
      LinkSpec l = {(int32) i, 0, (int32) (i + 1), 1.0f / (float) numSpeakers};
      centre.links.push_back(l);
   }
   m.nodes.push_back(centre);
   for (uint32 i = 0; i < numSpeakers; i++)
   {
      // Positions on the unit circle, rounded to millimetres so the text stays short.
      const double a = 6.283185307179586 * (double) i / (double) numSpeakers;
      const float x  = (float) ((double) (long) (1000.0 * __builtin_sin(a)) / 1000.0);
      const float y  = (float) ((double) (long) (1000.0 * __builtin_cos(a)) / 1000.0);
      m.nodes.push_back(Node((int32) (i + 1), x, y, 1, (int16) i, (i % 2) ? -3.0f : 0.0f));
   }
   NodeSpec sub       = Node((int32) (numSpeakers + 1), 0.0f, -0.2f, 3, (int16) numSpeakers, -6.0f);
   sub.outputCategory = (int16) 0x800C;
   m.nodes.push_back(sub);
   for (uint32 i = 0; i < numSpeakers; i++)
   {
      SetSpec s = {(int32) i, 0, (int32) (i + 1), (int32) (((i + 1) % numSpeakers) + 1)};
      m.sets.push_back(s);
   }
   return m;
}

// A large map for timing: (numNodes) nodes on a grid, (numLinks) links spread
// over them, two trisets per grid cell.
inline MapSpec GridMap(uint32 id, uint32 numNodes, uint32 numLinks)
{
   MapSpec m;
   m.id        = id;
   m.name      = "grid";
   uint32 side = 1;
   while (side * side < numNodes) side++;
   m.nodes.reserve(numNodes);
   for (uint32 i = 0; i < numNodes; i++)
   {
      NodeSpec n = Node((int32) i, (float) (i % side) * 0.25f, (float) (i / side) * 0.25f, (int32) (i % 5),
                        (int16) (i % 64), -(float) (i % 97));
      m.nodes.push_back(n);
   }
   for (uint32 j = 0; j < numLinks; j++)
   {
      const uint32 src = j % numNodes;
      LinkSpec l       = {(int32) (j / numNodes), (int32) (j % 2), (int32) ((src * 7 + 1) % numNodes),
                          0.125f * (float) (1 + (j % 8))};
      m.nodes[src].links.push_back(l);
   }
   int32 setID = 0;
   for (uint32 r = 0; r + 1 < side; r++)
   {
      for (uint32 c = 0; c + 1 < side; c++)
      {
         const int32 a = (int32) (r * side + c), b = a + 1, d = (int32) ((r + 1) * side + c), e = d + 1;
         if ((uint32) e >= numNodes) continue;
         SetSpec s1 = {setID++, a, b, d};
         SetSpec s2 = {setID++, b, e, d};
         m.sets.push_back(s1);
         m.sets.push_back(s2);
      }
   }
   return m;
}

// The int32 whose seed-0 MurmurHash2 (the hash tables' hash when their seed is 0) is (h): the
// steps of the 4-byte hash, undone.
inline int32 KeyWithSeedZeroHash(uint32 h)
{
   const uint32 M = 0x5bd1e995u, MInv = 0xe59b19bdu;  // M * MInv == 1 (mod 2^32)
   h ^= h >> 15;
   h ^= h >> 30;
   h *= MInv;
   h ^= h >> 13;
   h ^= h >> 26;
   uint32 k = h ^ (4u * M);
   k *= MInv;
   k ^= k >> 24;
   k *= MInv;
   return (int32) k;
}

// (numNodes) speakers whose IDs are picked by a hostile hand: with seed-0 tables every one of
// them lands in the same bucket of a node table of (numNodes) slots, the size the loader gives
// it for that many nodes (their hashes are multiples of the count).
inline MapSpec CollidingIDMap(uint32 id, uint32 numNodes)
{
   MapSpec m;
   m.id   = id;
   m.name = "colliding";
   m.nodes.reserve(numNodes);
   for (uint32 i = 0; i < numNodes; i++)
      m.nodes.push_back(Node(KeyWithSeedZeroHash((i + 1) * numNodes), (float) (i % 200), (float) (i / 200), 1,
                             (int16) (i % 64), 0.0f));
   return m;
}

// The same count of speakers under distinct IDs from a fixed pseudo-random sequence.
inline MapSpec RandomIDMap(uint32 id, uint32 numNodes)
{
   MapSpec m;
   m.id   = id;
   m.name = "random";
   m.nodes.reserve(numNodes);
   std::unordered_set<int32> used;
   uint64 x = 0x9E3779B97F4A7C15ull;
   for (uint32 i = 0; i < numNodes;)
   {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      const int32 nodeID = (int32) (uint32) x;
      if (used.insert(nodeID).second == false) continue;
      m.nodes.push_back(Node(nodeID, (float) (i % 200), (float) (i / 200), 1, (int16) (i % 64), 0.0f));
      i++;
   }
   return m;
}

}  // namespace projectmaker

#endif
