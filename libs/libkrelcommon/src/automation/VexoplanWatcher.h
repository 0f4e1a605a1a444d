// VexoplanWatcher: one Vexoplan map in memory, its nodes, links and trisets, fed as automation
// updates (by a gateway, or by the owner calling the subscriber callbacks itself), the metadata
// derived from them, and the panning gains a position gets from the map.
//
// Invariants:
// - Nodes are keyed by node ID, trisets by triset ID, links by MakeLinkKey: the source node in the
//   upper 32 bits, the link ID in the lower, both as raw 32-bit patterns, so negative IDs never collide.
// - A record that arrives under a stored key changes the stored object in place, so every copy of a
//   table sees it.
// - Everything else is derived from the tables and is current only while its flag is clear: the
//   node-type counts (_nodesChanged), each source node's feed and pull link IDs in link-table order
//   with their weight sums (_linksChanged), and both lookup caches (_metaDataChanged; clearing it
//   tells the holders).  Updates only set flags; EnsureMetaDataUpdated rebuilds what they mark.
// - A cached answer holds for its key's exact position (a matrix row also for its exact divergence).
// - Levels are per mille of a triangle until the last step of a matrix row turns each speaker's sum
//   into a gain by a square root; the scratch table that sums them is empty outside CalculateMatrixRow.
// - No locks: every call comes from one thread.
#ifndef ZARN_AUTOMATION_VEXOPLANWATCHER_H
#define ZARN_AUTOMATION_VEXOPLANWATCHER_H

#include "automation/AutomationGateway.h"
#include "db/ZarnSpaceNode.h"
#include "db/ZarnSpaceLink.h"
#include "db/ZarnTriset.h"
#include "util/Hashtable.h"

namespace zarn {

class VexoplanWatcherHolder;

// The link table's key for link (linkID) of node (nodeID).
inline int64 MakeLinkKey(int32 nodeID, int32 linkID)
{
   return (int64) ((((uint64) (uint32) nodeID) << 32) | (uint64) (uint32) linkID);
}
inline int32 GetNodeIDFromLinkKey(int64 key)
{
   return (int32) (uint32) (((uint64) key) >> 32);
}
inline int32 GetLinkIDFromLinkKey(int64 key)
{
   return (int32) (uint32) (uint64) key;
}

// Linear gain of a level in decibels; 0 at -90 dB and below.
float DB20ToLIN(float dB);

// Answers whether a debug flag is switched on, filling (optArgs) with its arguments when it
// is.  Nothing switches any on in this library.
bool IsDebugFlagEnabled(const char* flagName, plovex::Message* optArgs);

class VexoplanWatcher : public IAutomationSubscriber
{
public:
   typedef plovex::Hashtable<int32, ZarnSpaceNodeRef> NodeTable;
   typedef plovex::Hashtable<int32, ZarnTrisetRef> TrisetTable;
   typedef plovex::Hashtable<int64, ZarnSpaceLinkRef> LinkTable;

   // The links of one kind leaving one node, in link-table order, and their total weight.
   class LinkMetaData
   {
   public:
      LinkMetaData()
         : _weightSum(0.0f)
      { /* empty */
      }

      // The weight counts only when the ID could be queued.
      StatusCode AddLink(int32 linkID, float weight);

      float GetWeightSum() const { return _weightSum; }
      const plovex::Queue<int32>& GetLinkIDs() const { return _linkIDs; }

   private:
      float _weightSum;
      plovex::Queue<int32> _linkIDs;
   };

   // One cached matrix row: the query it answers and the per-output gains it got.
   class LookupResult
   {
   public:
      LookupResult();
      LookupResult(const plovex::Point& position, float divergence, float b0, float b1, float b2, int32 trisetID);

      const plovex::Point& GetPosition() const { return _position; }
      float GetDivergence() const { return _divergence; }
      float GetBarycentricCoordinate(uint32 corner) const { return _baryc[corner]; }
      int32 GetTrisetID() const { return _trisetID; }
      float GetLinearValueForAux(int16 aux) const { return _auxValues.GetWithDefault(aux); }
      float GetLinearValueForOutput(int16 output) const { return _outputValues.GetWithDefault(output); }

      void ClearResults()
      {
         _auxValues.Clear();
         _outputValues.Clear();
      }
      StatusCode AddLinearAuxValue(int16 aux, float value) { return AddLinearValueAux(_auxValues, aux, value); }
      StatusCode AddLinearOutputValue(int16 output, float value)
      {
         return AddLinearValueAux(_outputValues, output, value);
      }

      // Every value v becomes sqrt(max(0, v)).
      void CookValues()
      {
         CookValuesAux(_auxValues);
         CookValuesAux(_outputValues);
      }

      const plovex::Hashtable<int16, float>& GetAuxValues() const { return _auxValues; }
      const plovex::Hashtable<int16, float>& GetOutputValues() const { return _outputValues; }

   private:
      static StatusCode AddLinearValueAux(plovex::Hashtable<int16, float>& table, int16 number, float value);
      static void CookValuesAux(plovex::Hashtable<int16, float>& table);

      plovex::Point _position;
      float _divergence;
      float _baryc[3];
      int32 _trisetID;
      plovex::Hashtable<int16, float> _auxValues;
      plovex::Hashtable<int16, float> _outputValues;
   };

   // One cached point-in-triset answer.
   class TrisetNameLookupResult
   {
   public:
      TrisetNameLookupResult()
         : _trisetID(-1)
      {
         _baryc[0] = _baryc[1] = _baryc[2] = -1.0f;
      }
      TrisetNameLookupResult(const plovex::Point& position, const plovex::String& trisetName, float b0, float b1,
                             float b2, int32 trisetID);

      const plovex::Point& GetPosition() const { return _position; }
      const plovex::String& GetTrisetName() const { return _trisetName; }
      int32 GetTrisetID() const { return _trisetID; }
      const float* GetBaryc() const { return _baryc; }

   private:
      plovex::Point _position;
      plovex::String _trisetName;
      int32 _trisetID;
      float _baryc[3];
   };

   // (optGateway) may be NULL: the owner then feeds the watcher through the callbacks itself.
   VexoplanWatcher(uint32 vexoplanID, IAutomationUpdateGateway* optGateway);
   virtual ~VexoplanWatcher();

   virtual void AutomationEntryUpdated(const plovex::String& path, const plovex::MessageRef& record) override;
   virtual void AutomationUpdateBatchEnding() override;
   virtual void AutomationGatewayConnectionStateChanged() override;

   uint32 GetVexoplanID() const { return _vexoplanID; }

   // Copies of the tables, sharing the record objects.
   NodeTable GetVexoplanNodeItems() const { return _nodes; }
   TrisetTable GetVexoplanTrisets() const { return _trisets; }
   LinkTable GetVexoplanLinkItems() const { return _links; }

   // The tables themselves, for readers that only look (valid until the watcher next changes).
   const NodeTable& GetVexoplanNodeTable() const { return _nodes; }
   const TrisetTable& GetVexoplanTrisetTable() const { return _trisets; }
   const LinkTable& GetVexoplanLinkTable() const { return _links; }

   // The output numbers fed by speaker nodes (plain and linked).
   plovex::Hashtable<int32, plovex::Void> GetVexoplanSpeakerOutputs() const;

   // Node count of type (nodeType) 0 to 4 as of the last metadata update; 0 for other types.
   uint32 GetNodeTypeCount(int32 nodeType) const
   {
      return ((nodeType >= 0) && (nodeType < NUM_COUNTED_NODE_TYPES)) ? _nodeTypeCounts[nodeType] : 0;
   }

   // Link metadata per source node of feed links (ZARN_LINK_TYPE_FEED) or pull links (any other value).
   const plovex::Hashtable<int32, LinkMetaData>& GetLinkMetaData(int32 linkType) const
   {
      return (linkType == ZARN_LINK_TYPE_FEED) ? _feedLinkMetaData : _pullLinkMetaData;
   }

   // Brings counts, link metadata and caches up to date with the tables.
   void EnsureMetaDataUpdated() const;

   StatusCode RegisterHolder(VexoplanWatcherHolder* holder);
   StatusCode UnregisterHolder(VexoplanWatcherHolder* holder);
   bool HasRegisteredHolders() const { return _holders.HasItems(); }

   StatusCode CopyVexoplanContentsFrom(const VexoplanWatcher& rhs);

   /** Makes room for this many nodes, trisets and links at once, so that a large map does not grow
    * its tables step by step while it is read.  Tables never shrink here. */
   StatusCode EnsureTableSizes(uint32 numNodes, uint32 numTrisets, uint32 numLinks = 0);

   uint32 CalculateChecksum() const;
   void PrintToStream() const;

   // Panning.  (coordinates) receives three per-mille barycentric coordinates when inside.
   bool TrisetContainsPoint(const ZarnTriset& triset, const plovex::Point& point, float* optCoordinates) const;
   void CalculateMatrixRow(LookupResult& result) const;
   const TrisetNameLookupResult* GetTrisetNameLookupResult(const plovex::Point& position, int16 key,
                                                           int32 hintTrisetID) const;
   const plovex::String& GetTrisetNameForPosition(const plovex::Point& position, int16 key, int32& trisetID) const;
   float GetMatrixLinearValueForPosition(const plovex::Point& position, float divergence, int16 outputCategory,
                                         int16 key, int16 output, int32& trisetID) const;
   void AddLevelToScratchTable(int32 nodeID, float level) const;

private:
   enum { NUM_COUNTED_NODE_TYPES = ZARN_NODE_TYPE_SILENT_CORNER + 1 };  // types 0 to 4

   VexoplanWatcher(const VexoplanWatcher&)            = delete;
   VexoplanWatcher& operator=(const VexoplanWatcher&) = delete;

   const uint32 _vexoplanID;
   mutable bool _metaDataChanged;
   mutable bool _nodesChanged;
   mutable bool _linksChanged;
   NodeTable _nodes;
   TrisetTable _trisets;
   LinkTable _links;
   mutable uint32 _nodeTypeCounts[NUM_COUNTED_NODE_TYPES];
   mutable plovex::Hashtable<int32, LinkMetaData> _feedLinkMetaData;
   mutable plovex::Hashtable<int32, LinkMetaData> _pullLinkMetaData;
   mutable plovex::Hashtable<int16, LookupResult> _matrixRowCache;
   mutable plovex::Hashtable<int16, TrisetNameLookupResult> _trisetNameCache;
   mutable plovex::Hashtable<int32, float> _scratchLevels;
   plovex::Hashtable<VexoplanWatcherHolder*, plovex::Void> _holders;
};

// The text reported for a position outside every triset ("none").
const plovex::String& GetVexoplanNoneString();

}  // namespace zarn

#endif
