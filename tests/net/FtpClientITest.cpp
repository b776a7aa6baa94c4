/*
 * Runs TFtpClient against a real FTP test server started for each test. SetUp builds the same tree
 * under the anonymous and user roots: a directory with a 700,000-byte file, a subdirectory with a
 * small text file and a symbolic link to that subdirectory. Client prepares an unconnected client
 * for either login in passive or active mode, and Fetch gathers what Get delivers. The tests cover
 * login, size, listings, directory changes, whole and resumed downloads, and the errors a refusal
 * produces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "net/FtpClient.h"
#include "net/FtpError.h"
#include "support/FtpServer.h"

namespace {

namespace fs = std::filesystem;

std::string RandomBytes(size_t n) {
  // A fixed seed gives the same content in every run.
  std::mt19937 random(5);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class FtpClientITest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& root : {server.AnonDir(), server.HomeDir()}) {
      fs::create_directories(root + "/dir/sub");
      WriteFileText(root + "/dir/file.bin", data);
      WriteFileText(root + "/dir/sub/small.txt", "small\n");
      fs::create_directory_symlink("sub", root + "/dir/latest");
    }
  }

  std::unique_ptr<TFtpClient> Client(bool anonymous, bool passive) const {
    auto client = std::make_unique<TFtpClient>();
    client->Host = "127.0.0.1";
    client->Port = server.Port();
    client->User = anonymous ? "anonymous" : server.User();
    client->Password = anonymous ? "tests@example.com" : server.Password();
    client->Passive = passive;
    client->ReadTimeout = 10000;
    return client;
  }

  // Get hands the data over in pieces through the callback, starting at byte restartAt.
  static std::string Fetch(TFtpClient& client, const std::string& path, int64_t restartAt) {
    std::string got;
    client.Get(
        path, [&](const char* d, size_t n) { got.append(d, n); }, restartAt);
    return got;
  }

  FtpServer server{MORVEX_TEST_SERVERS};
  const std::string data = RandomBytes(700'000);
};

TEST_F(FtpClientITest, LoginListSizeAndResumeInEachMode) {
  struct Case {
    const char* name;
    bool anonymous;
    bool passive;
  };
  const Case cases[] = {
      {"anonymous, passive", true, true},
      {"anonymous, active", true, false},
      {"user, passive", false, true},
      {"user, active", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = Client(c.anonymous, c.passive);
    client->Connect(true);
    EXPECT_NE(client->Greeting().find("Morvex test server"), std::string::npos);
    EXPECT_TRUE(client->CanResume());
    EXPECT_EQ(client->Size("/dir/file.bin"), static_cast<int64_t>(data.size()));

    client->ChangeDir("/dir");
    client->List("", true);
    std::vector<TFtpListEntry> entries = client->Entries();
    // Sorted by name so the checks do not depend on the server's listing order.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.FileName < b.FileName; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].FileName, "file.bin");
    EXPECT_EQ(entries[0].Size, static_cast<int64_t>(data.size()));
    EXPECT_EQ(entries[0].ItemType, TFtpItemType::File);
    EXPECT_EQ(entries[1].FileName, "latest");
    EXPECT_EQ(entries[1].ItemType, TFtpItemType::SymbolicLink);
    EXPECT_EQ(entries[1].LinkTarget, "sub");
    EXPECT_EQ(entries[2].FileName, "sub");
    EXPECT_EQ(entries[2].ItemType, TFtpItemType::Directory);
    // Listing a single file gives one entry.
    client->List("file.bin", true);
    ASSERT_EQ(client->Entries().size(), 1u);
    client->ChangeDir("sub");
    client->ChangeDirUp();
    // A name-only listing after CDUP still shows the three items of /dir, so ChangeDir and
    // ChangeDirUp moved there and back.
    client->List("", false);
    EXPECT_EQ(client->Entries().size(), 3u);

    EXPECT_EQ(Fetch(*client, "/dir/file.bin", 0), data);
    // Resuming at 123,457 returns exactly the tail of the file.
    EXPECT_EQ(Fetch(*client, "/dir/file.bin", 123'457), data.substr(123'457));
    client->Disconnect();
  }
  const std::vector<int64_t> offsets = server.RestOffsets();
  // Each of the four modes sent one REST with that offset.
  EXPECT_EQ(std::count(offsets.begin(), offsets.end(), 123'457), 4);
}

TEST_F(FtpClientITest, RefusalsCarryTheServersReply) {
  {
    auto client = Client(false, true);
    client->Password = "wrong";
    try {
      client->Connect(true);
      ADD_FAILURE() << "logged in";
    } catch (const EFtpError& e) {
      EXPECT_EQ(std::string(e.what()), "login refused: 530 Login incorrect.");
    }
  }
  auto client = Client(true, true);
  client->Connect(true);
  try {
    Fetch(*client, "/dir/none.bin", 0);
    ADD_FAILURE() << "fetched";
  } catch (const EFtpError& e) {
    EXPECT_EQ(e.Code, 550);
    EXPECT_EQ(std::string(e.what()).rfind("RETR /dir/none.bin: 550 ", 0), 0u) << e.what();
  }
  // Size reports a missing file as -1 instead of throwing, while ChangeDir throws and leaves the
  // reply code behind.
  EXPECT_EQ(client->Size("/dir/none.bin"), -1);
  EXPECT_THROW(client->ChangeDir("/none"), EFtpError);
  EXPECT_EQ(client->LastReplyCode(), 550);
  // The connection is still good after the refusals.
  EXPECT_EQ(Fetch(*client, "/dir/sub/small.txt", 0), "small\n");
}

}  // namespace
