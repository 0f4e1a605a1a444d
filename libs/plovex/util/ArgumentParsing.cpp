#include "util/ArgumentParsing.h"

#include <cstring>

#include "util/Logging.h"
#include "util/StringTokenizer.h"

namespace plovex {

// Stands for a space inside double quotes while a line is split into tokens.
static const char QUOTED_SPACE = '\1';

static const uint32 FILE_LINE_CHUNK_SIZE = 2048;

// ---- rule A: one argument ----

static StatusCode ParseArgAux(const String& arg, Message* optMsg, Queue<String>* optList, bool caseSensitive)
{
   const String trimmed = arg.Trim();
   if (optList) return optList->AddTail(trimmed);

   String key, value;
   const int32 eq = trimmed.IndexOf('=');
   if (eq >= 0)
   {
      key   = trimmed.Substring(0, (uint32) eq).Trim();
      value = trimmed.Substring((uint32) eq + 1).Trim();
      if (caseSensitive == false) key = key.ToLowerCase();
   }
   else key = trimmed;  // a bare key keeps its case

   if (key.IsEmpty()) return STATUS_OK;

   if (key.IndexOf('\\') >= 0) (void) key.Replace("\\\"", "\"");
   if (value.IndexOf('\\') >= 0) (void) value.Replace("\\\"", "\"");

   uint32 typeCode;
   if ((optMsg->GetInfo(key, &typeCode) == STATUS_OK) && (typeCode != B_STRING_TYPE)) (void) optMsg->RemoveName(key);
   return optMsg->AddString(key, value);
}

// ---- rule B: an argument line ----

static StatusCode ParseArgsAux(const String& line, Message* optMsg, Queue<String>* optList, bool caseSensitive)
{
   const String trimmed = line.Trim();
   String work;
   if (work.Prealloc(trimmed.Length()) != STATUS_OK) return STATUS_ERROR;

   const char* s = trimmed.Cstr();
   const uint32 len = trimmed.Length();
   bool inQuotes = false;
   bool afterBackslash = false;
   for (uint32 i = 0; i < len; i++)
   {
      const char c = s[i];
      if ((c == '"') && (afterBackslash == false)) inQuotes = !inQuotes;
      else if ((inQuotes == false) && (c == '#')) break;
      else work += ((inQuotes) && (c == ' ')) ? QUOTED_SPACE : c;
      afterBackslash = (c == '\\');
   }

   StringTokenizer tok(work.Cstr(), " \t\r\n");
   struct Restore {
      static char* Spaces(char* t)
      {
         if (t) for (char* p = t; *p != '\0'; p++) if (*p == QUOTED_SPACE) *p = ' ';
         return t;
      }
   };

   char* t = Restore::Spaces(tok());
   while (t)
   {
      char* n = Restore::Spaces(tok());
      StatusCode ret;
      if ((n) && (strcmp(n, "=") == 0))
      {
         char* v = Restore::Spaces(tok());
         if (v == NULL) return ParseArgAux(t, optMsg, optList, caseSensitive);
         String joined(t);
         joined += '=';
         joined += v;
         ret = ParseArgAux(joined, optMsg, optList, caseSensitive);
         t = Restore::Spaces(tok());
      }
      else if ((n) && (n[0] == '='))
      {
         ret = ParseArgAux(String(t) + n, optMsg, optList, caseSensitive);
         t = Restore::Spaces(tok());
      }
      else if (t[strlen(t) - 1] == '=')
      {
         ret = ParseArgAux(n ? (String(t) + n) : String(t), optMsg, optList, caseSensitive);
         t = n ? Restore::Spaces(tok()) : NULL;
      }
      else
      {
         ret = ParseArgAux(t, optMsg, optList, caseSensitive);
         t = n;
      }
      if (ret != STATUS_OK) return STATUS_ERROR;
   }
   return STATUS_OK;
}

// ---- rule C: configuration text ----

namespace {

// Hands out the lines of a FILE (each whole, however long) or of a text (split at runs of CR
// and LF, so empty lines vanish).
class LineSource
{
public:
   LineSource(FILE* file, char* chunk) : _file(file), _chunk(chunk), _tok(NULL, NULL) {/* empty */}
   explicit LineSource(const String& text) : _file(NULL), _chunk(NULL), _tok(text.Cstr(), "\r\n") {/* empty */}

   bool GetNextLine(String& retLine)
   {
      if (_file == NULL)
      {
         const char* t = _tok();
         if (t == NULL) return false;
         retLine = t;
         return true;
      }

      // fgets() hands a long line over in pieces: put them back together.
      retLine.Clear();
      bool gotAny = false;
      while (fgets(_chunk, FILE_LINE_CHUNK_SIZE, _file))
      {
         gotAny = true;
         const size_t n = strlen(_chunk);
         if (retLine.IsEmpty()) retLine.SetCstr(_chunk, (uint32) n);
                           else retLine += _chunk;
         if ((n > 0) && (_chunk[n - 1] == '\n')) break;
      }
      return gotAny;
   }

private:
   FILE* _file;
   char* _chunk;
   StringTokenizer _tok;
};

}  // anonymous namespace

static StatusCode ParseFileLines(LineSource& src, Message* optMsg, Queue<String>* optList, bool caseSensitive, uint32 depth)
{
   String line;
   while (src.GetNextLine(line))
   {
      String check;  // stays empty in list mode, so no sections there
      if (optMsg)
      {
         check = line.Trim();
         if (caseSensitive == false) check = check.ToLowerCase();
      }

      if ((optMsg) && ((check == "begin") || (check.StartsWith("begin "))))
      {
         String name = (check.Length() > 6) ? check.Substring(6).Trim() : String();
         const int32 hash = name.IndexOf('#');
         if (hash >= 0) name = name.Substring(0, (uint32) hash).Trim();

         // A file is outside data: its nesting must not be able to exhaust the stack.
         if (depth >= MAX_CONFIG_SECTION_DEPTH) return STATUS_ERROR;

         uint32 typeCode;
         if ((optMsg->GetInfo(name, &typeCode) == STATUS_OK) && (typeCode != B_MESSAGE_TYPE)) (void) optMsg->RemoveName(name);
         MessageRef sub = GetMessageFromPool(0);
         if ((sub() == NULL) || (optMsg->AddMessage(name, sub) != STATUS_OK)) return STATUS_ERROR;
         if (ParseFileLines(src, sub(), NULL, caseSensitive, depth + 1) != STATUS_OK) return STATUS_ERROR;
      }
      else if ((check == "end") || (check.StartsWith("end "))) return STATUS_OK;
      else if (ParseArgsAux(line, optMsg, optList, caseSensitive) != STATUS_OK) return STATUS_ERROR;
   }
   return STATUS_OK;
}

static StatusCode ParseFileAux(FILE* file, Message* optMsg, Queue<String>* optList, bool caseSensitive)
{
   if (file == NULL) return STATUS_ERROR;
   char* chunk = PlovexNewArray<char>(FILE_LINE_CHUNK_SIZE);
   if (chunk == NULL) {PLOVEX_WARN_OUT_OF_MEMORY; return STATUS_ERROR;}
   LineSource src(file, chunk);
   const StatusCode ret = ParseFileLines(src, optMsg, optList, caseSensitive, 0);
   delete [] chunk;
   return ret;
}

static StatusCode ParseFileAux(const String& text, Message* optMsg, Queue<String>* optList, bool caseSensitive)
{
   // A text without a single line is an error.
   bool hasLine = false;
   for (uint32 i = 0; i < text.Length(); i++) if ((text[i] != '\r') && (text[i] != '\n')) {hasLine = true; break;}
   if (hasLine == false) return STATUS_ERROR;

   LineSource src(text);
   return ParseFileLines(src, optMsg, optList, caseSensitive, 0);
}

// ---- the public parse operations ----

StatusCode ParseArg(const String& arg, Message& addTo, bool cs)        {return ParseArgAux(arg, &addTo, NULL, cs);}
StatusCode ParseArg(const String& arg, Queue<String>& addTo, bool cs)  {return ParseArgAux(arg, NULL, &addTo, cs);}
StatusCode ParseArgs(const String& line, Message& addTo, bool cs)       {return ParseArgsAux(line, &addTo, NULL, cs);}
StatusCode ParseArgs(const String& line, Queue<String>& addTo, bool cs) {return ParseArgsAux(line, NULL, &addTo, cs);}
StatusCode ParseFile(FILE* file, Message& addTo, bool cs)               {return ParseFileAux(file, &addTo, NULL, cs);}
StatusCode ParseFile(FILE* file, Queue<String>& addTo, bool cs)         {return ParseFileAux(file, NULL, &addTo, cs);}
StatusCode ParseFile(const String& text, Message& addTo, bool cs)       {return ParseFileAux(text, &addTo, NULL, cs);}
StatusCode ParseFile(const String& text, Queue<String>& addTo, bool cs) {return ParseFileAux(text, NULL, &addTo, cs);}

StatusCode ParseArgs(int argc, char** argv, Message& addTo, bool cs)
{
   for (int i = 0; i < argc; i++) if (ParseArgAux(argv[i], &addTo, NULL, cs) != STATUS_OK) return STATUS_ERROR;
   return STATUS_OK;
}

StatusCode ParseArgs(int argc, char** argv, Queue<String>& addTo, bool cs)
{
   for (int i = 0; i < argc; i++) if (ParseArgAux(argv[i], NULL, &addTo, cs) != STATUS_OK) return STATUS_ERROR;
   return STATUS_OK;
}

// ---- rules D and E: back to an argument line ----

// Appends (value) so that the parser reads it back as it is: double quotes escaped; the whole
// wrapped in double quotes when it holds whitespace or a "#" (which would start a comment).
// The closing quote goes before any trailing backslashes, which would otherwise escape it.
static void AppendQuotedValue(String& out, const String& value, bool quoteForTabsAndNewlines)
{
   String escaped = value;
   if (escaped.IndexOf('"') >= 0) (void) escaped.Replace("\"", "\\\"");

   bool needQuotes = false;
   for (uint32 i = 0; i < escaped.Length(); i++)
   {
      const char c = escaped[i];
      if ((c == ' ') || (c == '#') || ((quoteForTabsAndNewlines) && ((c == '\t') || (c == '\r') || (c == '\n')))) {needQuotes = true; break;}
   }
   if (needQuotes == false) {out += escaped; return;}

   uint32 end = escaped.Length();
   while ((end > 0) && (escaped[end - 1] == '\\')) end--;
   out += '"';
   out += escaped.Substring(0, end);
   out += '"';
   out += escaped.Substring(end);
}

static void AppendArgItem(String& out, const String& name, const String& value)
{
   if (out.HasChars()) out += ' ';
   out += name;
   if (value.HasChars())
   {
      out += '=';
      AppendQuotedValue(out, value, true);
   }
}

String UnparseArgs(const Message& args)
{
   String ret;
   for (MessageFieldNameIterator iter(args, B_STRING_TYPE); iter.HasData(); iter++)
   {
      const String& name = iter.GetFieldName();
      const String* value;
      for (uint32 i = 0; args.FindString(name, i, value) == STATUS_OK; i++) AppendArgItem(ret, name, *value);
   }
   return ret;
}

String UnparseArgs(const Queue<String>& args, uint32 startIndex, uint32 afterEndIndex)
{
   String ret;
   const uint32 end = (afterEndIndex < args.GetNumItems()) ? afterEndIndex : args.GetNumItems();
   for (uint32 i = startIndex; i < end; i++)
   {
      if (ret.HasChars()) ret += ' ';
      AppendQuotedValue(ret, args[i], false);
   }
   return ret;
}

// ---- rule F: back to configuration text ----

static StatusCode AddUnparseFileLine(FILE* optFile, String* optString, const String& indent, const String& text)
{
   if (optFile) return (fprintf(optFile, "%s%s%s", indent(), text(), "\n") < 0) ? STATUS_ERROR : STATUS_OK;

   *optString += indent;
   *optString += text;
   *optString += '\n';
   return STATUS_OK;
}

static StatusCode UnparseFileAux(const Message& readFrom, FILE* optFile, String* optString, uint32 depth)
{
   if ((optFile == NULL) && (optString == NULL)) return STATUS_ERROR;
   if (depth > MAX_CONFIG_SECTION_DEPTH) return STATUS_ERROR;  // messages can nest deeper than a parse ever makes

   const String indent = String().Pad(depth * 3);
   for (MessageFieldNameIterator iter(readFrom); iter.HasData(); iter++)
   {
      const String& name = iter.GetFieldName();
      uint32 typeCode;
      if (readFrom.GetInfo(name, &typeCode) != STATUS_OK) return STATUS_ERROR;

      if (typeCode == B_STRING_TYPE)
      {
         const String* value;
         for (uint32 i = 0; readFrom.FindString(name, i, value) == STATUS_OK; i++)
         {
            String line;
            AppendArgItem(line, name, *value);
            if (AddUnparseFileLine(optFile, optString, indent, line) != STATUS_OK) return STATUS_ERROR;
         }
      }
      else if (typeCode == B_MESSAGE_TYPE)
      {
         MessageRef sub;
         for (uint32 i = 0; readFrom.FindMessage(name, i, sub) == STATUS_OK; i++)
         {
            if (AddUnparseFileLine(optFile, optString, indent, String("begin ") + name) != STATUS_OK) return STATUS_ERROR;
            if ((sub()) && (UnparseFileAux(*sub(), optFile, optString, depth + 1) != STATUS_OK)) return STATUS_ERROR;
            if (AddUnparseFileLine(optFile, optString, indent, "end") != STATUS_OK) return STATUS_ERROR;
         }
      }
   }
   return STATUS_OK;
}

StatusCode UnparseFile(const Message& readFrom, FILE* file)
{
   return UnparseFileAux(readFrom, file, NULL, 0);
}

String UnparseFile(const Message& readFrom)
{
   String ret;
   return (UnparseFileAux(readFrom, NULL, &ret, 0) == STATUS_OK) ? ret : String();
}

}  // namespace plovex
