#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/DateTime.h"
#include "net/Base64.h"
#include "net/HttpClient.h"
#include "net/NetError.h"
#include "support/FakeServer.h"
#include "support/Process.h"

namespace {

using namespace std::chrono_literals;

// Requests as the fake server received them, shared with the test thread.
class RequestLog {
 public:
  void Add(const std::string& request) {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(request);
  }
  std::vector<std::string> All() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> requests_;
};

THttpSink Into(std::string& body) {
  return [&body](const char* data, size_t size) { body.append(data, size); };
}

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers the requests with the replies in turn (the last one over and over), on whichever
// connection they come.
FakeServer::Handler Replying(std::vector<std::string> replies, RequestLog* log = nullptr) {
  auto next = std::make_shared<std::atomic<size_t>>(0);
  return [replies = std::move(replies), log, next](FakeConnection& connection) {
    for (std::string request = connection.ReadRequest(); !request.empty();
         request = connection.ReadRequest()) {
      if (log) log->Add(request);
      connection.Send(replies[std::min((*next)++, replies.size() - 1)]);
    }
  };
}

std::string Line(const std::string& request, const std::string& name) {
  size_t at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  at += name.size() + 4;
  return request.substr(at, request.find("\r\n", at) - at);
}

TEST(HttpClientTest, ReadsBodiesOfEveryFraming) {
  struct Case {
    const char* name;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world"},
      {"chunked with extension and trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "5;name=value\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n"},
      {"until the server closes", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello world"},
      {"interim 100 reply first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world"},
  };
  for (const Case& c : cases) {
    for (int bufferSize : {1, 3, 8192}) {
      SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(bufferSize));
      FakeServer server(ReplyingOnce(c.reply));
      THttpClient client;
      client.RecvBufferSize = bufferSize;
      std::string body;
      client.Get(server.Url("/file.txt"), Into(body));
      EXPECT_EQ(body, "hello world");
      EXPECT_EQ(client.ResponseCode(), 200);
    }
  }
}

TEST(HttpClientTest, ConnectionDroppedMidBodyFailsAfterDeliveringWhatArrived) {
  struct Case {
    const char* name;
    std::string reply;
    std::string delivered;
  };
  const std::vector<Case> cases = {
      {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", "0123456789"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\n0123456789",
       "0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server(ReplyingOnce(c.reply));
    THttpClient client;
    std::string body;
    EXPECT_THROW(client.Get(server.Url("/file.bin"), Into(body)), ENetError);
    EXPECT_EQ(body, c.delivered);
    EXPECT_FALSE(client.IsConnected());
  }
}

TEST(HttpClientTest, StalledServerEndsInReadTimeOut) {
  const std::vector<std::string> partialReplies = {
      "", "HTTP/1.1 200 OK\r\nContent-Le", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc"};
  for (const std::string& partial : partialReplies) {
    SCOPED_TRACE(partial);
    FakeServer server([&](FakeConnection& connection) {
      connection.ReadRequest();
      connection.Send(partial);
      connection.WaitForClose();
    });
    THttpClient client;
    client.ReadTimeout = 300;
    std::string body;
    try {
      client.Get(server.Url("/file.bin"), Into(body));
      ADD_FAILURE() << "no time-out";
    } catch (const ENetError& error) {
      EXPECT_STREQ(error.what(), "read timed out");
    }
  }
}

TEST(HttpClientTest, SendsRequestLineAndHeadersInOrder) {
  RequestLog log;
  FakeServer server(Replying({Ok("x")}, &log));
  const std::string url = server.Url("/dir/file.bin?x=1#part");
  THttpClient client;
  client.Referer = "http://pages.example/list.html";
  client.UserAgent = "Morvex";
  client.RangeStart = 1000;
  client.RangeEnd = 2000;
  client.Username = "user";
  client.Password = "pass";
  client.Cookies = std::make_shared<TCookieStore>();
  client.Cookies->Add("sid=abc; Path=/", url);
  std::string body;
  client.Get(url, Into(body));

  ASSERT_EQ(log.All().size(), 1u);
  EXPECT_EQ(log.All()[0],
            "GET /dir/file.bin?x=1 HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server.Port()) +
                "\r\n"
                "Accept: text/html, */*\r\n"
                "Referer: http://pages.example/list.html\r\n"
                "User-Agent: Morvex\r\n"
                "Range: bytes=1000-2000\r\n"
                "Authorization: Basic dXNlcjpwYXNz\r\n"
                "Cookie: sid=abc\r\n"
                "\r\n");
}

TEST(HttpClientTest, RangeAndAuthorizationFollowTheSettings) {
  struct Case {
    int64_t start, end;
    std::string username, password, userInfo;
    std::string range, authorization;  // empty: the header is not sent
  };
  const std::vector<Case> cases = {
      {0, 0, "", "", "", "", ""},
      {100, 0, "", "", "", "bytes=100-", ""},
      {0, 99, "", "", "", "bytes=0-99", ""},
      {5000000000, 6000000000, "", "", "", "bytes=5000000000-6000000000", ""},
      {0, 0, "user", "pass", "", "", "Basic " + Base64Encode("user:pass")},
      {0, 0, "user", "pass", "other:word@", "", "Basic " + Base64Encode("other:word")},
      {0, 0, "", "", "name%40site:p%3Ass@", "", "Basic " + Base64Encode("name@site:p:ss")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range + " " + c.authorization);
    RequestLog log;
    FakeServer server(Replying({Ok("x")}, &log));
    THttpClient client;
    client.RangeStart = c.start;
    client.RangeEnd = c.end;
    client.Username = c.username;
    client.Password = c.password;
    std::string body;
    client.Get("http://" + c.userInfo + "127.0.0.1:" + std::to_string(server.Port()) + "/f",
               Into(body));
    ASSERT_EQ(log.All().size(), 1u);
    EXPECT_EQ(Line(log.All()[0], "Range"), c.range);
    EXPECT_EQ(Line(log.All()[0], "Authorization"), c.authorization);
    EXPECT_EQ(Line(log.All()[0], "Host"), "127.0.0.1:" + std::to_string(server.Port()));
  }
}

TEST(HttpClientTest, ProxyGetsTheFullUrlAndItsCredentials) {
  const std::string proxyAuth = "Basic " + Base64Encode("puser:ppass");
  for (bool sendAuth : {true, false}) {
    SCOPED_TRACE(sendAuth ? "credentials sent at once" : "credentials after a 407");
    RequestLog log;
    FakeServer proxy([&](FakeConnection& connection) {
      for (std::string request = connection.ReadRequest(); !request.empty();
           request = connection.ReadRequest()) {
        log.Add(request);
        connection.Send(
            Line(request, "Proxy-Authorization") == proxyAuth
                ? Ok("through")
                : "HTTP/1.1 407 Proxy Authentication Required\r\n"
                  "Proxy-Authenticate: Basic realm=\"p\"\r\nContent-Length: 4\r\n\r\nnope");
      }
    });
    THttpClient client;
    client.Proxy = {"127.0.0.1", proxy.Port(), "puser", "ppass", sendAuth};
    std::string body;
    client.Get("http://files.example/dir/a.bin", Into(body));
    EXPECT_EQ(body, "through");

    std::vector<std::string> requests = log.All();
    ASSERT_EQ(requests.size(), sendAuth ? 1u : 2u);
    EXPECT_TRUE(requests.back().starts_with("GET http://files.example/dir/a.bin HTTP/1.1\r\n"));
    EXPECT_EQ(Line(requests.back(), "Host"), "files.example");
    EXPECT_EQ(Line(requests.front(), "Proxy-Authorization"), sendAuth ? proxyAuth : "");
    EXPECT_EQ(proxy.Accepted(), 1);
  }
}

TEST(HttpClientTest, AuthenticationGivesUpAfterThreeAttempts) {
  struct Case {
    const char* name;
    std::string reply;
    bool proxy;
    int status;
    size_t requests;
  };
  const std::vector<Case> cases = {
      {"server", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", false, 401, 3},
      {"proxy", "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n", true,
       407, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestLog log;
    FakeServer server(Replying({c.reply}, &log));
    THttpClient client;
    client.Username = "user";
    client.Password = "wrong";
    if (c.proxy) client.Proxy = {"127.0.0.1", server.Port(), "puser", "wrong", false};
    std::string body;
    try {
      client.Get(server.Url("/secret"), Into(body));
      ADD_FAILURE() << "no error";
    } catch (const EHttpError& error) {
      EXPECT_EQ(error.Status, c.status);
    }
    EXPECT_EQ(log.All().size(), c.requests);
    EXPECT_EQ(client.ResponseCode(), c.status);
  }
}

TEST(HttpClientTest, ErrorPageGoesIntoTheErrorAndTheConnectionStays) {
  FakeServer server(Replying(
      {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 6\r\n\r\nbroken", Ok("fine")}));
  THttpClient client;
  std::string body;
  try {
    client.Get(server.Url("/a"), Into(body));
    ADD_FAILURE() << "no error";
  } catch (const EHttpError& error) {
    EXPECT_EQ(error.Status, 500);
    EXPECT_STREQ(error.what(), "500 Internal Server Error");
    EXPECT_EQ(error.Body, "broken");
  }
  EXPECT_EQ(body, "");
  client.Get(server.Url("/b"), Into(body));
  EXPECT_EQ(body, "fine");
  EXPECT_EQ(server.Accepted(), 1);
}

TEST(HttpClientTest, KeepsTheConnectionOnlyWhenTheServerAllows) {
  struct Case {
    std::string statusLineAndHeaders;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"HTTP/1.1 200 OK\r\n", true},
      {"HTTP/1.1 200 OK\r\nConnection: close\r\n", false},
      {"HTTP/1.0 200 OK\r\n", false},
      {"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statusLineAndHeaders);
    FakeServer server([&](FakeConnection& connection) {
      for (std::string request = connection.ReadRequest(); !request.empty();
           request = connection.ReadRequest()) {
        const bool head = request.starts_with("HEAD ");
        connection.Send(c.statusLineAndHeaders + "Content-Length: 2\r\n\r\n" + (head ? "" : "ok"));
      }
    });
    THttpClient client;
    client.Head(server.Url("/0"));
    EXPECT_EQ(client.IsConnected(), c.kept);
    std::string body;
    client.Get(server.Url("/1"), Into(body));
    EXPECT_EQ(client.IsConnected(), c.kept);
    client.Get(server.Url("/2"), Into(body));
    EXPECT_EQ(body, "okok");
    EXPECT_EQ(server.Accepted(), c.kept ? 1 : 3);
  }
}

TEST(HttpClientTest, ReconnectsWhenTheKeptConnectionWasDropped) {
  std::atomic<int> connection{0};
  FakeServer server([&](FakeConnection& c) {
    if (connection++ == 0) {
      c.ReadRequest();
      c.Send(Ok("first"));
      c.ReadRequest();  // and close without a reply, as after an idle time-out
      return;
    }
    c.ReadRequest();
    c.Send(Ok("second"));
  });
  THttpClient client;
  std::string body;
  client.Get(server.Url("/1"), Into(body));
  client.Get(server.Url("/2"), Into(body));
  EXPECT_EQ(body, "firstsecond");
  EXPECT_EQ(server.Accepted(), 2);
}

TEST(HttpClientTest, FollowsRelativeRedirectsOnOneConnection) {
  RequestLog log;
  FakeServer server(
      Replying({"HTTP/1.1 302 Found\r\nLocation: ../b/c.txt?v=2\r\nContent-Length: 5\r\n\r\nmoved",
                Ok("final")},
               &log));
  THttpClient client;
  client.FollowRedirects = true;
  std::vector<std::string> notices;
  client.OnRedirect = [&](const std::string& location) { notices.push_back(location); };
  std::string body;
  client.Get(server.Url("/a/x/start"), Into(body));
  EXPECT_EQ(body, "final");
  EXPECT_EQ(notices, std::vector<std::string>{server.Url("/a/b/c.txt?v=2")});
  ASSERT_EQ(log.All().size(), 2u);
  EXPECT_TRUE(log.All()[1].starts_with("GET /a/b/c.txt?v=2 HTTP/1.1\r\n"));
  EXPECT_EQ(server.Accepted(), 1);
}

TEST(HttpClientTest, NotModifiedIsAnErrorNotARedirect) {
  FakeServer server(Replying({"HTTP/1.1 304 Not Modified\r\n\r\n"}));
  THttpClient client;
  client.FollowRedirects = true;
  std::string body;
  try {
    client.Get(server.Url("/a"), Into(body));
    ADD_FAILURE() << "no error";
  } catch (const EHttpError& error) {
    EXPECT_EQ(error.Status, 304);
  }
}

TEST(HttpClientTest, HeadReadsHeadersOnly) {
  RequestLog log;
  FakeServer server(Replying({"HTTP/1.1 200 OK\r\n"
                              "Content-Length: 5000000000\r\n"
                              "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
                              "Content-Disposition: attachment;\r\n"
                              "  filename=\"a b.bin\"\r\n"
                              "\r\n",
                              Ok("body")},
                             &log));
  THttpClient client;
  client.Head(server.Url("/big.bin"));
  EXPECT_EQ(client.ResponseCode(), 200);
  EXPECT_EQ(client.ContentLength(), 5000000000);
  EXPECT_DOUBLE_EQ(client.LastModified(), FromTimeT(784111777));
  EXPECT_EQ(client.Headers(),
            (std::vector<std::string>{"Content-Length=5000000000",
                                      "Last-Modified=Sun, 06 Nov 1994 08:49:37 GMT",
                                      "Content-Disposition=attachment; filename=\"a b.bin\""}));
  EXPECT_EQ(client.Header("content-disposition"), "attachment; filename=\"a b.bin\"");
  // The same connection serves the next request: the HEAD reply had no body to wait for.
  std::string body;
  client.Get(server.Url("/small.txt"), Into(body));
  EXPECT_EQ(body, "body");
  EXPECT_TRUE(log.All()[0].starts_with("HEAD /big.bin HTTP/1.1\r\n"));
  EXPECT_EQ(server.Accepted(), 1);
}

TEST(HttpClientTest, RefusesUrlsItCannotFetch) {
  struct Case {
    std::string url;
    bool unsupported;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"FTP://127.0.0.1/x", true, "unsupported protocol: ftp"},
      // A scheme counts without "//" too: none of these is fetched as http.
      {"mailto:someone@127.0.0.1", true, "unsupported protocol: mailto"},
      {"file:/etc/passwd", true, "unsupported protocol: file"},
      {"javascript:alert(1)", true, "unsupported protocol: javascript"},
      {"http:///x", false, "invalid URL: http:///x"},
      {"http://127.0.0.1:99999/x", false, "invalid URL: http://127.0.0.1:99999/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    THttpClient client;
    try {
      client.Head(c.url);
      ADD_FAILURE() << "no error";
    } catch (const EUnsupportedProtocol& error) {
      EXPECT_TRUE(c.unsupported);
      EXPECT_EQ(error.what(), c.message);
    } catch (const ENetError& error) {
      EXPECT_FALSE(c.unsupported);
      EXPECT_EQ(error.what(), c.message);
    }
    EXPECT_EQ(client.ResponseCode(), -1);
  }
}

TEST(HttpClientTest, HostNamesAreLookedUpBeforeConnecting) {
  FakeServer server(Replying({Ok("by name")}));
  THttpClient client;
  std::string body;
  client.Get("http://localhost:" + std::to_string(server.Port()) + "/", Into(body));
  EXPECT_EQ(body, "by name");
}

TEST(HttpClientTest, StopBetweenTwoRequestsIsKept) {
  FakeServer server(Replying({Ok("one"), Ok("two")}));
  THttpClient client;
  std::string body;
  client.Get(server.Url("/1"), Into(body));
  client.Disconnect();
  EXPECT_THROW(client.Get(server.Url("/2"), Into(body)), EConnectionClosed);
  EXPECT_EQ(body, "one");
  EXPECT_EQ(server.Accepted(), 1);
}

TEST(HttpClientTest, RefusedConnectionIsReported) {
  // A bound socket that does not listen refuses connections.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  THttpClient client;
  try {
    client.Head("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    ADD_FAILURE() << "no error";
  } catch (const ENetError& error) {
    EXPECT_STREQ(error.what(), "connection refused");
  }
  close(fd);
}

TEST(HttpClientTest, DisconnectFromAnotherThreadAbortsABlockedGet) {
  std::atomic<bool> clientClosed{false};
  FakeServer server([&](FakeConnection& connection) {
    connection.ReadRequest();
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
    clientClosed = connection.WaitForClose();
  });
  THttpClient client;
  client.ReadTimeout = 0;
  std::mutex lock;
  std::string body;
  std::thread aborter([&] {
    WaitFor(
        [&] {
          std::lock_guard<std::mutex> guard(lock);
          return !body.empty();
        },
        5s);
    client.Disconnect();
  });
  EXPECT_THROW(client.Get(server.Url("/f"),
                          [&](const char* data, size_t size) {
                            std::lock_guard<std::mutex> guard(lock);
                            body.append(data, size);
                          }),
               ENetError);
  aborter.join();
  EXPECT_EQ(body, "0123456789");
  // The server saw the connection end before it gave up waiting.
  EXPECT_TRUE(WaitFor([&] { return clientClosed.load(); }, 5s));
  EXPECT_FALSE(client.IsConnected());
}

TEST(HttpClientTest, CookiesReceivedAreStoredAnnouncedAndSentBack) {
  RequestLog log;
  FakeServer server(Replying({"HTTP/1.1 200 OK\r\nSet-Cookie: sid=42; Path=/\r\nSet-Cookie: "
                              "other=1; Domain=elsewhere.example"
                              "\r\nContent-Length: 0\r\n\r\n",
                              Ok("x")},
                             &log));
  THttpClient client;
  client.Cookies = std::make_shared<TCookieStore>();
  std::vector<std::string> announced;
  client.OnNewCookie = [&](const std::string& text) { announced.push_back(text); };
  std::string body;
  client.Get(server.Url("/login"), Into(body));
  client.Get(server.Url("/page"), Into(body));
  EXPECT_EQ(announced, std::vector<std::string>{"sid=42; Path=/"});
  ASSERT_EQ(log.All().size(), 2u);
  EXPECT_EQ(Line(log.All()[0], "Cookie"), "");
  EXPECT_EQ(Line(log.All()[1], "Cookie"), "sid=42");
}

}  // namespace
