#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "support/Bytes.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OnceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    fs::create_directories(home);
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <HttpSplit>2</HttpSplit>\r\n"
                  " <HttpMinSplit>1</HttpMinSplit>\r\n <RetryDownload>1</RetryDownload>\r\n"
                  " <ErrorWait>0</ErrorWait>\r\n</Options>\r\n");
  }
  std::optional<int> Once(std::vector<std::string> args, std::chrono::seconds timeout = 60s) {
    args.insert(args.begin(), {"--once", "--home", home, "--dir", downloads});
    ChildProcess once(MORVEX_BINARY, args, output);
    return once.wait(timeout);
  }
  void KillAndResume(bool sameUrl, bool secure, int parts, int stopSignal);
  std::vector<int64_t> SavedPartStarts() const {
    const std::string saved = ReadFileText(home + "/options.xml");
    std::vector<int64_t> starts;
    const std::regex part("<Part Start=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(saved.begin(), saved.end(), part);
         it != std::sregex_iterator(); ++it) {
      starts.push_back(std::stoll((*it)[1]));
    }
    return starts;
  }
  static std::string RandomBytes(size_t n) {
    std::mt19937 random(11);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }

  TempDir dir;
  std::string home = dir.path() + "/home";
  std::string downloads = dir.path() + "/downloads";
  std::string output = dir.path() + "/output.txt";
  NginxServer server{MORVEX_TEST_SERVERS};
};

TEST_F(OnceTest, DownloadsAndReportsEachFailure) {
  const std::string data = RandomBytes(1'000'000);
  WriteFileText(server.WwwDir() + "/files/one.bin", data);
  EXPECT_EQ(Once({server.Url("/files/one.bin")}), 0) << ReadFileText(output);
  EXPECT_TRUE(SameBytes(ReadFileText(downloads + "/one.bin"), data));

  EXPECT_EQ(
      Once({server.Url("/files/hello.txt"), server.Url("/files/none.bin"), "gopher://127.0.0.1/x"}),
      1);
  const std::string said = ReadFileText(output);
  EXPECT_NE(said.find("none.bin: 404 Not Found"), std::string::npos) << said;
  EXPECT_NE(said.find("gopher://127.0.0.1/x: unsupported URL"), std::string::npos) << said;
  EXPECT_EQ(ReadFileText(downloads + "/hello.txt"), "hello world\n");
}

// Each retry is one line with its wait and reason; a name that does not exist is not retried.
TEST_F(OnceTest, RetriesArePrintedAndAMissingNameFailsAtOnce) {
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n <RetryDownload>3</RetryDownload>\r\n"
                " <ErrorWait>0</ErrorWait>\r\n</Options>\r\n");
  EXPECT_EQ(Once({"http://127.0.0.1:1/refused.bin", "http://no-such-host.invalid/x.bin"}), 1);
  const std::string said = ReadFileText(output);
  for (const char* retry : {"1", "2"}) {
    EXPECT_NE(said.find(std::string("retry ") + retry +
                        " of 2 in 0 s http://127.0.0.1:1/refused.bin: connection refused\n"),
              std::string::npos)
        << said;
  }
  EXPECT_NE(said.find("http://no-such-host.invalid/x.bin: name not found: no-such-host.invalid"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("retry 1 of 2 in 0 s http://no-such-host.invalid"), std::string::npos)
      << said;
}

// The user's folder is taken as it is, whatever its letters; a server's name keeps its letters.
TEST_F(OnceTest, ForeignFolderAndServerNamesKeepTheirLetters) {
  downloads = dir.path() + "/Загрузки";
  EXPECT_EQ(Once({server.Url("/files/hello.txt"), server.Url("/named-utf8/hello.txt")}), 0)
      << ReadFileText(output);
  EXPECT_EQ(ReadFileText(downloads + "/hello.txt"), "hello world\n");
  EXPECT_EQ(ReadFileText(downloads + "/报告.pdf"), "hello world\n");
  // Nothing landed beside the folder, where a cleaned-up folder name used to lead.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "output.txt") << entry.path();
  }
}

TEST_F(OnceTest, NoDownloadSlotEndsWithTheReason) {
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n <MaxWebFiles>0</MaxWebFiles>\r\n</Options>\r\n");
  EXPECT_EQ(Once({server.Url("/files/hello.txt")}), 1);
  const std::string said = ReadFileText(output);
  EXPECT_NE(said.find("hello.txt: not started: MaxWebFiles is 0"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(downloads + "/hello.txt"));
}

TEST_F(OnceTest, KilledRunResumesFromItsSavedParts) {
  // The second run either names no URL (it finishes the lists) or the same one again (it
  // resumes the listed download instead of adding it twice). One connection: its thread writes
  // and reports its progress now and then, and the saved part never runs ahead of the file.
  setenv("SSL_CERT_FILE", server.CaFile().c_str(), 1);
  const struct {
    bool sameUrl, secure;
    int parts;
    int stopSignal;
  } cases[] = {{false, false, 2, SIGKILL},
               {true, false, 2, SIGKILL},
               {false, true, 2, SIGKILL},
               {false, false, 1, SIGKILL},
               {false, false, 2, SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sameUrl ? "same URL again" : "no URL") +
                 (c.secure ? ", https, " : ", http, ") + std::to_string(c.parts) + " parts, " +
                 strsignal(c.stopSignal));
    KillAndResume(c.sameUrl, c.secure, c.parts, c.stopSignal);
  }
  unsetenv("SSL_CERT_FILE");
}

void OnceTest::KillAndResume(bool sameUrl, bool secure, int parts, int stopSignal) {
  server.ClearAccessLog();
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n <HttpSplit>" + std::to_string(parts) +
                    "</HttpSplit>\r\n <HttpMinSplit>1</HttpMinSplit>\r\n"
                    " <RetryDownload>1</RetryDownload>\r\n <ErrorWait>0</ErrorWait>\r\n"
                    "</Options>\r\n");
  // About 10 s through two 200 KB/s connections, 20 s through one.
  const std::string data = RandomBytes(4'000'000);
  WriteFileText(server.WwwDir() + "/files/big2.bin", data);
  const std::string url =
      secure ? server.SecureUrl("/slow/big2.bin") : server.Url("/slow/big2.bin");
  {
    ChildProcess first(MORVEX_BINARY, {"--once", "--home", home, "--dir", downloads, url}, output);
    // Wait until both saved parts show progress, then kill without warning.
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::vector<int64_t> starts = SavedPartStarts();
          return starts.size() == static_cast<size_t>(parts) && starts[0] > 4096 &&
                 (parts == 1 || starts[1] > 2'000'000 + 4096);
        },
        30s))
        << ReadFileText(home + "/options.xml");
    first.signal(stopSignal);
    first.wait(10s);
  }
  // The unfinished file says so by its name; nothing passes for the whole file.
  EXPECT_TRUE(fs::exists(downloads + "/big2.bin.part"));
  EXPECT_FALSE(fs::exists(downloads + "/big2.bin"));
  const std::vector<std::string> again =
      sameUrl ? std::vector<std::string>{url} : std::vector<std::string>{};
  EXPECT_EQ(Once(again), 0) << ReadFileText(output);
  EXPECT_TRUE(SameBytes(ReadFileText(downloads + "/big2.bin"), data));
  EXPECT_FALSE(fs::exists(downloads + "/big2.bin.part"));
  fs::remove(downloads + "/big2.bin");
  // The second run asked for the rest of each part: no range starts at 0 after the kill. The
  // first run's did: its first GET ("bytes=0-") and, split, the first part's own range.
  const std::string log = server.AccessLog();
  size_t fromZero = 0;
  for (size_t at = log.find("range=\"bytes=0-"); at != std::string::npos;
       at = log.find("range=\"bytes=0-", at + 1))
    ++fromZero;
  EXPECT_EQ(fromZero, parts > 1 ? 2u : 1u) << log;
}

// Kills at random moments, some right after a start, neither lose nor misplace a byte: the run
// that follows finishes every file in place, with no copies and nothing else left behind.
TEST_F(OnceTest, RandomKillsLeaveEveryFileWholeAndInPlace) {
  std::mt19937 random(20261213);
  const auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // One download at a time: every run starts several, so kills meet fresh starts.
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n <HttpSplit>2</HttpSplit>\r\n"
                " <HttpMinSplit>1</HttpMinSplit>\r\n <MaxWebFiles>1</MaxWebFiles>\r\n"
                " <RetryDownload>1</RetryDownload>\r\n <ErrorWait>0</ErrorWait>\r\n</Options>\r\n");
  std::map<std::string, std::string> files;
  std::vector<std::string> urls;
  for (int i = 0; i < 50; ++i) {
    // 1 KB to 8 MB; a third through the rate-limited location, kept small enough to end soon.
    const bool slow = i % 3 == 0;
    const auto size = static_cast<size_t>(std::pow(2.0, between(100, slow ? 210 : 230) / 10.0));
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(random());
    const std::string name = "k" + std::to_string(i) + ".bin";
    WriteFileText(server.WwwDir() + "/files/" + name, data);
    urls.push_back(server.Url((slow ? "/slow/" : "/files/") + name));
    files[name] = std::move(data);
  }
  const auto names = [&] {
    std::set<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(downloads, ec)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  };
  // Waits (bounded) until `ready` holds, polling every millisecond, then a further `ms`.
  const auto killAfter = [&](std::vector<std::string> args, const std::function<bool()>& ready,
                             int ms) {
    args.insert(args.begin(), {"--once", "--home", home, "--dir", downloads});
    ChildProcess run(MORVEX_BINARY, args, output);
    for (int i = 0; i < 3000 && !ready(); ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    run.signal(SIGKILL);
    run.wait(10s);
  };
  // The first run is killed once every URL is on record: what follows names none.
  killAfter(
      urls,
      [&] {
        const std::string saved = ReadFileText(home + "/options.xml");
        return std::all_of(files.begin(), files.end(),
                           [&](const auto& f) { return saved.find(f.first) != std::string::npos; });
      },
      between(0, 300));
  for (int kill = 1; kill < 10; ++kill) {
    if (kill % 2 == 0) {
      killAfter(
          {}, [] { return true; }, between(100, 1500));
    } else {
      // Right after a new file appears: the moment a download has just started.
      const std::set<std::string> before = names();
      killAfter(
          {}, [&] { return names().size() > before.size(); }, between(0, 2));
    }
  }
  EXPECT_EQ(Once({}, 180s), 0) << ReadFileText(output);
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(downloads)) {
    found.insert(entry.path().filename().string());
  }
  std::set<std::string> expected;
  for (const auto& [name, data] : files) {
    expected.insert(name);
    EXPECT_TRUE(SameBytes(ReadFileText(downloads + "/" + name), data)) << name;
  }
  EXPECT_EQ(found, expected);
}

// A list saved by an earlier version holds its bytes under the final name: the next run
// resumes them there and ends with the whole file.
TEST_F(OnceTest, ListOfAnEarlierVersionResumesItsPartialFile) {
  const std::string data = RandomBytes(300'000);
  WriteFileText(server.WwwDir() + "/files/old.bin", data);
  fs::create_directories(downloads);
  WriteFileText(downloads + "/old.bin", data.substr(0, 100'000));
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n <RetryDownload>1</RetryDownload>\r\n"
                " <DownloadsWeb>\r\n  <Download Type=\"Http\" Size=\"300000\" "
                "Progress=\"100000\" Status=\"2\">\r\n   <Filename>" +
                    downloads + "/old.bin</Filename>\r\n   <Url>" + server.Url("/files/old.bin") +
                    "</Url>\r\n   <Parts>\r\n    <Part Start=\"100000\" Length=\"200000\"/>"
                    "\r\n   </Parts>\r\n  </Download>\r\n </DownloadsWeb>\r\n</Options>\r\n");
  server.ClearAccessLog();
  EXPECT_EQ(Once({}), 0) << ReadFileText(output);
  EXPECT_TRUE(SameBytes(ReadFileText(downloads + "/old.bin"), data));
  EXPECT_FALSE(fs::exists(downloads + "/old.bin.part"));
  EXPECT_NE(server.AccessLog().find("range=\"bytes=100000-"), std::string::npos)
      << server.AccessLog();
}

// An unreachable server leaves nothing behind, run after run, whether the retries run out or
// the user stops the run: no empty file, no copy name.
TEST_F(OnceTest, DownloadThatWroteNothingLeavesNoFile) {
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n <ErrorWait>1</ErrorWait>\r\n</Options>\r\n");
  const std::string url = "http://127.0.0.1:1/nothing.bin";
  for (int run = 0; run < 3; ++run) {
    if (run == 2) {
      WriteFileText(home + "/options.xml",
                    "<Options Version=\"1.0\">\r\n <RetryDownload>1"
                    "</RetryDownload>\r\n</Options>\r\n");
      EXPECT_EQ(Once({url}), 1) << ReadFileText(output);
    } else {
      ChildProcess stopped(MORVEX_BINARY, {"--once", "--home", home, "--dir", downloads, url},
                           output);
      ASSERT_TRUE(WaitFor(
          [&] {
            return fs::exists(downloads + "/nothing.bin.part") ||
                   fs::exists(downloads + "/nothing.bin");
          },
          30s));
      stopped.signal(SIGINT);
      stopped.wait(10s);
    }
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(downloads, ec)) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{}) << run;
  }
}

// A file that cannot take the bytes fails its download at once with the system's reason, whether
// the space was reserved up front (size known) or the bytes stream in (size unknown); the
// other download of the run finishes.
TEST_F(OnceTest, WriteErrorsFailTheDownloadWithTheSystemsReason) {
  WriteFileText(server.WwwDir() + "/files/three.bin", RandomBytes(3'000'000));
  const std::vector<std::string> urls = {"/files/three.bin", "/chunked/three.bin"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    // A file size limit: the process gets "File too large" instead of a signal.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit small{1'000'000, saved.rlim_max};
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto status = Once({server.Url("/files/hello.txt"), server.Url(url)});
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, 1);
    EXPECT_NE(ReadFileText(output).find("three.bin: File too large"), std::string::npos)
        << ReadFileText(output);
    EXPECT_EQ(ReadFileText(downloads + "/hello.txt"), "hello world\n");
    fs::remove_all(downloads);
    fs::remove_all(home + "/options.xml");
    SetUp();
  }
  if (geteuid() != 0) GTEST_SKIP() << "a full file system needs root to mount a small tmpfs";
  // A full file system.
  downloads = dir.path() + "/full";
  fs::create_directories(downloads);
  ASSERT_EQ(mount("tmpfs", downloads.c_str(), "tmpfs", 0, "size=1m"), 0) << strerror(errno);
  const std::unique_ptr<const char, void (*)(const char*)> unmount(
      downloads.c_str(), [](const char* path) { umount2(path, MNT_DETACH); });
  // Both downloads start at once: the stream comes slowly so that the disk fills after the small
  // file is written, not before.
  for (const std::string& url : {urls[0], std::string("/slowchunked/three.bin")}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Once({server.Url("/files/hello.txt"), server.Url(url)}), 1);
    EXPECT_NE(ReadFileText(output).find("three.bin: No space left on device"), std::string::npos)
        << ReadFileText(output);
    EXPECT_EQ(ReadFileText(downloads + "/hello.txt"), "hello world\n");
    for (const auto& entry : fs::directory_iterator(downloads)) fs::remove_all(entry.path());
    fs::remove_all(home + "/options.xml");
    SetUp();
  }
}

TEST_F(OnceTest, HttpsIsVerifiedAgainstTheTrustedCas) {
  const std::string big = ReadFileText(server.WwwDir() + "/files/big.bin");
  setenv("SSL_CERT_FILE", server.CaFile().c_str(), 1);
  EXPECT_EQ(Once({server.SecureUrl("/files/big.bin")}), 0) << ReadFileText(output);
  EXPECT_TRUE(SameBytes(ReadFileText(downloads + "/big.bin"), big));
  fs::remove(downloads + "/big.bin");
  // An http link that leads to https ends with the file, not an empty one.
  EXPECT_EQ(Once({server.Url("/redirect-to-https")}), 0) << ReadFileText(output);
  EXPECT_TRUE(SameBytes(ReadFileText(downloads + "/big.bin"), big));
  fs::remove(downloads + "/big.bin");

  struct Case {
    const char* label;
    bool trustCa;
    std::string url;
    std::string reason;
  };
  const Case cases[] = {
      {"CA not trusted", false, server.SecureUrl("/files/hello.txt"),
       "certificate verify failed: unable to get local issuer certificate (127.0.0.1)"},
      {"self-signed", true, server.SelfSignedUrl("/files/hello.txt"),
       "certificate verify failed: self-signed certificate (127.0.0.1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.trustCa)
      setenv("SSL_CERT_FILE", server.CaFile().c_str(), 1);
    else
      unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(Once({c.url}), 1);
    const std::string said = ReadFileText(output);
    EXPECT_NE(said.find(c.url + ": " + c.reason), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(downloads + "/hello.txt"));
  }
  unsetenv("SSL_CERT_FILE");
}

TEST_F(OnceTest, BusyHomeTakesTheUrlsOver) {
  ChildProcess running(MORVEX_BINARY, {"--headless", "--home", home});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(home + "/morvex.sock"); }, 20s));
  EXPECT_EQ(Once({server.Url("/files/hello.txt")}), 0);
  EXPECT_NE(ReadFileText(output).find("handed 1 URL(s) over"), std::string::npos);
  running.signal(SIGTERM);
  EXPECT_EQ(running.wait(20s), 0);
}

// --tries and --retry-wait hold for the run: each request reaches nginx, and the options file
// keeps the user's RetryDownload 1 and ErrorWait 0.
TEST_F(OnceTest, TriesAndRetryWaitHoldForTheRunOnly) {
  for (const char* tries : {"1", "3"}) {
    SCOPED_TRACE(tries);
    server.ClearAccessLog();
    EXPECT_EQ(Once({"--tries", tries, "--retry-wait", "1", server.Url("/unavailable")}), 1);
    const std::string log = server.AccessLog();
    size_t requests = 0;
    for (size_t at = log.find("GET /unavailable"); at != std::string::npos;
         at = log.find("GET /unavailable", at + 1))
      ++requests;
    EXPECT_EQ(requests, static_cast<size_t>(std::stoi(tries))) << log;
    const std::string saved = ReadFileText(home + "/options.xml");
    EXPECT_NE(saved.find("<RetryDownload>1</RetryDownload>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<ErrorWait>0</ErrorWait>"), std::string::npos) << saved;
  }
}

TEST_F(OnceTest, CaCertificateIsTrustedForTheRun) {
  unsetenv("SSL_CERT_FILE");
  const std::string url = server.SecureUrl("/files/hello.txt");
  EXPECT_EQ(Once({url}), 1);
  EXPECT_NE(ReadFileText(output).find("certificate verify failed"), std::string::npos);
  EXPECT_EQ(Once({"--ca-certificate", server.CaFile(), url}), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(downloads + "/hello.txt"), "hello world\n");
}

// As wget reads it: "127.0.0.1:PORT/path" is an http URL.
TEST_F(OnceTest, AUrlWithoutSchemeIsHttp) {
  const std::string url = server.Url("/files/hello.txt").substr(std::string("http://").size());
  EXPECT_EQ(Once({url}), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(downloads + "/hello.txt"), "hello world\n");
}

// A name the file system only just takes: its unfinished file "NAME.part" must fit too.
TEST_F(OnceTest, ANameAtTheFileSystemsLimitIsCutToLeaveRoomForThePartialName) {
  const std::string name = std::string(251, 'n') + ".bin";
  WriteFileText(server.WwwDir() + "/files/" + name, "long name\n");
  EXPECT_EQ(Once({server.Url("/files/" + name)}), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(downloads + "/" + std::string(246, 'n') + ".bin"), "long name\n");
}

TEST_F(OnceTest, NothingToDoSaysSoAndSucceeds) {
  EXPECT_EQ(Once({}), 0);
  EXPECT_EQ(ReadFileText(output), "nothing to download\n");
}

// Ctrl-C: the transfers stop, and the run says how to finish them, with its home.
TEST_F(OnceTest, AnInterruptedRunSaysHowToResume) {
  WriteFileText(server.WwwDir() + "/files/big3.bin", RandomBytes(4'000'000));
  ChildProcess run(MORVEX_BINARY,
                   {"--once", "--home", home, "--dir", downloads, server.Url("/slow/big3.bin")},
                   output);
  ASSERT_TRUE(WaitFor([&] { return SavedPartStarts().size() == 2; }, 30s))
      << ReadFileText(home + "/options.xml");
  run.signal(SIGINT);
  EXPECT_EQ(run.wait(30s), 1);
  const std::string said = ReadFileText(output);
  EXPECT_NE(said.find("interrupted; 'morvex --once --home " + home + "' finishes what is left"),
            std::string::npos)
      << said;
  EXPECT_EQ(Once({}), 0) << ReadFileText(output);
  EXPECT_TRUE(SameBytes(ReadFileText(downloads + "/big3.bin"),
                        ReadFileText(server.WwwDir() + "/files/big3.bin")));
}

}  // namespace
