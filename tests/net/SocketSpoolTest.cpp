/*
 * Tests TSSocketSpool, a pool of idle connections. News connections are returned with GiveBackNews
 * and reclaimed with TakeNews by tag and host; web clients are returned with GiveBackWeb and
 * reclaimed with TakeWeb by tag and the URL's host. FakeNews carries an id that shows which
 * connection came back, plus a shared_ptr whose expiry shows the pool destroyed it. For web
 * clients, the fake HTTP servers count accepted sockets to tell reuse from a new connect. The
 * checks cover match order, case-insensitive hosts, dropping closed connections, resetting fields
 * each taker sets, and the cap on idle clients.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "net/SocketSpool.h"
#include "support/FakeServer.h"
#include "support/Process.h"

namespace {

using namespace std::chrono_literals;

// Stands in for a news connection: the pool only asks whether it is open.
class FakeNews : public TPooledConnection {
 public:
  bool IsOpen() override { return open; }
  bool open = true;
  int id = 0;
  // The FakeNews holds the only owner of this int. Once the pool destroys the FakeNews, a weak_ptr
  // kept by the test expires, which shows the object was freed.
  std::shared_ptr<int> alive = std::make_shared<int>();  // expires when the pool frees it
};

std::unique_ptr<FakeNews> News(int tag, const std::string& host, int id) {
  auto news = std::make_unique<FakeNews>();
  news->Tag = tag;
  news->Host = host;
  news->id = id;
  return news;
}

// The pool is searched from its end, so the last matching connection given back is taken first.
// Take (1, "News.Example") skips 4 (other host) and 3 (tag 2), then takes 2 despite the different
// case; the next take gets 1, and the third finds nothing and makes a new one.
TEST(SocketSpoolTest, NewsWalkTakesTheLastMatchFromTheEnd) {
  TSSocketSpool spool;
  spool.GiveBackNews(News(1, "news.example", 1));
  spool.GiveBackNews(News(1, "NEWS.Example", 2));
  spool.GiveBackNews(News(2, "news.example", 3));
  spool.GiveBackNews(News(1, "other.example", 4));

  struct Take {
    int tag;
    std::string host;
    // A freshly made FakeNews has id 0, so 0 marks a connection TakeNews had to create.
    int id;  // 0: a new connection
  };
  const std::vector<Take> takes = {
      {1, "News.Example", 2},  {1, "news.example", 1}, {1, "news.example", 0},
      {2, "news.example", 3},  {2, "news.example", 0}, {0, "other.example", 0},
      {1, "other.example", 4},
  };
  for (const Take& take : takes) {
    SCOPED_TRACE(std::to_string(take.tag) + " " + take.host);
    std::unique_ptr<FakeNews> news = spool.TakeNews<FakeNews>(take.tag, take.host);
    EXPECT_EQ(news->id, take.id);
    // A new connection also carries the requested tag.
    EXPECT_EQ(news->Tag, take.tag);
  }
}

// A connection already closed when given back is freed at once. One that closes while pooled is
// freed only when a take's walk reaches it: the tag-2 take stops at id 3 first, and only the tag-1
// walk meets id 2, frees it and finds nothing else.
TEST(SocketSpoolTest, ClosedNewsConnectionsAreFreed) {
  TSSocketSpool spool;
  auto closedAtReturn = News(1, "news.example", 1);
  closedAtReturn->open = false;
  std::weak_ptr<int> first = closedAtReturn->alive;
  spool.GiveBackNews(std::move(closedAtReturn));
  EXPECT_TRUE(first.expired());

  auto closedWhileWaiting = News(1, "news.example", 2);
  FakeNews* waiting = closedWhileWaiting.get();
  std::weak_ptr<int> second = closedWhileWaiting->alive;
  spool.GiveBackNews(std::move(closedWhileWaiting));
  spool.GiveBackNews(News(2, "news.example", 3));
  waiting->open = false;
  EXPECT_EQ(spool.TakeNews<FakeNews>(2, "news.example")->id, 3);
  EXPECT_FALSE(second.expired()) << "freed before a walk reached it";
  EXPECT_EQ(spool.TakeNews<FakeNews>(1, "news.example")->id, 0);
  EXPECT_TRUE(second.expired());
}

// A server that keeps each connection open until the client closes it.
FakeServer::Handler KeepAlive() {
  // The loop answers each request with a two-byte body until ReadRequest returns empty, which
  // happens when the client closes; the socket therefore stays reusable.
  return [](FakeConnection& connection) {
    while (!connection.ReadRequest().empty())
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  };
}

std::string Fetch(THttpClient& client, const std::string& url) {
  std::string body;
  client.Get(url, [&](const char* data, size_t size) { body.append(data, size); });
  return body;
}

// The pooled client belongs to tag 7 and localhost, and reuse needs both to match. The range
// fields set before the return must read 0 for the next taker whether it is reused or new. The
// server's accept count is 1 on reuse and 2 otherwise.
TEST(SocketSpoolTest, WebConnectionIsSharedOnlyBySameProjectAndHost) {
  struct Case {
    const char* name;
    int tag;
    std::string host;
    bool shared;
  };
  const std::vector<Case> cases = {
      {"same project and host", 7, "localhost", true},
      {"host in capitals", 7, "LocalHost", true},
      {"another project", 8, "localhost", false},
      {"another host", 7, "127.0.0.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server(KeepAlive());
    const std::string port = std::to_string(server.Port());
    TSSocketSpool spool;
    std::unique_ptr<THttpClient> client = spool.TakeWeb(7, "http://localhost:" + port + "/a");
    ASSERT_EQ(Fetch(*client, "http://localhost:" + port + "/a"), "ok");
    client->RangeStart = 100;
    client->RangeEnd = 200;
    THttpClient* first = client.get();
    spool.GiveBackWeb(std::move(client));

    const std::string url = "http://" + c.host + ":" + port + "/b";
    std::unique_ptr<THttpClient> next = spool.TakeWeb(c.tag, url);
    EXPECT_EQ(next.get() == first, c.shared);
    EXPECT_EQ(next->Tag, c.tag);
    EXPECT_EQ(next->RangeStart, 0);
    EXPECT_EQ(next->RangeEnd, 0);
    // A client made new is not connected until its first Fetch.
    EXPECT_EQ(next->IsConnected(), c.shared);
    EXPECT_EQ(Fetch(*next, url), "ok");
    EXPECT_EQ(server.Accepted(), c.shared ? 1 : 2);
  }
}

// The server closes the socket only after the client is pooled. The test polls the pooled client,
// which the spool still owns, until it sees the close; the next TakeWeb must then give a different
// client, which the ReadTimeout mark reveals.
TEST(SocketSpoolTest, WebConnectionClosedByTheServerWhilePooledIsDropped) {
  std::atomic<bool> closeNow{false};
  FakeServer server([&](FakeConnection& connection) {
    connection.ReadRequest();
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    WaitFor([&] { return closeNow.load(); }, 5s);
    connection.Close();
  });
  TSSocketSpool spool;
  const std::string url = server.Url("/a");
  std::unique_ptr<THttpClient> client = spool.TakeWeb(1, url);
  ASSERT_EQ(Fetch(*client, url), "ok");
  // The time-out is the taker's to set, so it marks the pooled connection.
  client->ReadTimeout = 12345;
  THttpClient* pooled = client.get();
  spool.GiveBackWeb(std::move(client));

  closeNow = true;
  ASSERT_TRUE(WaitFor([&] { return !pooled->IsConnected(); }, 5s));
  std::unique_ptr<THttpClient> next = spool.TakeWeb(1, url);
  EXPECT_NE(next->ReadTimeout, 12345) << "the closed connection came back";
}

// Forty connections, each held open by the server, are returned oldest first. Taking them back
// yields connected clients newest first until one is unconnected, which means a new client was
// made. The test requires 32 kept, 39 down to 8, so the oldest eight (0 to 7) were dropped.
TEST(SocketSpoolTest, IdleWebConnectionsAreBoundedOldestFirst) {
  FakeServer server([](FakeConnection& connection) {
    connection.ReadRequest();
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    connection.WaitForClose();
  });
  TSSocketSpool spool;
  const std::string url = server.Url("/a");
  std::vector<std::unique_ptr<THttpClient>> open;
  for (int i = 0; i < 40; ++i) {
    open.push_back(spool.TakeWeb(1, url));
    ASSERT_EQ(Fetch(*open.back(), url), "ok");
    open.back()->ReadTimeout = 1000 + i;  // marks each connection
  }
  for (auto& client : open) spool.GiveBackWeb(std::move(client));
  std::vector<int> kept;
  for (int i = 0; i < 40; ++i) {
    std::unique_ptr<THttpClient> next = spool.TakeWeb(1, url);
    // The first unconnected client is a new one, so the pool has run dry.
    if (!next->IsConnected()) break;
    kept.push_back(next->ReadTimeout - 1000);
  }
  ASSERT_EQ(kept.size(), 32u);
  // Taken newest first: the eight oldest made room.
  EXPECT_EQ(kept.front(), 39);
  EXPECT_EQ(kept.back(), 8);
}

}  // namespace
