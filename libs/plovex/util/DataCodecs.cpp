#include "util/DataCodecs.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/Logging.h"
#include "util/StringTokenizer.h"

namespace plovex {

static StatusCode NybbleizeBytes(const uint8* bytes, uint32 numBytes, String& retText)
{
   if ((numBytes > (MUINT32_MAX - 1) / 2) || (retText.Prealloc(numBytes * 2) != STATUS_OK)) return STATUS_ERROR;
   retText.Clear();
   for (uint32 i = 0; i < numBytes; i++)
   {
      retText += (char) ('A' + (bytes[i] & 0x0F));
      retText += (char) ('A' + (bytes[i] >> 4));
   }
   return STATUS_OK;
}

StatusCode NybbleizeData(const ByteBuffer& bytes, String& retText)
{
   return NybbleizeBytes(bytes.GetBuffer(), bytes.GetNumBytes(), retText);
}

StatusCode DenybbleizeData(const String& text, ByteBuffer& retBytes)
{
   const uint32 len = text.Length();
   if ((len % 2) != 0)
   {
      (void) LogTime(LOG_LEVEL_ERRORS,
                     "DenybblizeData:  Nybblized text [%s] has an odd length; that shouldn't ever happen!\n", text());
      return STATUS_ERROR;
   }
   if (retBytes.SetNumBytes(len / 2, false) != STATUS_OK) return STATUS_ERROR;

   const char* s = text.Cstr();
   uint8* out    = retBytes.GetBuffer();
   for (uint32 i = 0; i < len; i += 2)
   {
      const char lo = s[i], hi = s[i + 1];
      if ((lo < 'A') || (lo > 'P') || (hi < 'A') || (hi > 'P'))
      {
         (void) LogTime(LOG_LEVEL_ERRORS,
                        "DenybblizeData:  Nybblized text [%s] contains characters other than A through P!\n", text());
         return STATUS_ERROR;
      }
      out[i / 2] = (uint8) ((lo - 'A') + 16 * (hi - 'A'));
   }
   return STATUS_OK;
}

String NybbleizeString(const String& text)
{
   String ret;
   if (NybbleizeBytes((const uint8*) text.Cstr(), text.Length(), ret) != STATUS_OK) ret.Clear();
   return ret;
}

String DenybbleizeString(const String& text)
{
   ByteBuffer buf;
   if (DenybbleizeData(text, buf) != STATUS_OK) return String();
   return String((const char*) buf.GetBuffer(), buf.GetNumBytes());
}

String HexBytesToString(const uint8* bytes, uint32 numBytes)
{
   String ret;
   if ((bytes == nullptr) || (numBytes == 0)) return ret;
   if ((numBytes > (MUINT32_MAX - 1) / 3) || (ret.Prealloc(numBytes * 3) != STATUS_OK)) return String();

   static const char digits[] = "0123456789abcdef";
   for (uint32 i = 0; i < numBytes; i++)
   {
      if (i > 0) ret += ' ';
      ret += digits[bytes[i] >> 4];
      ret += digits[bytes[i] & 0x0F];
   }
   return ret;
}

Ref<ByteBuffer> ParseHexBytes(const char* text)
{
   if (text == nullptr) text = "";
   const size_t len = strlen(text);
   if (len > MUINT32_MAX) return Ref<ByteBuffer>();

   Ref<ByteBuffer> buf = GetByteBufferFromPool((uint32) len);
   if (buf() == nullptr) return Ref<ByteBuffer>();

   uint8* out   = buf()->GetBuffer();
   uint32 count = 0;
   StringTokenizer tok(text, " \t\r\n");
   for (const char* t; (t = tok()) != nullptr;)
   {
      // Every token takes at least one character, so (count) stays below the buffer's size.
      out[count++] = (t[0] == '/') ? (uint8) t[1] : (uint8) strtol(t, nullptr, 16);
   }
   if (buf()->SetNumBytes(count, true) != STATUS_OK) return Ref<ByteBuffer>();
   return buf;
}

StatusCode AssembleBatchMessage(MessageRef& batchMsg, const MessageRef& newMsg)
{
   if (batchMsg() == nullptr)
   {
      batchMsg = newMsg;
      return STATUS_OK;
   }
   if (batchMsg()->what == PR_COMMAND_BATCH) return batchMsg()->AddMessage(PR_NAME_KEYS, newMsg);

   MessageRef batch = GetMessageFromPool(PR_COMMAND_BATCH);
   if ((batch() == nullptr) || (batch()->AddMessage(PR_NAME_KEYS, batchMsg) != STATUS_OK) ||
       (batch()->AddMessage(PR_NAME_KEYS, newMsg) != STATUS_OK))
      return STATUS_ERROR;
   batchMsg = batch;
   return STATUS_OK;
}

String CleanupDNSLabel(const String& text)
{
   const uint32 len = (text.Length() < 63) ? text.Length() : 63;
   String ret;
   if (ret.Prealloc(len) != STATUS_OK) return ret;

   const char* s = text.Cstr();
   for (uint32 i = 0; i < len; i++)
   {
      const char c = s[i];
      if (((c >= 'A') && (c <= 'Z')) || ((c >= 'a') && (c <= 'z')) || ((c >= '0') && (c <= '9'))) ret += c;
      else if (strchr("\"'()[]{}", c) && (c != '\0')) continue;
      else if ((ret.HasChars()) && (ret.EndsWith('-') == false)) ret += '-';
   }
   while (ret.EndsWith('-')) ret--;
   return ret;
}

String CleanupDNSPath(const String& text)
{
   String ret;
   StringTokenizer tok(text.Cstr(), ".");
   for (const char* t; (t = tok()) != nullptr;)
   {
      const String label = CleanupDNSLabel(t);
      if (label.IsEmpty()) continue;
      if (ret.HasChars()) ret += '.';
      ret += label;
   }
   return ret;
}

void RemoveANSISequences(String& text)
{
   static const char escapeStart[] = {27, '[', '\0'};
   for (int32 start; (start = text.IndexOf(escapeStart)) >= 0;)
   {
      const char* s    = text.Cstr();
      const uint32 len = text.Length();
      uint32 pos       = (uint32) start + 2;
      if ((pos < len) && ((s[pos] == 'K') || (s[pos] == 's') || (s[pos] == 'u'))) pos++;
      else
      {
         if ((pos < len) && (s[pos] == '=')) pos++;
         while ((pos < len) && (((s[pos] >= '0') && (s[pos] <= '9')) || (s[pos] == ';'))) pos++;
         if (pos < len) pos++;
      }
      text = text.Substring(0, (uint32) start) + text.Substring(pos);
   }
}

bool FileExists(const char* path)
{
   FILE* f = path ? fopen(path, "rb") : nullptr;
   if (f == nullptr) return false;
   fclose(f);
   return true;
}

StatusCode RenameFile(const char* oldPath, const char* newPath)
{
   return ((oldPath) && (newPath) && (rename(oldPath, newPath) == 0)) ? STATUS_OK : STATUS_ERROR;
}

StatusCode DeleteFile(const char* path)
{
   return ((path) && (unlink(path) == 0)) ? STATUS_OK : STATUS_ERROR;
}

StatusCode CopyFile(const char* oldPath, const char* newPath)
{
   if ((oldPath == nullptr) || (newPath == nullptr)) return STATUS_ERROR;
   if (strcmp(oldPath, newPath) == 0) return STATUS_OK;

   FILE* in = fopen(oldPath, "rb");
   if (in == nullptr) return STATUS_ERROR;

   // The same file under another name ("./a" and "a", a hard link): opening it for writing
   // would empty the source before anything was copied.
   struct stat inStat, outStat;
   if ((fstat(fileno(in), &inStat) == 0) && (stat(newPath, &outStat) == 0) && (inStat.st_dev == outStat.st_dev) &&
       (inStat.st_ino == outStat.st_ino))
   {
      fclose(in);
      return STATUS_OK;
   }

   FILE* out = fopen(newPath, "wb");
   if (out == nullptr)
   {
      fclose(in);
      return STATUS_ERROR;
   }

   // Only a plain file is ours to remove after a failed copy: a device such as /dev/full (or a
   // link) is left where it is.
   struct stat newStat;
   const bool removeOnError = (lstat(newPath, &newStat) == 0) && (S_ISREG(newStat.st_mode));

   bool error = false;
   char buf[4096];
   while (true)
   {
      const size_t numRead = fread(buf, 1, sizeof(buf), in);
      if ((numRead < sizeof(buf)) && (feof(in) == 0)) error = true;
      if ((numRead > 0) && (fwrite(buf, 1, numRead, out) < numRead)) error = true;
      if ((error) || (numRead < sizeof(buf))) break;
   }

   fclose(in);
   if (fclose(out) != 0) error = true;  // the last bytes are written out only now
   if ((error) && (removeOnError)) (void) unlink(newPath);
   return error ? STATUS_ERROR : STATUS_OK;
}

String GetHumanReadableProgramNameFromArgv0(const char* argv0)
{
   String ret         = argv0;
   const int32 appIdx = ret.IndexOf(".app/");
   if (appIdx >= 0) ret = ret.Substring(0, (uint32) appIdx);
   const int32 lastSlash = ret.LastIndexOf('/');
   if (lastSlash >= 0) ret = ret.Substring((uint32) lastSlash + 1);
   return ret;
}

}  // namespace plovex
