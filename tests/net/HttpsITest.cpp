/*
 * Integration tests of THttpClient over TLS against a real web server that each test fixture
 * starts, plus a small in-process CONNECT proxy for the proxy cases. SetUp points SSL_CERT_FILE at
 * the server's CA file, so certificate checks pass unless a case swaps that file out. Results are
 * checked by the bytes received and by the server's access log, which LogLinesFor polls until
 * enough matching lines appear. The tests cover connection reuse with ranges, certificate refusal
 * reasons, redirects between schemes, where a login may travel, what a pooled client keeps,
 * tunnelling through a proxy and cutting a slow download.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "net/NetError.h"
#include "net/SocketSpool.h"
#include "support/FakeServer.h"
#include "support/NginxServer.h"
#include "support/Process.h"

namespace {

using namespace std::chrono_literals;

// An HTTP proxy that only tunnels: CONNECT to a port on 127.0.0.1, then bytes both ways. With
// credentials set, a CONNECT without them gets a 407 first.
class TunnelProxy {
 public:
  // server_ is the last field, so credentials_, lock_ and requests_, which Serve uses, are built
  // before it and destroyed after it.
  explicit TunnelProxy(std::string credentials = "")
      : credentials_(std::move(credentials)), server_([this](FakeConnection& c) { Serve(c); }) {}

  int Port() const { return server_.Port(); }
  // Returns a copy taken under the lock, because Serve appends while the test reads.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }

 private:
  // Each request is recorded first. A request with a missing or wrong login gets 407, and the loop
  // reads the retry on the same connection. The first CONNECT that passes is relayed, and then the
  // handler ends. An empty read means the client went away.
  void Serve(FakeConnection& client) {
    for (;;) {
      const std::string request = client.ReadRequest();
      if (request.empty()) return;
      {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(request);
      }
      // A plain substring search for the exact Basic token. With credentials_ empty, every request
      // passes.
      if (!credentials_.empty() &&
          request.find("Proxy-Authorization: Basic " + credentials_) == std::string::npos) {
        client.Send("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
        continue;
      }
      const size_t colon = request.find(':', request.find(' '));
      if (request.rfind("CONNECT 127.0.0.1:", 0) != 0 || colon == std::string::npos) {
        client.Send("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        return;
      }
      Relay(client, std::atoi(request.c_str() + colon + 1));
      return;
    }
  }

  // Opens a TCP connection to the port on loopback and answers 200 to the client. It then copies
  // bytes both ways until a side closes, a send comes up short, or both stay idle through the poll
  // timeout.
  static void Relay(FakeConnection& client, int port) {
    int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      client.Send("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
      close(server);
      return;
    }
    client.Send("HTTP/1.1 200 Connection established\r\n\r\n");
    pollfd ends[2] = {{client.Descriptor(), POLLIN, 0}, {server, POLLIN, 0}};
    char buffer[65536];
    // Bounded: an idle tunnel ends after 10 s.
    while (poll(ends, 2, 10000) > 0) {
      // When both ends are ready, the client end is read first and the other waits for the next
      // round. POLLHUP and POLLERR count too, so a closed client is read, returns 0 and ends the
      // loop.
      const int from = (ends[0].revents & (POLLIN | POLLHUP | POLLERR)) ? 0 : 1;
      ssize_t got = recv(ends[from].fd, buffer, sizeof buffer, 0);
      // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE in the test process.
      if (got <= 0 ||
          send(ends[1 - from].fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got)
        break;
    }
    close(server);
  }

  // The Base64 token expected after "Basic ". Empty turns the 407 check off.
  std::string credentials_;
  std::mutex lock_;
  std::vector<std::string> requests_;
  FakeServer server_;
};

class HttpsITest : public ::testing::Test {
 protected:
  // The tests rely on the client taking its trusted CAs from SSL_CERT_FILE. Cases that need an
  // untrusted setup overwrite it and set it back themselves.
  void SetUp() override { setenv("SSL_CERT_FILE", server.CaFile().c_str(), 1); }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }

  // Appends every chunk the client hands over. A failed Get throws before anything is returned.
  std::string Get(THttpClient& client, const std::string& url) {
    std::string body;
    client.Get(url, [&](const char* data, size_t size) { body.append(data, size); });
    return body;
  }
  // The expected bytes, read straight from the directory the server serves.
  std::string File(const std::string& name) const {
    return ReadFileText(server.WwwDir() + "/files/" + name);
  }
  // The access log lines nginx wrote for path, waiting until there are n of them.
  std::vector<std::string> LogLinesFor(const std::string& path, size_t n) const {
    std::vector<std::string> lines;
    WaitFor(
        [&] {
          // Each poll rescans the whole log from the start, so no line is counted twice.
          lines.clear();
          const std::string log = server.AccessLog();
          // Splits on '\n'. A last line without its newline is skipped until it is complete.
          for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos;
               start = end + 1) {
            const std::string line = log.substr(start, end - start);
            // The path must sit between spaces, so "/files/big.bin" does not match
            // "/files/big.bin.gz".
            if (line.find(" " + path + " ") != std::string::npos) lines.push_back(line);
          }
          // lines keeps whatever the last scan found, so callers assert the count themselves.
          return lines.size() >= n;
        },
        5s);
    return lines;
  }

  NginxServer server{MORVEX_TEST_SERVERS};
};

TEST_F(HttpsITest, GetsTheFileAndItsRangesOverOneConnection) {
  THttpClient client;
  EXPECT_EQ(Get(client, server.SecureUrl("/files/big.bin")), File("big.bin"));
  // Bytes 1000 to 1999 inclusive make 1000 bytes, hence substr(1000, 1000) and status 206.
  client.RangeStart = 1000;
  client.RangeEnd = 1999;
  EXPECT_EQ(Get(client, server.SecureUrl("/files/big.bin")), File("big.bin").substr(1000, 1000));
  EXPECT_EQ(client.ResponseCode(), 206);
  const std::vector<std::string> lines = LogLinesFor("/files/big.bin", 2);
  ASSERT_EQ(lines.size(), 2u);
  // Each log line is compared up to its first ' "'. The failure message shows this prefix is taken
  // to tell one connection from another.
  EXPECT_EQ(lines[0].substr(0, lines[0].find(" \"")), lines[1].substr(0, lines[1].find(" \"")))
      << "not the same connection";
}

TEST_F(HttpsITest, UntrustedCertificatesEndTheRequestWithTheirReason) {
  struct Case {
    const char* name;
    bool trustCa;
    std::string url;
    std::string reason;
  };
  const std::string tlsPort = server.SecureUrl("").substr(std::string("https://127.0.0.1").size());
  // An empty reason marks a case that must succeed. The localhost case expects the server
  // certificate to hold for that name as well.
  const std::vector<Case> cases = {
      {"self-signed", true, server.SelfSignedUrl("/files/hello.txt"),
       "certificate verify failed: self-signed certificate (127.0.0.1)"},
      {"CA not trusted", false, server.SecureUrl("/files/hello.txt"),
       "certificate verify failed: unable to get local issuer certificate (127.0.0.1)"},
      {"other name", true, "https://localhost" + tlsPort + "/files/hello.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SSL_CERT_FILE is set back at the end of each pass, so later cases see the fixture's CA
    // again.
    if (!c.trustCa) setenv("SSL_CERT_FILE", "/nonexistent.pem", 1);
    THttpClient client;
    std::string body;
    try {
      body = Get(client, c.url);
      // This line is reached only when Get did not throw, which is right only for an empty reason.
      EXPECT_EQ(c.reason, "") << "an untrusted server was accepted";
      EXPECT_EQ(body, "hello world\n");
    } catch (const ECertificateError& error) {
      EXPECT_EQ(error.what(), c.reason);
    }
    // Checked outside the try so both paths count. A refused case leaves body empty because Get
    // threw before the assignment.
    EXPECT_EQ(body, c.reason.empty() ? "hello world\n" : "");
    setenv("SSL_CERT_FILE", server.CaFile().c_str(), 1);
  }
}

// Follows an http-to-https redirect and then an https-to-http one. The two bodies show where each
// ended.
TEST_F(HttpsITest, RedirectsBetweenHttpAndHttpsAreFollowed) {
  THttpClient client;
  client.FollowRedirects = true;
  EXPECT_EQ(Get(client, server.Url("/redirect-to-https")), File("big.bin"));
  EXPECT_EQ(Get(client, server.SecureUrl("/redirect-to-http")), File("hello.txt"));
}

// The login goes only to the scheme, host and port it was given for.
TEST_F(HttpsITest, LoginStaysWithItsOrigin) {
  struct Case {
    const char* name;
    std::string url;
    bool authorized;  // whether the final request carried the login
  };
  // Only the first case keeps scheme, host and port across the redirect. Changing the host or
  // dropping from https to http must leave the login behind.
  const std::vector<Case> cases = {
      {"same origin", server.Url("/redirect-same-host"), true},
      {"other host", server.Url("/redirect-other-host"), false},
      {"https to http", server.SecureUrl("/redirect-same-host"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so LogLinesFor sees only this case's request for the secret file.
    server.ClearAccessLog();
    THttpClient client;
    client.FollowRedirects = true;
    client.Username = "user";
    client.Password = "secret";
    // A request without the login is answered 401, which the client raises as EHttpError carrying
    // that status.
    try {
      EXPECT_EQ(Get(client, c.url), "top secret\n");
      EXPECT_TRUE(c.authorized);
    } catch (const EHttpError& error) {
      EXPECT_EQ(error.Status, 401);
      EXPECT_FALSE(c.authorized);
    }
    const std::vector<std::string> lines = LogLinesFor("/secret/s.txt", 1);
    ASSERT_FALSE(lines.empty());
    // Checks the request itself, not just the outcome: auth="-" must appear exactly when no login
    // was sent.
    for (const std::string& line : lines)
      EXPECT_EQ(line.find("auth=\"-\"") == std::string::npos, c.authorized) << line;
  }
}

TEST_F(HttpsITest, PooledConnectionCarriesNoLoginOrProxyToTheNextDownload) {
  TSSocketSpool spool;
  const std::string url = server.SecureUrl("/files/hello.txt");
  std::unique_ptr<THttpClient> first = spool.TakeWeb(0, url);
  first->Username = "user";
  first->Password = "secret";
  EXPECT_EQ(Get(*first, url), "hello world\n");
  // Only the address is kept, to recognise the same object when the spool hands it out again.
  THttpClient* pooled = first.get();
  spool.GiveBackWeb(std::move(first));

  // A plain request to the same host and port never gets the TLS connection.
  EXPECT_NE(spool.TakeWeb(0, server.Url("/files/hello.txt")).get(), pooled);
  // For the same https URL, the pooled client must come back still connected, with the username
  // and proxy of the first download cleared.
  std::unique_ptr<THttpClient> second = spool.TakeWeb(0, url);
  ASSERT_EQ(second.get(), pooled);
  EXPECT_TRUE(second->IsConnected());
  EXPECT_EQ(second->Username, "");
  EXPECT_EQ(second->Proxy.host, "");
  EXPECT_EQ(Get(*second, url), "hello world\n");
  // The first request carried the login and the second did not, so reuse did not replay it.
  const std::vector<std::string> lines = LogLinesFor("/files/hello.txt", 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].find("auth=\"-\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("auth=\"-\""), std::string::npos) << lines[1];
}

// Runs once against an open proxy and once against a proxy that demands a login.
TEST_F(HttpsITest, ProxiesTunnelWithConnect) {
  for (const bool withLogin : {false, true}) {
    SCOPED_TRACE(withLogin ? "proxy login" : "open proxy");
    TunnelProxy proxy(withLogin ? "cHVzZXI6cHBhc3M=" : "");  // puser:ppass
    THttpClient client;
    // Only the user differs between the two passes. The password is set in both.
    client.Proxy = {"127.0.0.1", proxy.Port(), withLogin ? "puser" : "", "ppass", false};
    EXPECT_EQ(Get(client, server.SecureUrl("/files/big.bin")), File("big.bin"));
    const std::vector<std::string> requests = proxy.Requests();
    // With a login, the proxy sees two requests: the first without credentials gets 407, then the
    // client retries. The open proxy sees only one.
    ASSERT_EQ(requests.size(), withLogin ? 2u : 1u);
    // The authority is "host:port" taken from the secure URL. The last CONNECT must name it
    // exactly in its request line.
    const std::string tlsAuthority = server.SecureUrl("").substr(std::string("https://").size());
    EXPECT_EQ(requests.back().rfind("CONNECT " + tlsAuthority + " HTTP/1.1\r\n", 0), 0u)
        << requests.back();
  }
}

TEST_F(HttpsITest, DisconnectAbortsASlowSecureTransfer) {
  THttpClient client;
  // Runs the download on another thread so this thread can cut it. The future carries "finished"
  // or the error text.
  auto done = std::async(std::launch::async, [&] {
    try {
      Get(client, server.SecureUrl("/slow/big.bin"));
      return std::string("finished");
    } catch (const ENetError& error) {
      return std::string(error.what());
    }
  });
  // Gives the slow transfer time to get under way before the disconnect.
  std::this_thread::sleep_for(300ms);
  client.Disconnect();
  // A bounded wait, so a client that never returns fails the test instead of hanging it.
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  // The transfer must fail rather than finish, and with this exact text.
  EXPECT_EQ(done.get(), "connection closed");
}

}  // namespace
