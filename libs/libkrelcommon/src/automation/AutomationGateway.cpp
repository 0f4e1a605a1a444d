#include "automation/AutomationGateway.h"
#include "automation/ProxyAutomationUpdateGateway.h"

namespace zarn {

using plovex::ConstQueryFilterRef;
using plovex::MessageRef;
using plovex::Queue;
using plovex::String;

StatusCode IUpdateGatewaySubscriber::MiscMessageReceivedFromGateway(const MessageRef& msg)
{
   (void) msg;
   return STATUS_ERROR;
}

IAutomationSubscriber::IAutomationSubscriber(IAutomationUpdateGateway* gateway)
   : _gateway(nullptr)
{
   SetAutomationGateway(gateway);
}

IAutomationSubscriber::~IAutomationSubscriber()
{
   SetAutomationGateway(nullptr);
}

void IAutomationSubscriber::SetAutomationGateway(IAutomationUpdateGateway* gateway)
{
   if (gateway == _gateway) return;
   if (_gateway) _gateway->UnregisterSubscriber(this);
   _gateway = gateway;
   if (_gateway) _gateway->RegisterSubscriber(this);
}

IAutomationUpdateGateway* IAutomationSubscriber::GetAutomationGateway()
{
   return _gateway ? _gateway : GetDummyAutomationGateway();
}

const IAutomationUpdateGateway* IAutomationSubscriber::GetAutomationGateway() const
{
   return _gateway ? _gateway : GetDummyAutomationGateway();
}

bool IAutomationSubscriber::IsAutomationGatewayValid() const
{
   return (GetAutomationGateway() != GetDummyAutomationGateway());
}

IAutomationUpdateGateway* GetDummyAutomationGateway()
{
   // No target and no way to get one: every status call answers STATUS_ERROR.  It is built in
   // static storage and never destroyed, since subscribers that are themselves statics still
   // call it while they are destroyed at exit; it owns nothing that would need freeing.
   alignas(ProxyAutomationUpdateGateway) static unsigned char _dummyStorage[sizeof(ProxyAutomationUpdateGateway)];
   static ProxyAutomationUpdateGateway* const _dummy = new (_dummyStorage) ProxyAutomationUpdateGateway(-1);
   return _dummy;
}

ProxyAutomationUpdateGateway::ProxyAutomationUpdateGateway(int32 errorCode)
   : IAutomationSubscriber(nullptr)
   , _errorCode(errorCode)
{
   // empty
}

ProxyAutomationUpdateGateway::ProxyAutomationUpdateGateway(IAutomationUpdateGateway* target, int32 errorCode)
   : IAutomationSubscriber(target)
   , _errorCode(errorCode)
{
   // empty
}

ProxyAutomationUpdateGateway::~ProxyAutomationUpdateGateway()
{
   // Leave the target before the gateway side goes
   SetAutomationGateway(nullptr);
}

void ProxyAutomationUpdateGateway::BeginGatewayOperationBatch(const char* optBatchName)
{
   if (IsAutomationGatewayValid()) GetAutomationGateway()->BeginGatewayOperationBatch(optBatchName);
}

void ProxyAutomationUpdateGateway::EndGatewayOperationBatch(const char* optBatchName)
{
   if (IsAutomationGatewayValid()) GetAutomationGateway()->EndGatewayOperationBatch(optBatchName);
}

StatusCode ProxyAutomationUpdateGateway::SendMessageToGateway(const MessageRef& msg,
                                                              IUpdateGatewaySubscriber* optReplyTo)
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->SendMessageToGateway(msg, optReplyTo) : _errorCode;
}

void ProxyAutomationUpdateGateway::GatewayShutdown()
{
   if (IsAutomationGatewayValid()) GetAutomationGateway()->GatewayShutdown();
}

bool ProxyAutomationUpdateGateway::IsConnected() const
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->IsConnected() : false;
}

StatusCode ProxyAutomationUpdateGateway::AddAutomationSubscription(const String& pathPattern,
                                                                   const ConstQueryFilterRef& optFilter,
                                                                   IAutomationSubscriber* subscriber, bool flag)
{
   return IsAutomationGatewayValid()
             ? GetAutomationGateway()->AddAutomationSubscription(pathPattern, optFilter, subscriber, flag)
             : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::RemoveAutomationSubscription(const String& pathPattern,
                                                                      const ConstQueryFilterRef& optFilter,
                                                                      IAutomationSubscriber* subscriber)
{
   return IsAutomationGatewayValid()
             ? GetAutomationGateway()->RemoveAutomationSubscription(pathPattern, optFilter, subscriber)
             : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber)
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->RemoveAllAutomationSubscriptions(subscriber)
                                     : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::RequestAutomationNodeValues(const String& path,
                                                                     const ConstQueryFilterRef& optFilter)
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->RequestAutomationNodeValues(path, optFilter)
                                     : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::RequestAutomationNodeSubtrees(const Queue<String>& paths,
                                                                       const Queue<ConstQueryFilterRef>& filters,
                                                                       const String& tag, uint32 maxDepth,
                                                                       IAutomationSubscriber* subscriber)
{
   return IsAutomationGatewayValid()
             ? GetAutomationGateway()->RequestAutomationNodeSubtrees(paths, filters, tag, maxDepth, subscriber)
             : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::CancelAutomationNodeSubtreesRequest(const String& tag,
                                                                             IAutomationSubscriber* subscriber)
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->CancelAutomationNodeSubtreesRequest(tag, subscriber)
                                     : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::UploadAutomationNodeValues(const String& path, const MessageRef& values)
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->UploadAutomationNodeValues(path, values) : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::UploadAutomationNodeValue(const String& path, const MessageRef& value,
                                                                   IAutomationSubscriber* subscriber, uint32 index,
                                                                   const char* optBefore, const char* optTag)
{
   return IsAutomationGatewayValid()
             ? GetAutomationGateway()->UploadAutomationNodeValue(path, value, subscriber, index, optBefore, optTag)
             : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::UpdateLastInsertedNodes(const MessageRef& msg)
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->UpdateLastInsertedNodes(msg) : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::MoveIndexEntry(const String& path, const char* optBefore)
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->MoveIndexEntry(path, optBefore) : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::PingServer(const String& tag, bool flag, IAutomationSubscriber* subscriber)
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->PingServer(tag, flag, subscriber) : _errorCode;
}

StatusCode ProxyAutomationUpdateGateway::SetSubscriberWantsStatusUpdates(bool wants, IAutomationSubscriber* subscriber)
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->SetSubscriberWantsStatusUpdates(wants, subscriber)
                                     : _errorCode;
}

void ProxyAutomationUpdateGateway::RegisterSubscriber(IAutomationSubscriber* subscriber)
{
   if (IsAutomationGatewayValid()) GetAutomationGateway()->RegisterSubscriber(subscriber);
}

bool ProxyAutomationUpdateGateway::IsRegisteredSubscriber(const IAutomationSubscriber* subscriber) const
{
   return IsAutomationGatewayValid() ? GetAutomationGateway()->IsRegisteredSubscriber(subscriber) : false;
}

void ProxyAutomationUpdateGateway::UnregisterSubscriber(IAutomationSubscriber* subscriber)
{
   if (IsAutomationGatewayValid()) GetAutomationGateway()->UnregisterSubscriber(subscriber);
}

}  // namespace zarn
