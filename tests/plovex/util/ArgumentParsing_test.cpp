#include "util/ArgumentParsing.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace plovex;

namespace {

// "name=[v1|v2]" per string field, "name={...}" per nested message, in field order.
std::string Describe(const Message& m)
{
   std::string s;
   for (MessageFieldNameIterator iter(m); iter.HasData(); iter++)
   {
      const String& name = iter.GetFieldName();
      uint32 type        = 0;
      (void) m.GetInfo(name, &type);
      if (!s.empty()) s += ' ';
      s += std::string(name()) + "=";
      if (type == B_STRING_TYPE)
      {
         s += "[";
         const String* v;
         for (uint32 i = 0; m.FindString(name, i, v) == STATUS_OK; i++) s += (i ? "|" : "") + std::string(v->Cstr());
         s += "]";
      }
      else if (type == B_MESSAGE_TYPE)
      {
         MessageRef sub;
         for (uint32 i = 0; m.FindMessage(name, i, sub) == STATUS_OK; i++) s += "{" + Describe(*sub()) + "}";
      }
      else s += "?";
   }
   return s;
}

std::string Describe(const Queue<String>& q)
{
   std::string s;
   for (uint32 i = 0; i < q.GetNumItems(); i++) s += (i ? " | " : "") + std::string(q[i]());
   return s;
}

TEST(ArgumentParsingTest, ArgumentLinesInMessageAndListMode)
{
   struct Case
   {
      const char* line;
      bool caseSensitive;
      const char* asMessage;
      const char* asList;
   };
   const Case cases[] = {
      {"a=1 b = 2 c= 3 d =4 e", false, "a=[1] b=[2] c=[3] d=[4] e=[]", "a=1 | b=2 | c=3 | d=4 | e"},
      {"Key=Value Key", false, "key=[Value] Key=[]", "Key=Value | Key"},
      {"Key=Value", true, "Key=[Value]", "Key=Value"},
      {"x=1 Key =", false, "x=[1] Key=[]", "x=1 | Key"},
      {"name= \"two words\"", false, "name=[two words]", "name=two words"},
      {"name=\"  padded  \"", false, "name=[padded]", "name=  padded"},
      {"q=a\\\"b", false, "q=[a\"b]", "q=a\\\"b"},
      {"v=a\\\\\"b", false, "v=[a\\\"b]", "v=a\\\\\"b"},  // a quote after two backslashes is escaped too
      {"x=1 # note y=2", false, "x=[1]", "x=1"},
      {"x=\"1 # 2\" y", false, "x=[1 # 2] y=[]", "x=1 # 2 | y"},
      {"x=1 x=2", false, "x=[1|2]", "x=1 | x=2"},
      {"  \t  ", false, "", ""},
      {"=5 k==v", false, "k=[=v]", "=5 | k==v"},
      {"a=\"x\ty\"", false, "a=[x] y=[]", "a=x | y"},  // a tab inside quotes still splits
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.line);
      Message m;
      EXPECT_EQ(ParseArgs(c.line, m, c.caseSensitive), STATUS_OK);
      EXPECT_EQ(Describe(m), c.asMessage);

      Queue<String> q;
      EXPECT_EQ(ParseArgs(c.line, q, c.caseSensitive), STATUS_OK);
      EXPECT_EQ(Describe(q), c.asList);
   }
}

TEST(ArgumentParsingTest, SingleArgumentsAndArgv)
{
   Message m;
   (void) m.AddInt32("x", 5);
   EXPECT_EQ(ParseArg(" Port = 80 ", m), STATUS_OK);
   EXPECT_EQ(ParseArg("two words=a b", m), STATUS_OK);  // not split into tokens
   EXPECT_EQ(ParseArg("x=1", m), STATUS_OK);            // the string field replaces the integer one
   EXPECT_EQ(ParseArg("  ", m), STATUS_OK);
   EXPECT_EQ(Describe(m), "port=[80] two words=[a b] x=[1]");

   char a0[] = "/usr/bin/prog", a1[] = "Daemon", a2[] = "LogFile=x y.log";
   char* argv[] = {a0, a1, a2};
   Message fromArgv;
   EXPECT_EQ(ParseArgs(3, argv, fromArgv), STATUS_OK);
   EXPECT_EQ(Describe(fromArgv), "/usr/bin/prog=[] Daemon=[] logfile=[x y.log]");

   Queue<String> list;
   EXPECT_EQ(ParseArgs(3, argv, list), STATUS_OK);
   EXPECT_EQ(Describe(list), "/usr/bin/prog | Daemon | LogFile=x y.log");
}

// Lines long enough to need a heap work buffer split and join like short ones; the placeholder
// byte itself reads as a space; only A-Z fold (in the C locale high bytes stay); a string field
// replaces a section of its name, and the values of a key keep their order across lines.
TEST(ArgumentParsingTest, TokenEdgesLongLinesAndFieldReplacement)
{
   const std::string pad(700, 'p');
   const std::string longLine    = "Long = \"" + pad + " " + pad + "\" k=v Tail= " + pad;
   const std::string longMessage = "long=[" + pad + " " + pad + "] k=[v] tail=[" + pad + "]";
   const std::string longList    = "Long=" + pad + " " + pad + " | k=v | Tail=" + pad;

   struct Case
   {
      std::string line;
      std::string asMessage;
      std::string asList;
   };
   const Case cases[] = {
      {"a\x01"
       "b=c d",
       "a b=[c] d=[]", "a b=c | d"},
      {"\"a b\"=\" c \"", "a b=[c]", "a b= c"},
      {"MiXeD=1 \xC0Z=2 \xC0Z", "mixed=[1] \xC0z=[2] \xC0Z=[]", "MiXeD=1 | \xC0Z=2 | \xC0Z"},
      {"k =", "k=[]", "k"},
      {"\"\" \"\" x", "x=[]", "x"},
      {longLine, longMessage, longList},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.line.substr(0, 40));
      Message m;
      EXPECT_EQ(ParseArgs(c.line.c_str(), m), STATUS_OK);
      EXPECT_EQ(Describe(m), c.asMessage);

      Queue<String> q;
      EXPECT_EQ(ParseArgs(c.line.c_str(), q), STATUS_OK);
      EXPECT_EQ(Describe(q), c.asList);
   }

   Message m;
   EXPECT_EQ(ParseFile(String("v=1\nbegin s\nx=1\nend\ns=2\nv=3 v=4\nbegin v\nend\ns=5"), m), STATUS_OK);
   EXPECT_EQ(Describe(m), "s=[2|5] v={}");  // a replaced field moves to the end

   Message again;
   EXPECT_EQ(ParseFile(String("k=1\nbegin sec\n   k=2\n   k=3\nend\nk=4\nbegin sec\nend"), again), STATUS_OK);
   EXPECT_EQ(Describe(again), "k=[1|4] sec={k=[2|3]}{}");
}

TEST(ArgumentParsingTest, UnparseWritesWhatParsesBack)
{
   Message m;
   (void) m.AddString("n", "a b");
   (void) m.AddString("n", "");
   (void) m.AddString("q", "say \"hi\"");
   (void) m.AddString("hash", "a#b");         // unquoted it would read back cut at the "#"
   (void) m.AddString("bs", "c:\\my dir\\");  // a closing quote right after it would read as escaped
   (void) m.AddInt32("skipped", 3);
   (void) m.AddString("tail", "x\\");
   (void) m.AddString("b64", "YWJj=");  // a word ending in "=" would swallow the next item
   (void) m.AddString("eq", "=");
   (void) m.AddString("eqs", "=a b=");
   (void) m.AddString("last", "1");
   const String line = UnparseArgs(m);
   EXPECT_STREQ(
      line(),
      "n=\"a b\" n q=\"say \\\"hi\\\"\" hash=\"a#b\" bs=\"c:\\my dir\"\\ tail=x\\ b64 = YWJj= eq = = eqs = \"=a b=\" last=1");

   Message back;
   EXPECT_EQ(ParseArgs(line, back), STATUS_OK);
   EXPECT_EQ(Describe(back),
             "n=[a b|] q=[say \"hi\"] hash=[a#b] bs=[c:\\my dir\\] tail=[x\\] b64=[YWJj=] eq=[=] eqs=[=a b=] last=[1]");

   Queue<String> q;
   for (const char* s : {"a b", "x\"y", "plain", "#c"}) (void) q.AddTail(s);
   EXPECT_STREQ(UnparseArgs(q)(), "\"a b\" x\\\"y plain \"#c\"");
   EXPECT_STREQ(UnparseArgs(q, 1, 2)(), "x\\\"y");
   EXPECT_STREQ(UnparseArgs(q, 2, 99)(), "plain \"#c\"");
   EXPECT_STREQ(UnparseArgs(q, 5)(), "");
}

const char* const kNestedConfig = "top=1\n"
                                  "begin Outer   # a comment\n"
                                  "   o=2\n"
                                  "   begin middle\n"
                                  "      M=3\n"
                                  "      begin Inner\n"
                                  "         i=\"deep value\"\n"
                                  "      end\n"
                                  "   end\n"
                                  "   o=4\n"
                                  "end\n"
                                  "\n"
                                  "begin\tSub\n"
                                  "after=5\n"
                                  "end\n"
                                  "never=6\n";

TEST(ArgumentParsingTest, NestedSectionsFromTextAndFromFile)
{
   const char* expected = "top=[1] outer={o=[2|4] middle={m=[3] inner={i=[deep value]}}} begin=[] Sub=[] after=[5]";
   Message fromText;
   EXPECT_EQ(ParseFile(String(kNestedConfig), fromText), STATUS_OK);
   EXPECT_EQ(Describe(fromText), expected);

   Message caseKept;
   EXPECT_EQ(ParseFile(String(kNestedConfig), caseKept, true), STATUS_OK);
   EXPECT_EQ(Describe(caseKept),
             "top=[1] Outer={o=[2|4] middle={M=[3] Inner={i=[deep value]}}} begin=[] Sub=[] after=[5]");

   FILE* f = tmpfile();
   ASSERT_NE(f, nullptr);
   fputs(kNestedConfig, f);
   rewind(f);
   Message fromFile;
   EXPECT_EQ(ParseFile(f, fromFile), STATUS_OK);
   EXPECT_EQ(Describe(fromFile), expected);

   // List mode knows no sections: every line is an argument line, the "end"s included.
   rewind(f);
   Queue<String> list;
   EXPECT_EQ(ParseFile(f, list), STATUS_OK);
   EXPECT_EQ(
      Describe(list),
      "top=1 | begin | Outer | o=2 | begin | middle | M=3 | begin | Inner | i=deep value | end | end | o=4 | end | "
      "begin | Sub | after=5 | end | never=6");
   fclose(f);

   // A section replaces a string field of its name; a section without "end" closes at the end.
   Message m;
   (void) m.AddString("sec", "was a string");
   EXPECT_EQ(ParseFile(String("begin sec\nx=1"), m), STATUS_OK);
   EXPECT_EQ(Describe(m), "sec={x=[1]}");

   Message none;
   EXPECT_EQ(ParseFile(String(""), none), STATUS_ERROR);
   EXPECT_EQ(ParseFile(String("\r\n\n"), none), STATUS_ERROR);
   EXPECT_EQ(ParseFile((FILE*) nullptr, none), STATUS_ERROR);
}

TEST(ArgumentParsingTest, LongFileLinesAreReadWhole)
{
   const std::string longValue(5000, 'v');
   FILE* f = tmpfile();
   ASSERT_NE(f, nullptr);
   fprintf(f, "k=%s\nz=1\nw=%s", longValue.c_str(), longValue.c_str());  // the last line without its newline
   rewind(f);
   Message m;
   EXPECT_EQ(ParseFile(f, m), STATUS_OK);
   fclose(f);
   EXPECT_EQ(Describe(m), "k=[" + longValue + "] z=[1] w=[" + longValue + "]");
}

// A zero byte cuts its line there, as it cuts any C string; the next line stays a line of its own,
// whether the zero byte sits in the first piece of a long line or in a later one.
TEST(ArgumentParsingTest, ZeroBytesInAFileCutOnlyTheirOwnLine)
{
   const std::string vs(3000, 'v'), xs(3000, 'x');
   struct Case
   {
      std::string bytes;
      std::string message;
      std::string list;
   };
   const Case cases[] = {
      {std::string("a=1\0junk\nb=2\n", 13), "a=[1] b=[2]", "a=1 | b=2"},
      {std::string("\0\nb=2\n", 6), "b=[2]", "b=2"},
      {std::string("x=1\0", 4), "x=[1]", "x=1"},
      {"k=" + vs + std::string(1, '\0') + xs + "\ny=2\n", "k=[" + vs + "] y=[2]", "k=" + vs + " | y=2"},
      {"k=" + std::string(100, 'v') + std::string(1, '\0') + xs + "\ny=2\nz=3\n",
       "k=[" + std::string(100, 'v') + "] y=[2] z=[3]", "k=" + std::string(100, 'v') + " | y=2 | z=3"},
   };
   for (const Case& c : cases)
   {
      for (int listMode = 0; listMode < 2; listMode++)
      {
         FILE* f = tmpfile();
         ASSERT_NE(f, nullptr);
         ASSERT_EQ(fwrite(c.bytes.data(), 1, c.bytes.size(), f), c.bytes.size());
         rewind(f);
         Message m;
         Queue<String> q;
         EXPECT_EQ(listMode ? ParseFile(f, q) : ParseFile(f, m), STATUS_OK);
         fclose(f);
         if (listMode) EXPECT_EQ(Describe(q), c.list) << c.bytes.substr(0, 20);
         else EXPECT_EQ(Describe(m), c.message) << c.bytes.substr(0, 20);
      }
   }
}

TEST(ArgumentParsingTest, SectionNestingIsBounded)
{
   std::string deep;
   for (uint32 i = 0; i < MAX_CONFIG_SECTION_DEPTH; i++) deep += "begin s\n";
   Message ok;
   EXPECT_EQ(ParseFile(String(deep.c_str()), ok), STATUS_OK);

   deep += "begin s\n";
   Message tooDeep;
   EXPECT_EQ(ParseFile(String(deep.c_str()), tooDeep), STATUS_ERROR);
}

// Bare keys that read like a section's "begin" or "end" line: written as such, an "end" would
// end the parse there and lose every setting after it, a "begin" would open a section.
TEST(ArgumentParsingTest, UnparseFileKeepsKeysNamedLikeSectionWords)
{
   for (const char* word : {"end", "begin", "End", "BEGIN"})
   {
      for (bool caseSensitive : {false, true})
      {
         Message m;
         (void) m.AddString("a", "1");
         (void) m.AddString(word, "");
         MessageRef sub = GetMessageFromPool(0);
         (void) sub()->AddString(word, "");
         (void) sub()->AddString("b", "2");
         (void) m.AddMessage("sec", sub);
         (void) m.AddString("z", "3");

         const String text = UnparseFile(m);
         Message back;
         EXPECT_EQ(ParseFile(text, back, caseSensitive), STATUS_OK);
         EXPECT_EQ(Describe(back), Describe(m)) << word << " " << caseSensitive << "\n" << text();
      }
   }
}

TEST(ArgumentParsingTest, UnparseFileNestsAndIndents)
{
   Message m;
   (void) m.AddString("a", "1");
   MessageRef sub = GetMessageFromPool(0);
   (void) sub()->AddString("b", "two words");
   MessageRef subsub = GetMessageFromPool(0);
   (void) subsub()->AddString("c", "");
   (void) sub()->AddMessage("deeper", subsub);
   (void) m.AddMessage("sec", sub);
   (void) m.AddInt32("skipped", 1);

   const String text = UnparseFile(m);
   EXPECT_STREQ(text(), "a=1\nbegin sec\n   b=\"two words\"\n   begin deeper\n      c\n   end\nend\n");

   FILE* f = tmpfile();
   ASSERT_NE(f, nullptr);
   EXPECT_EQ(UnparseFile(m, f), STATUS_OK);
   rewind(f);
   EXPECT_EQ(plovex_test::ReadRest(f), std::string(text()));
   fclose(f);
   EXPECT_EQ(UnparseFile(m, (FILE*) nullptr), STATUS_ERROR);

   Message back;
   EXPECT_EQ(ParseFile(text, back), STATUS_OK);
   EXPECT_EQ(Describe(back), "a=[1] sec={b=[two words] deeper={c=[]}}");
}

// Random keys and values, written and read back, both as an argument line and as a file.
// Values are trimmed (the parser trims on purpose) and hold no tab or line break (a tab splits
// even inside quotes).
TEST(ArgumentParsingTest, RoundTripProperty)
{
   std::mt19937 rng(12345);
   const std::string keyChars   = "abcxyz019_.-";
   const std::string valueChars = "ab #\"\\=.'x";
   auto randomText              = [&](const std::string& alphabet, size_t maxLen) {
      std::string s;
      const size_t len = rng() % (maxLen + 1);
      for (size_t i = 0; i < len; i++) s += alphabet[rng() % alphabet.size()];
      return s;
   };
   auto randomValue = [&] { return std::string(String(randomText(valueChars, 12).c_str()).Trim()()); };
   auto randomKey   = [&] {
      while (true)
      {
         const std::string k = randomText(keyChars, 6);
         if ((!k.empty()) && (k != "begin") && (k != "end")) return k;
      }
   };

   for (int round = 0; round < 2000; round++)
   {
      Message m;
      const int numFields = 1 + (int) (rng() % 5);
      for (int i = 0; i < numFields; i++)
      {
         const std::string k = randomKey();
         const int numValues = 1 + (int) (rng() % 3);
         for (int j = 0; j < numValues; j++) (void) m.AddString(k.c_str(), randomValue().c_str());
      }

      const String line = UnparseArgs(m);
      Message fromLine;
      ASSERT_EQ(ParseArgs(line, fromLine), STATUS_OK);
      ASSERT_EQ(Describe(fromLine), Describe(m)) << "line: " << line();

      MessageRef sub = GetMessageFromPool(0);
      (void) sub()->AddString(randomKey().c_str(), randomValue().c_str());
      (void) m.AddMessage("section", sub);
      const String text = UnparseFile(m);
      Message fromText;
      ASSERT_EQ(ParseFile(text, fromText), STATUS_OK);
      ASSERT_EQ(Describe(fromText), Describe(m)) << "text: " << text();
   }
}

}  // namespace
