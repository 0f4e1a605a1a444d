// The record of one Vexoplan map: only the base fields, with creation and change stamps.
#ifndef ZARN_DB_ZARNVEXOPLAN_H
#define ZARN_DB_ZARNVEXOPLAN_H

#include "db/ZarnDBObject.h"

namespace zarn {

class ZarnVexoplan : public ZarnDBObject
{
public:
   ZarnVexoplan()
   { /* empty */
   }
   ZarnVexoplan(const ZarnVexoplan& rhs) = default;
   virtual ~ZarnVexoplan();

   virtual StatusCode SaveToArchive(plovex::Message& archive) const override;
   virtual StatusCode SetFromArchive(const plovex::Message& archive) override;
   virtual uint32 TypeCode() const override { return ZARN_TYPE_CODE_VEXOPLAN; }
   virtual uint32 CalculateChecksum() const override;
   virtual bool SupportsCreationDate() const override { return true; }
   virtual bool IsEqualTo(const ZarnDBObject& rhs) const override;
   virtual const char* GetClassName() const override { return "ZarnVexoplan"; }
};

typedef plovex::Ref<ZarnVexoplan> ZarnVexoplanRef;
typedef plovex::ConstRef<ZarnVexoplan> ConstZarnVexoplanRef;

}  // namespace zarn

#endif
