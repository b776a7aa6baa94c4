/*
 * Drives one-shot Morvex runs (--once) against a local FTP server and checks what lands in the
 * download directory and what the run reports. Each test starts from a home whose options.xml sets
 * FtpRetry and ErrorWait to 0 and an FTP timeout, so a failure ends the run instead of repeating.
 * Once launches the binary with that home and download directory and waits up to 60 s for its exit
 * status. SavedPartStart reads back the resume point Morvex stores in that same options.xml. The
 * tests cover resuming after a kill, directory URLs, where URL paths start, one-line failure
 * reasons and a full disk.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>

#include "support/Bytes.h"
#include "support/FtpServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every call restarts the generator from seed 13, so two calls of the same length return identical
// bytes and every run of the test sees the same data.
std::string RandomBytes(size_t n) {
  std::mt19937 random(13);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class FtpOnceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    FreshHome();
  }
  void FreshHome() {
    // Removing the whole home drops any resume state an earlier case saved, so each iteration in
    // the loops below starts from nothing.
    fs::remove_all(home);
    fs::create_directories(home);
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <FtpRetry>0</FtpRetry>\r\n"
                  " <ErrorWait>0</ErrorWait>\r\n <FtpTimeOut>10000</FtpTimeOut>\r\n"
                  "</Options>\r\n");
  }
  std::optional<int> Once(const std::vector<std::string>& urls) {
    std::vector<std::string> args = {"--once", "--home", home, "--dir", downloads};
    args.insert(args.end(), urls.begin(), urls.end());
    ChildProcess once(MORVEX_BINARY, args, output);
    return once.wait(60s);
  }
  // The "Start" of the saved part of the FTP download, or -1.
  int64_t SavedPartStart() const {
    const std::string saved = ReadFileText(home + "/options.xml");
    std::smatch match;
    // The greedy [\s\S]* means that when several Part elements follow DownloadsFtp, the Start of
    // the last one is taken; a Part with no DownloadsFtp before it never matches.
    static const std::regex part("<DownloadsFtp>[\\s\\S]*<Part Start=\"([0-9]+)\"");
    return std::regex_search(saved, match, part) ? std::stoll(match[1]) : -1;
  }

  TempDir dir;
  std::string home = dir.path() + "/home";
  std::string downloads = dir.path() + "/downloads";
  std::string output = dir.path() + "/output.txt";
};

TEST_F(FtpOnceTest, UserFileArrivesAndAKilledRunResumes) {
  // The second argument sets the server's rate: at 400'000 per second the 3'000'000 bytes take 7.5
  // s, long enough for the kill below to land mid-transfer.
  FtpServer server(MORVEX_TEST_SERVERS, 400'000);
  const std::string data = RandomBytes(3'000'000);  // about 7 s at the server's rate
  fs::create_directories(server.HomeDir() + "/dir");
  WriteFileText(server.HomeDir() + "/dir/file.bin", data);
  const std::string url = server.UserUrl("/dir/file.bin");
  {
    ChildProcess first(MORVEX_BINARY, {"--once", "--home", home, "--dir", downloads, url}, output);
    // Wait until the saved lists show progress, then kill without warning.
    ASSERT_TRUE(WaitFor([&] { return SavedPartStart() > 100'000; }, 30s))
        << ReadFileText(home + "/options.xml");
    // SIGKILL gives Morvex no chance to save on its way out, so the resume point read next is only
    // what it had already written.
    first.signal(SIGKILL);
    first.wait(10s);
  }
  // Read after the kill, this is the offset the resumed run is expected to send as REST.
  const int64_t savedStart = SavedPartStart();
  // The saved record keeps no password in its URL, yet logs in again.
  EXPECT_EQ(ReadFileText(home + "/options.xml").find(server.Password() + "@"), std::string::npos);
  EXPECT_EQ(Once({url}), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(downloads + "/file.bin"), data);
  // The resumed run must continue the same file rather than treat the partial one as a name
  // collision.
  EXPECT_FALSE(fs::exists(downloads + "/Copy (1) of file.bin"));
  // The second run asked for the rest only.
  const std::vector<int64_t> offsets = server.RestOffsets();
  EXPECT_NE(std::find(offsets.begin(), offsets.end(), savedStart), offsets.end())
      << savedStart << "\n"
      << server.Log();
}

TEST_F(FtpOnceTest, DirectoryUrlFetchesTheWholeTree) {
  FtpServer server(MORVEX_TEST_SERVERS);
  const std::string tree = server.AnonDir() + "/tree";
  fs::create_directories(tree + "/sub/deeper");
  WriteFileText(tree + "/a.bin", RandomBytes(100'000));
  WriteFileText(tree + "/sub/b.bin", "bee\n");
  WriteFileText(tree + "/sub/deeper/c.bin", "sea\n");
  EXPECT_EQ(Once({server.Url("/tree/")}), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(downloads + "/a.bin"), ReadFileText(tree + "/a.bin"));
  // Files from sub/ and sub/deeper/ land flat in the download directory, not in matching
  // subfolders.
  EXPECT_EQ(ReadFileText(downloads + "/b.bin"), "bee\n");
  EXPECT_EQ(ReadFileText(downloads + "/c.bin"), "sea\n");
}

// On a server that does not jail its users (Debian's vsftpd as installed) a URL's path starts in
// the login directory; "%2F" at its start leads to the root instead.
TEST_F(FtpOnceTest, UrlPathsStartInTheLoginDirectory) {
  FtpServer server(MORVEX_TEST_SERVERS, 0, false);
  fs::create_directories(server.HomeDir() + "/dir/sub");
  const std::string data = RandomBytes(50'000);
  WriteFileText(server.HomeDir() + "/dir/file.bin", data);
  WriteFileText(server.HomeDir() + "/dir/sub/listed.bin", "listed\n");
  struct Case {
    const char* name;
    std::string url;
    std::string file;  // where it lands in the download directory
    std::string content;
  };
  // HomeDir() is absolute, so substr(1) drops its leading slash and "/%2F" puts the root back in
  // front; a home of /srv/u gives "/%2Fsrv/u/dir/file.bin".
  const Case cases[] = {
      {"relative file", server.UserUrl("/dir/file.bin"), "file.bin", data},
      {"root file", server.UserUrl("/%2F" + server.HomeDir().substr(1) + "/dir/file.bin"),
       "file.bin", data},
      {"relative directory", server.UserUrl("/dir/sub/"), "listed.bin", "listed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the home and the download directory are cleared, so a file or saved state from the
    // previous case cannot satisfy this one.
    FreshHome();
    fs::remove_all(downloads);
    EXPECT_EQ(Once({c.url}), 0) << ReadFileText(output) << server.Log();
    EXPECT_TRUE(SameBytes(ReadFileText(downloads + "/" + c.file), c.content));
  }
}

TEST_F(FtpOnceTest, FailuresEndWithAOneLineReason) {
  FtpServer server(MORVEX_TEST_SERVERS);
  const std::string user = server.UserUrl("/private.txt");
  struct Case {
    const char* name;
    std::string url;
    std::string shown;  // the URL as the report names it
    std::string reason;
  };
  // The refused login keeps everything after '@' from the user URL and only swaps in a wrong
  // password, while the report is expected to name the URL in its server.Url form, with no user or
  // password in it.
  const Case cases[] = {
      {"refused login", "ftp://" + server.User() + ":wrong" + user.substr(user.find('@')),
       server.Url("/private.txt"), "login refused: 530 Login incorrect."},
      {"missing file", server.Url("/none.bin"), server.Url("/none.bin"),
       "RETR none.bin: 550 Failed to open file."},
      {"unreachable host", "ftp://127.0.0.1:1/x.bin", "ftp://127.0.0.1:1/x.bin",
       "connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshHome();
    // Every failure must end the run with status 1.
    EXPECT_EQ(Once({c.url}), 1);
    const std::string said = ReadFileText(output);
    // The match runs from the "morvex: " prefix to the newline, so the reason must fit on a single
    // line exactly as given.
    EXPECT_NE(said.find("morvex: " + c.shown + ": " + c.reason + "\n"), std::string::npos) << said;
  }
}

// The transfer thread writes the file itself: a full disk under it fails the download with the
// system's reason, never as done.
TEST_F(FtpOnceTest, FullDiskFailsTheDownloadWithTheSystemsReason) {
  // vsftpd itself needs root, as does the mount.
  ASSERT_EQ(geteuid(), 0u) << "a full file system needs root to mount a small tmpfs";
  FtpServer server(MORVEX_TEST_SERVERS);
  WriteFileText(server.AnonDir() + "/three.bin", RandomBytes(3'000'000));
  fs::create_directories(downloads);
  // A 1 MiB tmpfs cannot hold the 3'000'000-byte file, so the write runs out of space partway
  // through.
  ASSERT_EQ(mount("tmpfs", downloads.c_str(), "tmpfs", 0, "size=1m"), 0) << strerror(errno);
  // The unique_ptr works as a scope guard: its deleter detaches the mount whenever the test
  // returns, including after a failed assertion; MNT_DETACH lets the unmount go through even if
  // the mount is still busy.
  const std::unique_ptr<const char, void (*)(const char*)> unmount(
      downloads.c_str(), [](const char* path) { umount2(path, MNT_DETACH); });
  EXPECT_EQ(Once({server.Url("/three.bin")}), 1);
  const std::string said = ReadFileText(output);
  EXPECT_NE(said.find("morvex: " + server.Url("/three.bin") + ": No space left on device\n"),
            std::string::npos)
      << said;
}

}  // namespace
