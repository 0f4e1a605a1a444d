#include "db/config/KestrumChannel.h"

namespace zarn {

using plovex::Message;
using plovex::String;

KestrumChannel::~KestrumChannel()
{
   // empty
}

StatusCode KestrumChannel::SaveToArchive(Message& archive) const
{
   if (ZarnDBObject::SaveToArchive(archive) != STATUS_OK) return STATUS_ERROR;
   return archive.AddInt32("avb_c", (int32) _channelBits);
}

StatusCode KestrumChannel::SetFromArchive(const Message& archive)
{
   if (ZarnDBObject::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;
   _channelBits = (uint32) archive.GetInt32("avb_c", 0);
   return STATUS_OK;
}

uint32 KestrumChannel::CalculateChecksum() const
{
   return ZarnDBObject::CalculateChecksum() + _channelBits;
}

bool KestrumChannel::IsEqualTo(const ZarnDBObject& rhs) const
{
   const KestrumChannel* c = dynamic_cast<const KestrumChannel*>(&rhs);
   return (c != nullptr) && (ZarnDBObject::IsEqualTo(rhs)) && (_channelBits == c->_channelBits);
}

String KestrumChannel::ToString() const
{
   return String("KestrumChannel:  channelName=[%1] bits=").Arg(GetName()) + String("%1").Arg(_channelBits, "%x");
}

}  // namespace zarn
