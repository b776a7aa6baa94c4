#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <vector>

#include "engine/ClassDFtp.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassDownThread.h"
#include "history/ClassHistory.h"
#include "history/ClassHistoryItem.h"
#include "support/Bytes.h"
#include "support/NginxServer.h"
#include "support/SuckerFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HttpDownloadTest : public SuckerFixture {
 protected:
  void SetUp() override {
    LoadOptions(
        " <HttpSplit>3</HttpSplit>\r\n <HttpMinSplit>1</HttpMinSplit>\r\n"
        " <RetryDownload>2</RetryDownload>\r\n <ErrorWait>0</ErrorWait>\r\n"
        " <HttpTimeOut>5000</HttpTimeOut>\r\n");
  }

  static std::string RandomBytes(size_t n) {
    std::mt19937 random(7);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }

  NginxServer server{MORVEX_TEST_SERVERS};
};

TEST_F(HttpDownloadTest, LoginOfOneDownloadIsNotSentWithTheNext) {
  ASSERT_EQ(Download(server.Url("/secret/s.txt"),
                     [](TSDownload& d) {
                       d.Login = "user";
                       d.Password = "secret";
                     }),
            dsDone)
      << error;
  EXPECT_EQ(ReadFileText(LastFile()), "top secret\n");
  ASSERT_EQ(Download(server.Url("/files/hello.txt")), dsDone) << error;
  const std::string log = server.AccessLog();
  size_t requests = 0;
  for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = log.substr(start, end - start);
    if (line.find("/files/hello.txt") == std::string::npos) continue;
    ++requests;
    EXPECT_NE(line.find("auth=\"-\""), std::string::npos) << line;
  }
  EXPECT_GT(requests, 0u);
}

TEST_F(HttpDownloadTest, LargeFileArrivesInThreeRangesIntoOneFile) {
  const std::string data = RandomBytes(3'000'000);
  WriteFileText(server.WwwDir() + "/files/three.bin", data);
  ASSERT_EQ(Download(server.Url("/files/three.bin")), dsDone) << error;
  EXPECT_TRUE(SameBytes(ReadFileText(LastFile()), data));
  // The file carries the server's date.
  const auto seconds = [](const std::string& path) {
    return std::chrono::floor<std::chrono::seconds>(fs::last_write_time(path).time_since_epoch())
        .count();
  };
  EXPECT_EQ(seconds(LastFile()), seconds(server.WwwDir() + "/files/three.bin"));
  // Each part asks for its own bytes only (the end of a range is inclusive): no two transfers
  // write the same byte.
  // nginx logs a request only after the last byte has left: wait for all three lines.
  const char* ranges[] = {"range=\"bytes=0-999999\"", "range=\"bytes=1000000-1999999\"",
                          "range=\"bytes=2000000-2999999\""};
  const auto allLogged = [&] {
    const std::string log = server.AccessLog();
    for (const char* range : ranges) {
      if (log.find(range) == std::string::npos) return false;
    }
    return true;
  };
  EXPECT_TRUE(loop.pumpUntil(allLogged, 10s)) << server.AccessLog();
}

// The first GET both probes and fetches: a small file takes one request ("bytes=0-", no HEAD
// before it), also from a server without ranges, which answers the whole file. The downloads
// take turns on one kept-alive connection.
TEST_F(HttpDownloadTest, SmallFilesTakeOneRequestOnOneConnection) {
  server.ClearAccessLog();
  const struct {
    const char* path;
    const char* logged;
  } cases[] = {
      {"/files/hello.txt", "\"GET /files/hello.txt HTTP/1.1\" 206 12 range=\"bytes=0-\""},
      {"/norange/hello.txt", "\"GET /norange/hello.txt HTTP/1.1\" 200 12 range=\"bytes=0-\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(Download(server.Url(c.path)), dsDone) << error;
    EXPECT_EQ(ReadFileText(LastFile()), "hello world\n");
  }
  std::vector<std::string> lines;
  const auto allLogged = [&] {
    lines.clear();
    std::istringstream log(server.AccessLog());
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines.size() >= std::size(cases);
  };
  ASSERT_TRUE(loop.pumpUntil(allLogged, 10s)) << server.AccessLog();
  ASSERT_EQ(lines.size(), std::size(cases)) << server.AccessLog();
  const std::string firstConnection = lines[0].substr(0, lines[0].find('"'));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(cases[i].logged), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].substr(0, lines[i].find('"')), firstConnection) << lines[i];
  }
}

// Check for Update: the user's copy stays byte-identical unless the server's date is newer, also
// when the URL now redirects.
TEST_F(HttpDownloadTest, CheckForUpdateTouchesTheFileOnlyForANewerDate) {
  ASSERT_EQ(Download(server.Url("/files/hello.txt")), dsDone) << error;
  const std::string file = LastFile();
  const double date = sucker->History.Items(sucker->History.Count() - 1).Date;
  const std::string mine = "my own copy, edited\n";
  struct Case {
    const char* name;
    std::string url;
    double reference;
    uint8_t status;
    std::string content;
  };
  const Case cases[] = {
      {"older", server.Url("/files/hello.txt"), date + 1, dsCancelled, mine},
      {"equal", server.Url("/files/hello.txt"), date, dsCancelled, mine},
      {"older, redirected", server.Url("/redirect301"), date + 1, dsCancelled, mine},
      {"newer, redirected", server.Url("/redirect301"), date - 1, dsDone, "hello world\n"},
      {"newer", server.Url("/files/hello.txt"), date - 1, dsDone, "hello world\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(file, mine);
    EXPECT_EQ(CheckForUpdate(c.url, file, c.reference), c.status) << error;
    EXPECT_EQ(ReadFileText(file), c.content);
    EXPECT_EQ(fs::directory_iterator(DownloadDir())->path().filename(), "hello.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(DownloadDir()), fs::directory_iterator()), 1);
  }
}

TEST_F(HttpDownloadTest, ServersWithoutRangesGiveOneWholePart) {
  const std::string data = RandomBytes(500'000);
  WriteFileText(server.WwwDir() + "/files/whole.bin", data);
  ASSERT_EQ(Download(server.Url("/norange/whole.bin")), dsDone) << error;
  EXPECT_TRUE(SameBytes(ReadFileText(LastFile()), data));
}

TEST_F(HttpDownloadTest, ChunkedReplyWithoutLength) {
  ASSERT_EQ(Download(server.Url("/chunked/page.html")), dsDone) << error;
  EXPECT_EQ(ReadFileText(LastFile()), ReadFileText(server.WwwDir() + "/files/page.html"));
}

TEST_F(HttpDownloadTest, RedirectMovesTheRecordToItsTarget) {
  ASSERT_EQ(Download(server.Url("/redirect301")), dsDone) << error;
  EXPECT_EQ(ReadFileText(LastFile()), "hello world\n");
  EXPECT_EQ(fs::path(LastFile()).filename(), "hello.txt");
  // No file is left under the name of the redirecting URL.
  EXPECT_FALSE(fs::exists(DownloadDir() + "redirect301"));
}

TEST_F(HttpDownloadTest, RedirectToFtpEndsTheRecordAndAddsAnFtpDownload) {
  sucker->Options.MaxFtpFiles = 0;  // keep the new FTP download waiting
  sucker->FtpScheduler.MaxFiles = 0;
  ASSERT_EQ(Download(server.Url("/redirectftp")), dsDone) << error;
  ASSERT_EQ(sucker->FtpScheduler.Downloads.Count(), 1);
  EXPECT_EQ(sucker->FtpScheduler.Downloads.Item(0).Url, "ftp://127.0.0.1:1/x.bin");
}

// Redirects a transfer meets (the probe saw none: HEAD refused) are followed; a loop ends as
// failed, and so does a redirect to a scheme the engine cannot fetch.
TEST_F(HttpDownloadTest, RedirectsMetByTransfersEndRight) {
  ASSERT_EQ(Download(server.Url("/headless302")), dsDone) << error;
  EXPECT_EQ(ReadFileText(LastFile()), "hello world\n");
  struct Case {
    const char* path;
    std::string reason;
  };
  const Case cases[] = {
      {"/loop", "too many redirects (" + server.Url("/loop") + ")"},
      {"/redirectgopher", "redirected to gopher://127.0.0.1:1/x.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Download(server.Url(c.path)), dsFailed);
    EXPECT_EQ(error, c.reason);
  }
  EXPECT_EQ(sucker->History.Count(), 1);
}

TEST_F(HttpDownloadTest, ServerSuggestedNameNamesTheFile) {
  fs::create_directories(DownloadDir());
  WriteFileText(DownloadDir() + "suggested name.txt", "mine");
  ASSERT_EQ(Download(server.Url("/named/hello.txt")), dsDone) << error;
  // The suggestion is taken, but an existing file of that name is never replaced.
  EXPECT_EQ(LastFile(), DownloadDir() + "Copy (1) of suggested name.txt");
  EXPECT_EQ(ReadFileText(LastFile()), "hello world\n");
  EXPECT_EQ(ReadFileText(DownloadDir() + "suggested name.txt"), "mine");
  EXPECT_FALSE(fs::exists(DownloadDir() + "hello.txt"));
}

TEST_F(HttpDownloadTest, FailuresCarryTheirReason) {
  struct Case {
    std::string url;
    std::string reason;
  };
  const Case cases[] = {
      {server.Url("/files/missing.bin"), "404"},
      {server.Url("/secret/s.txt"), "401"},
      {"http://127.0.0.1:1/nothing-listens", "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Download(c.url), dsFailed);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(HttpDownloadTest, CredentialsInTheUrlLogIn) {
  const std::string url = server.Url("/secret/s.txt");
  ASSERT_EQ(Download("http://user:secret@" + url.substr(7)), dsDone) << error;
  EXPECT_EQ(ReadFileText(LastFile()), "top secret\n");
}

TEST_F(HttpDownloadTest, StoppedDownloadResumesFromItsParts) {
  // Large enough that a busy machine still stops it long before its end (200 KB/s a part).
  const std::string data = RandomBytes(6'000'000);
  WriteFileText(server.WwwDir() + "/files/resume.bin", data);
  TSDownload* record = sucker->AddDownload(server.Url("/slow/resume.bin"));
  const std::string id = record->Id;
  sucker->KickSchedulers();
  auto* http = static_cast<TSDHttp*>(record);
  // Let every part receive something, then stop as a shutdown would.
  ASSERT_TRUE(loop.pumpUntil(
      [&] {
        // An ended record is freed: never read it then.
        if (sucker->FindDownload(id) != record) return true;
        if (http->Parts.size() != 3) return false;
        int64_t offset = 0;
        for (const TSPart& part : http->Parts) {
          if (part.Start <= offset + 2048) return false;
          offset += 2'000'000;
        }
        return true;
      },
      30s));
  ASSERT_EQ(sucker->FindDownload(id), record) << "the download ended before it was stopped";
  // No slot, or a scheduling pass (the meter's tick kicks now and then) could start the
  // stopped download again at once: the scheduler holds its own copy of the option.
  const int32_t slots = sucker->WebScheduler.MaxFiles;
  sucker->WebScheduler.MaxFiles = 0;
  sucker->StopActive();
  ASSERT_TRUE(loop.pumpUntil([] { return TDownThread::LiveCount() == 0; }, 10s));
  EXPECT_EQ(record->Status, dsWaiting);
  const int64_t stoppedAt = record->Progress;
  EXPECT_GT(stoppedAt, 0);
  // nginx logs a request when it notices the closed connection: let the first run's three
  // requests land before the log is emptied, so what remains is the second run's alone.
  const std::vector<std::string> partStarts = {"bytes=0-", "bytes=2000000-", "bytes=4000000-"};
  ASSERT_TRUE(loop.pumpUntil(
      [&] {
        const std::string log = server.AccessLog();
        for (const std::string& start : partStarts) {
          if (log.find("range=\"" + start) == std::string::npos) return false;
        }
        return true;
      },
      10s))
      << server.AccessLog();
  server.ClearAccessLog();

  sucker->Options.MaxWebSpeed = 0;
  sucker->WebScheduler.MaxFiles = slots;
  sucker->KickSchedulers();
  ASSERT_TRUE(loop.pumpUntil([&] { return !sucker->WebScheduler.Downloads.FindById(id); }, 60s));
  EXPECT_TRUE(SameBytes(ReadFileText(LastFile()), data));
  // The second run asked only for what each part was missing.
  const std::regex line("\" ([0-9]+) ([0-9]+) range=\"(bytes=[0-9]+-)");
  const int64_t missing = static_cast<int64_t>(data.size()) - stoppedAt;
  std::string log;
  int64_t sent = 0;
  int requests = 0;
  const auto readLog = [&] {
    log = server.AccessLog();
    sent = 0;
    requests = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it) {
      ++requests;
      sent += std::stoll((*it)[2]);
    }
    return sent >= missing;
  };
  // nginx logs a request only after its last byte has left: wait until every byte is logged.
  EXPECT_TRUE(loop.pumpUntil(readLog, 10s)) << log;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it) {
    for (const std::string& start : partStarts) EXPECT_NE((*it)[3], start) << log;
  }
  EXPECT_GT(requests, 0) << log;
  EXPECT_EQ(sent, missing) << log;
}

}  // namespace
