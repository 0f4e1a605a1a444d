#include "db/ZarnSpaceNode.h"

namespace zarn {

using plovex::Message;
using plovex::Point;
using plovex::String;

static const int32 DEFAULT_NODE_TYPE = ZARN_NODE_TYPE_SPEAKER;
static const int16 DEFAULT_OUTPUT    = -1;

ZarnSpaceNode::ZarnSpaceNode()
   : _position(0.0f, 0.0f)
   , _nodeType(DEFAULT_NODE_TYPE)
   , _outputCategory(ZARN_OUTPUT_CATEGORY_MAIN)
   , _output(DEFAULT_OUTPUT)
   , _attenuation(0.0f)
{
   // empty
}

ZarnSpaceNode::~ZarnSpaceNode()
{
   // empty
}

StatusCode ZarnSpaceNode::SaveToArchive(Message& archive) const
{
   return ZarnDBObject::SaveToArchive(archive) | archive.CAddFloat("sn_atn", _attenuation, 0.0f) |
          archive.CAddPoint("sn_pos", _position, Point(0.0f, 0.0f)) |
          archive.CAddInt32("sn_type", _nodeType, DEFAULT_NODE_TYPE) |
          archive.CAddInt16("sn_ocat", _outputCategory, ZARN_OUTPUT_CATEGORY_MAIN) |
          archive.CAddInt16("sn_out", _output, DEFAULT_OUTPUT);
}

StatusCode ZarnSpaceNode::SetFromArchive(const Message& archive)
{
   // Names built once: a map load reads every record through here.
   static const String atnName("sn_atn");
   static const String posName("sn_pos");
   static const String typeName("sn_type");
   static const String ocatName("sn_ocat");
   static const String outName("sn_out");
   // A map element never refuses its archive: a foreign record only leaves the base fields alone
   (void) ZarnDBObject::SetFromArchive(archive);
   _attenuation    = archive.GetFloat(atnName, 0.0f);
   _position       = archive.GetPoint(posName, Point(0.0f, 0.0f));
   _nodeType       = archive.GetInt32(typeName, DEFAULT_NODE_TYPE);
   _outputCategory = archive.GetInt16(ocatName, ZARN_OUTPUT_CATEGORY_MAIN);
   _output         = archive.GetInt16(outName, DEFAULT_OUTPUT);
   return STATUS_OK;
}

uint32 ZarnSpaceNode::CalculateChecksum() const
{
   return ZarnDBObject::CalculateChecksum() + _position.CalculateChecksum() + (uint32) _nodeType +
          (uint32) (int32) _outputCategory + (uint32) (int32) _output + plovex::CalculateChecksumForFloat(_attenuation);
}

bool ZarnSpaceNode::IsEqualTo(const ZarnDBObject& rhs) const
{
   const ZarnSpaceNode* n = dynamic_cast<const ZarnSpaceNode*>(&rhs);
   if ((n == nullptr) || (ZarnDBObject::IsEqualTo(rhs) == false)) return false;

   // The attenuation is deliberately left out: nodes are the same speaker whatever their level
   return (_position.x() == n->_position.x()) && (_position.y() == n->_position.y()) && (_nodeType == n->_nodeType) &&
          (_outputCategory == n->_outputCategory) && (_output == n->_output);
}

String ZarnSpaceNode::ToString() const
{
   return ZarnDBObject::ToString() + String(" pos=[%1,%2] type=[%3] ocat=[%4] output=[%5] attenuation=[%6]")
                                        .Arg((double) _position.x(), "%f")
                                        .Arg((double) _position.y(), "%f")
                                        .Arg((int) _nodeType, "%i")
                                        .Arg((_outputCategory == ZARN_OUTPUT_CATEGORY_MAIN) ? "Output" : "Aux")
                                        .Arg((int) _output, "%i")
                                        .Arg((double) _attenuation, "%f");
}

}  // namespace zarn
