// A message's indented text dump and its order-independent checksum.  The per-value text and
// checksum come from the field arrays; this file adds the message and entry lines around them.
#include <cstdarg>
#include <cstdio>

#include "message/Message.h"
#include "message/FieldArrays.h"
#include "util/Logging.h"

namespace plovex {

namespace {

// Nesting of the message being dumped or summed, counted on this thread.  A message built in
// memory can nest without end (even hold itself); past the reader's limit we stop descending.
thread_local uint32 _dumpDepth     = 0;
thread_local uint32 _checksumDepth = 0;

class DepthGuard
{
public:
   explicit DepthGuard(uint32& depth)
      : _depth(depth)
   {
      _depth++;
   }
   ~DepthGuard() { _depth--; }

   DepthGuard(const DepthGuard&)            = delete;
   DepthGuard& operator=(const DepthGuard&) = delete;

   // The top message is level 0; the reader accepts MESSAGE_MAX_NESTING_DEPTH levels below it.
   bool IsTooDeep() const { return (_depth > MESSAGE_MAX_NESTING_DEPTH + 1); }

private:
   uint32& _depth;
};

void AppendFormatted(String& s, const char* fmt, ...) PLOVEX_PRINTF_FORMAT(2, 3);
void AppendFormatted(String& s, const char* fmt, ...)
{
   char buf[256];  // enough for every line made here: the names are appended separately
   va_list args;
   va_start(args, fmt);
   const int n = vsnprintf(buf, sizeof(buf), fmt, args);
   va_end(args);
   if (n >= 0) s += buf;
}

void MakePrettyTypeCodeString(uint32 code, char* buf)
{
   for (int i = 0; i < 4; i++)
   {
      const uint8 c = (uint8) (code >> (24 - (8 * i)));
      buf[i]        = ((c >= 32) && (c <= 126)) ? (char) c : '?';
   }
   buf[4] = '\0';
}

void DoIndents(int count, String& s)
{
   for (int i = 0; i < count; i++) s += ' ';
}

}  // namespace

void Message::AddToString(String& s, uint32 maxRecurseLevel, int indentLevel) const
{
   DepthGuard dg(_dumpDepth);
   if (dg.IsTooDeep()) return;  // the message array already wrote this message's summary line

   char pretty[5];
   MakePrettyTypeCodeString(what, pretty);
   DoIndents(indentLevel, s);
   AppendFormatted(s, "Message:  what='%s' (%i/0x%x), entryCount=%i, flatSize=%u checksum=%u\n", pretty, (int32) what,
                   what, (int32) _entries.GetNumItems(), FlattenedSize(), CalculateChecksum(false));

   _entries.ForEachPair([&s, &pretty, maxRecurseLevel, indentLevel](const String& name, const RefCountableRef& field) {
      const AbstractDataArray* a = static_cast<const AbstractDataArray*>(field());
      if (a == nullptr) return;

      DoIndents(indentLevel, s);
      s += "  Entry: Name=[";
      s += name;
      MakePrettyTypeCodeString(a->TypeCode(), pretty);
      AppendFormatted(s, "], GetNumItems()=%i, TypeCode()='%s' (%i) flatSize=%u checksum=%u\n",
                      (int32) a->GetNumItems(), pretty, (int32) a->TypeCode(), a->FlattenedSize(),
                      a->CalculateChecksum(false));
      a->AddToString(s, maxRecurseLevel, indentLevel);
   });
}

String Message::ToString(uint32 maxRecurseLevel, int indentLevel) const
{
   String s;
   AddToString(s, maxRecurseLevel, indentLevel);
   return s;
}

void Message::PrintToStream(FILE* optFile, uint32 maxRecurseLevel, int indentLevel) const
{
   const String s = ToString(maxRecurseLevel, indentLevel);
   fprintf(optFile ? optFile : stdout, "%s", s.Cstr());
}

uint32 Message::CalculateChecksum(bool countNonFlattenableFields) const
{
   DepthGuard dg(_checksumDepth);
   uint32 ret = what;
   if (dg.IsTooDeep()) return ret;

   // A sum of per-field terms, so the order of the fields does not matter.
   _entries.ForEachPair([&ret, countNonFlattenableFields](const String& name, const RefCountableRef& field) {
      const AbstractDataArray* a = static_cast<const AbstractDataArray*>(field());
      if ((a == nullptr) || ((countNonFlattenableFields == false) && (a->IsFlattenable() == false))) return;

      const uint32 nameSum = name.CalculateChecksum();
      ret += nameSum;
      if (nameSum == 0) ret++;
      ret += nameSum * a->CalculateChecksum(countNonFlattenableFields);
   });
   return ret;
}

}  // namespace plovex
