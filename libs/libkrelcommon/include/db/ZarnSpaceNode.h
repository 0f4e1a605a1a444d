// A speaker node of a Vexoplan map: its place in the plane, role, output and level offset.
#ifndef ZARN_DB_ZARNSPACENODE_H
#define ZARN_DB_ZARNSPACENODE_H

#include "db/ZarnDBObject.h"
#include "support/Point.h"

namespace zarn {

// Output categories of a node.
static const int16 ZARN_OUTPUT_CATEGORY_MAIN = (int16) 0x800B;
static const int16 ZARN_OUTPUT_CATEGORY_AUX  = (int16) 0x800C;

// Node types: the role a node plays in panning.  The watcher counts types 0 to 4; a corner of
// type 0 or of any unnamed type is stored but passes nothing on.
static const int32 ZARN_NODE_TYPE_SPEAKER = 1;  // takes its corner share, a part of the divergence, linked levels
static const int32 ZARN_NODE_TYPE_VIRTUAL_CORNER = 2;  // hands its corner share on through its feed links
static const int32 ZARN_NODE_TYPE_LINKED_SPEAKER = 3;  // plays only the levels that reach it through links
static const int32 ZARN_NODE_TYPE_SILENT_CORNER  = 4;  // its corner share is taken out of the triset's level

class ZarnSpaceNode : public ZarnDBObject
{
public:
   ZarnSpaceNode();
   ZarnSpaceNode(const ZarnSpaceNode& rhs) = default;
   virtual ~ZarnSpaceNode();

   virtual StatusCode SaveToArchive(plovex::Message& archive) const override;
   virtual StatusCode SetFromArchive(const plovex::Message& archive) override;
   virtual uint32 TypeCode() const override { return ZARN_TYPE_CODE_SPACE_NODE; }
   virtual uint32 CalculateChecksum() const override;
   virtual bool SupportsCreationDate() const override { return false; }
   virtual bool IsEqualTo(const ZarnDBObject& rhs) const override;
   virtual plovex::String ToString() const override;
   virtual const char* GetClassName() const override { return "ZarnSpaceNode"; }

   const plovex::Point& GetPosition() const { return _position; }
   int32 GetNodeType() const { return _nodeType; }
   int16 GetOutputCategory() const { return _outputCategory; }
   int16 GetOutput() const { return _output; }
   float GetAttenuation() const { return _attenuation; }  // in decibels

   bool IsAssociatedWithSpeaker() const
   {
      return (_nodeType == ZARN_NODE_TYPE_SPEAKER) || (_nodeType == ZARN_NODE_TYPE_LINKED_SPEAKER);
   }

private:
   plovex::Point _position;
   int32 _nodeType;
   int16 _outputCategory;
   int16 _output;
   float _attenuation;
};

typedef plovex::Ref<ZarnSpaceNode> ZarnSpaceNodeRef;
typedef plovex::ConstRef<ZarnSpaceNode> ConstZarnSpaceNodeRef;

}  // namespace zarn

#endif
