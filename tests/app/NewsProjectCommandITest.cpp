/*
 * Drives the program's --project mode against a shared INN test server. Each test creates a
 * newsgroup, posts yEnc articles, writes a project file naming the group and a save directory, and
 * runs the program. It then checks the decoded file and the fields written back into the project
 * file. SetUp points HOME at the test directory, clears the XDG variables and writes an options
 * file whose only news host is INN's port. The child therefore takes its settings only from inside
 * the test.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/XuXml.h"
#include "support/InnServer.h"
#include "support/Process.h"
#include "support/ProjectSite.h"
#include "support/TempDir.h"
#include "support/YencEncoder.h"

namespace {

using namespace std::chrono_literals;

const InnServer& Inn() {
  // Built on the first call and kept until the test binary exits, so every test in this file
  // shares one server.
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

class NewsProjectCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    std::filesystem::create_directories(home);
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <NntpHosts MaxId=\"1\">\r\n"
                  "  <Host Id=\"1\" Address=\"127.0.0.1\" Port=\"" +
                      std::to_string(Inn().Port()) +
                      "\"/>\r\n </NntpHosts>\r\n <NntpCycling>0</NntpCycling>\r\n"
                      " <ErrorWait>0</ErrorWait>\r\n</Options>\r\n");
  }

  TempDir dir;
  std::string home = dir.file("home");
  std::string save = dir.file("save");  // no trailing "/"
  std::string mpf = dir.file("news.mpf");
  std::string output = dir.file("output.txt");
};

TEST_F(NewsProjectCommandTest, PostOfTwoPostersEndsAsItsBinaryAndBothAddresses) {
  Inn().NewGroup("test.newsproject");
  std::string data(40'000, '\0');
  // Each byte is i*13 mod 256, so the payload covers every byte value including zero; for example,
  // i=20 gives 260 mod 256 = 4.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 % 256);
  const char* posters[] = {"First Poster <first@posters.example>",
                           "second@posters.example (Second Poster)"};
  // The part ranges are size*(part-1)/3 to size*part/3 with integer division: [0,13333),
  // [13333,26666) and [26666,40000). posters[part%2] gives parts 1 and 3 to the second poster and
  // part 2 to the first, so both addresses appear.
  for (int part = 1; part <= 3; ++part) {
    Inn().Post("test.newsproject", "album (" + std::to_string(part) + "/3) album.bin",
               YencArticle("album.bin", data, part, 3, data.size() * (part - 1) / 3,
                           data.size() * part / 3),
               nullptr, posters[part % 2]);
  }
  WriteFileText(mpf, NewsProjectFile("test.newsproject", save, false));
  ChildProcess morvex(MORVEX_BINARY, {"--home", home, "--project", mpf}, output);
  EXPECT_EQ(morvex.wait(60s), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(save + "/album.bin"), data) << ReadFileText(output);
  TXuXml doc;
  doc.LoadFromFile(mpf);
  // The cyclic test below expects Status to differ from this same value after it is interrupted.
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  EXPECT_EQ(ProjectEmails(mpf),
            (std::set<std::string>{"first@posters.example", "second@posters.example"}));
  // The extracted file is in the project's history; the spool beside the project file is kept.
  EXPECT_EQ(doc.Root().Elems().Find("History")->Elems().Count(), 1);
  EXPECT_EQ(doc.Root().Elems().ReadString("LocalSpool", ""), "news.spl");
}

TEST_F(NewsProjectCommandTest, CyclicProjectRunsUntilInterrupted) {
  Inn().NewGroup("test.newscyclic");
  Inn().Post("test.newscyclic", "one", YencArticle("one.bin", "first file", 0, 0, 0, 10));
  WriteFileText(mpf, NewsProjectFile("test.newscyclic", save, true));
  ChildProcess morvex(MORVEX_BINARY, {"--home", home, "--project", mpf}, output);
  // The second post is made only after the first file is saved, so the run must go back to the
  // group for new articles.
  ASSERT_TRUE(WaitFor([&] { return ReadFileText(save + "/one.bin") == "first file"; }, 30s))
      << ReadFileText(output);
  Inn().Post("test.newscyclic", "two", YencArticle("two.bin", "second file", 0, 0, 0, 11));
  ASSERT_TRUE(WaitFor([&] { return ReadFileText(save + "/two.bin") == "second file"; }, 30s))
      << ReadFileText(output);
  morvex.signal(SIGINT);
  // Only that the interrupted child exits within 30 seconds is checked, not its status.
  EXPECT_TRUE(morvex.wait(30s).has_value());
  TXuXml doc;
  doc.LoadFromFile(mpf);
  EXPECT_NE(doc.Root().Elems().ReadString("Status", ""), "5");
}

}  // namespace
