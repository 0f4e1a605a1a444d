// Base of every show-database record: the attributes all records share, their archive form,
// checksum, equality and the two text forms.
//
// Archive keys of the base ("o_" prefix) are written only when their value differs from the
// default, except the date and attribution pairs of classes that keep creation stamps, which
// are always written as two items each.
#ifndef ZARN_DB_ZARNDBOBJECT_H
#define ZARN_DB_ZARNDBOBJECT_H

#include "support/PlovexSupport.h"
#include "util/String.h"
#include "util/RefCount.h"
#include "message/Message.h"

namespace zarn {

using plovex::int8;
using plovex::uint8;
using plovex::int16;
using plovex::uint16;
using plovex::int32;
using plovex::uint32;
using plovex::int64;
using plovex::uint64;
using plovex::StatusCode;
using plovex::STATUS_OK;
using plovex::STATUS_ERROR;

// Permission bits: a set bit grants, a cleared bit withholds.
enum {
   ZARN_PERMISSION_READ = 0,  // "NoRead" when cleared
   ZARN_PERMISSION_UNLOCKED,  // "Locked"
   ZARN_PERMISSION_ENABLED,   // "Disabled"
   ZARN_PERMISSION_DELETE,    // "NoDelete"
   ZARN_PERMISSION_UNLOCK,    // "NoUnlock"
   ZARN_PERMISSION_VISIBLE,   // "Hidden"
   NUM_ZARN_PERMISSION_WORDS
};

// Type codes of the database classes (the what code of their archives).
static const uint32 ZARN_TYPE_CODE_VEXOPLAN        = 0x64626F67;  // "dbog"
static const uint32 ZARN_TYPE_CODE_SPACE_NODE      = 0x64626F68;  // "dboh"
static const uint32 ZARN_TYPE_CODE_TRISET          = 0x64626F69;  // "dboi"
static const uint32 ZARN_TYPE_CODE_SPACE_LINK      = 0x64626F6F;  // "dboo"
static const uint32 ZARN_TYPE_CODE_KESTRUM_IOPOINT = 0x64626F80;
static const uint32 ZARN_TYPE_CODE_KESTRUM_CHANNEL = 0x64626F83;

class ZarnDBObject : public plovex::RefCountable
{
public:
   ZarnDBObject();
   ZarnDBObject(const ZarnDBObject& rhs)            = default;
   ZarnDBObject& operator=(const ZarnDBObject& rhs) = default;
   virtual ~ZarnDBObject();

   virtual StatusCode SaveToArchive(plovex::Message& archive) const;
   virtual StatusCode SetFromArchive(const plovex::Message& archive);
   virtual uint32 TypeCode() const = 0;
   virtual uint32 CalculateChecksum() const;
   virtual bool AcceptsTypeCode(uint32 typeCode) const { return typeCode == TypeCode(); }
   virtual bool SupportsCreationDate() const = 0;
   virtual bool IsEqualTo(const ZarnDBObject& rhs) const;
   virtual void SetPermissionBit(uint32 bit);
   virtual void ClearPermissionBit(uint32 bit);
   virtual plovex::String ToString() const;
   virtual plovex::String ToReportString() const;
   virtual void PrintToStream() const;
   virtual const char* GetClassName() const = 0;

   const plovex::String& GetName() const { return _name; }
   const plovex::String& GetComment() const { return _comment; }
   const plovex::String& GetCreatorName() const { return _creatorName; }
   const plovex::String& GetModifierName() const { return _modifierName; }
   uint64 GetCreationDate() const { return _creationDate; }
   uint64 GetModificationDate() const { return _modificationDate; }
   uint32 GetPermissionBits() const { return _permissionBits; }
   int32 GetUCValue() const { return _ucValue; }
   uint32 GetIcon() const { return _icon; }

   void SetPermissionBits(uint32 bits) { _permissionBits = bits; }
   bool IsPermissionBitSet(uint32 bit) const { return ((_permissionBits & (1u << (bit % 32))) != 0); }

   // Words of the cleared bits 0 to 5, in bit order, separated by single blanks.
   plovex::String GetPermissionsString() const;

   // Date and attribution of the last change (true) or of the creation (false).
   plovex::String GetDateAndAttributionString(bool modification) const;

private:
   plovex::String _name;
   plovex::String _comment;
   uint64 _creationDate;
   uint64 _modificationDate;
   plovex::String _creatorName;
   plovex::String _modifierName;
   uint32 _permissionBits;
   int32 _ucValue;
   uint32 _icon;
};

typedef plovex::Ref<ZarnDBObject> ZarnDBObjectRef;
typedef plovex::ConstRef<ZarnDBObject> ConstZarnDBObjectRef;

// The UTC date (when not 0), then " by " and the name (when not empty).
plovex::String GetDateAndAttributionString(uint64 date, const plovex::String& name);

}  // namespace zarn

#endif
