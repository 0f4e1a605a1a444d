// The record of one Vexoplan map: only the base fields, with creation and change stamps.
#ifndef ZARN_DB_ZARNVEXOPLAN_H
#define ZARN_DB_ZARNVEXOPLAN_H

#include "db/ZarnDBObject.h"

namespace zarn {

class ZarnVexoplan : public ZarnDBObject
{
public:
   ZarnVexoplan() {/* empty */}
   ZarnVexoplan(const ZarnVexoplan& rhs) = default;
   virtual ~ZarnVexoplan();

   virtual StatusCode SaveToArchive(plovex::Message& archive) const;
   virtual StatusCode SetFromArchive(const plovex::Message& archive);
   virtual uint32 TypeCode() const {return ZARN_TYPE_CODE_VEXOPLAN;}
   virtual uint32 CalculateChecksum() const;
   virtual bool SupportsCreationDate() const {return true;}
   virtual bool IsEqualTo(const ZarnDBObject& rhs) const;
   virtual const char* GetClassName() const {return "ZarnVexoplan";}
};

typedef plovex::Ref<ZarnVexoplan> ZarnVexoplanRef;
typedef plovex::ConstRef<ZarnVexoplan> ConstZarnVexoplanRef;

}  // namespace zarn

#endif
