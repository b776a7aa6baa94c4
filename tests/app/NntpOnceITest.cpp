#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/InnServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const InnServer& Inn() {
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

// `morvex --once` with a news server entry for INN.
class NntpOnceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("HOME", dir.path().c_str(), 1); }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }
  void Home(int port, const std::string& attributes) {
    fs::remove_all(home);
    fs::create_directories(home);
    // One download at a time: the second takes the first one's connection.
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" "
                  "Address=\"127.0.0.1\" Port=\"" +
                      std::to_string(port) + "\" " + attributes +
                      "/>\r\n </NntpHosts>\r\n <MaxNntpFiles>1</MaxNntpFiles>\r\n"
                      " <DetailLog>-1</DetailLog>\r\n <NntpTimeOut>10000</NntpTimeOut>\r\n"
                      "</Options>\r\n");
  }
  std::optional<int> Once(const std::vector<std::string>& urls) {
    std::vector<std::string> args = {"--once", "--home", home};
    args.insert(args.end(), urls.begin(), urls.end());
    ChildProcess once(MORVEX_BINARY, args, output);
    return once.wait(60s);
  }
  std::string Spooled(const std::string& group, int64_t number) const {
    return home + "/Spool/0/1/" + group + "/" + std::to_string(number);
  }
  int Connections() const {
    const std::string log = ReadFileText(home + "/morvex.log");
    int count = 0;
    for (size_t at = 0; (at = log.find("NNTP Connecting to", at)) != std::string::npos; ++at)
      ++count;
    return count;
  }
  std::string Url(const std::string& group, int64_t number) const {
    return "news://" + group + "/" + std::to_string(number);
  }

  TempDir dir;
  std::string home = dir.path() + "/home";
  std::string output = dir.path() + "/output.txt";
};

TEST_F(NntpOnceTest, ArticlesLandInTheSpoolOverOneConnection) {
  const int64_t a = Inn().Post("test.binaries", "first part", {"alpha", "..dots", "."});
  const int64_t b = Inn().Post("test.binaries", "second part", {"beta"});
  Home(Inn().Port(), "");
  EXPECT_EQ(Once({Url("test.binaries", a), Url("test.binaries", b)}), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(Spooled("test.binaries", a)), "alpha\r\n..dots\r\n.\r\n");
  EXPECT_EQ(ReadFileText(Spooled("test.binaries", b)), "beta\r\n");
  EXPECT_EQ(Connections(), 1);
  // The subject names what was fetched.
  EXPECT_NE(ReadFileText(output).find("first part"), std::string::npos) << ReadFileText(output);
}

TEST_F(NntpOnceTest, AMissingArticleLeavesNothing) {
  const int64_t present = Inn().Post("test.text", "here", {"x"});
  Home(Inn().Port(), "");
  EXPECT_EQ(Once({Url("test.text", present + 100)}), 0) << ReadFileText(output);
  EXPECT_FALSE(fs::exists(Spooled("test.text", present + 100)));
}

TEST_F(NntpOnceTest, TlsLoginAndItsRefusals) {
  const int64_t number = Inn().Post("test.text", "over tls", {"secret line"});
  const std::string login = "User=\"" + Inn().User() + "\" Pass=\"";
  const struct {
    int port;
    std::string attributes;
    bool trusted;
    int status;
    const char* reason;
  } cases[] = {
      {Inn().TlsPort(), "Tls=\"-1\" " + login + Inn().Password() + "\"", true, 0, ""},
      {Inn().TlsPort(), "Tls=\"-1\" " + login + Inn().Password() + "\"", false, 1, "certificate"},
      {Inn().AuthPort(), login + "wrong\"", true, 1, ": 481 "},
  };
  for (const auto& c : cases) {
    Home(c.port, c.attributes);
    setenv("SSL_CERT_FILE", c.trusted ? Inn().CaFile().c_str() : "/nonexistent.pem", 1);
    EXPECT_EQ(Once({Url("test.text", number)}), c.status) << ReadFileText(output);
    if (c.status == 0) {
      EXPECT_EQ(ReadFileText(Spooled("test.text", number)), "secret line\r\n");
    } else {
      EXPECT_NE(ReadFileText(output).find(c.reason), std::string::npos) << ReadFileText(output);
      // Never asked again: the second wrong login could lock the account.
      EXPECT_EQ(Connections(), 1);
    }
  }
}

}  // namespace
