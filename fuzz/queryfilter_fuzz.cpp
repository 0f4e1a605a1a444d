// The query-filter factory on arbitrary flattened messages: unflatten, create a filter, match it
// against a fixed message, save it and rebuild it from its own archive (which must then give the
// same answer), and hand the message to a path matcher as paths and filters.
#include <cstdlib>

#include "message/Message.h"
#include "regex/PathMatcher.h"
#include "regex/QueryFilter.h"
#include "regex/QueryFilterFactory.h"

using namespace plovex;

namespace {

// Fields of every kind the filters look at, under short names a fuzzer finds quickly.
const Message& GetSubject()
{
   static Message _subject;
   static bool _built = false;
   if (_built == false)
   {
      _built        = true;
      _subject.what = 7;
      (void) _subject.AddBool("b", true);
      (void) _subject.AddDouble("d", 2.5);
      (void) _subject.AddFloat("f", 1.5f);
      (void) _subject.AddInt64("q", 1LL << 40);
      (void) _subject.AddInt32("l", 12);
      (void) _subject.AddInt32("l", -9);
      (void) _subject.AddInt16("s", -3);
      (void) _subject.AddInt8("y", 7);
      (void) _subject.AddPoint("p", Point(1.0f, 2.0f));
      (void) _subject.AddRect("r", Rect(0.0f, 0.0f, 10.0f, 10.0f));
      (void) _subject.AddString("t", "hello");
      (void) _subject.AddString("t", "World");
      (void) _subject.AddData("x", B_RAW_TYPE, "ab", 2);
      (void) _subject.AddPointer("n", &_subject);
      (void) _subject.AddTag("g", RefCountableRef(GetMessageFromPool(3)));
      MessageRef sub = GetMessageFromPool(3);
      if (sub())
      {
         (void) sub()->AddInt32("l", 5);
         (void) sub()->AddString("t", "inner");
      }
      (void) _subject.AddMessage("m", sub);
   }
   return _subject;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size > 0xFFFFFFFFu) return 0;

   Message archive;
   if (archive.Unflatten(data, (uint32) size) != STATUS_OK) return 0;

   ConstMessageRef subject(&GetSubject(), false);
   const QueryFilterFactoryRef factory = GetGlobalQueryFilterFactory();

   QueryFilterRef f = factory()->CreateQueryFilter(archive);
   if (f())
   {
      const bool result = f()->Matches(subject, nullptr);
      if (f()->Matches(subject, nullptr) != result) abort();  // a filter answers the same twice

      ConstMessageRef none;
      (void) f()->Matches(none, nullptr);

      Message saved;
      if (f()->SaveToArchive(saved) == STATUS_OK)
      {
         QueryFilterRef again = factory()->CreateQueryFilter(saved);
         if (again() == nullptr) abort();  // its own archive is always accepted
         if (again()->Matches(subject, nullptr) != result) abort();
      }
   }

   // the same message as a list of path patterns with filters
   PathMatcher pm;
   (void) pm.PutPathsFromMessage("p", "f", archive, "x");
   (void) pm.MatchesPath("x/a/3", &GetSubject(), nullptr);
   (void) pm.MatchesPath("/x//7", nullptr, nullptr);
   for (HashtableIterator<String, PathMatcherEntry> it(pm.GetEntries()); it.HasData(); it++)
   {
      (void) pm.MatchesPath(it.GetKey()(), &GetSubject(), nullptr);
      (void) it.GetValue().ToString();
   }
   return 0;
}
