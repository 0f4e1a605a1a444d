// Show-database records from outside bytes.  First byte even: the rest is a flattened message
// read into every record class (as its own record and as an anonymous one); what a record reads
// must archive and read back to an equal record with the same checksum, and its texts must
// build.  First byte odd: the rest is text for the channel-name, I/O type, logical-index and
// processing-location parsers; whatever parses must compose and parse back the same.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/ZarnVexoplan.h"
#include "db/ZarnSpaceNode.h"
#include "db/ZarnSpaceLink.h"
#include "db/ZarnTriset.h"
#include "db/config/KestrumIOPoint.h"
#include "db/config/KestrumChannel.h"
#include "util/ChannelNames.h"
#include "util/ParseID.h"

using namespace plovex;
using namespace zarn;

namespace {

void Check(bool ok)
{
   if (!ok) abort();
}

// Floats that are NaN never compare equal, so such records are checked by checksum only.
bool HoldsNaN(const ZarnDBObject& rec)
{
   if (const ZarnSpaceNode* n = dynamic_cast<const ZarnSpaceNode*>(&rec))
      return std::isnan(n->GetPosition().x()) || std::isnan(n->GetPosition().y()) || std::isnan(n->GetAttenuation());
   if (const ZarnSpaceLink* l = dynamic_cast<const ZarnSpaceLink*>(&rec)) return std::isnan(l->GetWeight());
   return false;
}

template <class T> void CheckRecord(const Message& in)
{
   T rec;
   if (rec.SetFromArchive(in) != STATUS_OK) return;

   (void) rec.ToString();
   (void) rec.ToReportString();
   (void) rec.GetPermissionsString();

   Message out;
   Check(rec.SaveToArchive(out) == STATUS_OK);
   Check(out.what == rec.TypeCode());
   T back;
   Check(back.SetFromArchive(out) == STATUS_OK);
   Check(back.CalculateChecksum() == rec.CalculateChecksum());
   if (HoldsNaN(rec) == false) Check(back.IsEqualTo(rec));
}

template <class T> void CheckRecordBothWays(Message& msg)
{
   const uint32 what = msg.what;
   msg.what          = T().TypeCode();
   CheckRecord<T>(msg);
   msg.what = 0;
   CheckRecord<T>(msg);
   msg.what = what;
   CheckRecord<T>(msg);
}

void CheckArchive(const uint8* data, size_t size)
{
   Message msg;
   if (msg.Unflatten(data, (uint32) size) != STATUS_OK) return;
   CheckRecordBothWays<ZarnVexoplan>(msg);
   CheckRecordBothWays<ZarnSpaceNode>(msg);
   CheckRecordBothWays<ZarnSpaceLink>(msg);
   CheckRecordBothWays<ZarnTriset>(msg);
   CheckRecordBothWays<KestrumIOPoint>(msg);
   CheckRecordBothWays<KestrumChannel>(msg);
}

void CheckText(const String& text)
{
   String leading, device, channel;
   if (ParseRelaxedChannelName(text, leading, device, channel) == STATUS_OK)
   {
      String l2, d2, c2;
      Check(ParseRelaxedChannelName(GetRelaxedNameForChannel(leading, device, channel), l2, d2, c2) == STATUS_OK);
      Check((l2 == leading) && (d2 == device) && (c2 == channel));
   }

   uint32 category = 0, index = 0;
   if (ParseCanonicalChannelName(text, leading, device, category, index) == STATUS_OK)
   {
      Check((category <= 2) && (index < KESTRUM_NUM_CANONICAL_CHANNELS));
      String l2, d2;
      uint32 c2 = 9, i2 = 99;
      Check(ParseCanonicalChannelName(GetCanonicalNameForChannel(leading, device, category, index), l2, d2, c2, i2) ==
            STATUS_OK);
      Check((l2 == leading) && (d2 == device) && (c2 == category) && (i2 == index));
   }

   const String path = GetFullyQualifiedChannelPath("Site", "Dev", text);
   String clause;
   Check(ParseClauseFromFullyQualifiedChannelPath(path, 5, clause) == STATUS_OK);
   Check(ParseClauseFromFullyQualifiedChannelPath(path, 6, clause) == STATUS_ERROR);

   uint8 side        = 0;
   const uint32 type = KestrumIOPoint::GetIOTypeFromString(text, side);
   Check((type <= 4) && (side <= 2));

   const int32 logical = KestrumIOPoint::GetLogicalIndexFromString(text);
   Check((logical == -1) == text.IsEmpty());
   if (logical >= 0)
      Check(KestrumIOPoint::GetLogicalIndexFromString(KestrumIOPoint::GetLogicalIndexString(logical)) == logical);

   const uint16 location = KestrumIOPoint::ProcessingLocationFromString(text);
   if (location != 0xFFFF)
      Check(KestrumIOPoint::ProcessingLocationFromString(KestrumIOPoint::ProcessingLocationToString(0, location)) ==
            location);

   (void) ParseInt32IDFromText(text);
   (void) KestrumIOPoint::GetIOCategoryFromString(text);
   (void) KestrumIOPoint::GetSuggestedDefaultLabel(text, 1, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size == 0) return 0;
   if ((data[0] & 1) == 0) CheckArchive(data + 1, size - 1);
   else CheckText(String((const char*) data + 1, (uint32) (size - 1)));
   return 0;
}
