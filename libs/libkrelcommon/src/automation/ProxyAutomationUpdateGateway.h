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

   virtual void BeginGatewayOperationBatch(const char* optBatchName) override;
   virtual void EndGatewayOperationBatch(const char* optBatchName) override;
   virtual StatusCode SendMessageToGateway(const plovex::MessageRef& msg,
                                           IUpdateGatewaySubscriber* optReplyTo) override;
   virtual void GatewayShutdown() override;
   virtual bool IsConnected() const override;

   virtual StatusCode AddAutomationSubscription(const plovex::String& pathPattern,
                                                const plovex::ConstQueryFilterRef& optFilter,
                                                IAutomationSubscriber* subscriber, bool flag) override;
   virtual StatusCode RemoveAutomationSubscription(const plovex::String& pathPattern,
                                                   const plovex::ConstQueryFilterRef& optFilter,
                                                   IAutomationSubscriber* subscriber) override;
   virtual StatusCode RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber) override;
   virtual StatusCode RequestAutomationNodeValues(const plovex::String& path,
                                                  const plovex::ConstQueryFilterRef& optFilter) override;
   virtual StatusCode RequestAutomationNodeSubtrees(const plovex::Queue<plovex::String>& paths,
                                                    const plovex::Queue<plovex::ConstQueryFilterRef>& filters,
                                                    const plovex::String& tag, uint32 maxDepth,
                                                    IAutomationSubscriber* subscriber) override;
   virtual StatusCode CancelAutomationNodeSubtreesRequest(const plovex::String& tag,
                                                          IAutomationSubscriber* subscriber) override;
   virtual StatusCode UploadAutomationNodeValues(const plovex::String& path, const plovex::MessageRef& values) override;
   virtual StatusCode UploadAutomationNodeValue(const plovex::String& path, const plovex::MessageRef& value,
                                                IAutomationSubscriber* subscriber, uint32 index, const char* optBefore,
                                                const char* optTag) override;
   virtual StatusCode UpdateLastInsertedNodes(const plovex::MessageRef& msg) override;
   virtual StatusCode MoveIndexEntry(const plovex::String& path, const char* optBefore) override;
   virtual StatusCode PingServer(const plovex::String& tag, bool flag, IAutomationSubscriber* subscriber) override;
   virtual StatusCode SetSubscriberWantsStatusUpdates(bool wants, IAutomationSubscriber* subscriber) override;
   virtual void RegisterSubscriber(IAutomationSubscriber* subscriber) override;
   virtual bool IsRegisteredSubscriber(const IAutomationSubscriber* subscriber) const override;
   virtual void UnregisterSubscriber(IAutomationSubscriber* subscriber) override;

   int32 GetErrorCode() const { return _errorCode; }

private:
   int32 _errorCode;  // what the status operations return while there is no valid target
};

}  // namespace zarn

#endif
