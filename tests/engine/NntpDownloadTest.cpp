/*
 * Tests the news download job against a scripted server, covering the replies a real reader server
 * never gives: a refused connection retried with waits, a refusing greeting, a body cut off
 * mid-transfer, a pooled connection reused across groups, a stale pooled connection replaced, and
 * a scan with nothing new. UseServer points the single host (Id 7) at the scripted port. SpoolFile
 * builds the path where that host's articles land. Articles builds a reply script that remembers
 * the last STAT number and how often BODY was asked for each article, so a body can differ between
 * attempts.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ClassDNntp.h"
#include "net/NntpFakeServer.h"
#include "support/SuckerFixture.h"

namespace {

// Replies INN never gives: a refused greeting, a connection dropped inside a body, and the
// exact commands a pooled connection receives.
class NntpFakeDownloadTest : public SuckerFixture {
 protected:
  // ErrorWait 0 makes each retry wait zero seconds, as the hints in the retry test show, and
  // `retries` becomes NntpRetry.
  void UseServer(int port, int retries) {
    LoadOptions(
        " <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"7\" Address=\"127.0.0.1\" Port=\"" +
        std::to_string(port) +
        "\"/>\r\n </NntpHosts>\r\n <ErrorWait>0</ErrorWait>\r\n <NntpRetry>" +
        std::to_string(retries) +
        "</NntpRetry>\r\n <NntpTimeOut>5000</NntpTimeOut>\r\n <NntpCycling>0</NntpCycling>\r\n");
  }
  // For example, group alt.test and number 2 give <home>/Spool/0/7/alt.test/2. The 7 must match
  // the host Id that UseServer loads.
  std::string SpoolFile(const std::string& group, int number) const {
    return home.path() + "/Spool/0/7/" + group + "/" + std::to_string(number);
  }
};

// Answers like a reader server with articles 1 to 3 in every group; body(n, attempt) is what
// BODY sends.
NntpFakeServer::Script Articles(std::function<std::string(int article, int attempt)> body) {
  // Both counters are shared_ptrs captured by copy. Every call of the returned script, on any
  // connection, therefore sees the same selected article and per-article BODY counts.
  auto selected = std::make_shared<int>(0);
  auto attempts = std::make_shared<std::map<int, int>>();
  return [=](const std::string& command) -> std::string {
    if (command == "MODE READER") return "200 reader\r\n";
    // Answers with 3 articles numbered 1 to 3, echoing the group name that follows the
    // six-character "Group " prefix.
    if (command.rfind("Group ", 0) == 0) return "211 3 1 3 " + command.substr(6) + "\r\n";
    // STAT picks the article that the following XOVER and BODY refer to.
    if (command.rfind("STAT ", 0) == 0) {
      *selected = std::stoi(command.substr(5));
      return "223 " + std::to_string(*selected) + " <m> status\r\n";
    }
    // The fields are tab-separated: number, subject, author, date, message id, empty references,
    // 40 bytes, 2 lines.
    if (command.rfind("XOVER ", 0) == 0)
      return "224 overview\r\n" + std::to_string(*selected) + "\tsubject " +
             std::to_string(*selected) + "\tme\tdate\t<m>\t\t40\t2\r\n.\r\n";
    // The count is raised before `body` is called, so the first BODY for an article is attempt 1.
    // The reply from `body` must carry its own terminating ".\r\n".
    if (command == "BODY") return "222 body\r\n" + body(*selected, ++(*attempts)[*selected]);
    return "500 what?\r\n";
  };
}

// NntpRetry 3 gives three attempts in all, the first and two retries. Each retry is preceded by a
// "Waiting" hint, and the job ends with one "Failed" hint.
TEST_F(NntpFakeDownloadTest, RetriesAFailingServerWithNumberedWaits) {
  int port;
  {
    // Nothing listens here any more: every connection is refused.
    FakeServer gone([](FakeConnection&) {});
    // The port is read while the server lives; the server closes at the end of the block, so later
    // connections to the port are refused.
    port = gone.Port();
  }
  UseServer(port, 3);
  std::vector<std::string> hints;
  // Empty hints are dropped so the list holds only visible messages.
  sucker->Hooks.OnHint = [&](const std::string& text) {
    if (!text.empty()) hints.push_back(text);
  };
  EXPECT_EQ(Download("news://alt.test/1"), dsFailed);
  EXPECT_EQ(error, "connection refused");
  const std::string url = "news://alt.test/1";
  EXPECT_EQ(hints,
            (std::vector<std::string>{
                "Downloading " + url, "Waiting 0 seconds before retrying " + url + " (Retry 1)",
                "Retrying (1) " + url, "Waiting 0 seconds before retrying " + url + " (Retry 2)",
                "Retrying (2) " + url, "Failed " + url}))
      << hints.size();
}

// Although five retries are allowed, a 502 greeting ends the job at once. Accepted() being 1 shows
// that no second connection was opened, and the error quotes the greeting line.
TEST_F(NntpFakeDownloadTest, ARefusingGreetingIsNotRetried) {
  NntpFakeServer server("502 you are banned\r\n", [](const std::string&) { return "500 x\r\n"; });
  UseServer(server.Port(), 5);
  EXPECT_EQ(Download("news://alt.test/1"), dsFailed);
  EXPECT_EQ(error, "Connection explicitly refused by NNTP server. (502 you are banned)");
  EXPECT_EQ(server.Accepted(), 1);
}

// Article 2's first BODY reply is cut in mid-line by the drop. The second attempt sends the whole
// body. The spooled file holds it once, without the terminating dot line, and Accepted() being 2
// shows a fresh connection was used.
TEST_F(NntpFakeDownloadTest, ABodyCutShortIsFetchedAgainFromItsStart) {
  NntpFakeServer server("200 hi\r\n", Articles([](int, int attempt) -> std::string {
                          if (attempt == 1) return "first line\r\nsecond li<drop>";
                          return "first line\r\nsecond line\r\n.\r\n";
                        }));
  UseServer(server.Port(), 3);
  EXPECT_EQ(Download("news://alt.test/2"), dsDone) << error;
  EXPECT_EQ(ReadFileText(SpoolFile("alt.test", 2)), "first line\r\nsecond line\r\n");
  EXPECT_EQ(server.Accepted(), 2);
}

// MODE READER is sent only once, so the second download reuses the first connection. Each article
// costs Group, STAT n, XOVER n-n and BODY.
TEST_F(NntpFakeDownloadTest, ThePooledConnectionGoesStraightToTheGroup) {
  NntpFakeServer server("200 hi\r\n", Articles([](int article, int) {
                          return "body " + std::to_string(article) + "\r\n.\r\n";
                        }));
  UseServer(server.Port(), 3);
  EXPECT_EQ(Download("news://alt.one/1"), dsDone) << error;
  EXPECT_EQ(Download("news://alt.two/3"), dsDone) << error;
  EXPECT_EQ(server.Accepted(), 1);
  EXPECT_EQ(server.Commands(),
            (std::vector<std::string>{"MODE READER", "Group alt.one", "STAT 1", "XOVER 1-1", "BODY",
                                      "Group alt.two", "STAT 3", "XOVER 3-3", "BODY"}));
  EXPECT_EQ(ReadFileText(SpoolFile("alt.two", 3)), "body 3\r\n");
}

// Each case must be saved by exactly one new connection: Accepted() is 2 while retries are off.
TEST_F(NntpFakeDownloadTest, AStalePooledConnectionIsReplacedAtOnce) {
  // After article 1 of alt.one, the first connection answers the next "Group" with `stale`;
  // every other answer shows articles 1 to 3 of the group.
  const struct {
    std::string name;
    // Ends in '/' for a scan, or in an article number.
    std::string next;  // an article download or a group scan
    std::string stale;
  } cases[] = {
      {"its view of the group ends before the article", "news://alt.one/3",
       "211 2 1 2 alt.one\r\n"},
      {"the server ends the session", "news://alt.one/3", "400 idle for too long\r\n<drop>"},
      {"its numbers went backwards", "news://alt.one/", "211 2 1 2 alt.one\r\n"},
      {"it shows empty a group it never showed", "news://alt.two/", "211 0 1 0 alt.two\r\n"}};
  for (const auto& c : cases) {
    // Counts MODE READER commands, that is, connections that have been opened.
    auto connections = std::make_shared<int>(0);
    auto groups = std::make_shared<int>(0);
    const NntpFakeServer::Script articles =
        Articles([](int article, int) { return "body " + std::to_string(article) + "\r\n.\r\n"; });
    NntpFakeServer server("200 hi\r\n", [&, connections, groups](const std::string& command) {
      if (command == "MODE READER") ++*connections;
      // Because of short-circuiting, `groups` counts Group commands on the first connection only.
      // Its second Group, the one for `next`, gets the stale answer.
      if (command.rfind("Group ", 0) == 0 && *connections == 1 && ++*groups == 2) return c.stale;
      // Only a scan's XOVER 1-3 is handled here; everything else goes to the Articles script.
      if (command != "XOVER 1-3") return articles(command);
      // Three records with distinct message ids, so a scan lists 3.
      std::string lines = "224 overview\r\n";
      for (int n = 1; n <= 3; ++n)
        lines +=
            std::to_string(n) + "\tsubject\tme\tdate\t<m" + std::to_string(n) + ">\t\t40\t2\r\n";
      return lines + ".\r\n";
    });
    UseServer(server.Port(), 1);  // no retry: only the replacement can save the download
    EXPECT_EQ(Download("news://alt.one/1"), dsDone) << c.name << ": " << error;
    size_t listed = 0;
    // The setup callback hooks OnHeaders to count the overview records the job hands over.
    EXPECT_EQ(Download(c.next,
                       [&](TSDownload& d) {
                         static_cast<TSDNntp&>(d).OnHeaders =
                             [&](const std::vector<TNntpOverview>& records) {
                               listed += records.size();
                             };
                       }),
              dsDone)
        << c.name << ": " << error;
    EXPECT_EQ(server.Accepted(), 2) << c.name;
    // A scan must have listed all three records; an article download must have spooled body 3.
    if (c.next.ends_with('/'))
      EXPECT_EQ(listed, 3u) << c.name;
    else
      EXPECT_EQ(ReadFileText(SpoolFile("alt.one", 3)), "body 3\r\n") << c.name;
  }
}

TEST_F(NntpFakeDownloadTest, AScanWithNothingNewAsksNoOverview) {
  NntpFakeServer server("200 hi\r\n", Articles([](int, int) { return ".\r\n"; }));
  UseServer(server.Port(), 3);
  std::vector<TNntpOverview> seen;
  EXPECT_EQ(Download("news://alt.scan/",
                     [&](TSDownload& d) {
                       auto& job = static_cast<TSDNntp&>(d);
                       // FirstWanted 4 is past the high mark 3 from the Group reply.
                       job.FirstWanted = 4;  // the group's newest is 3
                       job.OnHeaders = [&](const std::vector<TNntpOverview>& records) {
                         seen.insert(seen.end(), records.begin(), records.end());
                       };
                     }),
            dsDone);
  EXPECT_TRUE(seen.empty());
  // Nothing follows Group: no STAT and no XOVER are sent when no wanted article exists.
  EXPECT_EQ(server.Commands(), (std::vector<std::string>{"MODE READER", "Group alt.scan"}));
}

}  // namespace
