/*
 * Runs NNTP downloads against one shared INN server. Each case posts articles through Inn(), loads
 * options pointing at one of its ports with UseServer, runs a download through the fixture, then
 * checks the spool file, the error text or the detail log. UseServer must come before the
 * download, because its options hold the only news server entry. Articles from earlier cases stay
 * on the server, so each case uses the numbers Post returns.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ClassDNntp.h"
#include "engine/FileChecks.h"
#include "support/InnServer.h"
#include "support/SuckerFixture.h"

namespace {

// One INN for the whole program: starting it costs a second.
const InnServer& Inn() {
  // A function-local static is built on the first call only, so every later case reuses this
  // server and the articles already posted to it.
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

class NntpDownloadTest : public SuckerFixture {
 protected:
  // A server entry for one of INN's ports, with the options every case shares.
  void UseServer(int port, const std::string& extra = "", const std::string& options = "") {
    // The extra string is spliced into the Host element as raw attributes, and options is appended
    // after the shared settings, so a case can add limits or cycling.
    LoadOptions(" <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" Address=\"127.0.0.1\" Port=\"" +
                std::to_string(port) + "\" " + extra +
                "/>\r\n </NntpHosts>\r\n <ErrorWait>0</ErrorWait>\r\n <NntpRetry>5</NntpRetry>\r\n"
                " <NntpTimeOut>10000</NntpTimeOut>\r\n <DetailLog>-1</DetailLog>\r\n" +
                options);
  }
  std::string Url(const std::string& group, int64_t number) const {
    return "news://" + group + "/" + std::to_string(number);
  }
  std::string SpoolFile(const std::string& group, int64_t number) const {
    return home.path() + "/Spool/0/1/" + group + "/" + std::to_string(number);
  }
  int Connections() const {
    const std::string log = Log();
    int count = 0;
    // Each match restarts the search one byte past its start, so every connect line in the log
    // counts once.
    for (size_t at = 0; (at = log.find("NNTP Connecting to", at)) != std::string::npos; ++at)
      ++count;
    return count;
  }
};

TEST_F(NntpDownloadTest, ArticleBodyLandsInTheSpoolWithNameAndSize) {
  // Lines starting with a dot, and a line of one dot, are the cases NNTP dot-stuffing must carry
  // through unchanged.
  const std::vector<std::string> lines = {"begin", "..x", ".", ".x", "", "end"};
  const int64_t number = Inn().Post("test.binaries", "part one", lines);
  UseServer(Inn().Port());
  std::string name;
  int64_t size = 0;
  EXPECT_EQ(Download(Url("test.binaries", number),
                     [&](TSDownload&) {
                       // The hook is global to the sucker, so it keeps the last non-empty name and
                       // positive size reported.
                       sucker->Hooks.OnDownloadChanged = [&](TSDownload& d) {
                         if (!d.Name.empty()) name = d.Name;
                         if (d.Size > 0) size = d.Size;
                       };
                     }),
            dsDone)
      << error;
  // Each line is stored with CRLF, and no dot is doubled or dropped.
  EXPECT_EQ(ReadFileText(SpoolFile("test.binaries", number)),
            "begin\r\n..x\r\n.\r\n.x\r\n\r\nend\r\n");
  EXPECT_EQ(name, "part one");
  EXPECT_GT(size, 0);
}

TEST_F(NntpDownloadTest, AMissingArticleEndsDoneWithNoFile) {
  const int64_t number = Inn().Post("test.text", "present", {"x"});
  UseServer(Inn().Port());
  // Past the newest, before the first (a part that is no number reads as -1).
  for (const std::string& missing : {std::to_string(number + 500), std::to_string(number + 501),
                                     std::string("abc"), std::string("0"), std::string("-3")}) {
    EXPECT_EQ(Download("news://test.text/" + missing), dsDone) << missing << ": " << error;
    EXPECT_FALSE(FileExists(home.path() + "/Spool/0/1/test.text/" + missing)) << missing;
  }
}

TEST_F(NntpDownloadTest, GroupScanArrivesInBatches) {
  const InnServer& inn = Inn();
  inn.NewGroup("test.scan25");
  int64_t last = 0;
  for (int i = 1; i <= 25; ++i) last = inn.Post("test.scan25", "scan " + std::to_string(i), {"b"});
  UseServer(inn.Port(), "", " <NntpCycling>0</NntpCycling>\r\n");
  std::vector<size_t> batches;
  std::vector<int64_t> numbers;
  const auto collect = [&](TSDownload& d) {
    // The batch sizes and article numbers are recorded in arrival order, so both the batching and
    // the newest article coming last can be checked.
    static_cast<TSDNntp&>(d).OnHeaders = [&](const std::vector<TNntpOverview>& records) {
      batches.push_back(records.size());
      for (const TNntpOverview& record : records) numbers.push_back(record.Number);
    };
  };
  EXPECT_EQ(Download("news://test.scan25/", collect), dsDone) << error;
  // 25 articles: a batch of three each time a third line has come, then the rest.
  EXPECT_EQ(batches, (std::vector<size_t>{3, 3, 3, 3, 3, 3, 3, 3, 1}));
  ASSERT_EQ(numbers.size(), 25u);
  EXPECT_EQ(numbers.back(), last);
  // A first wanted number past the newest: nothing listed, the scan sleeps its cycle.
  batches.clear();
  EXPECT_EQ(Download("news://test.scan25/",
                     [&](TSDownload& d) {
                       collect(d);
                       static_cast<TSDNntp&>(d).FirstWanted = last + 1;
                     }),
            dsDone);
  EXPECT_TRUE(batches.empty());
}

TEST_F(NntpDownloadTest, LoginAndTls) {
  // This variable makes the TLS port's certificate verify against INN's own CA. It is removed at
  // the end so later cases use the default again.
  setenv("SSL_CERT_FILE", Inn().CaFile().c_str(), 1);
  const int64_t number = Inn().Post("test.text", "secret", {"hidden"});
  const struct {
    int port;
    bool tls;
    bool rightPassword;
    const char* reason;  // the start of the failure's reason; empty when done
  } cases[] = {
      {Inn().AuthPort(), false, true, ""},
      {Inn().AuthPort(), false, false, "481 "},
      {Inn().TlsPort(), true, true, ""},
      {Inn().TlsPort(), true, false, "481 "},
  };
  for (const auto& c : cases) {
    // Each case gets its own transport and login: Tls is written as -1 or 0, and the password is
    // either INN's or a wrong one.
    UseServer(c.port, std::string("Tls=\"") + (c.tls ? "-1" : "0") + "\" User=\"" + Inn().User() +
                          "\" Pass=\"" + (c.rightPassword ? Inn().Password() : "wrong") + "\"");
    const int before = Connections();
    const uint8_t status = Download(Url("test.text", number));
    if (*c.reason == 0) {
      EXPECT_EQ(status, dsDone) << error;
    } else {
      EXPECT_EQ(status, dsFailed);
      // 481 is the NNTP reply to a rejected login. Calling rfind from position 0 only tests that
      // the error text starts with it.
      EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
      // A refused login is never tried again.
      EXPECT_EQ(Connections() - before, 1);
    }
  }
  unsetenv("SSL_CERT_FILE");
}

TEST_F(NntpDownloadTest, AnUntrustedCertificateFailsAtOnce) {
  // With no readable CA file, INN's certificate cannot be trusted. The download must fail without
  // retrying, which leaves one connect line in the log.
  setenv("SSL_CERT_FILE", "/nonexistent.pem", 1);
  UseServer(Inn().TlsPort(), "Tls=\"-1\"");
  EXPECT_EQ(Download(Url("test.text", 1)), dsFailed);
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
  EXPECT_EQ(Connections(), 1);
  unsetenv("SSL_CERT_FILE");
}

TEST_F(NntpDownloadTest, DownloadsOfOneServerShareAConnection) {
  const int64_t a = Inn().Post("test.text", "first", {"a"});
  const int64_t b = Inn().Post("test.binaries", "second", {"b"});
  UseServer(Inn().Port());
  EXPECT_EQ(Download(Url("test.text", a)), dsDone) << error;
  // An earlier test of this program may have left one in the pool already.
  const int connections = Connections();
  EXPECT_LE(connections, 1);
  EXPECT_EQ(Download(Url("test.binaries", b)), dsDone) << error;
  EXPECT_EQ(Connections(), connections);
  EXPECT_EQ(ReadFileText(SpoolFile("test.binaries", b)), "b\r\n");
}

TEST_F(NntpDownloadTest, AFullDiskFailsTheJobWithItsReason) {
  const int64_t number = Inn().Post("test.text", "big", std::vector<std::string>(200, "line"));
  UseServer(Inn().Port());
  const std::string file = SpoolFile("test.text", number);
  std::filesystem::create_directories(DirectoryPart(file));
  // The spool path is a link to /dev/full, so every write fails with ENOSPC and that system
  // message becomes the error. The directory must exist first, because the link is created inside
  // it.
  ASSERT_EQ(symlink("/dev/full", file.c_str()), 0);
  EXPECT_EQ(Download(Url("test.text", number)), dsFailed);
  EXPECT_EQ(error, "No space left on device");
}

TEST_F(NntpDownloadTest, StoppingMidBodyEndsTheThreadAtOnce) {
  const int64_t number =
      Inn().Post("test.binaries", "slow", std::vector<std::string>(2000, std::string(100, 'y')));
  // 2 KB/s: the body would take minutes.
  UseServer(Inn().Port(), "",
            " <NntpSpeedLimit>-1</NntpSpeedLimit>\r\n <MaxNntpSpeed>2</MaxNntpSpeed>\r\n");
  TSDownload* record = sucker->AddDownload(Url("test.binaries", number));
  ASSERT_NE(record, nullptr);
  sucker->KickSchedulers();
  ASSERT_TRUE(loop.pumpUntil([&] { return record->Progress > 0; }, std::chrono::seconds(30)));
  // Pausing must end the running thread mid-body. LiveCount reaching zero within ten seconds shows
  // it did not wait for the body to finish.
  record->SetStatus(dsPaused);
  EXPECT_TRUE(
      loop.pumpUntil([] { return TDownThread::LiveCount() == 0; }, std::chrono::seconds(10)));
  // The stored body is 2000 lines of 102 bytes each, or 204,000 bytes, so progress below 200000
  // shows the transfer stopped early.
  EXPECT_LT(record->Progress, 200000);
}

TEST_F(NntpDownloadTest, NoServerEntryFailsAtOnce) {
  // Without UseServer, the options hold no NntpHosts entry, so the download fails before any
  // connection.
  EXPECT_EQ(Download("news://test.text/1"), dsFailed);
  EXPECT_EQ(error, "No news server configured");
}

}  // namespace
