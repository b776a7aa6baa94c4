// Control characters in URLs, from outside, against the real morvex: typed ones are refused
// with the reason, escaped ones stay escaped, links a page hands over go on escaped; whatever
// reaches a server holds no line of someone else's. And what --once prints hides passwords.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "net/FtpFakeServer.h"
#include "net/NntpFakeServer.h"
#include "support/FakeServer.h"
#include "support/FtpServer.h"
#include "support/Process.h"
#include "support/ProjectSite.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Pages = std::vector<std::pair<std::string, std::string>>;

// A web server that answers from a table of paths (404 for the rest) and keeps every request
// head it received, raw.
class RecordingSite {
 public:
  explicit RecordingSite(Pages pages)
      : pages_(std::move(pages)), server_([this](FakeConnection& c) { Serve(c); }) {}
  std::string Url(const std::string& path) const { return server_.Url(path); }
  int Port() const { return server_.Port(); }
  int Accepted() const { return server_.Accepted(); }
  std::string Heads() const {
    std::lock_guard<std::mutex> guard(lock_);
    return heads_;
  }

 private:
  void Serve(FakeConnection& connection) {
    for (std::string head; !(head = connection.ReadRequest()).empty();) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        heads_ += head;
      }
      const std::string target = head.substr(4, head.find(" HTTP/") - 4);
      std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      for (const auto& [path, body] : pages_) {
        if (path == target)
          reply = "HTTP/1.1 200 OK\r\nContent-Type: " +
                  std::string(path.ends_with(".css") ? "text/css" : "text/html") +
                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      }
      if (!connection.Send(reply)) return;
    }
  }

  Pages pages_;
  mutable std::mutex lock_;
  std::string heads_;
  FakeServer server_;
};

class UrlControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    Options("");
  }
  void Options(const std::string& more) {
    WriteFileText(
        home + "/options.xml",
        "<Options Version=\"1.0\">\r\n <RetryDownload>1</RetryDownload>\r\n"
        " <ErrorWait>0</ErrorWait>\r\n <UseLog>-1</UseLog>\r\n <DetailLog>-1</DetailLog>\r\n" +
            more + "</Options>\r\n");
  }
  std::optional<int> Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home});
    ChildProcess morvex(MORVEX_BINARY, args, output);
    return morvex.wait(60s);
  }
  std::optional<int> Once(const std::string& url) { return Run({"--once", "--dir", down, url}); }
  std::string Said() const { return ReadFileText(output); }
  std::string Log() const { return ReadFileText(home + "/morvex.log"); }

  TempDir dir;
  std::string home = dir.path();
  std::string down = dir.file("down");
  std::string output = dir.file("output.txt");
};

TEST_F(UrlControlsTest, TypedLineBreaksAreRefusedBeforeAnyConnection) {
  FakeServer server(ReplyingOnce("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  const std::string port = std::to_string(server.Port());
  const std::string web = "http://127.0.0.1:" + port;
  const struct {
    std::string url;
    std::string said;
  } cases[] = {
      {web + "/x\r\nCookie: a=b",
       web + "/x%0D%0ACookie: a=b: the URL holds a control character (%0D at position " +
           std::to_string(web.size() + 3) + ")"},
      {"ftp://127.0.0.1:" + port + "/a.txt\r\nDELE b",
       "ftp://127.0.0.1:" + port + "/a.txt%0D%0ADELE b: the URL holds a control character (%0D"},
      {"news://g\r\nPOST",
       "news://g%0D%0APOST: the URL holds a control character (%0D at position 9)"},
      {web + "/x\x1b[2Jy", web + "/x%1B[2Jy: the URL holds a control character (%1B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    EXPECT_EQ(Once(c.url), 2);
    const std::string said = Said();
    EXPECT_NE(said.find("morvex: " + c.said), std::string::npos) << said;
    // Shown escaped: the terminal gets no control byte either.
    EXPECT_EQ(said.find('\r'), std::string::npos) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
  }
  EXPECT_EQ(server.Accepted(), 0);
}

TEST_F(UrlControlsTest, EscapedLineBreaksStayEscapedOnTheWire) {
  RecordingSite web(Pages{});
  EXPECT_EQ(Once(web.Url("/x%0D%0AX-Injected:yes")), 1) << Said();
  EXPECT_NE(web.Heads().find("GET /x%0D%0AX-Injected:yes HTTP/1.1\r\n"), std::string::npos)
      << web.Heads();
  EXPECT_EQ(web.Heads().find("\r\nX-Injected"), std::string::npos) << web.Heads();

  FtpServer ftp(MORVEX_TEST_SERVERS);
  WriteFileText(ftp.AnonDir() + "/b.txt", "keep");
  EXPECT_EQ(Once(ftp.Url("/a.txt%0D%0ADELE%20b.txt")), 1) << Said();
  const std::string commands = ftp.Log();
  EXPECT_NE(commands.find("a.txt%0D%0ADELE b.txt"), std::string::npos) << commands;
  EXPECT_EQ(commands.find("\"DELE"), std::string::npos) << commands;
  EXPECT_EQ(ReadFileText(ftp.AnonDir() + "/b.txt"), "keep");

  NntpFakeServer news("200 ready\r\n", [](const std::string& command) -> std::string {
    if (command == "MODE READER") return "200 reader\r\n";
    return "411 no such group\r\n";
  });
  Options(" <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" Address=\"127.0.0.1\" Port=\"" +
          std::to_string(news.Port()) + "\"/>\r\n </NntpHosts>\r\n");
  EXPECT_EQ(Once("news://alt.test%0D%0APOST/1"), 1) << Said();
  for (const std::string& command : news.Commands()) {
    EXPECT_NE(command.rfind("POST", 0), 0u) << command;
    EXPECT_EQ(command.find('\r'), std::string::npos) << command;
  }
}

// A style sheet's url() with a line break in it: the crawl asks for the escaped address, and no
// request carries a header of the page's making.
TEST_F(UrlControlsTest, CrawlEscapesALinksLineBreak) {
  RecordingSite web(Pages{{"/site/index.html", "<link rel=stylesheet href=style.css>"},
                          {"/site/style.css", "body { background: url(x.png\r\nX-Injected:yes) }"},
                          {"/site/x.png%0D%0AX-Injected:yes", "png"}});
  const std::string mpf = dir.file("site.mpf");
  WriteFileText(mpf, WebProjectFile(web.Url("/site/index.html"), dir.file("save")));
  EXPECT_EQ(Run({"--project", mpf}), 0) << Said();
  const std::string heads = web.Heads();
  EXPECT_NE(heads.find("GET /site/style.css HTTP/1.1\r\n"), std::string::npos) << heads;
  EXPECT_NE(heads.find("GET /site/x.png%0D%0AX-Injected:yes HTTP/1.1\r\n"), std::string::npos)
      << heads;
  EXPECT_EQ(heads.find("\r\nX-Injected"), std::string::npos) << heads;
}

// A project file whose start point holds a control character is refused with the reason.
TEST_F(UrlControlsTest, ProjectStartPointWithAControlCharacterIsRefused) {
  RecordingSite web(Pages{});
  const std::string mpf = dir.file("site.mpf");
  WriteFileText(mpf, WebProjectFile(web.Url("/a\x01"
                                            "b.html"),
                                    dir.file("save")));
  EXPECT_EQ(Run({"--project", mpf}), 1) << Said();
  EXPECT_NE(Said().find("the URL holds a control character (%01"), std::string::npos) << Said();
  EXPECT_EQ(web.Accepted(), 0);
}

// Passwords typed into URLs, also holding "/", "@" or ":", never show in what --once prints.
TEST_F(UrlControlsTest, OnceShowsNoPassword) {
  RecordingSite web(Pages{{"/a.bin", "content"}});
  FtpFakeServer ftp([](const std::string& command) -> FtpFakeServer::Answer {
    if (command.rfind("USER", 0) == 0) return {"331 Password please.\r\n"};
    return {"530 Login incorrect.\r\n"};
  });
  const std::string ftpPort = std::to_string(ftp.Port());
  const struct {
    std::string url;
    const char* password;
    std::string shown;
  } cases[] = {
      {"http://user:p@ss:w0rd@127.0.0.1:" + std::to_string(web.Port()) + "/a.bin", "p@ss:w0rd",
       "http://user:***@127.0.0.1:" + std::to_string(web.Port()) + "/a.bin"},
      // Kept apart from the URL of the record, which shows none.
      {"ftp://user:pa/ss@127.0.0.1:" + ftpPort + "/a.bin", "pa/ss",
       "failed ftp://127.0.0.1:" + ftpPort + "/a.bin: login refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Once(c.url);
    const std::string said = Said();
    EXPECT_NE(said.find(c.shown), std::string::npos) << said;
    EXPECT_EQ(said.find(c.password), std::string::npos) << said;
    EXPECT_EQ(Log().find(c.password), std::string::npos) << Log();
  }
}

}  // namespace
