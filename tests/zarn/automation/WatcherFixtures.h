// Shared pieces of the watcher tests: archive builders for nodes, links and trisets, a replay
// helper that feeds a watcher the way the project import does, a recording gateway and a log
// sink that keeps the formatted lines.
#ifndef ZARN_TESTS_WATCHERFIXTURES_H
#define ZARN_TESTS_WATCHERFIXTURES_H

#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#include "automation/AutomationGateway.h"
#include "automation/VexoplanWatcher.h"
#include "message/Message.h"
#include "util/Logging.h"
#include "TestSupport.h"

namespace plovex {
inline void PrintTo(const String& s, std::ostream* os)
{
   *os << '"' << s() << '"';
}
}  // namespace plovex

namespace zarn_test {

using namespace plovex;
using namespace zarn;

inline MessageRef NodeArchive(float x, float y, int32 type, int16 output, float attenuationDB = 0.0f,
                              int16 category = (int16) 0x800B)
{
   MessageRef m = GetMessageFromPool(ZARN_TYPE_CODE_SPACE_NODE);
   (void) m()->AddPoint("sn_pos", Point(x, y));
   (void) m()->AddInt32("sn_type", type);
   (void) m()->AddInt16("sn_ocat", category);
   (void) m()->AddInt16("sn_out", output);
   (void) m()->AddFloat("sn_atn", attenuationDB);
   return m;
}

inline MessageRef LinkArchive(int32 type, int32 target, float weight)
{
   MessageRef m = GetMessageFromPool(ZARN_TYPE_CODE_SPACE_LINK);
   (void) m()->AddInt32("sl_typ", type);
   (void) m()->AddInt32("sl_trg", target);
   (void) m()->AddFloat("sl_wgt", weight);
   return m;
}

inline MessageRef TrisetArchive(int32 a, int32 b, int32 c, const char* name = "")
{
   MessageRef m = GetMessageFromPool(ZARN_TYPE_CODE_TRISET);
   if (name[0]) (void) m()->AddString("o_name", name);
   (void) m()->AddInt32("ts_n", a);
   (void) m()->AddInt32("ts_n", b);
   (void) m()->AddInt32("ts_n", c);
   return m;
}

inline String NodePath(int32 node, uint32 map = 0)
{
   char buf[96];
   snprintf(buf, sizeof(buf), "default/maps/%u/nodes/%i", (unsigned) map, (int) node);
   return buf;
}

inline String LinkPath(int32 node, int32 link, uint32 map = 0)
{
   char buf[96];
   snprintf(buf, sizeof(buf), "default/maps/%u/nodes/%i/%i", (unsigned) map, (int) node, (int) link);
   return buf;
}

inline String SetPath(int32 triset, uint32 map = 0)
{
   char buf[96];
   snprintf(buf, sizeof(buf), "default/maps/%u/sets/%i", (unsigned) map, (int) triset);
   return buf;
}

// Records handed over one by one; Replay() wraps them in one batch.
struct MapRecord
{
   String path;
   MessageRef record;
};

inline void Replay(VexoplanWatcher& w, const std::vector<MapRecord>& records)
{
   w.AutomationUpdateBatchBeginning();
   for (const MapRecord& r : records) w.AutomationEntryUpdated(r.path, r.record);
   w.AutomationUpdateBatchEnding();
}

// The plane's three speakers at (0,0), (1,0) and (0,1) on outputs 1, 2 and 3, in triset 0.
inline std::vector<MapRecord> ThreeSpeakerMap(float attenuationDB = 0.0f)
{
   return {
      {NodePath(0), NodeArchive(0.0f, 0.0f, 1, 1, attenuationDB)},
      {NodePath(1), NodeArchive(1.0f, 0.0f, 1, 2, attenuationDB)},
      {NodePath(2), NodeArchive(0.0f, 1.0f, 1, 3, attenuationDB)},
      {SetPath(0), TrisetArchive(0, 1, 2, "front")},
   };
}

// Keeps every logged line, formatted, with its level, while it lives.
typedef plovex_test::ScopedLogRecorder ScopedLogCapture;

// A gateway that writes down every call it gets and answers with a settable status.
class RecordingGateway : public IAutomationUpdateGateway
{
public:
   RecordingGateway()
      : result(STATUS_OK)
      , connected(true)
   {}

   virtual void BeginGatewayOperationBatch(const char* n) override { Note("BeginGatewayOperationBatch", n); }
   virtual void EndGatewayOperationBatch(const char* n) override { Note("EndGatewayOperationBatch", n); }
   virtual StatusCode SendMessageToGateway(const MessageRef& m, IUpdateGatewaySubscriber* s) override
   {
      lastMessage    = m;
      lastSubscriber = s;
      return Note("SendMessageToGateway");
   }
   virtual void GatewayShutdown() override { Note("GatewayShutdown"); }
   virtual bool IsConnected() const override
   {
      const_cast<RecordingGateway*>(this)->Note("IsConnected");
      return connected;
   }

   virtual StatusCode AddAutomationSubscription(const String& p, const ConstQueryFilterRef& f, IAutomationSubscriber* s,
                                                bool b) override
   {
      lastFilter     = f;
      lastSubscriber = s;
      lastFlag       = b;
      return Note("AddAutomationSubscription", p());
   }
   virtual StatusCode RemoveAutomationSubscription(const String& p, const ConstQueryFilterRef& f,
                                                   IAutomationSubscriber* s) override
   {
      lastFilter     = f;
      lastSubscriber = s;
      return Note("RemoveAutomationSubscription", p());
   }
   virtual StatusCode RemoveAllAutomationSubscriptions(IAutomationSubscriber* s) override
   {
      lastSubscriber = s;
      return Note("RemoveAllAutomationSubscriptions");
   }
   virtual StatusCode RequestAutomationNodeValues(const String& p, const ConstQueryFilterRef& f) override
   {
      lastFilter = f;
      return Note("RequestAutomationNodeValues", p());
   }
   virtual StatusCode RequestAutomationNodeSubtrees(const Queue<String>& paths,
                                                    const Queue<ConstQueryFilterRef>& filters, const String& tag,
                                                    uint32 n, IAutomationSubscriber* s) override
   {
      lastCount      = paths.GetNumItems() + filters.GetNumItems() + n;
      lastSubscriber = s;
      return Note("RequestAutomationNodeSubtrees", tag());
   }
   virtual StatusCode CancelAutomationNodeSubtreesRequest(const String& tag, IAutomationSubscriber* s) override
   {
      lastSubscriber = s;
      return Note("CancelAutomationNodeSubtreesRequest", tag());
   }
   virtual StatusCode UploadAutomationNodeValues(const String& p, const MessageRef& m) override
   {
      lastMessage = m;
      return Note("UploadAutomationNodeValues", p());
   }
   virtual StatusCode UploadAutomationNodeValue(const String& p, const MessageRef& m, IAutomationSubscriber* s,
                                                uint32 n, const char* before, const char* tag) override
   {
      lastMessage    = m;
      lastSubscriber = s;
      lastCount      = n;
      return Note("UploadAutomationNodeValue",
                  (std::string(p()) + "|" + (before ? before : "-") + "|" + (tag ? tag : "-")).c_str());
   }
   virtual StatusCode UpdateLastInsertedNodes(const MessageRef& m) override
   {
      lastMessage = m;
      return Note("UpdateLastInsertedNodes");
   }
   virtual StatusCode MoveIndexEntry(const String& p, const char* before) override
   {
      return Note("MoveIndexEntry", (std::string(p()) + "|" + (before ? before : "-")).c_str());
   }
   virtual StatusCode PingServer(const String& tag, bool b, IAutomationSubscriber* s) override
   {
      lastFlag       = b;
      lastSubscriber = s;
      return Note("PingServer", tag());
   }
   virtual StatusCode SetSubscriberWantsStatusUpdates(bool b, IAutomationSubscriber* s) override
   {
      lastFlag       = b;
      lastSubscriber = s;
      return Note("SetSubscriberWantsStatusUpdates");
   }
   virtual void RegisterSubscriber(IAutomationSubscriber* s) override
   {
      subscribers.push_back(s);
      Note("RegisterSubscriber");
   }
   virtual bool IsRegisteredSubscriber(const IAutomationSubscriber* s) const override
   {
      const_cast<RecordingGateway*>(this)->Note("IsRegisteredSubscriber");
      for (const IAutomationSubscriber* x : subscribers)
         if (x == s) return true;
      return false;
   }
   virtual void UnregisterSubscriber(IAutomationSubscriber* s) override
   {
      for (size_t i = 0; i < subscribers.size(); i++)
         if (subscribers[i] == s)
         {
            subscribers.erase(subscribers.begin() + (long) i);
            break;
         }
      Note("UnregisterSubscriber");
   }

   // Tells every registered subscriber that we are going away, as a real gateway does.
   void ShutDownSubscribers()
   {
      std::vector<IAutomationSubscriber*> subs = subscribers;
      for (IAutomationSubscriber* s : subs) s->AutomationGatewayShuttingDown();
   }

   StatusCode Note(const char* call, const char* arg = nullptr)
   {
      calls.push_back(arg ? (std::string(call) + ":" + arg) : std::string(call));
      return result;
   }

   std::vector<std::string> calls;
   std::vector<IAutomationSubscriber*> subscribers;
   StatusCode result;
   bool connected;
   MessageRef lastMessage;
   ConstQueryFilterRef lastFilter;
   IUpdateGatewaySubscriber* lastSubscriber = nullptr;
   bool lastFlag                            = false;
   uint32 lastCount                         = 0;
};

}  // namespace zarn_test

#endif
