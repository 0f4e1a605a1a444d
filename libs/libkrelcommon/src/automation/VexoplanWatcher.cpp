#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "automation/VexoplanWatcher.h"
#include "automation/VexoplanWatcherHolder.h"
#include "regex/PathMatcher.h"
#include "util/Logging.h"
#include "util/ParseID.h"

namespace zarn {

using plovex::ConstQueryFilterRef;
using plovex::Hashtable;
using plovex::Message;
using plovex::MessageRef;
using plovex::Point;
using plovex::Queue;
using plovex::Ref;
using plovex::String;
using plovex::Void;

static const String _none("none");

static const String& GetDefaultTrisetName()
{
   static const String _default("default");
   return _default;
}

const String& GetVexoplanNoneString()
{
   return _none;
}

bool IsDebugFlagEnabled(const char* flagName, Message* optArgs)
{
   (void) flagName;
   (void) optArgs;
   return false;
}

float DB20ToLIN(float dB)
{
   return (dB <= -90.0f) ? 0.0f : (float) pow(10.0, (double) (dB / 20.0f));
}

// Twice the signed area of the triangle; positive when the corners run counter-clockwise.
static float ComputeArea(const Point& p0, const Point& p1, const Point& p2)
{
   return p0.x() * (p1.y() - p2.y()) + p1.x() * (p2.y() - p0.y()) + p2.x() * (p0.y() - p1.y());
}

static float _barycentricRaisePowerFactor = -1.0f;  // negative until first asked for

static float GetBarycentricRaisePowerFactor()
{
   if (_barycentricRaisePowerFactor < 0.0f)
   {
      _barycentricRaisePowerFactor = 1.0f;
      Message args;
      if (IsDebugFlagEnabled("bary_power", &args))
      {
         const char* s;
         if (args.FindString("bary_power", s) == STATUS_OK)
         {
            const float f                = (float) atof(s);
            _barycentricRaisePowerFactor = (f > 0.0f) ? f : 0.0f;
         }
         printf("Using custom bary_power value %f\n", _barycentricRaisePowerFactor);
      }
   }
   return _barycentricRaisePowerFactor;
}

// Paths may come with one leading "/" (the depth count skips it); the clauses are taken after it
// too, so both count the same clauses.
static const char* SkipLeadingSlash(const char* path)
{
   return (path[0] == '/') ? (path + 1) : path;
}

template <class KeyType, class ObjectType>
static StatusCode UpdateEntry(const KeyType& key, Hashtable<KeyType, Ref<ObjectType>>& table, const MessageRef& record,
                              const char* typeName)
{
   if (record() == nullptr) return table.Remove(key);

   // One lookup for both cases: a new object is put only once it took its archive
   bool wasPresent       = false;
   bool madeOK           = false;
   Ref<ObjectType>* slot = table.GetOrPutWith(
      key,
      [&](Ref<ObjectType>& value) {
         ObjectType* obj = plovex::PlovexNew<ObjectType>();
         if (obj == nullptr)
         {
            PLOVEX_WARN_OUT_OF_MEMORY;
            return false;
         }
         value  = Ref<ObjectType>(obj);
         madeOK = (obj->SetFromArchive(*record()) == STATUS_OK);
         return madeOK;
      },
      &wasPresent);

   bool ok;
   if (wasPresent) ok = ((*slot)()->SetFromArchive(*record()) == STATUS_OK);  // changed in place: every holder sees it
   else ok = ((slot != nullptr) && (madeOK));

   if (ok) return STATUS_OK;
   plovex::LogTime(plovex::LOG_LEVEL_ERRORS, "VexoplanWatcher:  Error storing %s #%i\n", typeName,
                   (int) (int32) (uint32) (plovex::uint64) key);
   return STATUS_ERROR;
}

template <class KeyType, class ObjectType>
static void PrintTable(const char* title, const Hashtable<KeyType, Ref<ObjectType>>& table)
{
   for (auto it = table.GetIterator(); it.HasData(); it++)
   {
      printf("  %s ID=%u: ", title, (unsigned) (uint32) (plovex::uint64) it.GetKey());
      it.GetValue()()->PrintToStream();
   }
}

template <class KeyType, class ObjectType>
static uint32 CalculateTableChecksum(const Hashtable<KeyType, Ref<ObjectType>>& table)
{
   uint32 sum = 0;
   table.ForEachPair([&sum](const KeyType& key, const Ref<ObjectType>& value) {
      sum += (uint32) (plovex::uint64) key + value()->CalculateChecksum();
   });
   return sum;
}

StatusCode VexoplanWatcher::LinkMetaData::AddLink(int32 linkID, float weight)
{
   if (_linkIDs.AddTail(linkID) != STATUS_OK) return STATUS_ERROR;
   _weightSum += weight;
   return STATUS_OK;
}

VexoplanWatcher::LookupResult::LookupResult()
   : _position(0.0f, 0.0f)
   , _divergence(0.0f)
   , _trisetID(-1)
{
   _baryc[0] = _baryc[1] = _baryc[2] = -1.0f;
}

VexoplanWatcher::LookupResult::LookupResult(const Point& position, float divergence, float b0, float b1, float b2,
                                            int32 trisetID)
   : _position(position)
   , _divergence(divergence)
   , _trisetID(trisetID)
{
   _baryc[0] = b0;
   _baryc[1] = b1;
   _baryc[2] = b2;
}

StatusCode VexoplanWatcher::LookupResult::AddLinearValueAux(Hashtable<int16, float>& table, int16 number, float value)
{
   float* v = table.GetOrPut(number, 0.0f);
   if (v == nullptr) return STATUS_ERROR;
   *v += value;
   return STATUS_OK;
}

void VexoplanWatcher::LookupResult::CookValuesAux(Hashtable<int16, float>& table)
{
   for (auto it = table.GetIterator(); it.HasData(); it++)
   {
      float& v = it.GetValue();
      v        = sqrtf((v > 0.0f) ? v : 0.0f);
   }
}

VexoplanWatcher::TrisetNameLookupResult::TrisetNameLookupResult(const Point& position, const String& trisetName,
                                                                float b0, float b1, float b2, int32 trisetID)
   : _position(position)
   , _trisetName(trisetName)
   , _trisetID(trisetID)
{
   _baryc[0] = b0;
   _baryc[1] = b1;
   _baryc[2] = b2;
}

VexoplanWatcher::VexoplanWatcher(uint32 vexoplanID, IAutomationUpdateGateway* optGateway)
   : IAutomationSubscriber(optGateway)
   , _vexoplanID(vexoplanID)
   , _metaDataChanged(false)
   , _nodesChanged(false)
   , _linksChanged(false)
{
   for (uint32 i = 0; i < NUM_COUNTED_NODE_TYPES; i++) _nodeTypeCounts[i] = 0;

   if (optGateway)
   {
      const String prefix          = String("default/maps/%1/").Arg(vexoplanID, "%u");
      IAutomationUpdateGateway* gw = GetAutomationGateway();
      gw->BeginGatewayOperationBatch(nullptr);
      if (gw->AddAutomationSubscription(prefix + "nodes/*", ConstQueryFilterRef(), this, false) != STATUS_OK)
         plovex::LogTime(plovex::LOG_LEVEL_ERRORS, "VexoplanWatcher could not subscribe to nodes of map #%i!\n",
                         (int) vexoplanID);
      if (gw->AddAutomationSubscription(prefix + "nodes/*/*", ConstQueryFilterRef(), this, false) != STATUS_OK)
         plovex::LogTime(plovex::LOG_LEVEL_ERRORS, "VexoplanWatcher could not subscribe to links of map #%i!\n",
                         (int) vexoplanID);
      if (gw->AddAutomationSubscription(prefix + "sets/*", ConstQueryFilterRef(), this, false) != STATUS_OK)
         plovex::LogTime(plovex::LOG_LEVEL_ERRORS, "VexoplanWatcher could not subscribe to trisets of map #%i!\n",
                         (int) vexoplanID);
      gw->EndGatewayOperationBatch(nullptr);
   }
}

VexoplanWatcher::~VexoplanWatcher()
{
   // The tables go first, then the subscriber side leaves its gateway
   _nodes.Clear(true);
   _trisets.Clear(true);
   _links.Clear(true);
}

void VexoplanWatcher::AutomationEntryUpdated(const String& path, const MessageRef& record)
{
   const char* p = path();
   if (strstr(p, "nodes") != nullptr)
   {
      const char* rel = SkipLeadingSlash(p);
      switch (plovex::GetPathDepth(p))
      {
      case 5:  // default/maps/<m>/nodes/<node>
      {
         const int32 nodeID = ParseInt32IDFromText(plovex::GetPathClause(4, rel));
         if (UpdateEntry(nodeID, _nodes, record, "node") == STATUS_OK) _nodesChanged = _metaDataChanged = true;
      }
      break;

      case 6:  // default/maps/<m>/nodes/<node>/<link>
      {
         const int32 nodeID = ParseInt32IDFromText(plovex::GetPathClause(4, rel));
         const int32 linkID = ParseInt32IDFromText(plovex::GetPathClause(5, rel));
         if (UpdateEntry(MakeLinkKey(nodeID, linkID), _links, record, "link") == STATUS_OK)
            _linksChanged = _metaDataChanged = true;
      }
      break;

      default:
         // not a shape we keep
         break;
      }
   }
   else if (strstr(p, "sets") != nullptr)
   {
      // A final "/" ends no clause (as for nodes): "sets/5/" is triset 5, not triset 0
      const char* end = p + strlen(p);
      if ((end > p) && (end[-1] == '/')) end--;
      const char* lastSlash = nullptr;
      for (const char* q = p; q < end; q++)
         if (*q == '/') lastSlash = q;
      const int32 trisetID = ParseInt32IDFromText(lastSlash ? (lastSlash + 1) : p);
      if (UpdateEntry(trisetID, _trisets, record, "triset") == STATUS_OK) _metaDataChanged = true;
   }
}

void VexoplanWatcher::AutomationUpdateBatchEnding()
{
   EnsureMetaDataUpdated();
}

void VexoplanWatcher::AutomationGatewayConnectionStateChanged()
{
   _metaDataChanged = false;
   _nodes.Clear();
   _trisets.Clear();
   _links.Clear();
   _matrixRowCache.Clear();
   _trisetNameCache.Clear();
   _nodesChanged = _linksChanged = true;
   EnsureMetaDataUpdated();
}

Hashtable<int32, Void> VexoplanWatcher::GetVexoplanSpeakerOutputs() const
{
   Hashtable<int32, Void> ret;
   for (auto it = _nodes.GetIterator(); it.HasData(); it++)
   {
      const ZarnSpaceNode* n = it.GetValue()();
      if ((n->IsAssociatedWithSpeaker()) && (n->GetOutput() >= 0)) (void) ret.PutWithDefault((int32) n->GetOutput());
   }
   return ret;
}

void VexoplanWatcher::EnsureMetaDataUpdated() const
{
   if (_nodesChanged)
   {
      _nodesChanged = false;
      for (uint32 i = 0; i < NUM_COUNTED_NODE_TYPES; i++) _nodeTypeCounts[i] = 0;
      _nodes.ForEachPair([this](int32, const ZarnSpaceNodeRef& node) {
         const int32 t = node()->GetNodeType();
         if ((t >= 0) && (t < NUM_COUNTED_NODE_TYPES)) _nodeTypeCounts[t]++;
      });
   }

   if (_linksChanged)
   {
      _linksChanged = false;
      _feedLinkMetaData.Clear();
      _pullLinkMetaData.Clear();
      // Only the metadata tables change in here, never the link table being walked
      _links.ForEachPair([this](int64 key, const ZarnSpaceLinkRef& ref) {
         const ZarnSpaceLink* link = ref();
         Hashtable<int32, LinkMetaData>* table;
         switch (link->GetType())
         {
         case ZARN_LINK_TYPE_FEED: table = &_feedLinkMetaData; break;
         case ZARN_LINK_TYPE_PULL: table = &_pullLinkMetaData; break;
         default: table = nullptr; break;
         }
         if (table == nullptr) return;

         LinkMetaData* md = table->GetOrPut(GetNodeIDFromLinkKey(key), plovex::GetDefaultObjectForType<LinkMetaData>());
         if (md) (void) md->AddLink(GetLinkIDFromLinkKey(key), link->GetWeight());
      });
   }

   if (_metaDataChanged)
   {
      _metaDataChanged = false;
      _matrixRowCache.Clear();
      _trisetNameCache.Clear();
      for (auto it = _holders.GetIterator(); it.HasData(); it++)
         static_cast<IVexoplanChangeWatcher*>(it.GetKey())->VexoplanChanged();
   }
}

StatusCode VexoplanWatcher::RegisterHolder(VexoplanWatcherHolder* holder)
{
   return _holders.PutWithDefault(holder);
}

StatusCode VexoplanWatcher::UnregisterHolder(VexoplanWatcherHolder* holder)
{
   return _holders.Remove(holder);
}

StatusCode VexoplanWatcher::CopyVexoplanContentsFrom(const VexoplanWatcher& rhs)
{
   if ((_nodes.CopyFrom(rhs._nodes, true) != STATUS_OK) || (_trisets.CopyFrom(rhs._trisets, true) != STATUS_OK) ||
       (_links.CopyFrom(rhs._links, true) != STATUS_OK))
      return STATUS_ERROR;

   _linksChanged = rhs._linksChanged;
   if ((_linksChanged == false) && ((_feedLinkMetaData.CopyFrom(rhs._feedLinkMetaData, true) != STATUS_OK) ||
                                    (_pullLinkMetaData.CopyFrom(rhs._pullLinkMetaData, true) != STATUS_OK)))
   {
      return STATUS_ERROR;
   }

   _nodesChanged = rhs._nodesChanged;
   if (_nodesChanged == false)
      for (uint32 i = 0; i < NUM_COUNTED_NODE_TYPES; i++) _nodeTypeCounts[i] = rhs._nodeTypeCounts[i];

   _matrixRowCache.Clear();
   _metaDataChanged = true;
   return STATUS_OK;
}

StatusCode VexoplanWatcher::EnsureTableSizes(uint32 numNodes, uint32 numTrisets, uint32 numLinks)
{
   return ((_nodes.EnsureSize(numNodes) == STATUS_OK) && (_trisets.EnsureSize(numTrisets) == STATUS_OK) &&
           (_links.EnsureSize(numLinks) == STATUS_OK))
             ? STATUS_OK
             : STATUS_ERROR;
}

uint32 VexoplanWatcher::CalculateChecksum() const
{
   return CalculateTableChecksum(_nodes) + CalculateTableChecksum(_trisets) + CalculateTableChecksum(_links);
}

void VexoplanWatcher::PrintToStream() const
{
   PrintTable("SpaceNode", _nodes);
   PrintTable("Triset", _trisets);
   PrintTable("SpaceLink", _links);
}

bool VexoplanWatcher::TrisetContainsPoint(const ZarnTriset& triset, const Point& point, float* optCoordinates) const
{
   const ZarnSpaceNodeRef* n0 = _nodes.Get(triset.GetNodeID(0));
   if (n0 == nullptr) return false;
   const ZarnSpaceNodeRef* n1 = _nodes.Get(triset.GetNodeID(1));
   if (n1 == nullptr) return false;
   const ZarnSpaceNodeRef* n2 = _nodes.Get(triset.GetNodeID(2));
   if (n2 == nullptr) return false;
   const Point& p0 = (*n0)()->GetPosition();
   const Point& p1 = (*n1)()->GetPosition();
   const Point& p2 = (*n2)()->GetPosition();

   const float area = ComputeArea(p0, p1, p2);
   if (area == 0.0f) return false;

   const float tol  = 0.001f;
   const float minX = plovex::plovexMin(p0.x(), plovex::plovexMin(p1.x(), p2.x()));
   const float maxX = plovex::plovexMax(p0.x(), plovex::plovexMax(p1.x(), p2.x()));
   const float minY = plovex::plovexMin(p0.y(), plovex::plovexMin(p1.y(), p2.y()));
   const float maxY = plovex::plovexMax(p0.y(), plovex::plovexMax(p1.y(), p2.y()));
   if (!((minX - tol <= point.x()) && (point.x() <= maxX + tol) && (minY - tol <= point.y()) &&
         (point.y() <= maxY + tol)))
      return false;

   const float k = 1000.0f / area;
   float b[3];
   b[0] = ComputeArea(point, p1, p2) * k;
   b[1] = ComputeArea(p0, point, p2) * k;
   b[2] = 1000.0f - (b[0] + b[1]);
   if (!((b[0] >= -tol) && (b[1] >= -tol) && (b[2] >= -tol))) return false;  // a NaN fails too

   if (optCoordinates)
   {
      static const float _raiseToPower = GetBarycentricRaisePowerFactor();
      if (_raiseToPower != 1.0f)
      {
         float sum = 0.0f;
         for (uint32 i = 0; i < 3; i++)
         {
            b[i] = (float) pow((double) (b[i] / 1000.0f), (double) _raiseToPower);
            sum += b[i];
         }
         const float norm = 1000.0f / sum;
         for (uint32 i = 0; i < 3; i++) b[i] *= norm;
      }
      for (uint32 i = 0; i < 3; i++) optCoordinates[i] = b[i];
   }
   return true;
}

void VexoplanWatcher::AddLevelToScratchTable(int32 nodeID, float level) const
{
   float* v = _scratchLevels.GetOrPut(nodeID, 0.0f);
   if (v) *v += level;
}

void VexoplanWatcher::CalculateMatrixRow(LookupResult& result) const
{
   result.ClearResults();
   const ZarnTrisetRef* tr = _trisets.Get(result.GetTrisetID());
   if (tr == nullptr) return;
   const ZarnTriset& triset = *(*tr)();

   // An equal share of the divergence to every speaker (those without an output lose theirs)
   const uint32 numSpeakers = _nodeTypeCounts[ZARN_NODE_TYPE_SPEAKER];
   const float d            = (numSpeakers != 0) ? result.GetDivergence() : 0.0f;
   if (d > 0.0f)
   {
      const float share = (d * 1000.0f) / (float) numSpeakers;
      for (auto it = _nodes.GetIterator(); it.HasData(); it++)
      {
         const ZarnSpaceNode* n = it.GetValue()();
         if ((n->GetNodeType() == ZARN_NODE_TYPE_SPEAKER) && (n->GetOutput() >= 0))
         {
            AddLevelToScratchTable(it.GetKey(), share);
         }
      }
   }

   // Silent corners take their share out of the level of the others
   const ZarnSpaceNode* corners[3];
   float remaining   = 1000.0f;
   uint32 numCorners = 0;
   for (uint32 i = 0; i < 3; i++)
   {
      const ZarnSpaceNodeRef* nr = _nodes.Get(triset.GetNodeID((int) i));
      corners[i]                 = nr ? (*nr)() : nullptr;
      if (corners[i])
      {
         if (corners[i]->GetNodeType() == ZARN_NODE_TYPE_SILENT_CORNER) remaining -= result.GetBarycentricCoordinate(i);
         else numCorners++;
      }
   }

   if (numCorners > 0)
   {
      const float g     = (numCorners >= 3) ? 1.0f : (remaining * 0.001f);
      const float scale = (1.0f - result.GetDivergence()) * g;
      for (uint32 i = 0; i < 3; i++)
      {
         if (corners[i] == nullptr) continue;
         const int32 cornerID = triset.GetNodeID((int) i);
         const float level    = result.GetBarycentricCoordinate(i) * scale;
         switch (corners[i]->GetNodeType())
         {
         case ZARN_NODE_TYPE_SPEAKER: AddLevelToScratchTable(cornerID, level); break;

         case ZARN_NODE_TYPE_VIRTUAL_CORNER: {
            // A virtual corner hands its level on to the targets of its feed links
            const LinkMetaData* md = _feedLinkMetaData.Get(cornerID);
            if ((md) && (md->GetWeightSum() > 0.0f))
            {
               const float per         = level / md->GetWeightSum();
               const Queue<int32>& ids = md->GetLinkIDs();
               for (int32 j = ((int32) ids.GetNumItems()) - 1; j >= 0; j--)
               {
                  const ZarnSpaceLinkRef* lr = _links.Get(MakeLinkKey(cornerID, ids[(uint32) j]));
                  if (lr) AddLevelToScratchTable((*lr)()->GetTargetSpeakerID(), (*lr)()->GetWeight() * per);
               }
            }
         }
         break;

         default:
            // passes nothing on
            break;
         }
      }
   }

   // Pull links bring their target's level into their source
   for (auto it = _pullLinkMetaData.GetIterator(); it.HasData(); it++)
   {
      const int32 sourceID    = it.GetKey();
      const Queue<int32>& ids = it.GetValue().GetLinkIDs();
      for (int32 j = ((int32) ids.GetNumItems()) - 1; j >= 0; j--)
      {
         const ZarnSpaceLinkRef* lr = _links.Get(MakeLinkKey(sourceID, ids[(uint32) j]));
         if (lr == nullptr) continue;
         const float* targetLevel = _scratchLevels.Get((*lr)()->GetTargetSpeakerID());
         if (targetLevel) AddLevelToScratchTable(sourceID, (*targetLevel) * (*lr)()->GetWeight());
      }
   }

   for (auto it = _scratchLevels.GetIterator(); it.HasData(); it++)
   {
      const ZarnSpaceNodeRef* nr = _nodes.Get(it.GetKey());
      if (nr == nullptr) continue;
      const ZarnSpaceNode* n = (*nr)();
      if ((n->IsAssociatedWithSpeaker() == false) || (n->GetOutput() < 0)) continue;

      const float value = (it.GetValue() / 1000.0f) * DB20ToLIN(n->GetAttenuation());
      if (n->GetOutputCategory() == ZARN_OUTPUT_CATEGORY_AUX) (void) result.AddLinearAuxValue(n->GetOutput(), value);
      else (void) result.AddLinearOutputValue(n->GetOutput(), value);
   }

   _scratchLevels.Clear();
   result.CookValues();
}

const VexoplanWatcher::TrisetNameLookupResult*
VexoplanWatcher::GetTrisetNameLookupResult(const Point& position, int16 key, int32 hintTrisetID) const
{
   EnsureMetaDataUpdated();

   const TrisetNameLookupResult* cached = _trisetNameCache.Get(key);
   if ((cached) && (cached->GetPosition() == position)) return cached;

   float b[3];
   const ZarnTrisetRef* hint = _trisets.Get(hintTrisetID);
   if ((hint) && (TrisetContainsPoint(*(*hint)(), position, b)))
   {
      const TrisetNameLookupResult* r = _trisetNameCache.PutAndGet(
         key, TrisetNameLookupResult(position, (*hint)()->GetName(), b[0], b[1], b[2], hintTrisetID));
      if (r) return r;
   }

   for (auto it = _trisets.GetIterator(); it.HasData(); it++)
   {
      const ZarnTriset* t = it.GetValue()();
      if (TrisetContainsPoint(*t, position, b))
      {
         const TrisetNameLookupResult* r = _trisetNameCache.PutAndGet(
            key, TrisetNameLookupResult(position, t->GetName(), b[0], b[1], b[2], it.GetKey()));
         if (r) return r;
      }
   }

   return _trisetNameCache.PutAndGet(key, TrisetNameLookupResult(position, _none, -1.0f, -1.0f, -1.0f, -1));
}

const String& VexoplanWatcher::GetTrisetNameForPosition(const Point& position, int16 key, int32& trisetID) const
{
   const TrisetNameLookupResult* r = GetTrisetNameLookupResult(position, key, trisetID);
   trisetID                        = r ? r->GetTrisetID() : -1;
   if ((r == nullptr) || (r->GetTrisetID() < 0)) return _none;
   return r->GetTrisetName().IsEmpty() ? GetDefaultTrisetName() : r->GetTrisetName();
}

float VexoplanWatcher::GetMatrixLinearValueForPosition(const Point& position, float divergence, int16 outputCategory,
                                                       int16 key, int16 output, int32& trisetID) const
{
   LookupResult* entry = _matrixRowCache.Get(key);
   if ((entry) && ((entry->GetPosition() == position) == false || (entry->GetDivergence() != divergence)))
      entry = nullptr;

   if (entry == nullptr)
   {
      // This may bring the metadata up to date and so empty both caches first
      const TrisetNameLookupResult* r = GetTrisetNameLookupResult(position, key, trisetID);
      if (r)
      {
         const float* b = r->GetBaryc();
         entry = _matrixRowCache.PutAndGet(key, LookupResult(position, divergence, b[0], b[1], b[2], r->GetTrisetID()));

         // -1 is the "no triset holds the position" answer, so a triset stored under -1 must not
         // answer for it; any other negative ID is a triset like the rest
         if ((entry) && (entry->GetTrisetID() != -1)) CalculateMatrixRow(*entry);
      }
      else entry = _matrixRowCache.PutAndGet(key, LookupResult(position, divergence, -1.0f, -1.0f, -1.0f, -1));
   }

   trisetID = entry ? entry->GetTrisetID() : -1;
   if (entry == nullptr) return 0.0f;
   return (outputCategory == ZARN_OUTPUT_CATEGORY_AUX) ? entry->GetLinearValueForAux(output)
                                                       : entry->GetLinearValueForOutput(output);
}

}  // namespace zarn
