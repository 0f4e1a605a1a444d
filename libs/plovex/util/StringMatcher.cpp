#include "util/StringMatcher.h"

#include <cstdio>
#include <cstring>

#include "util/StringTokenizer.h"

namespace plovex {

static const uint32 MAX_ID = 0xFFFFFFFFu;

static bool IsAsciiSpace(char c)
{
   return (c == ' ') || (c == '\t') || (c == '\n') || (c == '\v') || (c == '\f') || (c == '\r');
}

static bool IsAsciiDigit(char c)
{
   return (c >= '0') && (c <= '9');
}

// Reads a number the way atoi() does (leading white space, an optional sign, decimal digits up to
// the first other character), taken as unsigned 32 bits.  atoi() is undefined once the digits run
// past an int, and these texts come from outside: a larger value sticks at the largest ID (so
// "4294967295", which ToString() writes for an open range, reads back as itself), and a negative
// one below INT32_MIN sticks there.
static uint32 ParseID(const char* s)
{
   while (IsAsciiSpace(*s)) s++;
   bool negative = false;
   if ((*s == '+') || (*s == '-')) negative = (*s++ == '-');

   uint64 magnitude = 0;
   for (; IsAsciiDigit(*s); s++)
      if (magnitude <= MAX_ID) magnitude = (magnitude * 10) + (uint64) (*s - '0');

   if (negative == false) return (magnitude > MAX_ID) ? MAX_ID : (uint32) magnitude;
   if (magnitude > 0x80000000ull) magnitude = 0x80000000ull;
   return (uint32) (0u - (uint32) magnitude);
}

StringMatcher::StringMatcher()
   : _flags(0)
{
   memset(&_regex, 0, sizeof(_regex));
}

StringMatcher::StringMatcher(const String& pattern, bool simplePattern)
   : _flags(0)
{
   memset(&_regex, 0, sizeof(_regex));
   (void) SetPattern(pattern, simplePattern);
}

StringMatcher::StringMatcher(const StringMatcher& rhs)
   : RefCountable()
   , _flags(0)
{
   memset(&_regex, 0, sizeof(_regex));
   *this = rhs;
}

StringMatcher::~StringMatcher()
{
   Reset();
}

StringMatcher& StringMatcher::operator=(const StringMatcher& rhs)
{
   if (this != &rhs) (void) SetPattern(rhs._pattern, rhs.IsFlagSet(FLAG_SIMPLE));
   return *this;
}

void StringMatcher::FreeRegex()
{
   if (IsFlagSet(FLAG_REGEX_VALID))
   {
      regfree(&_regex);
      SetFlag(FLAG_REGEX_VALID, false);
   }
}

void StringMatcher::Reset()
{
   FreeRegex();
   _flags = 0;
   _ranges.Clear();
   _pattern.Clear();
}

StatusCode StringMatcher::ParseRanges(const char* list, uint32 listLen)
{
   String items;
   if (items.SetCstr(list, listLen) != STATUS_OK) return STATUS_ERROR;

   StringTokenizer tok(items(), ",");
   const char* item;
   while ((item = tok()) != nullptr)
   {
      const char* dash = strchr(item, '-');
      uint32 lo, hi;
      if (dash)
      {
         const String before = String(item, (uint32) (dash - item)).Trim();
         const String after  = String(dash + 1).Trim();
         lo                  = before.HasChars() ? ParseID(before()) : 0;
         hi                  = after.HasChars() ? ParseID(after()) : MAX_ID;
      }
      else lo = hi = ParseID(String(item).Trim()());

      if (_ranges.AddTail(IDRange(lo, hi)) != STATUS_OK) return STATUS_ERROR;
   }

   // "<>" and a list ending in a comma also stand for every ID
   if ((listLen == 0) || (list[listLen - 1] == ',')) return _ranges.AddTail(IDRange(0, MAX_ID));
   return STATUS_OK;
}

StatusCode StringMatcher::SetPattern(const String& pattern, bool simplePattern)
{
   if (&pattern != &_pattern)
   {
      if (_pattern.SetFromString(pattern) != STATUS_OK)
      {
         Reset();
         return STATUS_ERROR;
      }
   }
   SetFlag(FLAG_SIMPLE, simplePattern);
   _ranges.Clear();

   const char* text = _pattern();
   const uint32 len = _pattern.Length();
   String expr;
   bool isRangePattern = false;

   if (simplePattern)
   {
      uint32 cursor = 0;
      SetFlag(FLAG_NEGATE, text[0] == '~');
      if (text[0] == '~') cursor++;

      if (text[cursor] == '<')
      {
         const char* gt = strchr(&text[cursor + 1], '>');
         if ((gt) && (gt == &text[len - 1]))
         {
            isRangePattern = true;
            if (ParseRanges(&text[cursor + 1], (uint32) (gt - &text[cursor + 1])) != STATUS_OK)
            {
               PLOVEX_WARN_OUT_OF_MEMORY;
               FreeRegex();
               _ranges.Clear();
               return STATUS_ERROR;
            }
         }
      }

      if (isRangePattern == false)
      {
         if ((text[cursor] == '\\') && (text[cursor + 1] == '<')) cursor++;  // a literal '<', not a range list

         expr = "^(";
         for (const char* p = &text[cursor]; *p; p++)
         {
            switch (*p)
            {
            case '*': expr += ".*"; break;
            case '?': expr += '.'; break;
            case ',': expr += '|'; break;
            case '.': expr += "\\."; break;
            case '\\':
               expr += '\\';
               if (p[1]) expr += *++p;
               else expr += '\\';  // a trailing backslash stands for itself
               break;
            default: expr += *p; break;
            }
         }
         expr += ")$";
      }
   }
   else SetFlag(FLAG_NEGATE, false);

   FreeRegex();
   if (isRangePattern) return STATUS_OK;

   const bool ok = (regcomp(&_regex, simplePattern ? expr() : text, REG_EXTENDED) == 0);
   SetFlag(FLAG_REGEX_VALID, ok);
   return ok ? STATUS_OK : STATUS_ERROR;
}

bool StringMatcher::Match(const char* str) const
{
   bool ret = false;
   if (_ranges.HasItems())
   {
      if (IsAsciiDigit(str[0]))
      {
         const uint32 id = ParseID(str);
         for (uint32 i = 0; i < _ranges.GetNumItems(); i++)
         {
            const IDRange& r = _ranges[i];
            if ((id >= r.GetMin()) && (id <= r.GetMax()))
            {
               ret = true;
               break;
            }
         }
      }
   }
   else if (IsFlagSet(FLAG_REGEX_VALID))
      ret = (regexec(&_regex, str, 0, nullptr, 0) != REG_NOMATCH);  // an error counts as a match
   // else: an expression that did not compile matches nothing, so its negation matches everything

   return IsFlagSet(FLAG_NEGATE) ? !ret : ret;
}

String StringMatcher::ToString() const
{
   if (_ranges.IsEmpty()) return _pattern;

   String ret;
   if (IsFlagSet(FLAG_NEGATE)) ret += '~';
   ret += '<';
   for (uint32 i = 0; i < _ranges.GetNumItems(); i++)
   {
      const IDRange& r = _ranges[i];
      char buf[32];
      if (r.GetMax() > r.GetMin()) snprintf(buf, sizeof(buf), "%u-%u", r.GetMin(), r.GetMax());
      else snprintf(buf, sizeof(buf), "%u", r.GetMin());
      if (i > 0) ret += ',';
      ret += buf;
   }
   ret += '>';
   return ret;
}

ObjectPool<StringMatcher>& GetStringMatcherPool()
{
   static ObjectPool<StringMatcher> _stringMatcherPool(100);
   return _stringMatcherPool;
}

StringMatcherRef GetStringMatcherFromPool()
{
   return StringMatcherRef(GetStringMatcherPool().ObtainObject());
}

StringMatcherRef GetStringMatcherFromPool(const String& pattern, bool simplePattern)
{
   StringMatcherRef ret = GetStringMatcherFromPool();
   if ((ret()) && (ret()->SetPattern(pattern, simplePattern) != STATUS_OK)) ret.Reset();
   return ret;
}

bool IsRegexToken(char c, bool atStart)
{
   switch (c)
   {
   case '$':
   case '(':
   case ')':
   case '*':
   case '+':
   case ',':
   case '-':
   case '=':
   case '?':
   case '[':
   case '\\':
   case ']':
   case '^':
   case '{':
   case '|':
   case '}': return true;

   case '<':
   case '~': return atStart;

   default: return false;
   }
}

bool HasRegexTokens(const char* str)
{
   for (const char* p = str; *p; p++)
      if (IsRegexToken(*p, p == str)) return true;
   return false;
}

String EscapeRegexTokens(const String& str, const char* escapeSet)
{
   const char* s = str();
   String ret;
   (void) ret.Prealloc(str.Length() + 4);
   for (uint32 i = 0; i < str.Length(); i++)
   {
      const char c           = s[i];
      const bool needsEscape = escapeSet ? (strchr(escapeSet, c) != nullptr) : IsRegexToken(c, i == 0);
      if (needsEscape) ret += '\\';
      ret += c;
   }
   return ret;
}

String RemoveEscapeChars(const String& str)
{
   String ret;
   (void) ret.Prealloc(str.Length());
   bool escaped = false;
   for (const char* p = str(); *p; p++)
   {
      if ((*p == '\\') && (escaped == false)) escaped = true;
      else
      {
         ret += *p;
         escaped = false;
      }
   }
   return ret;
}

bool CanRegexStringMatchMultipleValues(const char* str)
{
   bool escaped = false;
   for (const char* p = str; *p; p++)
   {
      if (escaped) escaped = false;
      else if (*p == '\\') escaped = true;
      else if (IsRegexToken(*p, p == str)) return true;
   }
   return false;
}

bool MakeRegexCaseInsensitive(String& str)
{
   bool sawLetter = false;
   String ret;
   for (const char* p = str(); *p; p++)
   {
      const char c       = *p;
      const bool isUpper = ((c >= 'A') && (c <= 'Z'));
      const bool isLower = ((c >= 'a') && (c <= 'z'));
      if (isUpper || isLower)
      {
         sawLetter        = true;
         const char other = isUpper ? (char) (c + ('a' - 'A')) : (char) (c - ('a' - 'A'));
         ret += '[';
         ret += c;
         ret += other;
         ret += ']';
      }
      else ret += c;
   }
   if (sawLetter) str = ret;
   return sawLetter;
}

}  // namespace plovex
