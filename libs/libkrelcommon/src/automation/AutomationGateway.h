// The two sides of an automation update gateway: the subscriber, which is told about records
// that are added, changed or removed under the path patterns it asked for, and the gateway,
// which keeps those subscriptions.  The defaults here do nothing (or refuse), so a subscriber
// overrides only the callbacks it cares about.
#ifndef ZARN_AUTOMATION_AUTOMATIONGATEWAY_H
#define ZARN_AUTOMATION_AUTOMATIONGATEWAY_H

#include "support/PlovexSupport.h"
#include "util/String.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "message/Message.h"
#include "regex/QueryFilter.h"

namespace zarn {

using plovex::int16;
using plovex::int32;
using plovex::uint32;
using plovex::int64;
using plovex::uint64;
using plovex::StatusCode;
using plovex::STATUS_OK;
using plovex::STATUS_ERROR;

class ControlPointAddress;
class IAutomationUpdateGateway;

class IUpdateGatewaySubscriber
{
public:
   IUpdateGatewaySubscriber()
   { /* empty */
   }
   virtual ~IUpdateGatewaySubscriber()
   { /* empty */
   }

   virtual StatusCode MiscMessageReceivedFromGateway(const plovex::MessageRef& msg);
};

class IAutomationSubscriber : public IUpdateGatewaySubscriber
{
public:
   // (gateway) may be NULL: the subscriber then talks to the dummy gateway.
   explicit IAutomationSubscriber(IAutomationUpdateGateway* gateway);
   virtual ~IAutomationSubscriber();

   virtual void AutomationUpdateBatchBeginning()
   { /* empty */
   }

   // An empty (record) means the record at (path) was removed.
   virtual void AutomationEntryUpdated(const plovex::String& path, const plovex::MessageRef& record)
   {
      (void) path;
      (void) record;
   }
   virtual void AutomationNodesRequestReturned(const plovex::String& path, const plovex::MessageRef& msg)
   {
      (void) path;
      (void) msg;
   }
   virtual void AutomationUpdateBatchEnding()
   { /* empty */
   }
   virtual void AutomationGatewayConnectionStateChanged()
   { /* empty */
   }

   // The gateway is going away: forget it without calling back into it.
   virtual void AutomationGatewayShuttingDown() { _gateway = nullptr; }

   virtual void NodeIndexCleared(const plovex::String& path) { (void) path; }
   virtual void NodeIndexEntryInserted(const plovex::String& path, uint32 index, const plovex::String& key)
   {
      (void) path;
      (void) index;
      (void) key;
   }
   virtual void NodeIndexEntryRemoved(const plovex::String& path, uint32 index, const plovex::String& key)
   {
      (void) path;
      (void) index;
      (void) key;
   }
   virtual void ServerPonged(const plovex::String& tag) { (void) tag; }
   virtual void StatusUpdateReceived(const plovex::MessageRef& msg) { (void) msg; }
   virtual void AccessPoliciesChanged()
   { /* empty */
   }

   // Unregisters from the old gateway and registers with the new one, unless they are the same.
   void SetAutomationGateway(IAutomationUpdateGateway* gateway);

   // Never NULL: the dummy gateway stands in for a missing one.
   IAutomationUpdateGateway* GetAutomationGateway();
   const IAutomationUpdateGateway* GetAutomationGateway() const;

   bool IsAutomationGatewayValid() const;

private:
   IAutomationSubscriber(const IAutomationSubscriber&)            = delete;
   IAutomationSubscriber& operator=(const IAutomationSubscriber&) = delete;

   IAutomationUpdateGateway* _gateway;
};

class IAccessPolicyProvider
{
public:
   IAccessPolicyProvider()
   { /* empty */
   }
   virtual ~IAccessPolicyProvider()
   { /* empty */
   }

   virtual bool IsAccessAllowed(int32 accessType, const ControlPointAddress* optAddress) const
   {
      (void) accessType;
      (void) optAddress;
      return true;
   }
};

class IUpdateGateway : public plovex::RefCountable, public IAccessPolicyProvider
{
public:
   IUpdateGateway()
   { /* empty */
   }
   virtual ~IUpdateGateway()
   { /* empty */
   }

   virtual void BeginGatewayOperationBatch(const char* optBatchName) { (void) optBatchName; }
   virtual void EndGatewayOperationBatch(const char* optBatchName) { (void) optBatchName; }
   virtual StatusCode SendMessageToGateway(const plovex::MessageRef& msg, IUpdateGatewaySubscriber* optReplyTo) = 0;
   virtual void BeginGatewayMessageReceivedBatch()
   { /* empty */
   }
   virtual void EndGatewayMessageReceivedBatch()
   { /* empty */
   }
   virtual void GatewayShutdown()   = 0;
   virtual bool IsConnected() const = 0;
};

class IAutomationUpdateGateway : public IUpdateGateway
{
public:
   IAutomationUpdateGateway()
   { /* empty */
   }
   virtual ~IAutomationUpdateGateway()
   { /* empty */
   }

   virtual StatusCode AddAutomationSubscription(const plovex::String& pathPattern,
                                                const plovex::ConstQueryFilterRef& optFilter,
                                                IAutomationSubscriber* subscriber, bool flag)                  = 0;
   virtual StatusCode RemoveAutomationSubscription(const plovex::String& pathPattern,
                                                   const plovex::ConstQueryFilterRef& optFilter,
                                                   IAutomationSubscriber* subscriber)                          = 0;
   virtual StatusCode RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber)                      = 0;
   virtual StatusCode RequestAutomationNodeValues(const plovex::String& path,
                                                  const plovex::ConstQueryFilterRef& optFilter)                = 0;
   virtual StatusCode RequestAutomationNodeSubtrees(const plovex::Queue<plovex::String>& paths,
                                                    const plovex::Queue<plovex::ConstQueryFilterRef>& filters,
                                                    const plovex::String& tag, uint32 maxDepth,
                                                    IAutomationSubscriber* subscriber)                         = 0;
   virtual StatusCode CancelAutomationNodeSubtreesRequest(const plovex::String& tag,
                                                          IAutomationSubscriber* subscriber)                   = 0;
   virtual StatusCode UploadAutomationNodeValues(const plovex::String& path, const plovex::MessageRef& values) = 0;
   virtual StatusCode UploadAutomationNodeValue(const plovex::String& path, const plovex::MessageRef& value,
                                                IAutomationSubscriber* subscriber, uint32 index, const char* optBefore,
                                                const char* optTag)                                            = 0;
   virtual StatusCode UpdateLastInsertedNodes(const plovex::MessageRef& msg)                                   = 0;
   virtual StatusCode MoveIndexEntry(const plovex::String& path, const char* optBefore)                        = 0;
   virtual StatusCode PingServer(const plovex::String& tag, bool flag, IAutomationSubscriber* subscriber)      = 0;
   virtual StatusCode SetSubscriberWantsStatusUpdates(bool wants, IAutomationSubscriber* subscriber)           = 0;
   virtual void RegisterSubscriber(IAutomationSubscriber* subscriber)                                          = 0;
   virtual bool IsRegisteredSubscriber(const IAutomationSubscriber* subscriber) const                          = 0;
   virtual void UnregisterSubscriber(IAutomationSubscriber* subscriber)                                        = 0;

protected:
   plovex::String _gatewayString;  // for subclasses; nothing here reads or sets it
};

// The process-wide stand-in for a missing gateway: a proxy with no target whose status
// operations all return STATUS_ERROR.  Built on first use and usable until the process ends.
IAutomationUpdateGateway* GetDummyAutomationGateway();

}  // namespace zarn

#endif
