// Helpers the test programs share: death tests that match the console report, a recorder
// for logged lines, a scope that makes allocations fail, a little-endian byte builder and a
// fixture with a temporary directory of its own.
#ifndef PLOVEX_TESTS_SUPPORT_TESTSUPPORT_H
#define PLOVEX_TESTS_SUPPORT_TESTSUPPORT_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/PlovexSupport.h"
#include "util/ByteBuffer.h"
#include "util/Logging.h"

namespace plovex_test {

// A death test reads stderr, but the assertion report is a log line on the console
// (stdout): send stdout there too, unbuffered, so nothing is lost when the process aborts.
inline void RouteStdoutToStderr()
{
   fflush(stdout);
   dup2(STDERR_FILENO, STDOUT_FILENO);
   setvbuf(stdout, nullptr, _IONBF, 0);
}

// Expects (statement) to end the process with a report that matches (text).
#define EXPECT_ASSERTION(statement, text)    \
   EXPECT_DEATH(                             \
      {                                      \
         plovex_test::RouteStdoutToStderr(); \
         statement;                          \
      },                                     \
      text)

// (text) as a death-test pattern that matches it literally.
inline std::string EscapeForRegex(const std::string& text)
{
   std::string ret;
   for (char c : text)
   {
      if (strchr("\\^$.|?*+()[]{}", c)) ret += '\\';
      ret += c;
   }
   return ret;
}

// Everything (f) holds from where it stands to its end.
inline std::string ReadRest(FILE* f)
{
   std::string s;
   char buf[4096];
   size_t n;
   while ((n = fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
   return s;
}

// The whole file at (path); empty when it cannot be opened.
inline std::string ReadFileText(const std::string& path)
{
   FILE* f = fopen(path.c_str(), "rb");
   if (f == nullptr) return std::string();
   const std::string s = ReadRest(f);
   fclose(f);
   return s;
}

// What (print) writes to a fresh temporary stream.
template <class Print> std::string PrintedBy(Print print)
{
   FILE* f = tmpfile();
   EXPECT_NE(f, nullptr);
   if (f == nullptr) return std::string();
   print(f);
   rewind(f);
   const std::string s = ReadRest(f);
   fclose(f);
   return s;
}

// Arms the allocation-failure countdown for one scope and always disarms it, even when an
// expectation inside fails.
class AllocationFailureScope
{
public:
   explicit AllocationFailureScope(plovex::uint32 n) { plovex::SetAllocationFailureCountdown(n); }
   ~AllocationFailureScope() { plovex::SetAllocationFailureCountdown(0); }

   AllocationFailureScope(const AllocationFailureScope&)            = delete;
   AllocationFailureScope& operator=(const AllocationFailureScope&) = delete;
};

// Keeps the formatted text and the level of every logging call, one entry per call.
class LogRecorder : public plovex::LogCallback
{
public:
   std::vector<std::string> lines;
   std::vector<int> levels;

   void Log(const plovex::LogCallbackArgs& a) override
   {
      char buf[1024];
      va_list copy;
      va_copy(copy, *a.GetArgList());
      vsnprintf(buf, sizeof(buf), a.GetText(), copy);
      va_end(copy);
      lines.push_back(buf);
      levels.push_back(a.GetLogLevel());
   }
   void Flush() override {}

   // Everything logged, in order, as one text.
   std::string Text() const
   {
      std::string s;
      for (const std::string& l : lines) s += l;
      return s;
   }
   bool Has(const std::string& part) const { return Text().find(part) != std::string::npos; }
   plovex::uint32 CountContaining(const std::string& part) const
   {
      plovex::uint32 n = 0;
      for (const std::string& l : lines)
         if (l.find(part) != std::string::npos) n++;
      return n;
   }
   void Clear()
   {
      lines.clear();
      levels.clear();
   }
};

// Registers a LogRecorder for its lifetime.
class ScopedLogRecorder
{
public:
   ScopedLogRecorder()
      : _rec(new LogRecorder)
      , _ref(_rec)
   {
      EXPECT_EQ(plovex::PutLogCallback(_ref), plovex::STATUS_OK);
   }
   ~ScopedLogRecorder() { (void) plovex::RemoveLogCallback(_ref); }

   ScopedLogRecorder(const ScopedLogRecorder&)            = delete;
   ScopedLogRecorder& operator=(const ScopedLogRecorder&) = delete;

   LogRecorder& operator*() const { return *_rec; }
   LogRecorder* operator->() const { return _rec; }

   const std::vector<std::string>& Lines() const { return _rec->lines; }
   const std::vector<int>& Levels() const { return _rec->levels; }
   std::string Text() const { return _rec->Text(); }
   bool Has(const std::string& part) const { return _rec->Has(part); }
   void Clear() { _rec->Clear(); }

private:
   LogRecorder* _rec;
   plovex::LogCallbackRef _ref;
};

typedef std::vector<plovex::uint8> Bytes;

// The bytes of (s), without its terminating zero.
inline Bytes BytesOf(const char* s)
{
   return Bytes(s, s + strlen(s));
}
// The bytes a buffer holds; none when there is no buffer.
inline Bytes BytesOf(const plovex::ConstRef<plovex::ByteBuffer>& b)
{
   return b() ? Bytes(b()->GetBuffer(), b()->GetBuffer() + b()->GetNumBytes()) : Bytes();
}
inline Bytes BytesOf(const plovex::uint8* p, plovex::uint32 n)
{
   return p ? Bytes(p, p + n) : Bytes();
}
inline plovex::uint32 SizeOf(const Bytes& b)
{
   return static_cast<plovex::uint32>(b.size());
}

// (n) bytes of words repeated at many distances, so that a compressor finds back-references;
// the same (seed) and (number) give the same text.
inline Bytes WordyText(plovex::uint32 n, plovex::uint32 seed, const char* number)
{
   const char* words[] = {"node ", "link ", "triset ", "weight ", number, "speaker ", "map\n"};
   Bytes out;
   plovex::uint32 x = seed;
   while (out.size() < n)
   {
      x             = x * 1103515245u + 12345u;
      const char* w = words[(x >> 16) % 7];
      out.insert(out.end(), w, w + strlen(w));
   }
   out.resize(n);
   return out;
}

// Little-endian byte string builder.
class ByteBuilder
{
public:
   ByteBuilder& U8(plovex::uint8 v)
   {
      _b.push_back(v);
      return *this;
   }
   ByteBuilder& U16(plovex::uint16 v) { return U8((plovex::uint8) v).U8((plovex::uint8)(v >> 8)); }
   ByteBuilder& U32(plovex::uint32 v) { return U16((plovex::uint16) v).U16((plovex::uint16)(v >> 16)); }
   ByteBuilder& U64(plovex::uint64 v) { return U32((plovex::uint32) v).U32((plovex::uint32)(v >> 32)); }
   ByteBuilder& F32(float f)
   {
      plovex::uint32 u;
      memcpy(&u, &f, 4);
      return U32(u);
   }
   ByteBuilder& F64(double d)
   {
      plovex::uint64 u;
      memcpy(&u, &d, 8);
      return U64(u);
   }
   ByteBuilder& Raw(const Bytes& b)
   {
      _b.insert(_b.end(), b.begin(), b.end());
      return *this;
   }
   ByteBuilder& Text(const char* s)
   {
      while (*s) U8((plovex::uint8) *s++);
      return *this;
   }
   // A four-character type code, most significant character first.
   ByteBuilder& Tc(const char* c)
   {
      return U32(((plovex::uint32)(plovex::uint8) c[0] << 24) | ((plovex::uint32)(plovex::uint8) c[1] << 16) |
                 ((plovex::uint32)(plovex::uint8) c[2] << 8) | (plovex::uint32)(plovex::uint8) c[3]);
   }
   // A size-prefixed item: 4-byte size, then the bytes.
   ByteBuilder& Sized(const Bytes& b) { return U32((plovex::uint32) b.size()).Raw(b); }
   // A size-prefixed zero-terminated string.
   ByteBuilder& SizedString(const char* s) { return U32((plovex::uint32) strlen(s) + 1).Text(s).U8(0); }
   // One entry of a flattened message: name, type code, payload size, payload.
   ByteBuilder& Entry(const char* name, const char* tc, const Bytes& payload)
   {
      return U32((plovex::uint32) strlen(name) + 1)
         .Text(name)
         .U8(0)
         .Tc(tc)
         .U32((plovex::uint32) payload.size())
         .Raw(payload);
   }
   // The head of a flattened message.
   ByteBuilder& Header(plovex::uint32 what, plovex::uint32 numEntries)
   {
      return Text("00MP").U32(what).U32(numEntries);
   }
   const Bytes& Get() const { return _b; }
   operator Bytes() const { return _b; }

private:
   Bytes _b;
};

// A fresh temporary directory for each test, removed afterwards with whatever is left in it.
class TempDirTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      char tmpl[] = "/tmp/plovex_test_XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      _dir = tmpl;
   }

   void TearDown() override
   {
      if (_dir.empty()) return;
      EXPECT_EQ(system(("rm -rf '" + _dir + "'").c_str()), 0);
   }

   // (rel) inside the directory.
   std::string P(const std::string& rel) const { return _dir + "/" + rel; }

   std::string _dir;
};

}  // namespace plovex_test

#endif
