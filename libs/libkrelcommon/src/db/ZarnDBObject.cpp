#include "db/ZarnDBObject.h"

#include <cstdio>

#include "util/TimeUtilityFunctions.h"

namespace zarn {

using plovex::Message;
using plovex::String;

static const uint32 ALL_PERMISSION_BITS = 0xFFFFFFFF;

ZarnDBObject::ZarnDBObject()
   : _creationDate(0)
   , _modificationDate(0)
   , _permissionBits(ALL_PERMISSION_BITS)
   , _ucValue(0)
   , _icon(0)
{
   // empty
}

ZarnDBObject::~ZarnDBObject()
{
   // empty
}

StatusCode ZarnDBObject::SaveToArchive(Message& archive) const
{
   archive.what = TypeCode();

   if (SupportsCreationDate())
   {
      if ((archive.AddInt64("o_cdate", (int64) _creationDate) != STATUS_OK) ||
          (archive.AddInt64("o_cdate", (int64) _modificationDate) != STATUS_OK) ||
          (archive.AddString("o_cname", _creatorName) != STATUS_OK) ||
          (archive.AddString("o_cname", _modifierName) != STATUS_OK))
         return STATUS_ERROR;
   }

   // All five are attempted, so one refused field does not hide the others
   return archive.CAddString("o_name", _name) | archive.CAddString("o_cmt", _comment) |
          archive.CAddInt32("o_uc", _ucValue, 0) | archive.CAddInt32("o_ic", (int32) _icon, 0) |
          archive.CAddInt32("o_per", (int32) _permissionBits, -1);
}

// Whether any field of (archive) is named like a base field ("o_..."); walking a record's few
// names costs less than looking each base field up.
static bool HasBaseFieldName(const Message& archive)
{
   for (plovex::HashtableIterator<String, plovex::RefCountableRef> it(archive.GetFieldTable(),
                                                                      plovex::HTIT_FLAG_NOREGISTER);
        it.HasData(); it++)
   {
      const char* n = it.GetKey()();
      if ((n[0] == 'o') && (n[1] == '_')) return true;
   }
   return false;
}

StatusCode ZarnDBObject::SetFromArchive(const Message& archive)
{
   // Names built once: a map load reads every record through here.
   static const String nameName("o_name");
   static const String commentName("o_cmt");
   static const String iconName("o_ic");
   static const String permName("o_per");
   static const String ucName("o_uc");
   static const String cdateName("o_cdate");
   static const String cnameName("o_cname");
   if ((archive.what != 0) && (AcceptsTypeCode(archive.what) == false)) return STATUS_ERROR;

   // Most records carry none of the base fields: a look at their few names then spares the
   // seven lookups, which could only miss.
   if (HasBaseFieldName(archive) == false)
   {
      _name.Clear();
      _comment.Clear();
      _icon           = 0;
      _permissionBits = (uint32) -1;
      _ucValue        = 0;
      _creationDate = _modificationDate = 0;
      _creatorName.Clear();
      _modifierName.Clear();
      return STATUS_OK;
   }

   _name           = archive.GetString(nameName);
   _comment        = archive.GetString(commentName);
   _icon           = (uint32) archive.GetInt32(iconName, 0);
   _permissionBits = (uint32) archive.GetInt32(permName, -1);
   _ucValue        = archive.GetInt32(ucName, 0);

   if (SupportsCreationDate())
   {
      if (archive.FindInt64(cdateName, 0, _creationDate) != STATUS_OK) _creationDate = 0;
      if (archive.FindInt64(cdateName, 1, _modificationDate) != STATUS_OK) _modificationDate = 0;
      if (archive.FindString(cnameName, 0, _creatorName) != STATUS_OK) _creatorName.Clear();
      if (archive.FindString(cnameName, 1, _modifierName) != STATUS_OK) _modifierName.Clear();
   }
   else
   {
      _creationDate = _modificationDate = 0;
      _creatorName.Clear();
      _modifierName.Clear();
   }
   return STATUS_OK;
}

uint32 ZarnDBObject::CalculateChecksum() const
{
   uint32 ret = _name.CalculateChecksum() + _comment.CalculateChecksum() + _permissionBits + (uint32) _ucValue + _icon;
   if (SupportsCreationDate())
   {
      ret += plovex::CalculateChecksumForUint64(_creationDate);
      ret += plovex::CalculateChecksumForUint64(_modificationDate);
      ret += _creatorName.CalculateChecksum();
      ret += _modifierName.CalculateChecksum();
   }
   return ret;
}

bool ZarnDBObject::IsEqualTo(const ZarnDBObject& rhs) const
{
   if ((TypeCode() != rhs.TypeCode()) || (_name != rhs._name) || (_comment != rhs._comment) || (_icon != rhs._icon) ||
       (_ucValue != rhs._ucValue) || (_permissionBits != rhs._permissionBits))
      return false;

   if (SupportsCreationDate())
   {
      return (_creationDate == rhs._creationDate) && (_modificationDate == rhs._modificationDate) &&
             (_creatorName == rhs._creatorName) && (_modifierName == rhs._modifierName);
   }
   return true;
}

void ZarnDBObject::SetPermissionBit(uint32 bit)
{
   SetPermissionBits(_permissionBits | (1u << (bit % 32)));
}

void ZarnDBObject::ClearPermissionBit(uint32 bit)
{
   SetPermissionBits(_permissionBits & ~(1u << (bit % 32)));
}

// The word shown for a cleared permission bit (0 to 5), or NULL for any other bit.
static const char* GetPermissionBitWord(uint32 bit)
{
   static const char* const words[NUM_ZARN_PERMISSION_WORDS] = {"NoRead",   "Locked",   "Disabled",
                                                                "NoDelete", "NoUnlock", "Hidden"};
   return (bit < NUM_ZARN_PERMISSION_WORDS) ? words[bit] : nullptr;
}

String ZarnDBObject::GetPermissionsString() const
{
   String ret;
   for (uint32 i = 0; i < NUM_ZARN_PERMISSION_WORDS; i++)
      if (IsPermissionBitSet(i) == false) ret = ret.AppendWord(GetPermissionBitWord(i), " ");
   return ret;
}

String GetDateAndAttributionString(uint64 date, const String& name)
{
   String ret;
   if (date != 0) ret = plovex::GetHumanReadableTimeString(date, plovex::TIMEZONE_UTC);
   if (name.HasChars()) ret = ret.AppendWord(name, " by ");
   return ret;
}

String ZarnDBObject::GetDateAndAttributionString(bool modification) const
{
   return modification ? zarn::GetDateAndAttributionString(_modificationDate, _modifierName)
                       : zarn::GetDateAndAttributionString(_creationDate, _creatorName);
}

// Each clause is filled on its own and then appended, so a "%N" inside a name or comment is
// never taken for a placeholder of a later argument.
String ZarnDBObject::ToString() const
{
   String ret = String("%1: name=[").Arg(GetClassName());
   ret += _name;
   ret += "]";
   if (_comment.HasChars()) ret += String(" comment=[%1]").Arg(_comment);
   if (_icon != 0) ret += String(" icon=[%1]").Arg(_icon, "%u");
   if (_permissionBits != ALL_PERMISSION_BITS) ret += String(" perms=[%1]").Arg(GetPermissionsString());
   return ret;
}

String ZarnDBObject::ToReportString() const
{
   String ret = _name.HasChars() ? _name : String("(Unnamed)");
   ret += "\n";
   if (_name.HasChars()) ret += String("Name:\t%1\n").Arg(_name);
   if (_comment.HasChars()) ret += String("Comment:\t%1\n").Arg(_comment);
   if (_icon != 0) ret += String("Icon:\t%1\n").Arg(_icon, "%u");
   if (_creationDate != 0) ret += String("Created:\t%1\n").Arg(GetDateAndAttributionString(false));
   if (_modificationDate != 0) ret += String("Modified:\t%1\n").Arg(GetDateAndAttributionString(true));
   if (_permissionBits != ALL_PERMISSION_BITS) ret += String("Flags:\t%1\n").Arg(GetPermissionsString());
   return ret;
}

void ZarnDBObject::PrintToStream() const
{
   printf("%s\n", ToString().Cstr());
}

}  // namespace zarn
