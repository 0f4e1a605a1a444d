#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "dataio/Socket.h"

using namespace plovex;

namespace {

bool IsOpen(int fd) {return fcntl(fd, F_GETFD) != -1;}

// Two fresh descriptors, closed afterwards if the test did not hand them off.
class SocketTest : public ::testing::Test
{
protected:
   void SetUp() override {ASSERT_EQ(pipe(_fds), 0);}
   void TearDown() override {for (int fd : _fds) if (IsOpen(fd)) close(fd);}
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
