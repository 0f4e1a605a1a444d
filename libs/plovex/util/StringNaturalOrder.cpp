// Natural-order comparison: digit runs compare by their values, so "x2" < "x10".
#include "util/String.h"

#include <cctype>

namespace plovex {

static inline bool IsDigitChar(char c)
{
   return (c >= '0') && (c <= '9');
}

// Runs with a leading zero compare digit by digit from the left, like fractions.
// On a tie (identical runs) (runLen) receives the length of the run.
static int CompareLeftAligned(const char* a, const char* b, uint32& runLen)
{
   for (runLen = 0;; a++, b++, runLen++)
   {
      const bool da = IsDigitChar(*a);
      const bool db = IsDigitChar(*b);
      if ((da == false) && (db == false)) return 0;
      if (da == false) return -1;
      if (db == false) return 1;
      if (*a < *b) return -1;
      if (*a > *b) return 1;
   }
}

// Runs without a leading zero compare as whole numbers: the longer run is larger,
// and for runs of equal length the first unequal digit decides.
static int CompareRightAligned(const char* a, const char* b, uint32& runLen)
{
   int bias = 0;
   for (runLen = 0;; a++, b++, runLen++)
   {
      const bool da = IsDigitChar(*a);
      const bool db = IsDigitChar(*b);
      if ((da == false) && (db == false)) return bias;
      if (da == false) return -1;
      if (db == false) return 1;
      if ((bias == 0) && (*a != *b)) bias = (*a < *b) ? -1 : 1;
   }
}

static int NaturalCompare(const char* a, const char* b, bool foldCase)
{
   if (a == nullptr) a = "";
   if (b == nullptr) b = "";

   uint32 ai = 0;
   uint32 bi = 0;
   while (true)
   {
      char ca = a[ai];
      char cb = b[bi];
      while (isspace((unsigned char) ca)) ca = a[++ai];
      while (isspace((unsigned char) cb)) cb = b[++bi];

      if (IsDigitChar(ca) && IsDigitChar(cb))
      {
         uint32 runLen;
         const int r = ((ca == '0') || (cb == '0')) ? CompareLeftAligned(a + ai, b + bi, runLen)
                                                    : CompareRightAligned(a + ai, b + bi, runLen);
         if (r != 0) return r;

         // Identical runs: stepping through them digit by digit could decide nothing, and would
         // cost time quadratic in the run's length, so step over them at once
         ai += runLen;
         bi += runLen;
         continue;
      }

      // Equal apart from whitespace or leading zeros: still give a fixed order
      if ((ca == '\0') && (cb == '\0')) return strcmp(a, b);

      if (foldCase)
      {
         ca = (char) toupper((unsigned char) ca);
         cb = (char) toupper((unsigned char) cb);
      }
      if ((signed char) ca < (signed char) cb) return -1;
      if ((signed char) ca > (signed char) cb) return 1;

      ai++;
      bi++;
   }
}

int strnatcmp(const char* a, const char* b)
{
   return NaturalCompare(a, b, false);
}
int strnatcasecmp(const char* a, const char* b)
{
   return NaturalCompare(a, b, true);
}
int NumericAwareStrcmp(const char* a, const char* b)
{
   return NaturalCompare(a, b, false);
}
int NumericAwareStrcasecmp(const char* a, const char* b)
{
   return NaturalCompare(a, b, true);
}

}  // namespace plovex
