#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "net/HttpClient.h"
#include "net/NetError.h"
#include "support/NginxServer.h"
#include "support/Process.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kBigSize = 1048576;

class HttpClientITest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const {
    return ReadFileText(server.WwwDir() + "/files/" + name);
  }
  // Waits for the log line of the n-th request: nginx writes it after the reply went out.
  std::vector<std::string> LogLines(size_t n) const {
    std::vector<std::string> lines;
    WaitFor(
        [&] {
          lines.clear();
          std::string log = server.AccessLog();
          for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos;
               start = end + 1)
            lines.push_back(log.substr(start, end - start));
          return lines.size() >= n;
        },
        5s);
    return lines;
  }
  std::string Get(const std::string& path) {
    std::string body;
    client.Get(server.Url(path), [&](const char* data, size_t size) { body.append(data, size); });
    return body;
  }
  // The status of the EHttpError the GET raises; the sink must stay untouched.
  int FailingGet(const std::string& path) {
    std::string body;
    try {
      client.Get(server.Url(path), [&](const char* data, size_t size) { body.append(data, size); });
    } catch (const EHttpError& error) {
      EXPECT_EQ(body, "") << "an error page reached the sink";
      return error.Status;
    }
    ADD_FAILURE() << path << " did not fail";
    return 0;
  }

  NginxServer server{MORVEX_TEST_SERVERS};
  THttpClient client;
};

TEST_F(HttpClientITest, HeadGivesSizeAndDate) {
  struct stat info {};
  ASSERT_EQ(stat((server.WwwDir() + "/files/big.bin").c_str(), &info), 0);
  client.Head(server.Url("/files/big.bin"));
  EXPECT_EQ(client.ResponseCode(), 200);
  EXPECT_EQ(client.ContentLength(), static_cast<int64_t>(kBigSize));
  EXPECT_DOUBLE_EQ(client.LastModified(), FromTimeT(info.st_mtime));
}

TEST_F(HttpClientITest, GetDeliversTheFileAndRangesTheirSlice) {
  const std::string big = File("big.bin");
  EXPECT_EQ(Get("/files/big.bin"), big);

  client.RangeStart = 1000;
  client.RangeEnd = 2000;
  std::string slice = Get("/files/big.bin");
  EXPECT_EQ(client.ResponseCode(), 206);
  EXPECT_EQ(slice.size(), 1001u);
  EXPECT_EQ(slice, big.substr(1000, 1001));

  client.RangeEnd = 0;
  client.RangeStart = kBigSize - 10;
  EXPECT_EQ(Get("/files/big.bin"), big.substr(kBigSize - 10));

  std::vector<std::string> lines = LogLines(3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("range=\"-\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("range=\"bytes=1000-2000\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("range=\"bytes=1048566-\""), std::string::npos) << lines[2];
}

TEST_F(HttpClientITest, ServerErrorsKeepTheirPageOutOfTheSink) {
  EXPECT_EQ(FailingGet("/files/missing.bin"), 404);
  EXPECT_EQ(client.ResponseCode(), 404);
  try {
    Get("/nothing/here");
    ADD_FAILURE() << "no error";
  } catch (const EHttpError& error) {
    EXPECT_STREQ(error.what(), "404 Not Found");
    EXPECT_NE(error.Body.find("404 Not Found"), std::string::npos);
  }
}

TEST_F(HttpClientITest, BasicAuthentication) {
  EXPECT_EQ(FailingGet("/secret/s.txt"), 401);

  client.Username = "user";
  client.Password = "secret";
  EXPECT_EQ(Get("/secret/s.txt"), "top secret\n");

  client.Username.clear();
  client.Password.clear();
  std::string body;
  client.Get("http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/secret/s.txt",
             [&](const char* data, size_t size) { body.append(data, size); });
  EXPECT_EQ(body, "top secret\n");
}

TEST_F(HttpClientITest, RedirectsEndInAnErrorUnlessFollowed) {
  struct Case {
    std::string path;
    int status;
    std::string location;
  };
  const std::vector<Case> cases = {
      {"/redirect301", 301, "/files/hello.txt"},
      {"/redirect302", 302, server.Url("/files/big.bin")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FailingGet(c.path), c.status);
    EXPECT_EQ(client.ResponseCode(), c.status);
    EXPECT_EQ(client.Location(), c.location);
  }
}

TEST_F(HttpClientITest, FollowedRedirectsGiveTheFinalBody) {
  struct Case {
    std::string path;
    std::string file;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"/redirect301", "hello.txt", server.Url("/files/hello.txt")},
      {"/redirect302", "big.bin", server.Url("/files/big.bin")},
  };
  client.FollowRedirects = true;
  std::vector<std::string> notices;
  client.OnRedirect = [&](const std::string& location) { notices.push_back(location); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    notices.clear();
    EXPECT_EQ(Get(c.path), File(c.file));
    EXPECT_EQ(client.ResponseCode(), 200);
    EXPECT_EQ(notices, std::vector<std::string>{c.notice});
  }
}

TEST_F(HttpClientITest, RedirectLoopStopsAfterFifteenFollows) {
  client.FollowRedirects = true;
  int notices = 0;
  client.OnRedirect = [&](const std::string&) { ++notices; };
  EXPECT_EQ(FailingGet("/loop"), 302);
  EXPECT_EQ(notices, 15);
  EXPECT_EQ(LogLines(16).size(), 16u);
}

TEST_F(HttpClientITest, RedirectToAnotherProtocolFails) {
  client.FollowRedirects = true;
  try {
    Get("/redirectftp");
    ADD_FAILURE() << "no error";
  } catch (const EUnsupportedProtocol& error) {
    EXPECT_STREQ(error.what(), "unsupported protocol: ftp");
  }
}

TEST_F(HttpClientITest, CookieFromOneReplyOpensAnotherPage) {
  EXPECT_EQ(FailingGet("/needcookie/hello.txt"), 403);

  client.Cookies = std::make_shared<TCookieStore>();
  std::vector<std::string> cookies;
  client.OnNewCookie = [&](const std::string& text) { cookies.push_back(text); };
  EXPECT_EQ(Get("/setcookie"), "cookie set\n");
  EXPECT_EQ(cookies, std::vector<std::string>{"sid=abc123; Path=/"});
  EXPECT_EQ(Get("/needcookie/hello.txt"), "hello world\n");
}

TEST_F(HttpClientITest, ChunkedBodyEqualsTheFile) {
  client.RecvBufferSize = 1024;
  EXPECT_EQ(Get("/chunked/page.html"), File("page.html"));
  EXPECT_EQ(client.ContentLength(), -1);
  EXPECT_NE(client.Header("Transfer-Encoding"), "");
}

TEST_F(HttpClientITest, NoContentHasNoBody) {
  EXPECT_EQ(Get("/empty"), "");
  EXPECT_EQ(client.ResponseCode(), 204);
  // Nothing of a body was waited for: the connection serves the next request.
  EXPECT_EQ(Get("/files/hello.txt"), "hello world\n");
}

TEST_F(HttpClientITest, KeptAliveConnectionServesConsecutiveRequests) {
  WriteFileText(server.WwwDir() + "/files/added.txt", "added by the test\n");
  EXPECT_EQ(Get("/files/hello.txt"), "hello world\n");
  EXPECT_EQ(FailingGet("/files/missing"), 404);
  EXPECT_EQ(Get("/files/added.txt"), "added by the test\n");
  std::vector<std::string> lines = LogLines(3);
  std::set<std::string> connections;
  std::regex connection("conn=(\\d+)");
  for (const std::string& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, connection)) << line;
    connections.insert(match[1]);
  }
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(connections.size(), 1u);
}

TEST_F(HttpClientITest, DisconnectAbortsASlowTransfer) {
  std::atomic<size_t> received{0};
  auto transfer = std::async(std::launch::async, [&] {
    try {
      client.Get(server.Url("/slow/big.bin"), [&](const char*, size_t size) { received += size; });
    } catch (const ENetError&) {
      return true;
    }
    return false;
  });
  ASSERT_TRUE(WaitFor([&] { return received > 0; }, 10s));
  client.Disconnect();
  ASSERT_EQ(transfer.wait_for(10s), std::future_status::ready) << "Get still blocked";
  EXPECT_TRUE(transfer.get()) << "Get ended without an error";
  EXPECT_LT(received.load(), kBigSize);
}

}  // namespace
