// A triangle of three node IDs of a Vexoplan map.
#ifndef ZARN_DB_ZARNTRISET_H
#define ZARN_DB_ZARNTRISET_H

#include "db/ZarnDBObject.h"
#include "support/Tuple.h"

namespace zarn {

class ZarnTriset : public ZarnDBObject
{
public:
   ZarnTriset();
   ZarnTriset(const ZarnTriset& rhs) = default;
   virtual ~ZarnTriset();

   virtual StatusCode SaveToArchive(plovex::Message& archive) const override;
   virtual StatusCode SetFromArchive(const plovex::Message& archive) override;
   virtual uint32 TypeCode() const override { return ZARN_TYPE_CODE_TRISET; }
   virtual uint32 CalculateChecksum() const override;
   virtual bool SupportsCreationDate() const override { return false; }
   virtual bool IsEqualTo(const ZarnDBObject& rhs) const override;
   virtual plovex::String ToString() const override;
   virtual const char* GetClassName() const override { return "ZarnTriset"; }

   // Corner 0, 1 or 2 (no range check).
   int32 GetNodeID(int corner) const { return _nodeIDs[(uint32) corner]; }

   // Sum of the hash codes of the three IDs: the same for any order of the corners.
   uint32 HashCodeByNodeIDs() const;

   // At the first corner whose IDs differ, rhs's ID minus ours (wrapping); 0 when all match.
   int32 CompareNodeIDs(const ZarnTriset& rhs) const;

   // How many distinct IDs of ours occur among rhs's three.
   uint32 GetMatchingPointCount(const ZarnTriset& rhs) const;

private:
   plovex::Tuple<3, int32> _nodeIDs;
};

typedef plovex::Ref<ZarnTriset> ZarnTrisetRef;
typedef plovex::ConstRef<ZarnTriset> ConstZarnTrisetRef;

}  // namespace zarn

#endif
