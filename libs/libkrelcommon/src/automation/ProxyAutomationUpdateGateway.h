// A gateway that hands every call on to a target gateway, or answers with a fixed error code
// while it has none.  The target is the gateway of the proxy's own subscriber side, so a
// target that shuts down leaves the proxy answering with its error code.
#ifndef ZARN_AUTOMATION_PROXYAUTOMATIONUPDATEGATEWAY_H
#define ZARN_AUTOMATION_PROXYAUTOMATIONUPDATEGATEWAY_H

#include "automation/AutomationGateway.h"

namespace zarn {

class ProxyAutomationUpdateGateway : public IAutomationUpdateGateway, public IAutomationSubscriber
{
public:
   explicit ProxyAutomationUpdateGateway(int32 errorCode = STATUS_ERROR);
   ProxyAutomationUpdateGateway(IAutomationUpdateGateway* target, int32 errorCode = STATUS_ERROR);
   virtual ~ProxyAutomationUpdateGateway();

   virtual void BeginGatewayOperationBatch(const char* optBatchName);
   virtual void EndGatewayOperationBatch(const char* optBatchName);
   virtual StatusCode SendMessageToGateway(const plovex::MessageRef& msg, IUpdateGatewaySubscriber* optReplyTo);
   virtual void GatewayShutdown();
   virtual bool IsConnected() const;

   virtual StatusCode AddAutomationSubscription(const plovex::String& pathPattern, const plovex::ConstQueryFilterRef& optFilter, IAutomationSubscriber* subscriber, bool flag);
   virtual StatusCode RemoveAutomationSubscription(const plovex::String& pathPattern, const plovex::ConstQueryFilterRef& optFilter, IAutomationSubscriber* subscriber);
   virtual StatusCode RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber);
   virtual StatusCode RequestAutomationNodeValues(const plovex::String& path, const plovex::ConstQueryFilterRef& optFilter);
   virtual StatusCode RequestAutomationNodeSubtrees(const plovex::Queue<plovex::String>& paths, const plovex::Queue<plovex::ConstQueryFilterRef>& filters, const plovex::String& tag, uint32 maxDepth, IAutomationSubscriber* subscriber);
   virtual StatusCode CancelAutomationNodeSubtreesRequest(const plovex::String& tag, IAutomationSubscriber* subscriber);
   virtual StatusCode UploadAutomationNodeValues(const plovex::String& path, const plovex::MessageRef& values);
   virtual StatusCode UploadAutomationNodeValue(const plovex::String& path, const plovex::MessageRef& value, IAutomationSubscriber* subscriber, uint32 index, const char* optBefore, const char* optTag);
   virtual StatusCode UpdateLastInsertedNodes(const plovex::MessageRef& msg);
   virtual StatusCode MoveIndexEntry(const plovex::String& path, const char* optBefore);
   virtual StatusCode PingServer(const plovex::String& tag, bool flag, IAutomationSubscriber* subscriber);
   virtual StatusCode SetSubscriberWantsStatusUpdates(bool wants, IAutomationSubscriber* subscriber);
   virtual void RegisterSubscriber(IAutomationSubscriber* subscriber);
   virtual bool IsRegisteredSubscriber(const IAutomationSubscriber* subscriber) const;
   virtual void UnregisterSubscriber(IAutomationSubscriber* subscriber);

   int32 GetErrorCode() const {return _errorCode;}

private:
   int32 _errorCode;  // what the status operations return while there is no valid target
};

}  // namespace zarn

#endif
