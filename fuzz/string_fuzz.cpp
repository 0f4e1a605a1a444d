// Unflattens fuzzed bytes into a String and puts the result through the
// operations that scan text: searches, replacement, Arg placeholders,
// natural order and the derived copies.  Where std::string offers the same
// operation, the two must agree.
//
// Input: <text> [NUL <second text>]; the second text is a search/insert text.
#include "util/String.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace plovex;

static void Check(bool ok)
{
   if (!ok) abort();
}

static void CheckInvariant(const String& s)
{
   Check(s.Length() < s.GetBufferLength());
   Check(s.Cstr()[s.Length()] == '\0');
   Check((s.GetBufferLength() == 8) == (s.IsArrayDynamicallyAllocated() == false));
}

static int Sign(int v)
{
   return (v > 0) - (v < 0);
}

static std::string StdReplace(std::string s, const std::string& from, const std::string& to, uint32 maxCount,
                              uint32& count)
{
   std::string out;
   size_t pos = 0, hit;
   count      = 0;
   while ((count < maxCount) && ((hit = s.find(from, pos)) != std::string::npos))
   {
      out.append(s, pos, hit - pos);
      out += to;
      pos = hit + from.size();
      count++;
   }
   out.append(s, pos, std::string::npos);
   return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size > 65536) return 0;

   String s;
   if (s.Unflatten(data, (uint32) size) != STATUS_OK) return 0;
   CheckInvariant(s);
   Check(strlen(s.Cstr()) == s.Length());

   String t;
   if (s.Length() < size) (void) t.Unflatten(data + s.Length() + 1, (uint32) (size - s.Length() - 1));
   CheckInvariant(t);

   const std::string ss(s.Cstr(), s.Length());
   const std::string ts(t.Cstr(), t.Length());

   // Flattened form round trip
   std::vector<uint8> flat(s.FlattenedSize());
   s.Flatten(flat.data());
   String back;
   Check(back.Unflatten(flat.data(), (uint32) flat.size()) == STATUS_OK);
   Check(back == s);
   Check(back.HashCode() == s.HashCode());

   // Searches agree with std::string
   if (t.HasChars())
   {
      const size_t f = ss.find(ts);
      Check(s.IndexOf(t) == ((f == std::string::npos) ? -1 : (int32) f));
      const size_t l = ss.rfind(ts);
      Check(s.LastIndexOf(t) == ((l == std::string::npos) ? -1 : (int32) l));
      Check(s.StartsWith(t) == (ss.compare(0, ts.size(), ts) == 0 && ss.size() >= ts.size()));
   }

   // Replacement agrees with the obvious std::string loop
   {
      const uint32 maxCount = (size > 0) ? (uint32) (data[0] % 5) + 1 : 1;
      const uint32 cut      = t.Length() / 2;
      const String from(t, 0, cut);
      const String to(t, cut);
      String r(s);
      const int32 n = r.Replace(from, to, maxCount);
      CheckInvariant(r);
      if (from.HasChars() && (from != to))
      {
         uint32 expectedCount;
         const std::string expected =
            StdReplace(ss, std::string(from.Cstr()), std::string(to.Cstr()), maxCount, expectedCount);
         Check(n == (int32) expectedCount);
         Check(std::string(r.Cstr(), r.Length()) == expected);
      }
   }

   // Arg with fuzzed templates and values
   {
      const String a1 = s.Arg(t);
      CheckInvariant(a1);
      Check(strlen(a1.Cstr()) == a1.Length());
      const String a2 = s.Arg(1e308, "%f").Arg(-12345).Arg(Point(3e38f, -3e38f));
      CheckInvariant(a2);
      if (s.IndexOf('%') < 0) Check(a1 == s);
   }

   // Natural order: antisymmetric, and only identical texts are equal
   {
      const int ab = strnatcmp(s.Cstr(), t.Cstr());
      const int ba = strnatcmp(t.Cstr(), s.Cstr());
      Check(Sign(ab) == -Sign(ba));
      Check((ab == 0) == (s == t));
      Check(Sign(strnatcasecmp(s.Cstr(), t.Cstr())) == -Sign(strnatcasecmp(t.Cstr(), s.Cstr())));
   }

   // Derived copies keep the invariant
   const char c          = (t.Length() > 0) ? t[0] : ' ';
   const String copies[] = {
      s.Trim(),
      s.ToMixedCase(),
      s.ToLowerCase(),
      s.ToUpperCase(),
      s.Indent(3, '>'),
      s.WithoutPrefix(t),
      s.WithoutSuffix(t),
      s.WithoutPrefix(c),
      s.WithoutSuffix(c, 2),
      s.Pad(40, (size & 1) != 0, '.'),
      s.Append(t, 3),
      s.Prepend(t.Cstr(), 2),
      s.AppendWord(t),
      s.Substring(t.Cstr()),
      s.Substring(1, t.Cstr()),
      s + t,
   };
   for (const String& d : copies) CheckInvariant(d);

   String m(s);
   m -= t;
   m += m;
   m += m.Cstr() + (m.Length() / 2);
   m.Reverse();
   CheckInvariant(m);
   return 0;
}
