#include "db/config/KestrumIOPoint.h"

#include <cstdio>

#include "util/ChannelNames.h"
#include "util/ParseID.h"

namespace zarn {

using plovex::Message;
using plovex::String;

// Two's complement of the low 16 bits, without relying on implementation-defined narrowing.
static int16 LowInt16(uint32 v)
{
   const uint16 low = (uint16) (v & 0xFFFF);
   return (low <= 0x7FFF) ? (int16) low : (int16) ((int32) low - 0x10000);
}

KestrumIOPoint::KestrumIOPoint()
{
   Reset();
}

KestrumIOPoint::~KestrumIOPoint()
{
   // empty
}

void KestrumIOPoint::Reset()
{
   _channelName.Clear();
   _ioType             = KESTRUM_IO_TYPE_NONE;
   _logicalIndex       = -1;
   _ioSide             = KESTRUM_IO_SIDE_MONO;
   _processingLocation = KESTRUM_PROCESSING_LOCATION_NONE;
}

StatusCode KestrumIOPoint::SaveToArchive(Message& archive) const
{
   if (ZarnDBObject::SaveToArchive(archive) != STATUS_OK) return STATUS_ERROR;

   const int32 d[2] = {(int32) ((_ioType << 4) | _ioSide), _logicalIndex};
   if (archive.AddData("gio_d", plovex::B_INT32_TYPE, d, (uint32) sizeof(d)) != STATUS_OK) return STATUS_ERROR;
   if (archive.CAddInt16("gio_pl", (int16) LowInt16(_processingLocation), LowInt16(KESTRUM_PROCESSING_LOCATION_NONE)) !=
       STATUS_OK)
      return STATUS_ERROR;
   return archive.AddString("gio_s", _channelName);
}

StatusCode KestrumIOPoint::SetFromArchive(const Message& archive)
{
   if (ZarnDBObject::SetFromArchive(archive) != STATUS_OK) return STATUS_ERROR;

   Reset();
   uint32 v = (_ioType << 4) | _ioSide;
   (void) archive.FindInt32("gio_d", 0, v);
   (void) archive.FindInt32("gio_d", 1, _logicalIndex);
   (void) archive.FindString("gio_s", 0, _channelName);
   (void) archive.FindInt16("gio_pl", 0, _processingLocation);
   _ioType = v >> 4;
   _ioSide = (uint8) (v & 15);
   return STATUS_OK;
}

uint32 KestrumIOPoint::CalculateChecksum() const
{
   return ZarnDBObject::CalculateChecksum() + _channelName.CalculateChecksum() + _ioType + (uint32) _logicalIndex;
}

bool KestrumIOPoint::IsEqualTo(const ZarnDBObject& rhs) const
{
   const KestrumIOPoint* p = dynamic_cast<const KestrumIOPoint*>(&rhs);
   return (p != nullptr) && (ZarnDBObject::IsEqualTo(rhs)) && (_channelName == p->_channelName) &&
          (_ioType == p->_ioType) && (_ioSide == p->_ioSide) && (_logicalIndex == p->_logicalIndex) &&
          (_processingLocation == p->_processingLocation);
}

bool KestrumIOPoint::IsVirtualAux() const
{
   return (_ioType == KESTRUM_IO_TYPE_AUX) && (_processingLocation == KESTRUM_PROCESSING_LOCATION_NONE) &&
          (_channelName.IsEmpty());
}

uint32 KestrumIOPoint::GetIOCategory() const
{
   return IsVirtualAux() ? (uint32) KESTRUM_IO_CATEGORY_NONE : GetIOCategoryForIOType(_ioType);
}

uint32 KestrumIOPoint::GetLogicalIndexKey() const
{
   return ((uint32) _logicalIndex) | (_ioType << 20);
}

String KestrumIOPoint::GetLogicalIndexKeyString() const
{
   return String("%1").Arg(GetLogicalIndexKey(), "%u");
}

String KestrumIOPoint::GetProcessingLocationString() const
{
   return ProcessingLocationToString(GetIOCategory(), _processingLocation);
}

ControlPointAddress KestrumIOPoint::GetControlPointAddressBase() const
{
   const int16 module = LowInt16(((uint32) _logicalIndex) >> 4);
   switch (_ioType)
   {
   case KESTRUM_IO_TYPE_INPUT: return ControlPointAddress(KESTRUM_CPA_CODE_INPUT, module);
   case KESTRUM_IO_TYPE_OUTPUT: return ControlPointAddress(KESTRUM_CPA_CODE_OUTPUT, module);
   case KESTRUM_IO_TYPE_AUX: return ControlPointAddress(KESTRUM_CPA_CODE_AUX, module);
   case KESTRUM_IO_TYPE_LISTEN: return ControlPointAddress(KESTRUM_CPA_CODE_LISTEN, module);
   default: return ControlPointAddress();
   }
}

String KestrumIOPoint::GetSuggestedDefaultLabel() const
{
   String leading, device;
   uint32 category = 0, index = 0;
   if (ParseCanonicalChannelName(_channelName, leading, device, category, index) == STATUS_OK)
      return GetSuggestedDefaultLabel(device, category, index);

   String channel;
   return (ParseRelaxedChannelName(_channelName, leading, device, channel) == STATUS_OK) ? channel : _channelName;
}

String KestrumIOPoint::GetEffectiveModuleName() const
{
   String leading, device, channel;
   if (ParseRelaxedChannelName(_channelName, leading, device, channel) != STATUS_OK) return String();
   return leading.HasChars() ? (leading + "." + device) : device;
}

String KestrumIOPoint::GetLikeness() const
{
   String ret = GetName();
   ret += "/";
   ret += _channelName;
   ret += "/";
   ret += GetIOTypeString(_ioType, _ioSide, true);
   ret += "/";
   ret += GetProcessingLocationString();
   ret += "/";
   ret += GetLogicalIndexKeyString();
   return ret;
}

// Built clause by clause: the channel name, name and comment are outside text, and a "%N"
// inside one of them must not be filled by a later argument.
String KestrumIOPoint::ToString() const
{
   String ret = GetIOTypeString(_ioType, _ioSide, false);
   ret += " ";
   ret += GetLogicalIndexString(_logicalIndex);
   ret += ": [";
   ret += _channelName;
   ret += "] ProcLocation=[";
   ret += GetProcessingLocationString();
   ret += "] DefaultLabel=[";
   ret += GetName();
   ret += "]";
   if (GetComment().HasChars()) ret += String(" [%1]").Arg(GetComment());
   const String perms = GetPermissionsString();
   if (perms.HasChars()) ret += String(" (%1)").Arg(perms);
   return ret;
}

String KestrumIOPoint::ToReportString() const
{
   String ret = ZarnDBObject::ToReportString();
   ret += String("Channel:\t%1\n").Arg(_channelName);
   ret += String("Type:\t%1\n").Arg(GetIOTypeString(_ioType, _ioSide, false));
   ret += String("Index:\t%1\n").Arg(GetLogicalIndexString(_logicalIndex));
   ret += String("Processor:\t%1\n").Arg(GetProcessingLocationString());
   return ret;
}

static const char* GetIOTypeWord(uint32 ioType, bool shortForm)
{
   switch (ioType)
   {
   case KESTRUM_IO_TYPE_NONE: return "";
   case KESTRUM_IO_TYPE_INPUT: return shortForm ? "In" : "Input";
   case KESTRUM_IO_TYPE_OUTPUT: return shortForm ? "Out" : "Output";
   case KESTRUM_IO_TYPE_AUX: return "Aux";
   case KESTRUM_IO_TYPE_LISTEN: return "Listen";
   default: return "???";
   }
}

static const char* GetAuxSideSuffix(uint8 side, bool shortForm)
{
   switch (side)
   {
   case KESTRUM_IO_SIDE_MONO: return shortForm ? "-M" : "-Mono";
   case KESTRUM_IO_SIDE_LEFT: return shortForm ? "-L" : "-Left";
   case KESTRUM_IO_SIDE_RIGHT: return shortForm ? "-R" : "-Right";
   default: return shortForm ? "-?" : "-???";
   }
}

String KestrumIOPoint::GetIOTypeString(uint32 ioType, uint8 ioSide, bool shortForm)
{
   String ret = GetIOTypeWord(ioType, shortForm);
   if (ioType == KESTRUM_IO_TYPE_AUX) ret += GetAuxSideSuffix(ioSide, shortForm);
   return ret;
}

uint32 KestrumIOPoint::GetIOTypeFromString(const String& text, uint8& retIOSide)
{
   const String prefix = text.Substring(0, "-");

   uint32 ioType = KESTRUM_IO_TYPE_NONE;
   for (uint32 t = KESTRUM_IO_TYPE_NONE; t < NUM_KESTRUM_IO_TYPES; t++)
   {
      if (GetIOTypeString(t, KESTRUM_IO_SIDE_MONO, false).StartsWithIgnoreCase(prefix))
      {
         ioType = t;
         break;
      }
   }

   uint8 side = KESTRUM_IO_SIDE_MONO;
   if (ioType == KESTRUM_IO_TYPE_AUX)
   {
      switch (text.Substring("-")()[0])
      {
      case 'L':
      case 'l': side = KESTRUM_IO_SIDE_LEFT; break;
      case 'R':
      case 'r': side = KESTRUM_IO_SIDE_RIGHT; break;
      default: side = KESTRUM_IO_SIDE_MONO; break;
      }
   }
   retIOSide = side;
   return ioType;
}

String KestrumIOPoint::GetLogicalIndexString(int32 logicalIndex)
{
   if (logicalIndex < 0) return String();
   char buf[32];
   snprintf(buf, sizeof(buf), "%i%c", (int) ((logicalIndex >> 4) + 1), (char) ('a' + (logicalIndex & 15)));
   return String(buf);
}

int32 KestrumIOPoint::GetLogicalIndexFromString(const String& text)
{
   if (text.IsEmpty()) return -1;

   // The module number saturates instead of overflowing, then is clamped like any other
   const int64 number  = ParseLongFromText(text());
   const uint32 module = (number < 1) ? 0 : (uint32) plovex::plovexMin((int64) KESTRUM_MAX_MODULE_INDEX, number - 1);

   uint32 channel = 0;
   for (const char* s = text(); *s; s++)
   {
      if ((*s >= 'a') && (*s <= 'p'))
      {
         channel = (uint32) (*s - 'a');
         break;
      }
      if ((*s >= 'A') && (*s <= 'P'))
      {
         channel = (uint32) (*s - 'A');
         break;
      }
   }
   return (int32) ((module << 4) | channel);
}

String KestrumIOPoint::ProcessingLocationToString(uint32 /*ioCategory*/, uint16 location)
{
   if (location == KESTRUM_PROCESSING_LOCATION_NONE) return String();
   return String("%1").Arg((unsigned int) (((location >> 8) & 0xFF) + 1), "%u");
}

uint16 KestrumIOPoint::ProcessingLocationFromString(const String& text)
{
   const char* s = text();
   while ((*s) && ((*s < '0') || (*s > '9'))) s++;
   if (*s == '\0') return KESTRUM_PROCESSING_LOCATION_NONE;

   const uint16 n = (uint16) (((uint32) ParseInt32IDFromText(s)) & 0xFFFF);
   return (n == 0) ? KESTRUM_PROCESSING_LOCATION_NONE : (uint16) ((((uint32) n - 1) << 8) & 0xFFFF);
}

uint32 KestrumIOPoint::GetIOCategoryForIOType(uint32 ioType)
{
   switch (ioType)
   {
   case KESTRUM_IO_TYPE_NONE: return KESTRUM_IO_CATEGORY_NONE;
   case KESTRUM_IO_TYPE_INPUT: return KESTRUM_IO_CATEGORY_INPUT;
   default: return KESTRUM_IO_CATEGORY_OUTPUT;
   }
}

String KestrumIOPoint::GetIOCategoryString(uint32 ioCategory)
{
   switch (ioCategory)
   {
   case KESTRUM_IO_CATEGORY_NONE: return "None";
   case KESTRUM_IO_CATEGORY_INPUT: return "Input";
   case KESTRUM_IO_CATEGORY_OUTPUT: return "Output";
   default: return "Unknown";
   }
}

uint32 KestrumIOPoint::GetIOCategoryFromString(const String& text)
{
   const String s = text.ToLowerCase();
   if (s == "none") return KESTRUM_IO_CATEGORY_NONE;
   if (s == "input") return KESTRUM_IO_CATEGORY_INPUT;
   if (s == "output") return KESTRUM_IO_CATEGORY_OUTPUT;
   return KESTRUM_IO_CATEGORY_UNKNOWN;
}

String KestrumIOPoint::GetSuggestedDefaultLabel(const String& deviceName, uint32 ioCategory, uint32 index)
{
   String dev;
   for (const char* s = deviceName(); *s; s++)
      if (*s != '-') dev += *s;
   String ret = dev.Substring(0, 4).Trim();
   ret += (ioCategory == KESTRUM_IO_CATEGORY_INPUT) ? "-i" : "-o";
   ret += String("%1").Arg(index + 1, "%u");
   return ret;
}

StatusCode GetStandardIOTypeAndSide(uint32 code, uint32& retIOType, uint8& retIOSide)
{
   static const uint32 types[] = {KESTRUM_IO_TYPE_NONE,  KESTRUM_IO_TYPE_INPUT, KESTRUM_IO_TYPE_OUTPUT,
                                  KESTRUM_IO_TYPE_AUX,   KESTRUM_IO_TYPE_AUX,   KESTRUM_IO_TYPE_AUX,
                                  KESTRUM_IO_TYPE_LISTEN};
   static const uint8 sides[]  = {KESTRUM_IO_SIDE_MONO, KESTRUM_IO_SIDE_MONO, KESTRUM_IO_SIDE_MONO,
                                  KESTRUM_IO_SIDE_MONO, KESTRUM_IO_SIDE_LEFT, KESTRUM_IO_SIDE_RIGHT,
                                  KESTRUM_IO_SIDE_MONO};
   if (code >= (sizeof(types) / sizeof(types[0]))) return STATUS_ERROR;
   retIOType = types[code];
   retIOSide = sides[code];
   return STATUS_OK;
}

}  // namespace zarn
