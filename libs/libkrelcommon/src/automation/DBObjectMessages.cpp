#include <stdio.h>

#include "automation/DBObjectMessages.h"
#include "util/Logging.h"

namespace zarn {

using plovex::Hashtable;
using plovex::Message;
using plovex::MessageRef;
using plovex::String;

static const char LGID_PREFIX[]        = "%lgid=";
static const uint32 LGID_PREFIX_LENGTH = sizeof(LGID_PREFIX) - 1;

MessageRef MakeDBObjectMessage(const Hashtable<int32, ZarnDBObjectRef>& records)
{
   if (records.IsEmpty()) return MessageRef();

   MessageRef msg = plovex::GetMessageFromPool();
   if (msg() == nullptr) return MessageRef();

   for (auto it = records.GetIterator(); it.HasData(); it++)
   {
      const ZarnDBObject* obj = it.GetValue()();
      if (obj == nullptr) return MessageRef();
      msg()->what = obj->TypeCode();

      if (msg()->AddInt32("drg_key", it.GetKey()) != STATUS_OK) return MessageRef();
      MessageRef archive = plovex::GetArchiveMessageFromPool(*obj);
      if ((archive() == nullptr) || (msg()->AddMessage("drg_obj", archive) != STATUS_OK)) return MessageRef();
   }
   return msg;
}

StatusCode AddDBObjectDescription(Message& msg, const String& oneDesc, const String& otherDesc)
{
   return msg.AddString("drg_desc", (msg.GetNumValuesInName("drg_obj") == 1) ? oneDesc : otherDesc);
}

StatusCode ParseDBObjectDescription(const Message& msg, String& retDesc)
{
   return msg.FindString("drg_desc", 0, retDesc);
}

StatusCode ParseDBObjectMessage(const Message& msg, Hashtable<int32, MessageRef>& retArchives)
{
   for (uint32 i = 0;; i++)
   {
      MessageRef archive;
      if (msg.FindMessage("drg_obj", i, archive) != STATUS_OK) return STATUS_OK;

      int32 key;
      if ((msg.FindInt32("drg_key", i, key) != STATUS_OK) || (retArchives.Put(key, archive) != STATUS_OK))
         return STATUS_ERROR;
   }
}

String GetLastGeneratedIDTokenForType(const String& typeName)
{
   String ret(LGID_PREFIX);
   ret += typeName;
   ret += '%';
   (void) ret.Replace('/', '_');
   return ret;
}

StatusCode ExpandLastGeneratedIDTokens(String& text, const Hashtable<String, uint32>& lastIDs, bool insideCommandBatch)
{
   // Each pass removes every copy of one token, so the loop ends
   while (true)
   {
      const int32 i = text.IndexOf(LGID_PREFIX);
      if (i < 0) return STATUS_OK;
      const int32 j =
         text.IndexOf('%', ((uint32) i) + LGID_PREFIX_LENGTH + 1);  // a type name of at least one character
      if (j < 0) return STATUS_OK;

      if (insideCommandBatch == false)
      {
         plovex::LogTime(plovex::LOG_LEVEL_CRITICAL,
                         "ExpandLastGeneratedIDTokens:  Tried to expand [%s] outside of a command batch!\n", text());
         return STATUS_ERROR;
      }

      String typeName = text.Substring(((uint32) i) + LGID_PREFIX_LENGTH, (uint32) j);
      (void) typeName.Replace('_', '/');
      const uint32* id = lastIDs.Get(typeName);
      if (id == nullptr) return STATUS_OK;

      const String token = text.Substring((uint32) i, ((uint32) j) + 1);
      char buf[16];
      snprintf(buf, sizeof(buf), "%u", (unsigned) *id);
      if (text.Replace(token, String(buf)) < 0) return STATUS_ERROR;
   }
}

const String& GetCreateObjectMagicIDToken()
{
   static const String _magicToken("^TBD^");
   return _magicToken;
}

}  // namespace zarn
