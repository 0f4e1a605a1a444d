#include "util/ChannelNames.h"

#include "db/config/KestrumIOPoint.h"
#include "util/ParseID.h"
#include "util/Queue.h"
#include "util/StringTokenizer.h"

namespace zarn {

using plovex::String;

const char* GetFullyQualifiedChannelPathPrefix(uint32 clauseIndex)
{
   static const char* const prefix[] = {"com", "zarnaudio", "kestrum"};
   return (clauseIndex < (sizeof(prefix) / sizeof(prefix[0]))) ? prefix[clauseIndex] : nullptr;
}

// Indices of the first, second-to-last and last "." of the name; false when it has none.
// The parsers work from these instead of recursing once per clause, so a name of any length
// costs no stack.
static bool FindDots(const String& name, int32& first, int32& secondToLast, int32& last)
{
   first = name.IndexOf('.');
   if (first < 0) return false;
   last         = name.LastIndexOf('.');
   secondToLast = -1;
   for (int32 i = last - 1; i >= first; i--)
      if (name[(uint32) i] == '.')
      {
         secondToLast = i;
         break;
      }
   return true;
}

StatusCode ParseRelaxedChannelName(const String& name, String& retLeadingClauses, String& retDevice, String& retChannel)
{
   int32 first, secondToLast, last;
   if (FindDots(name, first, secondToLast, last) == false) return STATUS_ERROR;

   // Read everything before writing: the name may be one of the output strings
   const String leading = (secondToLast >= 0) ? name.Substring(0, (uint32) first) : String();
   const String device  = name.Substring((secondToLast >= 0) ? (uint32) (secondToLast + 1) : 0, (uint32) last);
   const String channel = name.Substring((uint32) (last + 1));
   retLeadingClauses    = leading;
   retDevice            = device;
   retChannel           = channel;
   return STATUS_OK;
}

StatusCode ParseCanonicalChannelName(const String& name, String& retLeadingClauses, String& retDevice,
                                     uint32& retCategory, uint32& retIndex)
{
   int32 first, secondToLast, last;
   if (FindDots(name, first, secondToLast, last) == false) return STATUS_ERROR;

   // The last two clauses; with more, the leading clauses are the first one, set even on failure
   const String tail    = (secondToLast >= 0) ? name.Substring((uint32) (secondToLast + 1)) : name;
   const String leading = (secondToLast >= 0) ? name.Substring(0, (uint32) first) : String();
   retLeadingClauses    = leading;
   retDevice.Clear();

   const int32 dot  = tail.IndexOf('.');
   const int32 dash = tail.IndexOf('-', (uint32) (dot + 1));
   if (dash < 0) return STATUS_ERROR;

   const char* number = tail() + dash + 1;
   if ((*number < '1') || (*number > '9')) return STATUS_ERROR;

   // The whole number is checked, so a long digit run cannot wrap into the valid range
   const plovex::int64 n = ParseLongFromText(number);
   if (n > (plovex::int64) KESTRUM_NUM_CANONICAL_CHANNELS) return STATUS_ERROR;

   const uint32 category = KestrumIOPoint::GetIOCategoryFromString(tail.Substring((uint32) (dot + 1), (uint32) dash));
   if (category == KESTRUM_IO_CATEGORY_UNKNOWN) return STATUS_ERROR;

   retDevice   = tail.Substring(0, (uint32) dot);
   retCategory = category;
   retIndex    = (uint32) (n - 1);
   return STATUS_OK;
}

String GetCanonicalNameForChannel(const String& device, uint32 category, uint32 index)
{
   String ret = device;
   ret += ".";
   ret += KestrumIOPoint::GetIOCategoryString(category);
   ret += String("-%1").Arg(index + 1, "%u");
   return ret;
}

String GetCanonicalNameForChannel(const String& leadingClauses, const String& device, uint32 category, uint32 index)
{
   return GetCanonicalNameForChannel(leadingClauses.HasChars() ? (leadingClauses + "." + device) : device, category,
                                     index);
}

String GetRelaxedNameForChannel(const String& device, const String& channel)
{
   return device + "." + channel;
}

String GetRelaxedNameForChannel(const String& leadingClauses, const String& device, const String& channel)
{
   return leadingClauses.HasChars() ? (leadingClauses + "." + GetRelaxedNameForChannel(device, channel))
                                    : GetRelaxedNameForChannel(device, channel);
}

String GetFullyQualifiedChannelPath(const String& defaultLeadingClause, const String& defaultDevice,
                                    const String& channelName)
{
   plovex::Queue<String> clauses;
   plovex::StringTokenizer tok(channelName(), ".");
   for (const char* t; (t = tok()) != nullptr;)
   {
      if (clauses.AddTail(String(t)) != STATUS_OK) return String();
      if (clauses.GetNumItems() > KESTRUM_NUM_FULLY_QUALIFIED_CLAUSES) (void) clauses.RemoveHead();
   }

   const String padding[KESTRUM_NUM_FULLY_QUALIFIED_CLAUSES] = {"<unspecified>",
                                                                defaultDevice,
                                                                defaultLeadingClause,
                                                                GetFullyQualifiedChannelPathPrefix(2),
                                                                GetFullyQualifiedChannelPathPrefix(1),
                                                                GetFullyQualifiedChannelPathPrefix(0)};
   for (uint32 i = clauses.GetNumItems(); i < KESTRUM_NUM_FULLY_QUALIFIED_CLAUSES; i++)
   {
      if (clauses.AddHead(padding[i]) != STATUS_OK) return String();
   }

   String ret;
   for (uint32 i = 0; i < clauses.GetNumItems(); i++)
   {
      if (i > 0) ret += ".";
      ret += clauses[i];
   }
   return ret;
}

StatusCode ParseClauseFromFullyQualifiedChannelPath(const String& path, uint32 clauseNumber, String& retClause)
{
   plovex::StringTokenizer tok(path(), ".");
   uint32 i = 0;
   for (const char* t; (t = tok()) != nullptr; i++)
   {
      if (i == clauseNumber)
      {
         retClause = t;
         return STATUS_OK;
      }
   }
   return STATUS_ERROR;
}

}  // namespace zarn
