// What the editor binding tells the host: at open it asks whether the host
// can size its window and sizes it when it can; each idle passes the host's
// own idle call on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "VGControl.h"

using guitest::FakeDelay;

namespace {

// The shared test host records every call; this one answers "can do"
// queries as told and may idle the editor from its own idle. It is reached
// through the record's user field, which belongs to the host.
struct Host
{
   intptr_t canSizeWindow     = 1;
   bool idleTheEditorFromIdle = false;
   int nesting                = 0;
   std::vector<std::string> canDoQueries;
};

intptr_t hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float option)
{
   const intptr_t answer = plinrak::FakeHost::Callback(effect, opcode, index, value, ptr, option);
   Host* host            = effect ? static_cast<Host*>(effect->user) : nullptr;
   if (host == nullptr) return answer;
   if (opcode == 37)
   {
      const std::string text = ptr ? static_cast<const char*>(ptr) : "";
      host->canDoQueries.push_back(text);
      return text == "sizeWindow" ? host->canSizeWindow : 0;
   }
   if (opcode == 15) return 1;
   if (opcode == 3 && host->idleTheEditorFromIdle && host->nesting < 3)
   {
      // A host that idles its editors whenever it is idle.
      ++host->nesting;
      effect->dispatcher(effect, 19, 0, 0, nullptr, 0);
      --host->nesting;
   }
   return answer;
}

std::vector<plinrak::HostCall> callsOf(int32_t opcode)
{
   std::vector<plinrak::HostCall> out;
   for (const plinrak::HostCall& c : plinrak::FakeHost::Get().Calls())
      if (c.opcode == opcode) out.push_back(c);
   return out;
}

TEST(EditorHostCallsTest, OpenSizesTheWindowOnlyWhenTheHostCan)
{
   struct Case
   {
      intptr_t canDo;
      bool sized;
   };
   const Case cases[] = {{1, true}, {0, false}, {-1, true}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.canDo);
      Host host;
      host.canSizeWindow = c.canDo;
      FakeDelay effect(hostCallback);
      effect.getAeffect()->user = &host;
      guitest::resetHost();
      ASSERT_EQ(1, effect.dispatcher(14, 0, 0, nullptr, 0));
      const std::vector<plinrak::HostCall> calls = plinrak::FakeHost::Get().Calls();
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(37, calls[0].opcode);
      ASSERT_EQ(1u, host.canDoQueries.size());
      EXPECT_EQ("sizeWindow", host.canDoQueries[0]);
      const std::vector<plinrak::HostCall> sizes = callsOf(15);
      if (c.sized)
      {
         ASSERT_EQ(1u, sizes.size());
         EXPECT_EQ(425, sizes[0].index);  // width
         EXPECT_EQ(290, sizes[0].value);  // height
      }
      else
      {
         EXPECT_TRUE(sizes.empty());
      }
      // Every open asks again: a host may change its mind between windows.
      effect.dispatcher(15, 0, 0, nullptr, 0);
      effect.dispatcher(14, 0, 0, nullptr, 0);
      EXPECT_EQ(2u, callsOf(37).size());
      EXPECT_EQ(c.sized ? 2u : 0u, callsOf(15).size());
      effect.dispatcher(15, 0, 0, nullptr, 0);
   }
}

TEST(EditorHostCallsTest, EachIdleForwardsOneHostIdle)
{
   Host host;
   FakeDelay effect(hostCallback);
   effect.getAeffect()->user = &host;
   effect.dispatcher(14, 0, 0, nullptr, 0);
   guitest::resetHost();
   for (int i = 0; i < 4; ++i) effect.dispatcher(19, 0, 0, nullptr, 0);
   EXPECT_EQ(4u, callsOf(3).size());
   EXPECT_EQ(4u, plinrak::FakeHost::Get().Calls().size());  // and nothing else
   effect.dispatcher(15, 0, 0, nullptr, 0);
}

TEST(EditorHostCallsTest, AHostThatIdlesTheEditorFromItsIdleDoesNotRecurse)
{
   Host host;
   host.idleTheEditorFromIdle = true;
   FakeDelay effect(hostCallback);
   effect.getAeffect()->user = &host;
   effect.dispatcher(14, 0, 0, nullptr, 0);
   guitest::resetHost();
   effect.setParameter(kFeedback, 0.3f);
   effect.dispatcher(19, 0, 0, nullptr, 0);
   EXPECT_EQ(1u, callsOf(3).size());
   EXPECT_FLOAT_EQ(0.3f, effect.gui()->getControl(kFeedback)->getValue());
   // The guard is per call: the next idle reaches the host again.
   effect.dispatcher(19, 0, 0, nullptr, 0);
   EXPECT_EQ(2u, callsOf(3).size());
   effect.dispatcher(15, 0, 0, nullptr, 0);
}

TEST(EditorHostCallsTest, WithoutAHostCallbackTheEditorStillWorks)
{
   FakeDelay effect(nullptr);
   EXPECT_EQ(1, effect.dispatcher(14, 0, 0, nullptr, 0));
   effect.dispatcher(19, 0, 0, nullptr, 0);
   ASSERT_NE(nullptr, effect.gui()->getFrame());
   effect.dispatcher(15, 0, 0, nullptr, 0);
}

}  // namespace
