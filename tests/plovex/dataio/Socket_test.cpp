#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "dataio/Socket.h"
#include "TestSupport.h"

using namespace plovex;

namespace {

bool IsOpen(int fd)
{
   return fcntl(fd, F_GETFD) != -1;
}

// Two fresh descriptors, closed afterwards if the test did not hand them off.
class SocketTest : public ::testing::Test
{
protected:
   void SetUp() override { ASSERT_EQ(pipe(_fds), 0); }
   void TearDown() override
   {
      for (int fd : _fds)
         if (IsOpen(fd)) close(fd);
   }
   int _fds[2];
};

}  // namespace

TEST_F(SocketTest, ANewSocketHoldsNothing)
{
   Socket s;
   EXPECT_EQ(s.GetFileDescriptor(), -1);
}

TEST_F(SocketTest, ReplacingAnOwnedDescriptorClosesIt)
{
   Socket s;
   s.SetFileDescriptor(_fds[0], true);
   s.SetFileDescriptor(_fds[1], true);
   EXPECT_FALSE(IsOpen(_fds[0]));
   EXPECT_TRUE(IsOpen(_fds[1]));
   EXPECT_EQ(s.GetFileDescriptor(), _fds[1]);
}

TEST_F(SocketTest, ABorrowedDescriptorIsLeftOpen)
{
   {
      Socket s;
      s.SetFileDescriptor(_fds[0], false);
      s.SetFileDescriptor(_fds[1], false);
      EXPECT_TRUE(IsOpen(_fds[0]));
   }
   EXPECT_TRUE(IsOpen(_fds[1]));
}

TEST_F(SocketTest, TheSameDescriptorAgainOnlyChangesOwnership)
{
   Socket s;
   s.SetFileDescriptor(_fds[0], true);
   s.SetFileDescriptor(_fds[0], true);
   EXPECT_TRUE(IsOpen(_fds[0]));
   s.SetFileDescriptor(_fds[0], false);  // now borrowed
   s.Clear();
   EXPECT_TRUE(IsOpen(_fds[0]));
   EXPECT_EQ(s.GetFileDescriptor(), -1);
}

TEST_F(SocketTest, DestructionAndAssignmentLetGo)
{
   {
      Socket s;
      s.SetFileDescriptor(_fds[0], true);
   }
   EXPECT_FALSE(IsOpen(_fds[0]));

   Socket a, b;
   b.SetFileDescriptor(_fds[1], true);
   b = a;  // copies nothing: this is how a recycled Socket drops its descriptor
   EXPECT_FALSE(IsOpen(_fds[1]));
   EXPECT_EQ(b.GetFileDescriptor(), -1);
}

TEST_F(SocketTest, TheLastReferenceClosesTheDescriptor)
{
   Socket* s = new Socket;
   s->SetFileDescriptor(_fds[0], true);
   {
      ConstSocketRef r1(s);
      ConstSocketRef r2 = r1;
      EXPECT_EQ(r2.GetFileDescriptor(), _fds[0]);
      r1.Reset();
      EXPECT_TRUE(IsOpen(_fds[0]));
   }
   EXPECT_FALSE(IsOpen(_fds[0]));
}

TEST(NullSocket, IsOneSharedEmptyReference)
{
   EXPECT_EQ(GetNullSocket()(), nullptr);
   EXPECT_EQ(GetNullSocket().GetFileDescriptor(), -1);
   EXPECT_EQ(&GetNullSocket(), &GetNullSocket());
   EXPECT_EQ(ConstSocketRef().GetFileDescriptor(), -1);
}

TEST(SocketPool, ANegativeDescriptorGivesNullOnlyWhenAsked)
{
   const ConstSocketRef held = GetConstSocketRefFromPool(-1, true, false);
   ASSERT_NE(held(), nullptr);
   EXPECT_EQ(held.GetFileDescriptor(), -1);
   EXPECT_TRUE(held.IsRefCounting());

   EXPECT_EQ(GetConstSocketRefFromPool(-1, true, true)(), nullptr);
   EXPECT_EQ(GetConstSocketRefFromPool(-5)(), nullptr);
}

TEST_F(SocketTest, APooledSocketClosesWhatItOwnsAndIsRecycledEmpty)
{
   const Socket* used[2];
   {
      ConstSocketRef owned    = GetConstSocketRefFromPool(_fds[0], true, true);
      ConstSocketRef borrowed = GetConstSocketRefFromPool(_fds[1], false, true);
      ASSERT_NE(owned(), nullptr);
      ASSERT_NE(borrowed(), nullptr);
      EXPECT_EQ(owned.GetFileDescriptor(), _fds[0]);
      EXPECT_EQ(borrowed.GetFileDescriptor(), _fds[1]);
      used[0] = owned();
      used[1] = borrowed();
   }
   EXPECT_FALSE(IsOpen(_fds[0]));
   EXPECT_TRUE(IsOpen(_fds[1]));

   // The pool hands the object back out, holding nothing of its former life.
   const ConstSocketRef again = GetConstSocketRefFromPool(-1, false, false);
   ASSERT_NE(again(), nullptr);
   EXPECT_TRUE((again() == used[0]) || (again() == used[1]));
   EXPECT_EQ(again.GetFileDescriptor(), -1);
}

TEST_F(SocketTest, WhenThePoolHasNoSocketAnOwnedDescriptorIsClosed)
{
   ASSERT_EQ(GetSocketPool().Drain(), STATUS_OK);  // nothing cached: the next one needs a new slab
   {
      plovex_test::AllocationFailureScope failNext(1);
      EXPECT_EQ(GetConstSocketRefFromPool(_fds[0], true, true)(), nullptr);
   }
   EXPECT_FALSE(IsOpen(_fds[0]));

   ASSERT_EQ(GetSocketPool().Drain(), STATUS_OK);
   {
      plovex_test::AllocationFailureScope failNext(1);
      EXPECT_EQ(GetConstSocketRefFromPool(_fds[1], false, true)(), nullptr);
   }
   EXPECT_TRUE(IsOpen(_fds[1]));  // not ours to close
}

TEST(InvalidSocket, IsOneUncountedReferenceToAnEmptySocket)
{
   const ConstSocketRef& inv = GetInvalidSocket();
   EXPECT_EQ(&inv, &GetInvalidSocket());
   ASSERT_NE(inv(), nullptr);
   EXPECT_FALSE(inv.IsRefCounting());
   EXPECT_EQ(inv.GetFileDescriptor(), -1);
   EXPECT_EQ(inv(), &GetDefaultObjectForType<Socket>());
}
