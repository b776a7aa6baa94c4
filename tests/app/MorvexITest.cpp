/*
 * Starts the built program as a child process in a fresh home directory and checks what it leaves
 * behind. The tests cover the launch and close lines in its log, the options file it writes on
 * SIGTERM, a second instance handing its URL to the first, and a refusal to start without shipped
 * defaults. Log() re-reads the file on each call, so WaitFor sees new lines as the child writes
 * them.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include "core/XuXml.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

class MorvexProcessTest : public ::testing::Test {
 protected:
  // The children's download directory defaults under $HOME: keep it inside the test's dir.
  void SetUp() override { setenv("HOME", dir.path().c_str(), 1); }

  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }

  TempDir dir;
  std::string home = dir.path() + "/home";  // does not exist yet: the first start creates it
};

TEST_F(MorvexProcessTest, FirstStartSeedsTheHomeAndShutdownSavesEverything) {
  ChildProcess first(MORVEX_BINARY, {"--headless", "--home", home});
  // Waiting for the launch line means the SIGTERM reaches a program that has finished starting.
  ASSERT_TRUE(WaitFor([&] { return LogHas("Application Launched (Build "); }, 20s)) << Log();

  first.signal(SIGTERM);
  // Exit status 0 after SIGTERM is the orderly shutdown that is expected to write options.xml.
  ASSERT_EQ(first.wait(20s), 0);
  EXPECT_TRUE(LogHas("Application Closed"));

  TXuXml doc;
  doc.LoadFromFile(home + "/options.xml");
  EXPECT_EQ(doc.Root().Name, "Options");
  EXPECT_EQ(doc.Root().Props().ReadString("Version", ""), "1.0");
  for (const char* name : {"MaxWebSpeed", "PopAccounts", "Columns", "ConfDown", "Statistics",
                           "DownloadsWeb", "Proxies", "PopSpamRules"}) {
    EXPECT_NE(doc.Root().Elems().Find(name), nullptr) << name;
  }
}

TEST_F(MorvexProcessTest, SecondInstanceHandsItsUrlToTheFirst) {
  ChildProcess first(MORVEX_BINARY, {"--headless", "--home", home});
  ASSERT_TRUE(WaitFor([&] { return LogHas("Application Launched"); }, 20s)) << Log();

  ChildProcess second(MORVEX_BINARY, {"--home", home, "http://127.0.0.1:1/x.zip"});
  // The second instance must exit with status 0 within 2 seconds, and its URL must then appear in
  // the first instance's log.
  EXPECT_EQ(second.wait(2s), 0);
  EXPECT_TRUE(WaitFor([&] { return LogHas("http://127.0.0.1:1/x.zip"); }, 5s)) << Log();

  ChildProcess third(MORVEX_BINARY, {"--home", home});
  EXPECT_EQ(third.wait(2s), 0);

  first.signal(SIGINT);
  EXPECT_EQ(first.wait(20s), 0);
  // Only the first instance ever launched.
  const std::string log = Log();
  // find and rfind give the same position only when the text occurs once, and the earlier wait has
  // already seen it.
  EXPECT_EQ(log.find("Application Launched"), log.rfind("Application Launched"));
}

TEST_F(MorvexProcessTest, MissingShippedDefaultsRefuseToStart) {
  // MORVEX_RESOURCES names a path that is never created, so the child finds no shipped defaults
  // and must exit with 1.
  setenv("MORVEX_RESOURCES", (dir.path() + "/nothing").c_str(), 1);
  ChildProcess first(MORVEX_BINARY, {"--headless", "--home", home});
  EXPECT_EQ(first.wait(20s), 1);
  // Unset again so that later tests in the same process start children with their normal
  // resources.
  unsetenv("MORVEX_RESOURCES");
}

}  // namespace
