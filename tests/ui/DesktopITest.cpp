#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "core/XuXml.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

class DesktopProcessTest : public ::testing::Test {
 protected:
  // A display is named, so morvex opens its window; Qt draws it off screen.
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    setenv("DISPLAY", ":4242", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  void TearDown() override { unsetenv("DISPLAY"); }

  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
  std::string Options() const { return ReadFileText(home + "/options.xml"); }

  TempDir dir;
  std::string home = dir.path() + "/home";
};

TEST_F(DesktopProcessTest, SecondInstanceAddsItsUrlAndSigtermEndsLikeExit) {
  // Handed over like a browser's click: a monitored extension, taken without asking.
  std::filesystem::create_directories(home);
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n <MonitorPrompt>0</MonitorPrompt>\r\n</Options>\r\n");
  ChildProcess first(MORVEX_BINARY, {"--home", home}, dir.file("first.out"));
  // The hand-over socket appears once the window is up.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(home + "/morvex.sock"); }, 20s))
      << ReadFileText(dir.file("first.out"));

  const std::string url = "http://127.0.0.1:1/handed.zip";
  ChildProcess second(MORVEX_BINARY, {"--home", home, url});
  EXPECT_EQ(second.wait(5s), 0);
  // The window's receiver added it: the lists are saved as soon as a download is added.
  EXPECT_TRUE(WaitFor([&] { return Options().find(url) != std::string::npos; }, 10s));

  first.signal(SIGTERM);
  ASSERT_EQ(first.wait(30s), 0) << ReadFileText(dir.file("first.out"));
  EXPECT_TRUE(LogHas("Application Closed"));
  TXuXml doc;
  doc.LoadFromFile(home + "/options.xml");
  const TXuXmlElems& root = doc.Root().Elems();
  // Only the window's Exit stores the column widths and its place.
  const TXuXmlElem* columns = root.Find("Columns");
  ASSERT_NE(columns, nullptr);
  ASSERT_NE(columns->Elems().Find("Http"), nullptr);
  EXPECT_NE(columns->Elems().Find("Http")->Props().Find("Col7"), nullptr);
  // Its default size: never below 620 pixels wide.
  EXPECT_GE(root.ReadInt64("MainWidth", 0), 620);
  const TXuXmlElem* web = root.Find("DownloadsWeb");
  ASSERT_NE(web, nullptr);
  ASSERT_EQ(web->Elems().Count(), 1);
  EXPECT_EQ(web->Elems().Item(0).Elems().ReadString("Url", ""), url);
}

}  // namespace
