#include "util/ArgumentParsing.h"

#include <strings.h>
#include <cctype>
#include <cstring>
#include <typeinfo>

#include "util/Logging.h"

namespace plovex {

// Stands for a space inside double quotes while a line is split into tokens.
static const char QUOTED_SPACE = '\1';

static const uint32 FILE_LINE_CHUNK_SIZE = 2048;

static inline bool IsSpace(char c)
{
   return (c == ' ') || (c == '\t') || (c == '\r') || (c == '\n');
}

// Narrows [s, s+len) to its part without leading and trailing whitespace.
static inline void TrimRange(const char*& s, uint32& len)
{
   while ((len > 0) && (IsSpace(*s)))
   {
      s++;
      len--;
   }
   while ((len > 0) && (IsSpace(s[len - 1]))) len--;
}

// Every escaped quote becomes a plain double quote.
static void UnescapeQuotes(String& s)
{
   if (s.IndexOf('\\') >= 0) (void) s.Replace("\\\"", "\"");
}

// Folds in place.  Plain ASCII other than A-Z never changes, so only those and the high bytes
// (whose case depends on the locale) go through tolower().
static void FoldKeyCase(String& s)
{
   char* b = s.GetBuffer();
   for (uint32 i = 0; i < s.Length(); i++)
   {
      const unsigned char c = (unsigned char) b[i];
      if (((c >= 'A') && (c <= 'Z')) || (c >= 0x80)) b[i] = (char) tolower(c);
   }
}

// The field (name) of (typeCode), found or put with a single table lookup; a field of another
// type under that name is replaced.  NULL when memory runs out.
static AbstractDataArray* GetFieldForAdd(Message& msg, const String& name, uint32 typeCode)
{
   AbstractDataArray* a = msg.GetOrCreateArray(name, typeCode);
   if (a) return a;

   uint32 oldType;
   if ((msg.GetInfo(name, &oldType) != STATUS_OK) || (oldType == typeCode)) return nullptr;
   (void) msg.RemoveName(name);
   return msg.GetOrCreateArray(name, typeCode);
}

// A failed add leaves no empty field behind.
static StatusCode ForgetEmptyField(Message& msg, const String& name, const AbstractDataArray* a)
{
   if (a->IsEmpty()) (void) msg.RemoveName(name);
   return STATUS_ERROR;
}

// Appends (value) to the string field (key), moving its text into the new slot instead of copying it.
static StatusCode AddStringValue(Message& msg, const String& key, String& value)
{
   AbstractDataArray* a = GetFieldForAdd(msg, key, B_STRING_TYPE);
   if (a == nullptr) return STATUS_ERROR;

   // An empty value goes in, then ours is swapped into it.
   // The class is checked by its type_info's address: a dynamic_cast through the arrays' class
   // tree cost a tenth of the whole parse.  Should the address differ for the same class (two
   // copies of the type_info), the value is merely copied.
   StringDataArray* sa  = (&typeid(*a) == &typeid(StringDataArray)) ? static_cast<StringDataArray*>(a) : nullptr;
   const StatusCode ret = sa ? sa->AddDataItem(nullptr, sizeof(String)) : a->AddDataItem(&value, sizeof(String));
   if (ret != STATUS_OK) return ForgetEmptyField(msg, key, a);
   if (sa) sa->ItemAt(sa->GetNumItems() - 1).SwapContents(value);
   return STATUS_OK;
}

// ---- rule A: one argument ----

static StatusCode ParseArgAux(const char* arg, uint32 len, Message* optMsg, Queue<String>* optList, bool caseSensitive)
{
   TrimRange(arg, len);
   if (optList) return optList->AddTail(String(arg, len));

   String key, value;
   const char* eq = static_cast<const char*>(memchr(arg, '=', len));
   if (eq)
   {
      const char* k = arg;
      uint32 kLen   = (uint32) (eq - arg);
      const char* v = eq + 1;
      uint32 vLen   = len - kLen - 1;
      TrimRange(k, kLen);
      TrimRange(v, vLen);
      if (key.SetCstr(k, kLen) != STATUS_OK) return STATUS_ERROR;
      if (caseSensitive == false) FoldKeyCase(key);
      if (value.SetCstr(v, vLen) != STATUS_OK) return STATUS_ERROR;
   }
   else if (key.SetCstr(arg, len) != STATUS_OK) return STATUS_ERROR;  // a bare key keeps its case

   if (key.IsEmpty()) return STATUS_OK;

   if (memchr(arg, '\\', len))
   {
      UnescapeQuotes(key);
      UnescapeQuotes(value);
   }
   return AddStringValue(*optMsg, key, value);
}

static StatusCode ParseArgAux(const String& arg, Message* optMsg, Queue<String>* optList, bool caseSensitive)
{
   return ParseArgAux(arg.Cstr(), arg.Length(), optMsg, optList, caseSensitive);
}

// ---- rule B: an argument line ----

namespace {

// Walks the tokens of a work buffer that holds them one after another, each ended by a NUL,
// the whole ended by one more NUL.
class TokenCursor
{
public:
   explicit TokenCursor(const char* work)
      : _next(work)
   { /* empty */
   }

   // False at the end.
   bool Next(const char*& retToken, uint32& retLen)
   {
      if (*_next == '\0') return false;
      retToken = _next;
      retLen   = (uint32) strlen(_next);
      _next += retLen + 1;
      return true;
   }

private:
   const char* _next;
};

}  // anonymous namespace

// (a) and (b) (and (c) when given) as one argument, put together in (joinBuf).
static StatusCode ParseJoined(char* joinBuf, const char* a, uint32 aLen, const char* b, uint32 bLen, const char* c,
                              uint32 cLen, Message* optMsg, Queue<String>* optList, bool caseSensitive)
{
   memcpy(joinBuf, a, aLen);
   memcpy(joinBuf + aLen, b, bLen);
   if (c) memcpy(joinBuf + aLen + bLen, c, cLen);
   return ParseArgAux(joinBuf, aLen + bLen + cLen, optMsg, optList, caseSensitive);
}

namespace {

// The bytes that the line copy below treats specially (all else is copied as it is).
struct LineCharTable
{
   constexpr LineCharTable()
      : ordinary()
   {
      for (int i = 0; i < 256; i++) ordinary[i] = true;
      const char special[] = {'\0', QUOTED_SPACE, '"', '#', '\\', ' ', '\t', '\r', '\n'};
      for (char c : special) ordinary[(unsigned char) c] = false;
   }
   bool ordinary[256];
};

constexpr LineCharTable LINE_CHARS;

}  // anonymous namespace

static inline bool IsOrdinaryLineChar(char c)
{
   return LINE_CHARS.ordinary[(unsigned char) c];
}

static StatusCode ParseArgsAux(const char* line, uint32 len, Message* optMsg, Queue<String>* optList,
                               bool caseSensitive)
{
   TrimRange(line, len);

   // The tokens (at most one byte each per byte of the line, plus two NULs) and, behind them,
   // room to join two or three of them into one argument: on the stack for the usual short line.
   char stackBuf[1024];
   char* work           = stackBuf;
   const size_t bufSize = (size_t) len + 2;
   if (2 * bufSize > sizeof(stackBuf))
   {
      work = PlovexNewArray<char>(2 * bufSize);
      if (work == nullptr)
      {
         PLOVEX_WARN_OUT_OF_MEMORY;
         return STATUS_ERROR;
      }
   }
   char* joinBuf = work + bufSize;

   // Splits as it copies: separators end tokens, except a space inside double quotes, which
   // stays in its token as a space (as does the placeholder byte itself).
   uint32 workLen      = 0;
   bool inToken        = false;
   bool inQuotes       = false;
   bool afterBackslash = false;
   for (uint32 i = 0; i < len; i++)
   {
      const char c = line[i];
      if (IsOrdinaryLineChar(c))
      {
         // The bulk of a line: copied as it is.
         work[workLen++] = c;
         inToken         = true;
         afterBackslash  = false;
         continue;
      }
      if (c == '\0') break;  // a C string ends here, whatever the length said
      if ((c == '"') && (afterBackslash == false)) inQuotes = !inQuotes;
      else if ((inQuotes == false) && (c == '#')) break;
      else if ((IsSpace(c)) && ((inQuotes == false) || (c != ' ')))
      {
         if (inToken)
         {
            work[workLen++] = '\0';
            inToken         = false;
         }
      }
      else
      {
         work[workLen++] = (c == QUOTED_SPACE) ? ' ' : c;
         inToken         = true;
      }
      afterBackslash = (c == '\\');
   }
   if (inToken) work[workLen++] = '\0';
   work[workLen] = '\0';

   StatusCode ret = STATUS_OK;
   TokenCursor tokens(work);
   const char* t = nullptr;
   uint32 tLen   = 0;
   bool haveT    = tokens.Next(t, tLen);
   while ((haveT) && (ret == STATUS_OK))
   {
      const char* n    = nullptr;
      uint32 nLen      = 0;
      const bool haveN = tokens.Next(n, nLen);
      if ((haveN) && (nLen == 1) && (n[0] == '='))
      {
         const char* v = nullptr;
         uint32 vLen   = 0;
         if (tokens.Next(v, vLen) == false)
         {
            ret = ParseArgAux(t, tLen, optMsg, optList, caseSensitive);
            break;
         }
         ret   = ParseJoined(joinBuf, t, tLen, "=", 1, v, vLen, optMsg, optList, caseSensitive);
         haveT = tokens.Next(t, tLen);
      }
      else if ((haveN) && (n[0] == '='))
      {
         ret   = ParseJoined(joinBuf, t, tLen, n, nLen, nullptr, 0, optMsg, optList, caseSensitive);
         haveT = tokens.Next(t, tLen);
      }
      else if (t[tLen - 1] == '=')
      {
         ret   = haveN ? ParseJoined(joinBuf, t, tLen, n, nLen, nullptr, 0, optMsg, optList, caseSensitive)
                       : ParseArgAux(t, tLen, optMsg, optList, caseSensitive);
         haveT = haveN ? tokens.Next(t, tLen) : false;
      }
      else
      {
         ret   = ParseArgAux(t, tLen, optMsg, optList, caseSensitive);
         t     = n;
         tLen  = nLen;
         haveT = haveN;
      }
   }

   if (work != stackBuf) delete[] work;
   return (ret == STATUS_OK) ? STATUS_OK : STATUS_ERROR;
}

// ---- rule C: configuration text ----

namespace {

// Hands out the lines of a FILE (each whole, however long) or of a text (split at runs of CR
// and LF, so empty lines vanish).
class LineSource
{
public:
   LineSource(FILE* file, char* chunk)
      : _file(file)
      , _chunk(chunk)
      , _next(nullptr)
   { /* empty */
   }
   explicit LineSource(const char* text)
      : _file(nullptr)
      , _chunk(nullptr)
      , _next(text)
   { /* empty */
   }

   // (retLine) stays valid until the next call.
   bool GetNextLine(const char*& retLine, uint32& retLen)
   {
      if (_file == nullptr)
      {
         while ((*_next == '\r') || (*_next == '\n')) _next++;
         if (*_next == '\0') return false;
         retLine = _next;
         _next += strcspn(_next, "\r\n");
         retLen = (uint32) (_next - retLine);
         return true;
      }

      // fgets() hands a long line over in pieces: put them back together.  A zero byte read
      // from the file hides the rest of its piece from strlen(), newline included, so the
      // newline is looked for in the whole piece (the chunk holds no other newline: each one
      // found is wiped at once).  The line ends at its first zero byte, as a C string would.
      _line.Clear();
      bool gotAny = false;
      bool cut    = false;
      while (fgets(_chunk, FILE_LINE_CHUNK_SIZE, _file))
      {
         gotAny              = true;
         const size_t n      = strlen(_chunk);
         const bool plainEnd = ((n > 0) && (_chunk[n - 1] == '\n'));
         char* nl =
            plainEnd ? &_chunk[n - 1] : static_cast<char*>(memchr(_chunk + n, '\n', (FILE_LINE_CHUNK_SIZE - 1) - n));
         if (cut == false)
         {
            if (_line.IsEmpty()) (void) _line.SetCstr(_chunk, (uint32) n);
            else _line += _chunk;
            cut = ((plainEnd == false) && (n < FILE_LINE_CHUNK_SIZE - 1));  // a zero byte (or the end of the file)
         }
         if (nl)
         {
            *nl = '\0';
            break;
         }
      }
      retLine = _line.Cstr();
      retLen  = _line.Length();
      return gotAny;
   }

private:
   FILE* _file;
   char* _chunk;
   String _line;
   const char* _next;
};

// True when the trimmed line is (word) alone or (word) and a space and more.
bool IsKeywordLine(const char* s, uint32 len, const char* word, uint32 wordLen, bool caseSensitive)
{
   if ((len < wordLen) || ((len > wordLen) && (s[wordLen] != ' '))) return false;
   return caseSensitive ? (strncmp(s, word, wordLen) == 0) : (strncasecmp(s, word, wordLen) == 0);
}

}  // anonymous namespace

static StatusCode ParseFileLines(LineSource& src, Message* optMsg, Queue<String>* optList, bool caseSensitive,
                                 uint32 depth)
{
   const char* line;
   uint32 lineLen;
   while (src.GetNextLine(line, lineLen))
   {
      // Sections are known only in message mode.
      const char* check = line;
      uint32 checkLen   = lineLen;
      TrimRange(check, checkLen);

      if ((optMsg) && (IsKeywordLine(check, checkLen, "begin", 5, caseSensitive)))
      {
         const char* nameStart = check + 5;
         uint32 nameLen        = checkLen - 5;
         if (nameLen > 0)
         {
            nameStart++;
            nameLen--;
         }  // the space after "begin"
         const char* hash = static_cast<const char*>(memchr(nameStart, '#', nameLen));
         if (hash) nameLen = (uint32) (hash - nameStart);
         TrimRange(nameStart, nameLen);
         String name(nameStart, nameLen);
         if (caseSensitive == false) name = name.ToLowerCase();

         // A file is outside data: its nesting must not be able to exhaust the stack.
         if (depth >= MAX_CONFIG_SECTION_DEPTH) return STATUS_ERROR;

         MessageRef sub = GetMessageFromPool(0);
         if (sub() == nullptr) return STATUS_ERROR;
         AbstractDataArray* a = GetFieldForAdd(*optMsg, name, B_MESSAGE_TYPE);
         if (a == nullptr) return STATUS_ERROR;
         if (a->AddDataItem(&sub, sizeof(sub)) != STATUS_OK) return ForgetEmptyField(*optMsg, name, a);
         if (ParseFileLines(src, sub(), nullptr, caseSensitive, depth + 1) != STATUS_OK) return STATUS_ERROR;
      }
      else if ((optMsg) && (IsKeywordLine(check, checkLen, "end", 3, caseSensitive))) return STATUS_OK;
      else if (ParseArgsAux(line, lineLen, optMsg, optList, caseSensitive) != STATUS_OK) return STATUS_ERROR;
   }
   return STATUS_OK;
}

static StatusCode ParseFileAux(FILE* file, Message* optMsg, Queue<String>* optList, bool caseSensitive)
{
   if (file == nullptr) return STATUS_ERROR;
   char* chunk = PlovexNewArray<char>(FILE_LINE_CHUNK_SIZE);
   if (chunk == nullptr)
   {
      PLOVEX_WARN_OUT_OF_MEMORY;
      return STATUS_ERROR;
   }
   memset(chunk, 0, FILE_LINE_CHUNK_SIZE);  // no newline in it until fgets() writes one
   LineSource src(file, chunk);
   const StatusCode ret = ParseFileLines(src, optMsg, optList, caseSensitive, 0);
   delete[] chunk;
   return ret;
}

static StatusCode ParseFileAux(const String& text, Message* optMsg, Queue<String>* optList, bool caseSensitive)
{
   // A text without a single line is an error.
   const char* s = text.Cstr();
   while ((*s == '\r') || (*s == '\n')) s++;
   if (*s == '\0') return STATUS_ERROR;

   LineSource src(text.Cstr());
   return ParseFileLines(src, optMsg, optList, caseSensitive, 0);
}

// ---- the public parse operations ----

StatusCode ParseArg(const String& arg, Message& addTo, bool cs)
{
   return ParseArgAux(arg, &addTo, nullptr, cs);
}
StatusCode ParseArg(const String& arg, Queue<String>& addTo, bool cs)
{
   return ParseArgAux(arg, nullptr, &addTo, cs);
}
StatusCode ParseArgs(const String& line, Message& addTo, bool cs)
{
   return ParseArgsAux(line.Cstr(), line.Length(), &addTo, nullptr, cs);
}
StatusCode ParseArgs(const String& line, Queue<String>& addTo, bool cs)
{
   return ParseArgsAux(line.Cstr(), line.Length(), nullptr, &addTo, cs);
}
StatusCode ParseFile(FILE* file, Message& addTo, bool cs)
{
   return ParseFileAux(file, &addTo, nullptr, cs);
}
StatusCode ParseFile(FILE* file, Queue<String>& addTo, bool cs)
{
   return ParseFileAux(file, nullptr, &addTo, cs);
}
StatusCode ParseFile(const String& text, Message& addTo, bool cs)
{
   return ParseFileAux(text, &addTo, nullptr, cs);
}
StatusCode ParseFile(const String& text, Queue<String>& addTo, bool cs)
{
   return ParseFileAux(text, nullptr, &addTo, cs);
}

StatusCode ParseArgs(int argc, char** argv, Message& addTo, bool cs)
{
   for (int i = 0; i < argc; i++)
      if (ParseArgAux(argv[i] ? argv[i] : "", argv[i] ? (uint32) strlen(argv[i]) : 0, &addTo, nullptr, cs) != STATUS_OK)
         return STATUS_ERROR;
   return STATUS_OK;
}

StatusCode ParseArgs(int argc, char** argv, Queue<String>& addTo, bool cs)
{
   for (int i = 0; i < argc; i++)
      if (ParseArgAux(argv[i] ? argv[i] : "", argv[i] ? (uint32) strlen(argv[i]) : 0, nullptr, &addTo, cs) != STATUS_OK)
         return STATUS_ERROR;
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
      if ((c == ' ') || (c == '#') || ((quoteForTabsAndNewlines) && ((c == '\t') || (c == '\r') || (c == '\n'))))
      {
         needQuotes = true;
         break;
      }
   }
   if (needQuotes == false)
   {
      out += escaped;
      return;
   }

   uint32 end = escaped.Length();
   while ((end > 0) && (escaped[end - 1] == '\\')) end--;
   out += '"';
   out += escaped.Substring(0, end);
   out += '"';
   out += escaped.Substring(end);
}

// (midLine) is set when more items may follow on the same line: a word ending in "=" would be
// joined with the next one when read back ("k=abc=" "m=1" reads as k="abc=m=1"), so such a
// value is written as "name = value", whose lone "=" takes exactly the one word after it.
static void AppendArgItem(String& out, const String& name, const String& value, bool midLine)
{
   if (out.HasChars()) out += ' ';
   out += name;
   if (value.HasChars())
   {
      out += ((midLine) && (value.EndsWith('='))) ? " = " : "=";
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
      for (uint32 i = 0; args.FindString(name, i, value) == STATUS_OK; i++) AppendArgItem(ret, name, *value, true);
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
   if ((optFile == nullptr) && (optString == nullptr)) return STATUS_ERROR;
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
            if ((value->IsEmpty()) && ((strcasecmp(name(), "begin") == 0) || (strcasecmp(name(), "end") == 0)))
            {
               // Bare, the key would read back as a section line; quoted, it is a plain key again.
               line = String("\"") + name + "\"";
            }
            else AppendArgItem(line, name, *value, false);  // alone on its line: nothing to join with
            if (AddUnparseFileLine(optFile, optString, indent, line) != STATUS_OK) return STATUS_ERROR;
         }
      }
      else if (typeCode == B_MESSAGE_TYPE)
      {
         MessageRef sub;
         for (uint32 i = 0; readFrom.FindMessage(name, i, sub) == STATUS_OK; i++)
         {
            if (AddUnparseFileLine(optFile, optString, indent, String("begin ") + name) != STATUS_OK)
               return STATUS_ERROR;
            if ((sub()) && (UnparseFileAux(*sub(), optFile, optString, depth + 1) != STATUS_OK)) return STATUS_ERROR;
            if (AddUnparseFileLine(optFile, optString, indent, "end") != STATUS_OK) return STATUS_ERROR;
         }
      }
   }
   return STATUS_OK;
}

StatusCode UnparseFile(const Message& readFrom, FILE* file)
{
   return UnparseFileAux(readFrom, file, nullptr, 0);
}

String UnparseFile(const Message& readFrom)
{
   String ret;
   return (UnparseFileAux(readFrom, nullptr, &ret, 0) == STATUS_OK) ? ret : String();
}

}  // namespace plovex
