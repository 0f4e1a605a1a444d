// A weighted link from a node (known from the path it arrived under) to a target speaker node.
#ifndef ZARN_DB_ZARNSPACELINK_H
#define ZARN_DB_ZARNSPACELINK_H

#include "db/ZarnDBObject.h"

namespace zarn {

// Link types.  A link of any other type is stored but takes no part in panning.
static const int32 ZARN_LINK_TYPE_FEED = 0;  // carries a virtual corner's level on to the target speaker
static const int32 ZARN_LINK_TYPE_PULL = 1;  // adds the target's level, times the weight, to the source node

class ZarnSpaceLink : public ZarnDBObject
{
public:
   ZarnSpaceLink();
   ZarnSpaceLink(const ZarnSpaceLink& rhs) = default;
   virtual ~ZarnSpaceLink();

   virtual StatusCode SaveToArchive(plovex::Message& archive) const override;
   virtual StatusCode SetFromArchive(const plovex::Message& archive) override;
   virtual uint32 TypeCode() const override { return ZARN_TYPE_CODE_SPACE_LINK; }
   virtual uint32 CalculateChecksum() const override;
   virtual bool SupportsCreationDate() const override { return false; }
   virtual bool IsEqualTo(const ZarnDBObject& rhs) const override;
   virtual plovex::String ToString() const override;
   virtual const char* GetClassName() const override { return "ZarnSpaceLink"; }

   int32 GetType() const { return _linkType; }
   int32 GetTargetSpeakerID() const { return _targetSpeakerID; }
   float GetWeight() const { return _weight; }

private:
   int32 _linkType;
   int32 _targetSpeakerID;
   float _weight;
};

typedef plovex::Ref<ZarnSpaceLink> ZarnSpaceLinkRef;
typedef plovex::ConstRef<ZarnSpaceLink> ConstZarnSpaceLinkRef;

}  // namespace zarn

#endif
