// Builders of archive messages for the record tests: the records have no setters, so every
// non-default value reaches them through SetFromArchive.
#ifndef ZARN_TESTS_RECORDARCHIVES_H
#define ZARN_TESTS_RECORDARCHIVES_H

#include <ostream>
#include <string>
#include <vector>

#include "message/Message.h"

namespace plovex {
// Readable failure messages for our strings.
inline void PrintTo(const String& s, std::ostream* os)
{
   *os << '"' << s() << '"';
}
}  // namespace plovex

namespace zarn_test {

using namespace plovex;

struct BaseFields
{
   explicit BaseFields(const char* n = "", const char* cmt = "", const char* cr = "", const char* md = "",
                       uint64 cd = 0, uint64 mdd = 0, uint32 perms = 0xFFFFFFFF, int32 uc = 0, uint32 ic = 0)
      : name(n)
      , comment(cmt)
      , creator(cr)
      , modifier(md)
      , creationDate(cd)
      , modificationDate(mdd)
      , permissionBits(perms)
      , ucValue(uc)
      , icon(ic)
   {}

   std::string name, comment, creator, modifier;
   uint64 creationDate, modificationDate;
   uint32 permissionBits;
   int32 ucValue;
   uint32 icon;
};

// The base fields written the long way: every key present, whatever the value.
inline void AddBaseFields(Message& msg, const BaseFields& f)
{
   (void) msg.AddInt64("o_cdate", (int64) f.creationDate);
   (void) msg.AddInt64("o_cdate", (int64) f.modificationDate);
   (void) msg.AddString("o_cname", f.creator.c_str());
   (void) msg.AddString("o_cname", f.modifier.c_str());
   (void) msg.AddString("o_name", f.name.c_str());
   (void) msg.AddString("o_cmt", f.comment.c_str());
   (void) msg.AddInt32("o_uc", f.ucValue);
   (void) msg.AddInt32("o_ic", (int32) f.icon);
   (void) msg.AddInt32("o_per", (int32) f.permissionBits);
}

inline std::vector<std::string> FieldNames(const Message& msg)
{
   std::vector<std::string> ret;
   for (MessageFieldNameIterator it(msg); it.HasData(); it++) ret.push_back(it.GetFieldName()());
   return ret;
}

// A record of class T read from (msg); the read must succeed.
template <class T> T FromArchive(const Message& msg)
{
   T ret;
   EXPECT_EQ(ret.SetFromArchive(msg), STATUS_OK);
   return ret;
}

// Archive, read back into a fresh record, archive again: both records equal, same checksum,
// both archives equal.
template <class T> void ExpectRoundTrip(const T& rec)
{
   Message first;
   ASSERT_EQ(rec.SaveToArchive(first), STATUS_OK);
   EXPECT_EQ(first.what, rec.TypeCode());
   T copy;
   ASSERT_EQ(copy.SetFromArchive(first), STATUS_OK);
   EXPECT_TRUE(copy.IsEqualTo(rec));
   EXPECT_TRUE(rec.IsEqualTo(copy));
   EXPECT_EQ(copy.CalculateChecksum(), rec.CalculateChecksum());
   Message second;
   ASSERT_EQ(copy.SaveToArchive(second), STATUS_OK);
   EXPECT_TRUE(first == second) << first.ToString()() << "\n---\n" << second.ToString()();
}

}  // namespace zarn_test

#endif
