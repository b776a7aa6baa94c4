#include <gtest/gtest.h>
#include <unistd.h>

#include "core/XuXml.h"
#include "engine/ClassUtils.h"
#include "remote/RemoteFixture.h"

namespace {

using namespace std::chrono_literals;

// `morvex --set-remote-password` is the whole set-up: it switches the server on and says where
// it answers, whether Morvex runs already or not.
class RemotePasswordITest : public remotetest::RemoteMorvex {
 protected:
  std::string Stored(const std::string& name) {
    TXuXml doc;
    doc.LoadFromFile(home + "/options.xml");
    const TXuXmlElem* elem = doc.Root().Elems().Find(name);
    return elem ? elem->Value : "(none)";
  }
  std::string Printed() { return ReadFileText(dir.file("set.out")); }
};

TEST_F(RemotePasswordITest, AFirstSetUpSwitchesTheServerOnAtAPortAUserMayBind) {
  ASSERT_TRUE(SetPassword(kPassword)) << Printed();
  EXPECT_EQ(Stored("RemoteEnable"), "-1");
  EXPECT_EQ(TSUtils::DecodePassword(Stored("RemotePassword")), kPassword);
  // Ports below 1024 need root on Linux.
  EXPECT_NE(Printed().find("http://127.0.0.1:8080/"), std::string::npos) << Printed();
}

TEST_F(RemotePasswordITest, ARunningMorvexTakesThePasswordAndListens) {
  Start(false);  // on, but no password yet: the server stays off
  ASSERT_TRUE(SetPassword(kPassword)) << Printed();
  EXPECT_NE(Printed().find("http://127.0.0.1:" + std::to_string(port) + "/"), std::string::npos)
      << Printed();
  ASSERT_TRUE(WaitFor(
      [&] {
        const int fd = remotetest::Connect(port);
        if (fd >= 0) close(fd);
        return fd >= 0;
      },
      30s))
      << Log();
  EXPECT_NE(Get("/").find("200 OK"), std::string::npos);
  // Saved at once: a later start keeps it.
  EXPECT_EQ(TSUtils::DecodePassword(Stored("RemotePassword")), kPassword);
  Stop();
  EXPECT_EQ(Stored("RemoteEnable"), "-1");
}

}  // namespace
