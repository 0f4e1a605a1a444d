// Arbitrary text through the argument-line and configuration parsers in both modes; in message
// mode a parse whose keys and section names are plain words must read back to the same
// settings after UnparseArgs()/UnparseFile().
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "util/ArgumentParsing.h"
#include "util/Logging.h"

using namespace plovex;

namespace {

bool IsPlainName(const String& name)
{
   if (name.IsEmpty() || (name == "begin") || (name == "end")) return false;
   for (uint32 i = 0; i < name.Length(); i++)
   {
      const char c = name[i];
      if (!(((c >= 'a') && (c <= 'z')) || ((c >= 'A') && (c <= 'Z')) || ((c >= '0') && (c <= '9')) || (c == '_') ||
            (c == '.') || (c == '-')))
         return false;
   }
   return true;
}

// Keys and section names the text form can carry.
bool RoundTrips(const Message& m)
{
   for (MessageFieldNameIterator iter(m); iter.HasData(); iter++)
   {
      const String& name = iter.GetFieldName();
      if (!IsPlainName(name)) return false;
      uint32 type = 0;
      (void) m.GetInfo(name, &type);
      if (type != B_STRING_TYPE)
      {
         MessageRef sub;
         for (uint32 i = 0; m.FindMessage(name, i, sub) == STATUS_OK; i++)
            if (!RoundTrips(*sub())) return false;
      }
   }
   return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool quiet = (SetConsoleLogLevel(LOG_LEVEL_NONE) == STATUS_OK);
   (void) quiet;
   if (size == 0) return 0;

   const uint8_t mode = data[0];
   const String text(reinterpret_cast<const char*>(data + 1), (uint32) (size - 1));  // up to the first NUL
   const bool asFile        = (mode & 1) != 0;
   const bool caseSensitive = (mode & 2) != 0;

   Queue<String> list;
   const StatusCode listRet = asFile ? ParseFile(text, list, caseSensitive) : ParseArgs(text, list, caseSensitive);
   if (listRet == STATUS_OK) (void) UnparseArgs(list, mode % 3, (uint32) (mode >> 2));

   Message m;
   const StatusCode ret = asFile ? ParseFile(text, m, caseSensitive) : ParseArgs(text, m, caseSensitive);
   if ((ret != STATUS_OK) || (!RoundTrips(m))) return 0;

   Message back;
   if (asFile)
   {
      const String written = UnparseFile(m);
      if (m.GetNumNames() > 0)
      {
         if (ParseFile(written, back, caseSensitive) != STATUS_OK) abort();
         if (back.ToString() != m.ToString()) abort();  // field order included
      }
   }
   else
   {
      const String written = UnparseArgs(m);
      if (ParseArgs(written, back, caseSensitive) != STATUS_OK) abort();
      if (back.ToString() != m.ToString()) abort();  // field order included
   }
   return 0;
}
