#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/ClassDownload.h"
#include "support/NginxServer.h"
#include "support/SuckerFixture.h"

namespace {

class FailureVerdictTest : public SuckerFixture {
 protected:
  void SetUp() override {
    // Three attempts in all: two retries.
    LoadOptions(
        " <HttpSplit>1</HttpSplit>\r\n <RetryDownload>3</RetryDownload>\r\n"
        " <ErrorWait>0</ErrorWait>\r\n <HttpTimeOut>5000</HttpTimeOut>\r\n");
    // No certificate is trusted: every TLS server is refused.
    setenv("SSL_CERT_FILE", "/nonexistent.pem", 1);
  }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }

  // The log's retry lines for `url`.
  std::vector<std::string> RetryLines(const std::string& url) const {
    std::vector<std::string> lines;
    const std::string log = Log();
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string line = log.substr(start, end - start);
      if (line.find("Retry ") != std::string::npos && line.find(" - " + url) != std::string::npos)
        lines.push_back(line);
    }
    return lines;
  }

  // Requests nginx answered for `path`, once it has logged `expected` of them (nginx logs a
  // request after its reply has left) or 10 s have passed.
  int Requests(const std::string& path, int expected) {
    int count = 0;
    loop.pumpUntil(
        [&] {
          const std::string log = server.AccessLog();
          count = 0;
          for (size_t at = log.find(path + " HTTP/"); at != std::string::npos;
               at = log.find(path + " HTTP/", at + 1)) {
            ++count;
          }
          return count >= expected;
        },
        std::chrono::seconds(10));
    return count;
  }

  NginxServer server{MORVEX_TEST_SERVERS};
};

// A failure that asking again cannot mend ends the download after its first try, with its
// reason; the others are tried again within RetryDownload, each retry logged with its reason
// and its wait (the server's, when it asks for one).
TEST_F(FailureVerdictTest, PermanentFailuresEndAfterOneTryTransientOnesRetry) {
  struct Case {
    std::string url;
    std::string path;  // what nginx logs; empty when no request reaches it
    bool permanent;
    std::string reason;
    std::string retryLine;  // the first retry's line, for the transient ones
  };
  const Case cases[] = {
      {server.Url("/status/403"), "/status/403", true, "403 Forbidden", ""},
      {server.Url("/files/missing.bin"), "/files/missing.bin", true, "404 Not Found", ""},
      {server.Url("/secret/s.txt"), "/secret/s.txt", true, "401", ""},
      {"http://no-such-host.invalid/x.bin", "", true, "name not found: no-such-host.invalid", ""},
      {server.SelfSignedUrl("/files/hello.txt"), "", true, "certificate verify failed", ""},
      {server.Url("/status/503"), "/status/503", false, "503 Service Temporarily Unavailable",
       "Retry 1 of 2 in 0 s: 503 Service Temporarily Unavailable"},
      {server.Url("/status/429"), "/status/429", false, "429 Too Many Requests",
       "Retry 1 of 2 in 1 s: 429 Too Many Requests"},
      {"http://127.0.0.1:1/nothing-listens", "", false, "connection refused",
       "Retry 1 of 2 in 0 s: connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Download(c.url), dsFailed);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    const std::vector<std::string> retries = RetryLines(c.url);
    if (c.permanent) {
      EXPECT_TRUE(retries.empty()) << retries.front();
      if (!c.path.empty()) {
        EXPECT_EQ(Requests(c.path, 1), 1);
      }
    } else {
      ASSERT_EQ(retries.size(), 2u) << Log();
      EXPECT_NE(retries.front().find(c.retryLine), std::string::npos) << retries.front();
      EXPECT_NE(retries.back().find("Retry 2 of 2"), std::string::npos) << retries.back();
      if (!c.path.empty()) {
        EXPECT_EQ(Requests(c.path, 3), 3);
      }
    }
  }
}

// The failed record keeps its reason and how many retries it made in the saved lists.
TEST_F(FailureVerdictTest, FailedRecordSavesItsReasonAndRetries) {
  ASSERT_EQ(Download("http://127.0.0.1:1/nothing-listens"), dsFailed);
  sucker->SaveOptions(home.file("options.xml"), false);
  const std::string saved = ReadFileText(home.file("options.xml"));
  EXPECT_NE(saved.find("Retries=\"2\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("<Error>connection refused</Error>"), std::string::npos) << saved;
}

}  // namespace
