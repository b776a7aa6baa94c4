#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/HttpClient.h"
#include "net/NetError.h"
#include "support/FakeServer.h"

namespace {

using namespace std::chrono_literals;

std::string Repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

std::string Partial(const std::string& range, const std::string& length, const std::string& body) {
  return "HTTP/1.1 206 Partial Content\r\n" + range + "Content-Length: " + length + "\r\n\r\n" +
         body;
}

// Replies a server may send that would corrupt the file or make the client hold or wait without
// end: each ends the request with its reason, and nothing reaches the sink.
TEST(HttpHostileReplyTest, EndsTheRequestWithItsReason) {
  struct Case {
    const char* name;
    int64_t rangeStart, rangeEnd;
    std::string reply;
    std::string reason;
  };
  const std::string other = "the server sent other bytes than asked for";
  const std::vector<Case> cases = {
      {"range starting elsewhere", 100, 109,
       Partial("Content-Range: bytes 0-9/1000\r\n", "10", "0123456789"), other},
      {"range of another length", 100, 109,
       Partial("Content-Range: bytes 100-109/1000\r\n", "5", "01234"), other},
      {"range ending early inside the file", 100, 109,
       Partial("Content-Range: bytes 100-104/1000\r\n", "5", "01234"), other},
      {"no Content-Range", 100, 0, Partial("", "10", "0123456789"), other},
      {"partial reply to a whole-file request", 0, 0,
       Partial("Content-Range: bytes 5-9/10\r\n", "5", "56789"), other},
      {"two lengths", 0, 0,
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 10\r\n\r\n0123456789",
       "conflicting Content-Length"},
      {"a length list", 0, 0, "HTTP/1.1 200 OK\r\nContent-Length: 5, 10\r\n\r\n0123456789",
       "conflicting Content-Length"},
      {"header flood", 0, 0,
       "HTTP/1.1 200 OK\r\n" + Repeat("X-Flood: 0123456789\r\n", 100000) + "\r\n",
       "header too large"},
      {"folded header flood", 0, 0,
       "HTTP/1.1 200 OK\r\nX-Flood: a\r\n" + Repeat(" 0123456789\r\n", 100000) + "\r\n",
       "header too large"},
      {"endless interim replies", 0, 0, Repeat("HTTP/1.1 100 Continue\r\n\r\n", 1000),
       "too many interim replies"},
      {"endless trailers", 0, 0,
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" +
           Repeat("X-Trailer: 0123456789\r\n", 100000) + "\r\n",
       "header too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server(ReplyingOnce(c.reply));
    THttpClient client;
    client.RangeStart = c.rangeStart;
    client.RangeEnd = c.rangeEnd;
    std::string body;
    try {
      client.Get(server.Url("/f"), [&](const char* data, size_t size) { body.append(data, size); });
      ADD_FAILURE() << "no error";
    } catch (const ENetError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    EXPECT_EQ(body, "");
    EXPECT_FALSE(client.IsConnected());
  }
}

TEST(HttpHostileReplyTest, TricklingHeadEndsAtTheReplyDeadline) {
  // Each byte comes well within the read time-out; the whole head never does.
  for (const std::string start : {"", "HTTP/1.1 100 Continue\r\n\r\n"}) {
    SCOPED_TRACE(start.empty() ? "plain" : "after an interim reply");
    FakeServer server([&](FakeConnection& connection) {
      connection.ReadRequest();
      connection.Send(start + "HTTP/1.1 200 OK\r\nX-Slow: ");
      for (int i = 0; i < 100 && connection.Send("X"); ++i) std::this_thread::sleep_for(100ms);
    });
    THttpClient client;
    client.ReadTimeout = 300;
    try {
      client.Head(server.Url("/f"));
      ADD_FAILURE() << "no error";
    } catch (const ENetError& error) {
      EXPECT_STREQ(error.what(), "reply timed out");
    }
  }
}

TEST(HttpHostileReplyTest, ChunkedWinsOverALengthAndEndsTheConnection) {
  FakeServer server([](FakeConnection& connection) {
    connection.ReadRequest();
    connection.Send(
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
        "5\r\nhello\r\n0\r\n\r\n");
    connection.WaitForClose();
  });
  THttpClient client;
  std::string body;
  client.Get(server.Url("/f"), [&](const char* data, size_t size) { body.append(data, size); });
  EXPECT_EQ(body, "hello");
  EXPECT_EQ(client.ContentLength(), -1);
  EXPECT_FALSE(client.IsConnected());
}

TEST(HttpHostileReplyTest, LocationIsFollowedOnlyOnARedirectWithoutLineBreaks) {
  struct Case {
    const char* name;
    std::string reply;
    int status;  // of the error; 0 when the body arrives
  };
  const std::vector<Case> cases = {
      {"200 with a Location", "HTTP/1.1 200 OK\r\nLocation: /other\r\nContent-Length: 2\r\n\r\nok",
       0},
      {"carriage return inside",
       "HTTP/1.1 302 Found\r\nLocation: /other\rSet-Cookie: a=b\r\nContent-Length: 0\r\n\r\n", 302},
      {"redirect without a Location", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", 302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server([&](FakeConnection& connection) {
      connection.ReadRequest();
      connection.Send(c.reply);
      connection.WaitForClose();
    });
    THttpClient client;
    client.FollowRedirects = true;
    int redirects = 0;
    client.OnRedirect = [&](const std::string&) { ++redirects; };
    std::string body;
    try {
      client.Get(server.Url("/f"), [&](const char* data, size_t size) { body.append(data, size); });
      EXPECT_EQ(c.status, 0);
      EXPECT_EQ(body, "ok");
    } catch (const EHttpError& error) {
      EXPECT_EQ(error.Status, c.status);
    }
    EXPECT_EQ(client.Location(), "");
    EXPECT_EQ(redirects, 0);
    EXPECT_EQ(server.Accepted(), 1);
  }
}

TEST(HttpHostileReplyTest, TlsHandshakeWithoutATlsServerEndsWithItsReason) {
  struct Case {
    const char* name;
    std::string reply;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"silent server", "", "read timed out"},
      {"plain http reply", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n",
       "TLS handshake failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server([&](FakeConnection& connection) {
      connection.Send(c.reply);
      connection.WaitForClose();
    });
    THttpClient client;
    client.ReadTimeout = 300;
    try {
      client.Head("https://127.0.0.1:" + std::to_string(server.Port()) + "/f");
      ADD_FAILURE() << "no error";
    } catch (const ENetError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.reason, 0), 0u) << error.what();
    }
    EXPECT_EQ(client.ResponseCode(), -1);
  }
}

}  // namespace
