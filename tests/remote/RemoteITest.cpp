/*
 * Integration tests that start a real headless Morvex through the RemoteMorvex fixture and send
 * its remote server raw HTTP, checking status lines, headers, page bodies, downloaded files and
 * the log. Each test stores the password first, since the server stays off without one. It writes
 * any theme under home/Docs/English/<name> and options before Start(), because the started process
 * reads them from disk. Failed logins slow down only their own address, so tests that send bad
 * logins give each sender its own 127.x.y.z address, and a later good request still gets through.
 */
#include <sys/stat.h>

#include <cstdlib>

#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "engine/ClassUtils.h"
#include "remote/RemoteFixture.h"
#include "remote/RemoteLimits.h"
#include "support/Bytes.h"
#include "support/NginxServer.h"

namespace {

using namespace remotetest;

// Writes the theme's files into the folder the RemoteTheme option names, creating the folders on
// the way.
void MakeTheme(const std::string& home, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string dir = home + "/Docs/English/" + name;
  std::filesystem::create_directories(dir);
  for (const auto& [file, text] : files) WriteFileText(dir + "/" + file, text);
}

// Percent-encodes every byte except letters, digits, '-', '.' and '_'. For example, '?' becomes
// "%3F" and '%' becomes "%25", so a "%2C" inside a URL is sent as "%252C" and comes back as "%2C"
// after the server decodes it once.
std::string UrlEncoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble gives the first hex digit and the low nibble the second: '/' (0x2F) gives
      // "2F".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A challenge (WWW-Authenticate) is expected only when no Basic credentials were offered. Any
// Basic attempt that fails, including bad Base64 or a missing colon, gets "401 Login Error"
// without a challenge. The user name and password must both match exactly, case included.
TEST_F(RemoteMorvex, LoginsAreCheckedAndLoggedWithoutSecrets) {
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  const std::string host = "Host: 127.0.0.1\r\n";
  struct {
    const char* name;
    std::string authorization;
    int status;
    bool challenge;
    const char* logged;
  } cases[] = {
      {"no credentials", "", 401, true, "REMOTE: Connection Attempt on Remote From 127.0.0.20"},
      {"another scheme", "Authorization: Bearer abc\r\n", 401, true, "Connection Attempt"},
      {"wrong password", "Authorization: " + Basic("TurnOver", "wrong-pw") + "\r\n", 401, false,
       "REMOTE: Bad Password From 127.0.0.22"},
      {"wrong user", "Authorization: " + Basic("turnover", kPassword) + "\r\n", 401, false,
       "Bad Password"},
      {"password case", "Authorization: " + Basic("TurnOver", "s3cret") + "\r\n", 401, false,
       "Bad Password"},
      {"bad Base64", "Authorization: Basic !!!%%%\r\n", 401, false, "Bad Password"},
      {"no colon", "Authorization: Basic " + Base64Encode("TurnOverS3cret") + "\r\n", 401, false,
       "Bad Password"},
      {"right", "Authorization: " + Basic("TurnOver", kPassword) + "\r\n", 200, false, nullptr},
  };
  // Each from an address of its own: failed logins slow down their own address.
  int from = 20;
  for (const auto& c : cases) {
    const std::string address = "127.0.0." + std::to_string(from++);
    const std::string reply =
        Exchange(port, "GET / HTTP/1.1\r\n" + host + c.authorization + "\r\n", address.c_str());
    EXPECT_EQ(Status(reply), c.status) << c.name << "\n" << reply.substr(0, 300);
    EXPECT_EQ(reply.find("WWW-Authenticate: Basic realm=\"Morvex\"") != std::string::npos,
              c.challenge)
        << c.name;
    // Every reply, refusals included, must carry X-Frame-Options.
    EXPECT_NE(reply.find("X-Frame-Options: DENY"), std::string::npos) << c.name;
    if (c.status == 401 && !c.challenge) {
      EXPECT_EQ(reply.rfind("HTTP/1.1 401 Login Error\r\n", 0), 0u) << c.name;
    }
    // The expected line is polled for rather than checked once against the log.
    if (c.logged) {
      EXPECT_TRUE(WaitFor([&] { return LogHas(c.logged); }, 10s)) << c.name;
    }
  }
  const std::string page = Get("/");
  EXPECT_NE(page.find("Content-Type: text/html"), std::string::npos);
  EXPECT_NE(page.find("No download."), std::string::npos);
  // The process is stopped first, so the whole run's log is on disk before it is searched for
  // secrets.
  Stop();
  const std::string log = Log();
  // These are the right password, the wrong one tried, and the Base64 of the right credentials as
  // they appear in the header. None of them may appear in the log.
  for (const std::string& secret : {std::string(kPassword), std::string("wrong-pw"),
                                    Base64Encode(std::string("TurnOver:") + kPassword)}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
  }
  EXPECT_EQ(ReadFileText(dir.file("morvex.out")).find(kPassword), std::string::npos);
}

TEST_F(RemoteMorvex, WithoutAPasswordTheServerStaysOff) {
  // An empty password and the user name itself are both refused by --set-remote-password. No
  // password is stored, so Start(false) waits for the "not started" line instead of a listening
  // port.
  EXPECT_FALSE(SetPassword(""));
  EXPECT_FALSE(SetPassword("TurnOver"));
  Start(false);
  EXPECT_TRUE(LogHas("REMOTE: Server not started: ")) << Log();
  int fd = Connect(port);
  EXPECT_EQ(fd, -1);
  if (fd >= 0) close(fd);
  Stop();
  // The published default stored by hand is refused the same way.
  SetOptions({{"RemotePassword", TSUtils::EncodePassword("TurnOver")}});
  Start(false);
  EXPECT_TRUE(LogHas("REMOTE: Server not started: ")) << Log();
}

TEST_F(RemoteMorvex, APortInUseIsSaid) {
  ASSERT_TRUE(SetPassword(kPassword));
  // The zero-initialised address binds every interface on the test port, so Morvex's own listen
  // fails. Its log line must carry the system's error text.
  int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  Start(false);
  EXPECT_TRUE(
      LogHas("REMOTE: Cannot listen on port " + std::to_string(port) + ": Address already in use"))
      << Log();
  close(taken);
}

TEST_F(RemoteMorvex, AddsDownloadsAndRefusesThemFromOtherSites) {
  NginxServer nginx(MORVEX_TEST_SERVERS);
  const std::string files = nginx.WwwDir() + "/files/";
  // Each file gets its own random seed, so ArrivedAs can tell the four apart by content alone.
  const std::string plus = RandomBytes(300000, 1), blank = RandomBytes(1000, 2),
                    query = RandomBytes(70000, 3), evil = RandomBytes(5000, 4);
  WriteFileText(files + "a+b.bin", plus);
  WriteFileText(files + "a b.bin", blank);
  WriteFileText(files + "q.bin", query);
  WriteFileText(files + "evil.bin", evil);
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  const std::string downloads = dir.path() + "/downloads";

  // A URL with a query, sent form-encoded: the whole URL arrives, "?" included.
  std::string reply = Get("/?action=add&url=" + UrlEncoded(nginx.Url("/files/q.bin?x=1&y=%2C")));
  EXPECT_EQ(Status(reply), 302) << reply;
  EXPECT_NE(reply.find("\r\nLocation: /\r\n"), std::string::npos) << reply;
  EXPECT_TRUE(WaitFor([&] { return !ArrivedAs(downloads, query).empty(); }, 60s)) << Log();
  EXPECT_TRUE(LogHas(nginx.Url("/files/q.bin?x=1&y=%2C"))) << Log();

  // In a form body: "%2B" is a plus, "+" a blank.
  const std::string base = UrlEncoded(nginx.Url("/files/"));
  // In the body, "%2B" decodes to '+' and asks for "a+b.bin". In the next request the '+' decodes
  // to a blank and asks for "a b.bin".
  EXPECT_EQ(Status(Post("/index.html", "action=add&url=" + base + "a%2Bb.bin")), 302);
  EXPECT_EQ(Status(Post("/", "action=add&url=" + base + "a+b.bin")), 302);
  EXPECT_TRUE(WaitFor([&] { return !ArrivedAs(downloads, plus).empty(); }, 60s)) << Log();
  EXPECT_TRUE(WaitFor([&] { return !ArrivedAs(downloads, blank).empty(); }, 60s)) << Log();

  // From another site's page: refused, logged, nothing added.
  const std::string evilUrl = nginx.Url("/files/evil.bin");
  // Each header alone is enough for a 403: an Origin of another site, a Referer from another site,
  // or Sec-Fetch-Site cross-site.
  for (const char* header :
       {"Origin: http://evil.example\r\n", "Referer: http://evil.example/page.html\r\n",
        "Sec-Fetch-Site: cross-site\r\n"}) {
    reply = Get("/?action=add&url=" + UrlEncoded(evilUrl), header);
    EXPECT_EQ(Status(reply), 403) << header << reply;
  }
  EXPECT_TRUE(
      WaitFor([&] { return LogHas("REMOTE: Cross-site Request Refused From 127.0.0.1"); }, 10s));
  EXPECT_EQ(Status(Get("/")), 200);  // the page after: the refusals were not queued behind it
  // The refused URL never reaches the log, so the refusal came before the download was added.
  EXPECT_FALSE(LogHas(evilUrl)) << Log();
  EXPECT_TRUE(ArrivedAs(downloads, evil).empty());
}

TEST_F(RemoteMorvex, NothingOutsideTheThemeIsServed) {
  ASSERT_TRUE(SetPassword(kPassword));
  // The expected bodies show that index.html is served with "\r\n" after it while style.css comes
  // back byte for byte.
  MakeTheme(home, "Mine", {{"index.html", "home"}, {"style.inc", "row"}, {"style.css", "body{}"}});
  WriteFileText(dir.file("outside.txt"), "secret");
  // out.txt is a symlink inside the theme folder that points to a file outside it. It must not be
  // served even though its name sits in the theme.
  symlink(dir.file("outside.txt").c_str(), (home + "/Docs/English/Mine/out.txt").c_str());
  SetOptions({{"RemoteTheme", "Mine"}});
  Start();
  EXPECT_EQ(Body(Get("/")), "home\r\n");
  EXPECT_EQ(Body(Get("/style.css")), "body{}");
  // The list covers plain, encoded and double-encoded "..", a backslash, a NUL, the .inc parts in
  // either case, the symlink, and a missing page. Each must give 404 and never the outside file's
  // text.
  for (const char* path : {"/../outside.txt", "/%2e%2e/outside.txt", "/%2E%2E%2Foutside.txt",
                           "//etc/passwd", "/style.inc", "/STYLE.INC", "/out.txt", "/%5cstyle.css",
                           "/style.css%00", "/%252e%252e/outside.txt", "/nothing.html"}) {
    const std::string reply = Get(path);
    EXPECT_EQ(Status(reply), 404) << path << "\n" << reply;
    EXPECT_EQ(reply.find("secret"), std::string::npos) << path;
  }
}

TEST_F(RemoteMorvex, DownloadActionsAndSpeedSwitches) {
  NginxServer nginx(MORVEX_TEST_SERVERS);
  // 50 << 20 is 52,428,800 bytes, fetched from the /slow/ path so the download is still running
  // while the steps below act on it.
  WriteFileText(nginx.WwwDir() + "/files/big.bin", RandomBytes(50 << 20, 5));
  ASSERT_TRUE(SetPassword(kPassword));
  // The page shows the three speed-limit values, then one "id=status" row per download, or "none"
  // when the table is empty.
  MakeTheme(home, "Plain",
            {{"index.html",
              "%%HTTP_LIMIT_VAL%%|%%FTP_LIMIT_VAL%%|%%NNTP_LIMIT_VAL%%|"
              "%%DOWNLOADS_TABLE?NORMAL=row.inc,EMPTY=empty.inc%%"},
             {"row.inc", "%%DOWNLOAD_ID%%=%%DOWNLOAD_STATUS%%"},
             {"empty.inc", "none"}});
  SetOptions({{"RemoteTheme", "Plain"}, {"HttpSplit", "1"}});
  Start();
  EXPECT_EQ(Body(Get("/")), "Off|Off|Off|none\r\n");
  ASSERT_EQ(Status(Get("/?action=add&url=" + UrlEncoded(nginx.Url("/slow/big.bin")))), 302);
  std::string page;
  ASSERT_TRUE(
      WaitFor([&] { return (page = Body(Get("/"))).find("=active") != std::string::npos; }, 30s))
      << page;
  // Takes the text between the last '|' and the first '='. For "Off|Off|Off|17=active", rfind('|')
  // is 11 and find('=') is 14, so 2 characters from 12 give "17".
  const std::string id = page.substr(page.rfind('|') + 1, page.find('=') - page.rfind('|') - 1);
  struct {
    const char* status;
    const char* shown;
  } steps[] = {{"pause", "=paused"}, {"active", "=active"}, {"cancel", "=failed"}};
  for (const auto& step : steps) {
    EXPECT_EQ(Status(Get("/?action=download&id=" + id + "&status=" + step.status)), 302);
    EXPECT_TRUE(
        WaitFor([&] { return (page = Body(Get("/"))).find(step.shown) != std::string::npos; }, 30s))
        << step.status << ": " << page;
  }
  // An unknown id is still answered with the redirect, not an error.
  EXPECT_EQ(Status(Get("/?action=download&id=999999&status=pause")), 302);
  // Only FTP is switched on and then off again, so the page must read On|Off|On.
  for (const char* action : {"httpspeedon", "ftpspeedon", "nntpspeedon", "ftpspeedoff"}) {
    EXPECT_EQ(Status(Get(std::string("/?action=") + action)), 302) << action;
  }
  EXPECT_EQ(Body(Get("/")).rfind("On|Off|On|" + id + "=failed", 0), 0u);
  EXPECT_EQ(Status(Get("/?action=nosuch")), 302);
}

TEST_F(RemoteMorvex, RequestsBeyondTheLimitsAreRefused) {
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  const std::string auth = "Authorization: " + Basic("TurnOver", kPassword) + "\r\n";
  std::string fields;
  // 101 header fields, each of them small.
  for (int i = 0; i < 101; ++i) fields += "X-" + std::to_string(i) + ": v\r\n";
  struct {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"request line", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414},
      {"header bytes", "GET / HTTP/1.1\r\nX: " + std::string(33000, 'h') + "\r\n\r\n", 431},
      {"header fields", "GET / HTTP/1.1\r\n" + fields + "\r\n", 431},
      {"body",
       "POST / HTTP/1.1\r\n" + auth + "Content-Length: 70000\r\n\r\n" + std::string(70000, 'b'),
       413},
      {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
      {"malformed", "GARBAGE\r\n\r\n", 400},
      {"version", "GET / HTTP/3.0\r\n\r\n", 505},
      {"encoded line end", "GET /?action=x%0d%0aSet-Cookie:%20a=b HTTP/1.1\r\n" + auth + "\r\n",
       302},
  };
  for (const auto& c : cases) {
    const std::string reply = Exchange(port, c.bytes);
    EXPECT_EQ(Status(reply), c.status) << c.name << "\n" << reply.substr(0, 200);
    // No reply may carry a Set-Cookie header. For the last case, that shows the decoded CR LF did
    // not start a header line of its own.
    EXPECT_EQ(reply.find("Set-Cookie"), std::string::npos) << c.name;
  }
  EXPECT_EQ(Status(Get("/")), 200);
}

// Half a request and a wait: true when the server has answered (refused) already.
bool OpenIdle(int port, const char* from, std::vector<int>& idle) {
  int fd = Connect(port, from);
  // A refused connection counts as answered, so the callers' loops stop there.
  if (fd < 0) return true;
  // Only the request line is sent, without the blank line that ends the head, so the server keeps
  // waiting for the rest.
  SendAll(fd, "GET / HTTP/1.1\r\n");
  idle.push_back(fd);
  pollfd answered{fd, POLLIN, 0};
  // Readable within 100 ms means the server has already written, which here is a refusal, or has
  // closed.
  return poll(&answered, 1, 100) > 0;
}

TEST_F(RemoteMorvex, SlowClientsAndTooManyConnections) {
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  // One address: refused at once beyond its share of the connections.
  std::vector<int> idle;
  // Opens connections from one address until one is refused at once, 20 at most.
  for (int i = 0; i < 20 && !OpenIdle(port, "127.0.0.1", idle); ++i) {
  }
  // Four more fill the server: a sixth address is refused at once too.
  std::vector<int> others;
  for (const char* from : {"127.0.0.10", "127.0.0.11", "127.0.0.12", "127.0.0.13"}) {
    for (size_t i = 0; i < remote::kMaxConnectionsPerPeer; ++i) OpenIdle(port, from, others);
  }
  EXPECT_EQ(Status(Exchange(port, "GET / HTTP/1.1\r\n\r\n", "127.0.0.14")), 503);
  // Each one still open times out, its request head unsent; those beyond the share were
  // refused (one more when the readiness probe's connection had not yet gone).
  int timedOut = 0, refused = 0;
  for (int fd : idle) {
    // ReadAll waits up to 30 s, so the server must time out the unfinished heads with 408 within
    // that time.
    const int status = Status(ReadAll(fd));
    EXPECT_TRUE(status == 408 || status == 503) << status;
    timedOut += status == 408;
    refused += status == 503;
    close(fd);
  }
  EXPECT_GE(timedOut, static_cast<int>(remote::kMaxConnectionsPerPeer) - 1);
  EXPECT_LE(timedOut, static_cast<int>(remote::kMaxConnectionsPerPeer));
  EXPECT_GE(refused, 1);
  for (int fd : others) close(fd);
  EXPECT_TRUE(WaitFor([&] { return Status(Get("/")) == 200; }, 10s));
}

// Idle connections from one address and password guesses from another hold no one else out,
// and neither fills the log.
TEST_F(RemoteMorvex, IdleConnectionsAndGuessesLockNoOneOut) {
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) {
    if (int fd = Connect(port, "127.0.0.2"); fd >= 0) idle.push_back(fd);
  }
  const std::string guess =
      "GET / HTTP/1.1\r\nAuthorization: " + Basic("TurnOver", "guess") + "\r\n\r\n";
  std::vector<int> guesses;
  std::future<std::string> user;
  int unchallenged = 0;
  for (int i = 0; i < 60; ++i) {
    // Twenty guesses a second, the idle ones coming back, and requests without a login.
    if (int fd = Connect(port, "127.0.0.3"); fd >= 0) {
      SendAll(fd, guess);
      guesses.push_back(fd);
    }
    if (int fd = Connect(port, "127.0.0.2"); fd >= 0) idle.push_back(fd);
    for (int k = 0; k < 5; ++k) {
      unchallenged += Status(Exchange(port, "GET / HTTP/1.1\r\n\r\n", "127.0.0.5")) == 401;
    }
    // Halfway through, a correct login from a fourth address runs on its own thread while the
    // flood goes on. user.get() then waits for its reply.
    if (i == 30) {
      user = std::async(std::launch::async, [&] { return Get("/", "", "127.0.0.4"); });
    }
    std::this_thread::sleep_for(50ms);
  }
  const std::string page = user.get();
  EXPECT_EQ(Status(page), 200) << page.substr(0, 300);
  EXPECT_NE(page.find("No download."), std::string::npos);
  std::map<int, int> answers;
  for (int fd : guesses) {
    ++answers[Status(ReadAll(fd))];
    close(fd);
  }
  for (int fd : idle) close(fd);
  // Few of the guesses were checked at all; the others were refused unchecked (429, or 503 at
  // the address's share of connections).
  EXPECT_EQ(guesses.size(), 60u);
  EXPECT_GE(answers[401], 1);
  // At most 20 of the 60 guesses got as far as a password check, while more than 100 of the 300
  // requests without a login were answered with 401.
  EXPECT_LE(answers[401], 20);
  EXPECT_GT(unchallenged, 100);
  // One line per address and kind in the minute, whatever came.
  Stop();
  // Only this run's lines are counted.
  const std::string log = Log().substr(logStart);
  auto count = [&](const std::string& text) {
    int n = 0;
    // Searching again from at + 1 counts every occurrence, including ones that overlap.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("REMOTE: Bad Password From 127.0.0.3"), 1) << log;
  EXPECT_EQ(count("REMOTE: Connection Attempt on Remote From 127.0.0.5"), 1) << log;
  // 100 KiB caps the whole run's log.
  EXPECT_LT(log.size(), 100u * 1024);
}

TEST_F(RemoteMorvex, RedirectsStayOnThisServer) {
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  // Each path starts with two slashes or a slash and a backslash. A browser would read such a
  // Location as pointing to another host, so the redirect must start with a single slash.
  for (const char* path : {"//evil.example/", "/\\evil.example/", "///evil.example/"}) {
    const std::string reply = Get(std::string(path) + "?action=nosuch");
    EXPECT_EQ(Status(reply), 302) << path << "\n" << reply;
    EXPECT_NE(reply.find("\r\nLocation: /evil.example/\r\n"), std::string::npos) << path << "\n"
                                                                                 << reply;
  }
}

// A PHP page reads the values as data: a download named to run code in PHP shows as its name,
// and tags written into a PHP page are never filled in, so no value becomes PHP source.
TEST_F(RemoteMorvex, PhpPagesReadTheValuesAsData) {
  // The test stops here when php-cgi is not installed.
  ASSERT_EQ(access("/usr/bin/php-cgi", X_OK), 0) << "php-cgi is missing (Debian php-cgi)";
  ASSERT_TRUE(SetPassword(kPassword));
  // index.php reads the page values from the JSON file named in MORVEX_DATA. tags.php holds a
  // template tag inside PHP source.
  MakeTheme(home, "Php",
            {{"index.php",
              "<?php header('X-From-Php: 1');\n"
              "$m = json_decode(file_get_contents(getenv('MORVEX_DATA')), true);\n"
              "echo 'count=', $m['HTTPCOUNT'], ';', 1 + 2, \"\\n\";\n"
              "foreach ($m['DOWNLOADS_TABLE'] as $row) echo \"url=$row[DOWNLOAD_URL]\\n\"; ?>"},
             {"tags.php", "<?php echo \"[%%DOWNLOADS_TABLE?NORMAL=url.inc%%]\", 7 * 6; ?>"},
             {"list.html", "%%DOWNLOADS_TABLE?NORMAL=url.inc%%"},
             {"url.inc", "%%DOWNLOAD_URL%%"}});
  SetOptions({{"RemoteTheme", "Php"}, {"RemotePhp", "/usr/bin/php-cgi"}});
  Start();
  // The URL contains PHP's ${...} interpolation syntax. It must reach every page as plain text.
  const std::string hostile = "http://127.0.0.1:1/a{${system(chr(105).chr(100))}}.zip";
  ASSERT_EQ(Status(Get("/?action=add&url=" + UrlEncoded(hostile))), 302);
  // A template page shows it as text.
  std::string reply;
  ASSERT_TRUE(WaitFor(
      [&] {
        return (reply = Get("/list.html")).find("a{${system(chr(105).chr(100))}}.zip") !=
               std::string::npos;
      },
      30s))
      << reply << Log();
  // Tags in a PHP page stay as written: the URL never reaches PHP source.
  reply = Get("/tags.php");
  EXPECT_EQ(reply.find("uid="), std::string::npos) << reply;
  // The tag stays exactly as written while the PHP still runs, giving 42.
  EXPECT_EQ(Body(reply), "[%%DOWNLOADS_TABLE?NORMAL=url.inc%%]42") << reply;
  reply = Get("/");
  EXPECT_EQ(Status(reply), 200) << reply;
  // "3" shows PHP evaluated its own code. The url line must equal the added URL byte for byte,
  // with no output added around it. No "\r\n" follows, unlike the template pages.
  EXPECT_EQ(Body(reply), "count=1;3\nurl=" + hostile + "\n") << reply;
  EXPECT_EQ(reply.find("uid="), std::string::npos);
}

TEST_F(RemoteMorvex, PowerCommandsHeadlessActAfterTheCountdownAndSayWhyTheyFailed) {
  // A systemctl of our own first on PATH: no test may reach the real one. It refuses reboots.
  const std::string bin = dir.path() + "/bin";
  std::filesystem::create_directories(bin);
  // The script appends its arguments to systemctl.args. It fails with "Access denied" when its
  // second argument is reboot, the first being --no-ask-password.
  WriteFileText(bin + "/systemctl",
                "#!/bin/sh\necho \"$@\" >>'" + dir.file("systemctl.args") +
                    "'\ncase \"$2\" in reboot) echo 'Access denied' >&2; exit 1;; esac\n");
  chmod((bin + "/systemctl").c_str(), 0755);
  const std::string path = getenv("PATH");
  // PATH is changed only for the start, so the child inherits the fake systemctl, and is restored
  // right after.
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  setenv("PATH", path.c_str(), 1);
  for (const char* action : {"reboot", "shutdown", "hibernate"}) {
    EXPECT_EQ(Status(Post("/", std::string("action=") + action)), 302) << action;
  }
  for (const char* line : {"REMOTE: Reboot in 15 seconds", "REMOTE: Shutdown in 15 seconds",
                           "REMOTE: Hibernate in 15 seconds"}) {
    EXPECT_TRUE(WaitFor([&] { return LogHas(line); }, 10s)) << line << Log();
  }
  // The wait is longer here because the failure can only show once the 15-second countdown is
  // over.
  EXPECT_TRUE(WaitFor([&] { return LogHas("REMOTE: Reboot failed: Access denied"); }, 60s))
      << Log();
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string args = ReadFileText(dir.file("systemctl.args"));
        // Shutdown is expected to run as "poweroff".
        return args.find("--no-ask-password reboot\n") != std::string::npos &&
               args.find("--no-ask-password poweroff\n") != std::string::npos &&
               args.find("--no-ask-password hibernate\n") != std::string::npos;
      },
      30s))
      << ReadFileText(dir.file("systemctl.args"));
  // No command may be forced.
  EXPECT_EQ(ReadFileText(dir.file("systemctl.args")).find("--force"), std::string::npos);
  EXPECT_FALSE(LogHas("Shutdown failed"));
  EXPECT_EQ(Status(Get("/")), 200);
}

// After killserver the process keeps running and no longer accepts connections. TearDown still
// stops it with SIGTERM.
TEST_F(RemoteMorvex, KillServerStopsListening) {
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  EXPECT_EQ(Status(Get("/?action=killserver")), 302);
  EXPECT_TRUE(WaitFor(
      [&] {
        int fd = Connect(port);
        if (fd >= 0) close(fd);
        return fd < 0;
      },
      10s));
}

}  // namespace
