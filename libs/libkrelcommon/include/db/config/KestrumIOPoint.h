// One input or output connection of the audio platform: the channel it is wired to, its kind
// (input, output, aux send or listen bus), its logical index (module and channel letter) and the
// processor it runs on, with the text forms of each and their parsers.
#ifndef ZARN_DB_CONFIG_KESTRUMIOPOINT_H
#define ZARN_DB_CONFIG_KESTRUMIOPOINT_H

#include "db/ZarnDBObject.h"
#include "support/Tuple.h"

namespace zarn {

// I/O types.
enum {
   KESTRUM_IO_TYPE_NONE = 0,
   KESTRUM_IO_TYPE_INPUT,
   KESTRUM_IO_TYPE_OUTPUT,
   KESTRUM_IO_TYPE_AUX,
   KESTRUM_IO_TYPE_LISTEN,
   NUM_KESTRUM_IO_TYPES
};

// Sides of an aux point.
enum { KESTRUM_IO_SIDE_MONO = 0, KESTRUM_IO_SIDE_LEFT, KESTRUM_IO_SIDE_RIGHT, NUM_KESTRUM_IO_SIDES };

// I/O categories; GetIOCategoryFromString gives KESTRUM_IO_CATEGORY_UNKNOWN for any other word.
enum {
   KESTRUM_IO_CATEGORY_NONE = 0,
   KESTRUM_IO_CATEGORY_INPUT,
   KESTRUM_IO_CATEGORY_OUTPUT,
   KESTRUM_IO_CATEGORY_UNKNOWN
};

static const uint16 KESTRUM_PROCESSING_LOCATION_NONE = 0xFFFF;
static const uint32 KESTRUM_MAX_MODULE_INDEX         = 575;

// First value of a control-point address, by I/O type.
static const int16 KESTRUM_CPA_CODE_INPUT  = (int16) 0x800A;
static const int16 KESTRUM_CPA_CODE_OUTPUT = (int16) 0x800B;
static const int16 KESTRUM_CPA_CODE_AUX    = (int16) 0x800C;
static const int16 KESTRUM_CPA_CODE_LISTEN = (int16) 0x802A;

// Eight int16 values naming one control point; all 0 by default.
class ControlPointAddress : public plovex::Tuple<8, int16>
{
public:
   ControlPointAddress()
   { /* empty */
   }
   ControlPointAddress(int16 v0, int16 v1)
   {
      (*this)[0] = v0;
      (*this)[1] = v1;
   }
};

class KestrumIOPoint : public ZarnDBObject
{
public:
   KestrumIOPoint();
   KestrumIOPoint(const KestrumIOPoint& rhs) = default;
   virtual ~KestrumIOPoint();

   virtual StatusCode SaveToArchive(plovex::Message& archive) const override;
   virtual StatusCode SetFromArchive(const plovex::Message& archive) override;
   virtual uint32 TypeCode() const override { return ZARN_TYPE_CODE_KESTRUM_IOPOINT; }
   virtual uint32 CalculateChecksum() const override;
   virtual bool SupportsCreationDate() const override { return true; }
   virtual bool IsEqualTo(const ZarnDBObject& rhs) const override;
   virtual plovex::String ToString() const override;
   virtual plovex::String ToReportString() const override;
   virtual const char* GetClassName() const override { return "KestrumIOPoint"; }

   const plovex::String& GetChannelName() const { return _channelName; }
   uint32 GetIOType() const { return _ioType; }
   uint8 GetIOSide() const { return _ioSide; }
   int32 GetLogicalIndex() const { return _logicalIndex; }
   uint16 GetProcessingLocation() const { return _processingLocation; }

   // Back to the values of a new point; the base fields stay.
   void Reset();

   // An aux point wired to nothing and processed nowhere.
   bool IsVirtualAux() const;
   uint32 GetIOCategory() const;
   uint32 GetLogicalIndexKey() const;
   plovex::String GetLogicalIndexKeyString() const;
   plovex::String GetProcessingLocationString() const;
   ControlPointAddress GetControlPointAddressBase() const;
   plovex::String GetSuggestedDefaultLabel() const;
   plovex::String GetLikeness() const;
   plovex::String GetEffectiveModuleName() const;

   static plovex::String GetIOTypeString(uint32 ioType, uint8 ioSide, bool shortForm);
   static uint32 GetIOTypeFromString(const plovex::String& text, uint8& retIOSide);
   static plovex::String GetLogicalIndexString(int32 logicalIndex);
   static int32 GetLogicalIndexFromString(const plovex::String& text);
   static plovex::String ProcessingLocationToString(uint32 ioCategory, uint16 location);
   static uint16 ProcessingLocationFromString(const plovex::String& text);
   static uint32 GetIOCategoryForIOType(uint32 ioType);
   static plovex::String GetIOCategoryString(uint32 ioCategory);
   static uint32 GetIOCategoryFromString(const plovex::String& text);
   static plovex::String GetSuggestedDefaultLabel(const plovex::String& deviceName, uint32 ioCategory, uint32 index);

private:
   plovex::String _channelName;
   uint32 _ioType;
   int32 _logicalIndex;
   uint8 _ioSide;
   uint16 _processingLocation;
};

typedef plovex::Ref<KestrumIOPoint> KestrumIOPointRef;
typedef plovex::ConstRef<KestrumIOPoint> ConstKestrumIOPointRef;

// Standard I/O codes: 0 none, 1 input, 2 output, 3 aux mono, 4 aux left, 5 aux right, 6 listen.
// A code above 6 gives STATUS_ERROR and leaves both outputs as they were.
StatusCode GetStandardIOTypeAndSide(uint32 code, uint32& retIOType, uint8& retIOSide);

}  // namespace zarn

#endif
