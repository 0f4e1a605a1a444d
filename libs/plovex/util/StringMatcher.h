// StringMatcher: does a string match a pattern?
//
// A pattern is either a POSIX extended regular expression used as is, or a "simple" pattern:
// a shell-like wildcard ("*", "?", "," for alternatives) made into an anchored expression,
// optionally negated by a leading "~", or a list of unsigned ID ranges between "<" and ">"
// that matches strings beginning with a decimal number inside one of the ranges.
//
// Invariant: the compiled expression is live exactly while the regexValid flag is set, and
// the ranges are non-empty only for a range pattern (which compiles nothing).
#ifndef PLOVEX_UTIL_STRINGMATCHER_H
#define PLOVEX_UTIL_STRINGMATCHER_H

#include <regex.h>

#include "support/PlovexSupport.h"
#include "util/String.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/ObjectPool.h"

namespace plovex {

class StringMatcher : public RefCountable
{
public:
   // An inclusive range of IDs; min is never above max.
   class IDRange
   {
   public:
      IDRange()
         : _min(0)
         , _max(0)
      { /* empty */
      }
      IDRange(uint32 a, uint32 b)
         : _min((a < b) ? a : b)
         , _max((a < b) ? b : a)
      { /* empty */
      }

      uint32 GetMin() const { return _min; }
      uint32 GetMax() const { return _max; }

      bool operator==(const IDRange& rhs) const { return (_min == rhs._min) && (_max == rhs._max); }
      bool operator!=(const IDRange& rhs) const { return !(*this == rhs); }

   private:
      uint32 _min;
      uint32 _max;
   };

   // Matches nothing until a pattern is set.
   StringMatcher();

   // Calls SetPattern; a pattern that does not compile leaves a matcher that matches nothing.
   StringMatcher(const String& pattern, bool simplePattern = true);

   // Compiles its own copy of the other's pattern.
   StringMatcher(const StringMatcher& rhs);

   virtual ~StringMatcher();

   StringMatcher& operator=(const StringMatcher& rhs);

   // STATUS_ERROR when the regular expression does not compile; the pattern text and flags are
   // replaced all the same.
   StatusCode SetPattern(const String& pattern, bool simplePattern = true);

   bool Match(const char* str) const;
   bool Match(const String& str) const { return Match(str.Cstr()); }

   String ToString() const;

   // Back to the empty state.
   void Reset();

private:
   enum { FLAG_REGEX_VALID = (1 << 0), FLAG_NEGATE = (1 << 1), FLAG_SIMPLE = (1 << 2) };

   bool IsFlagSet(uint8 f) const { return ((_flags & f) != 0); }
   void SetFlag(uint8 f, bool on)
   {
      if (on) _flags |= f;
      else _flags &= ~f;
   }
   void FreeRegex();
   StatusCode ParseRanges(const char* list, uint32 listLen);

   uint8 _flags;
   String _pattern;
   regex_t _regex;
   Queue<IDRange> _ranges;
};

typedef Ref<StringMatcher> StringMatcherRef;
typedef ConstRef<StringMatcher> ConstStringMatcherRef;

ObjectPool<StringMatcher>& GetStringMatcherPool();

// A fresh pooled matcher; null when the pool cannot supply one.
StringMatcherRef GetStringMatcherFromPool();

// A pooled matcher set to (pattern); null when none can be had or the pattern does not compile.
StringMatcherRef GetStringMatcherFromPool(const String& pattern, bool simplePattern = true);

// True for $ ( ) * + , - = ? [ \ ] ^ { | } anywhere, and for < and ~ only at the start.
bool IsRegexToken(char c, bool atStart = false);

// True if any character of (str) is a regex token (the first one tested as the start).
bool HasRegexTokens(const char* str);

// A copy of (str) with a backslash before each character that needs one: a regex token when
// (escapeSet) is NULL, otherwise a character found in (escapeSet).
String EscapeRegexTokens(const String& str, const char* escapeSet = nullptr);

// A copy of (str) without its escaping backslashes.
String RemoveEscapeChars(const String& str);

// False when (str) has no unescaped regex token, i.e. it can only match itself.
bool CanRegexStringMatchMultipleValues(const char* str);

// Makes each ASCII letter a bracket expression of both cases; true if there was any letter.
bool MakeRegexCaseInsensitive(String& str);

}  // namespace plovex

#endif
