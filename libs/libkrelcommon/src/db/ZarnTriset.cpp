#include "db/ZarnTriset.h"

#include <cstdio>

namespace zarn {

using plovex::Message;
using plovex::String;

static const uint32 NUM_CORNERS = 3;

ZarnTriset::ZarnTriset()
{
   _nodeIDs = -1;
}

ZarnTriset::~ZarnTriset()
{
   // empty
}

StatusCode ZarnTriset::SaveToArchive(Message& archive) const
{
   if (ZarnDBObject::SaveToArchive(archive) != STATUS_OK) return STATUS_ERROR;
   for (uint32 i = 0; i < NUM_CORNERS; i++)
      if (archive.AddInt32("ts_n", _nodeIDs[i]) != STATUS_OK) return STATUS_ERROR;
   return STATUS_OK;
}

StatusCode ZarnTriset::SetFromArchive(const Message& archive)
{
   // Names built once: a map load reads every record through here.
   static const String nodeName("ts_n");
   (void) ZarnDBObject::SetFromArchive(archive);
   for (uint32 i = 0; i < NUM_CORNERS; i++) _nodeIDs[i] = archive.GetInt32(nodeName, -1, i);
   return STATUS_OK;
}

uint32 ZarnTriset::CalculateChecksum() const
{
   return ZarnDBObject::CalculateChecksum() + (uint32) _nodeIDs[0] + (uint32) _nodeIDs[1] + (uint32) _nodeIDs[2];
}

bool ZarnTriset::IsEqualTo(const ZarnDBObject& rhs) const
{
   const ZarnTriset* t = dynamic_cast<const ZarnTriset*>(&rhs);
   return (t != nullptr) && (ZarnDBObject::IsEqualTo(rhs)) && (_nodeIDs == t->_nodeIDs);
}

String ZarnTriset::ToString() const
{
   char buf[64];
   snprintf(buf, sizeof(buf), " nodes=%i,%i,%i", (int) _nodeIDs[0], (int) _nodeIDs[1], (int) _nodeIDs[2]);
   return ZarnDBObject::ToString() + buf;
}

uint32 ZarnTriset::HashCodeByNodeIDs() const
{
   uint32 ret = 0;
   for (uint32 i = 0; i < NUM_CORNERS; i++) ret += plovex::CalculateHashCode(_nodeIDs[i]);
   return ret;
}

int32 ZarnTriset::CompareNodeIDs(const ZarnTriset& rhs) const
{
   for (uint32 i = 0; i < NUM_CORNERS; i++)
   {
      // wrapping subtraction: done unsigned, read back as two's complement
      if (_nodeIDs[i] != rhs._nodeIDs[i]) return (int32) ((uint32) rhs._nodeIDs[i] - (uint32) _nodeIDs[i]);
   }
   return 0;
}

uint32 ZarnTriset::GetMatchingPointCount(const ZarnTriset& rhs) const
{
   uint32 count = 0;
   for (uint32 i = 0; i < NUM_CORNERS; i++)
   {
      bool seenBefore = false;
      for (uint32 j = 0; j < i; j++)
         if (_nodeIDs[j] == _nodeIDs[i]) seenBefore = true;
      if ((seenBefore == false) && (rhs._nodeIDs.IndexOf(_nodeIDs[i]) != plovex::MUINT32_MAX)) count++;
   }
   return count;
}

}  // namespace zarn
