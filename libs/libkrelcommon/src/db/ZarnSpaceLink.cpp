#include "db/ZarnSpaceLink.h"

namespace zarn {

using plovex::Message;
using plovex::String;

static const int32 DEFAULT_LINK_TYPE      = ZARN_LINK_TYPE_FEED;
static const int32 DEFAULT_TARGET_SPEAKER = -1;
static const float DEFAULT_WEIGHT         = 1.0f;

ZarnSpaceLink::ZarnSpaceLink()
   : _linkType(DEFAULT_LINK_TYPE)
   , _targetSpeakerID(DEFAULT_TARGET_SPEAKER)
   , _weight(DEFAULT_WEIGHT)
{
   // empty
}

ZarnSpaceLink::~ZarnSpaceLink()
{
   // empty
}

StatusCode ZarnSpaceLink::SaveToArchive(Message& archive) const
{
   return ZarnDBObject::SaveToArchive(archive) | archive.CAddInt32("sl_typ", _linkType, DEFAULT_LINK_TYPE) |
          archive.CAddInt32("sl_trg", _targetSpeakerID, DEFAULT_TARGET_SPEAKER) |
          archive.CAddFloat("sl_wgt", _weight, DEFAULT_WEIGHT);
}

StatusCode ZarnSpaceLink::SetFromArchive(const Message& archive)
{
   // Names built once: a map load reads every record through here.
   static const String typeName("sl_typ");
   static const String targetName("sl_trg");
   static const String weightName("sl_wgt");
   (void) ZarnDBObject::SetFromArchive(archive);
   _linkType        = archive.GetInt32(typeName, DEFAULT_LINK_TYPE);
   _targetSpeakerID = archive.GetInt32(targetName, DEFAULT_TARGET_SPEAKER);
   _weight          = archive.GetFloat(weightName, DEFAULT_WEIGHT);
   return STATUS_OK;
}

uint32 ZarnSpaceLink::CalculateChecksum() const
{
   return ZarnDBObject::CalculateChecksum() + (uint32) _linkType + (uint32) _targetSpeakerID +
          plovex::CalculateChecksumForFloat(_weight);
}

bool ZarnSpaceLink::IsEqualTo(const ZarnDBObject& rhs) const
{
   const ZarnSpaceLink* l = dynamic_cast<const ZarnSpaceLink*>(&rhs);
   return (l != nullptr) && (ZarnDBObject::IsEqualTo(rhs)) && (_linkType == l->_linkType) &&
          (_targetSpeakerID == l->_targetSpeakerID) && (_weight == l->_weight);
}

String ZarnSpaceLink::ToString() const
{
   return ZarnDBObject::ToString() + String(" type=[%1] targetSpeaker=[%2] weight=[%3]")
                                        .Arg((int) _linkType, "%i")
                                        .Arg((int) _targetSpeakerID, "%i")
                                        .Arg((double) _weight, "%f");
}

}  // namespace zarn
