#include "db/ZarnVexoplan.h"

namespace zarn {

ZarnVexoplan::~ZarnVexoplan()
{
   // empty
}

StatusCode ZarnVexoplan::SaveToArchive(plovex::Message& archive) const
{
   return ZarnDBObject::SaveToArchive(archive);
}

StatusCode ZarnVexoplan::SetFromArchive(const plovex::Message& archive)
{
   return ZarnDBObject::SetFromArchive(archive);
}

uint32 ZarnVexoplan::CalculateChecksum() const
{
   return ZarnDBObject::CalculateChecksum();
}

bool ZarnVexoplan::IsEqualTo(const ZarnDBObject& rhs) const
{
   return (dynamic_cast<const ZarnVexoplan*>(&rhs) != nullptr) && ZarnDBObject::IsEqualTo(rhs);
}

}  // namespace zarn
