// Arbitrary text through the decoders and clean-ups: nybble and hex text must decode to bytes
// that encode back to an equivalent text, and the clean-ups must leave only what they allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/DataCodecs.h"
#include "util/Logging.h"

using namespace plovex;

static bool IsLabelChar(char c)
{
   return ((c >= 'a') && (c <= 'z')) || ((c >= 'A') && (c <= 'Z')) || ((c >= '0') && (c <= '9')) || (c == '-');
}

static void CheckLabel(const String& label, bool allowDots)
{
   if (label.Length() > (allowDots ? label.Length() : 63u)) abort();
   if (label.StartsWith('-') || label.EndsWith('-')) abort();
   if (label.IndexOf("--") >= 0) abort();
   for (uint32 i = 0; i < label.Length(); i++)
      if (!IsLabelChar(label[i]) && !(allowDots && (label[i] == '.'))) abort();
   if (allowDots && ((label.StartsWith('.')) || (label.EndsWith('.')) || (label.IndexOf("..") >= 0))) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   static bool quiet = (SetConsoleLogLevel(LOG_LEVEL_NONE) == STATUS_OK);
   (void) quiet;

   const std::string raw(reinterpret_cast<const char*>(data), size);
   const String text(raw.c_str());  // up to the first NUL

   ByteBuffer bytes;
   if (DenybbleizeData(text, bytes) == STATUS_OK)
   {
      String again;
      if (NybbleizeData(bytes, again) != STATUS_OK) abort();
      if (again != text) abort();
   }

   const Ref<ByteBuffer> hex = ParseHexBytes(text());
   if (hex() == nullptr) abort();
   if (hex()->GetNumBytes() > text.Length()) abort();
   const String hexText           = HexBytesToString(hex()->GetBuffer(), hex()->GetNumBytes());
   const Ref<ByteBuffer> hexAgain = ParseHexBytes(hexText());
   if ((hexAgain() == nullptr) || (hexAgain()->GetNumBytes() != hex()->GetNumBytes())) abort();
   if ((hex()->GetNumBytes() > 0) && (memcmp(hexAgain()->GetBuffer(), hex()->GetBuffer(), hex()->GetNumBytes()) != 0))
      abort();

   String ansi = text;
   RemoveANSISequences(ansi);
   if (ansi.Length() > text.Length()) abort();
   const char escapeStart[] = {27, '[', '\0'};
   if (ansi.IndexOf(escapeStart) >= 0) abort();

   CheckLabel(CleanupDNSLabel(text), false);
   CheckLabel(CleanupDNSPath(text), true);

   if (DenybbleizeString(NybbleizeString(text)) != text) abort();
   return 0;
}
