// A speaker node of a Vexoplan map: its place in the plane, role, output and level offset.
#ifndef ZARN_DB_ZARNSPACENODE_H
#define ZARN_DB_ZARNSPACENODE_H

#include "db/ZarnDBObject.h"
#include "support/Point.h"

namespace zarn {

// Output categories of a node.
static const int16 ZARN_OUTPUT_CATEGORY_MAIN = (int16) 0x800B;
static const int16 ZARN_OUTPUT_CATEGORY_AUX  = (int16) 0x800C;

class ZarnSpaceNode : public ZarnDBObject
{
public:
   ZarnSpaceNode();
   ZarnSpaceNode(const ZarnSpaceNode& rhs) = default;
   virtual ~ZarnSpaceNode();

   virtual StatusCode SaveToArchive(plovex::Message& archive) const override;
   virtual StatusCode SetFromArchive(const plovex::Message& archive) override;
   virtual uint32 TypeCode() const override {return ZARN_TYPE_CODE_SPACE_NODE;}
   virtual uint32 CalculateChecksum() const override;
   virtual bool SupportsCreationDate() const override {return false;}
   virtual bool IsEqualTo(const ZarnDBObject& rhs) const override;
   virtual plovex::String ToString() const override;
   virtual const char* GetClassName() const override {return "ZarnSpaceNode";}

   const plovex::Point& GetPosition() const {return _position;}
   int32 GetNodeType() const       {return _nodeType;}
   int16 GetOutputCategory() const {return _outputCategory;}
   int16 GetOutput() const         {return _output;}
   float GetAttenuation() const    {return _attenuation;}   // in decibels

   // Node types 1 and 3 stand for a speaker.
   bool IsAssociatedWithSpeaker() const {return (_nodeType == 1)||(_nodeType == 3);}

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
