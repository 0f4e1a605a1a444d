// A channel of the audio platform: its name is the channel name, plus one word of channel bits.
#ifndef ZARN_DB_CONFIG_KESTRUMCHANNEL_H
#define ZARN_DB_CONFIG_KESTRUMCHANNEL_H

#include "db/ZarnDBObject.h"

namespace zarn {

class KestrumChannel : public ZarnDBObject
{
public:
   KestrumChannel()
      : _channelBits(0)
   { /* empty */
   }
   KestrumChannel(const KestrumChannel& rhs) = default;
   virtual ~KestrumChannel();

   virtual StatusCode SaveToArchive(plovex::Message& archive) const override;
   virtual StatusCode SetFromArchive(const plovex::Message& archive) override;
   virtual uint32 TypeCode() const override { return ZARN_TYPE_CODE_KESTRUM_CHANNEL; }
   virtual uint32 CalculateChecksum() const override;
   virtual bool SupportsCreationDate() const override { return false; }
   virtual bool IsEqualTo(const ZarnDBObject& rhs) const override;
   virtual plovex::String ToString() const override;
   virtual const char* GetClassName() const override { return "KestrumChannel"; }

   uint32 GetChannelBits() const { return _channelBits; }

private:
   uint32 _channelBits;
};

typedef plovex::Ref<KestrumChannel> KestrumChannelRef;
typedef plovex::ConstRef<KestrumChannel> ConstKestrumChannelRef;

}  // namespace zarn

#endif
