/*
 * Integration tests of the NNTP explorer window, run against a shared local INN server, a fake
 * server that answers slowly, and a port that never answers. Each test opens the program with a
 * configuration and gets its explorer through Explorer, so error boxes are collected in errors
 * rather than shown. It then sets a group, refreshes, and pumps the event loop until Busy turns
 * false before it reads the shown rows, the TBrowserRow records and the status. The tests cover
 * grouping of split posts, sorting and checking, downloading the found parts of a split binary,
 * slow overviews, server errors and closing during a listing.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/ClassDNntp.h"
#include "history/ClassHistory.h"
#include "net/NntpFakeServer.h"
#include "support/Bytes.h"
#include "support/InnServer.h"
#include "support/YencEncoder.h"
#include "ui/FormNntpExplorer.h"
#include "ui/Screenshot.h"
#include "ui/SilentPort.h"
#include "ui/WindowFixture.h"

namespace {

using namespace std::chrono_literals;

// One INN for the whole program: starting it costs a second.
const InnServer& Inn() {
  // A function-local static, so it is built on the first call and shared by every test. Each test
  // therefore creates groups under names no other test uses.
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

// Builds a server record with Id 1 on the loopback address; user and pass are passed through as
// given.
TNewsServer Server(int port, const std::string& user = "", const std::string& pass = "") {
  TNewsServer server;
  server.Id = "1";
  server.Address = "127.0.0.1";
  server.Port = port;
  server.User = user;
  server.Pass = pass;
  return server;
}

// The rows as the list shows them: "name|parts|author", top to bottom.
std::vector<std::string> Shown(const QTreeWidget& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = list.topLevelItem(i);
    // Columns 2 and 3 are left out, so comparisons with these strings ignore them.
    rows.push_back(row->text(0).toStdString() + "|" + row->text(1).toStdString() + "|" +
                   row->text(4).toStdString());
  }
  return rows;
}

class NntpExplorerTest : public WindowFixture {
 protected:
  void OpenWithServer(int port, int maxNews = 0) {
    // MaxNntpFiles comes from maxNews. Only the download test passes a nonzero value (3), which
    // lets its queued downloads reach the history. ErrorWait is 0 so a retry does not wait.
    Open("<MaxWebFiles>0</MaxWebFiles>\r\n<MaxFtpFiles>0</MaxFtpFiles>\r\n<MaxNntpFiles>" +
         std::to_string(maxNews) +
         "</MaxNntpFiles>\r\n<NntpHosts MaxId=\"1\"><Host Id=\"1\" Address=\"127.0.0.1\" "
         "Port=\"" +
         std::to_string(port) + "\"/></NntpHosts>\r\n<ErrorWait>0</ErrorWait>\r\n");
  }
  // An explorer of the main window whose messages boxes are kept for the test.
  TfoNntpExplorer* Explorer() {
    TfoNntpExplorer* explorer = window->OpenNntpExplorer();
    // Each failure message is recorded instead of being shown; FailuresShowTheServersReply expects
    // exactly one per failed listing.
    explorer->ShowError = [this](const QString& text) { errors.push_back(text.toStdString()); };
    return explorer;
  }
  bool List(TfoNntpExplorer& explorer, const TNewsServer& server, const std::string& group) {
    explorer.SetGroup(server, group);
    explorer.Refresh();
    // Returns false if the explorer is still busy after 30 seconds, and callers assert on that.
    return loop.pumpUntil([&] { return !explorer.Busy(); }, 30s);
  }

  std::vector<std::string> errors;
};

TEST_F(NntpExplorerTest, EveryMessageIsListedAndPartsGatherInOneRow) {
  const InnServer& inn = Inn();
  inn.NewGroup("test.browse25");
  for (int i = 1; i <= 25; ++i)
    inn.Post("test.browse25", "message " + std::to_string(i), {"body"}, nullptr,
             "tester" + std::to_string(i) + "@test.invalid (Tester " + std::to_string(i) + ")");
  inn.NewGroup("test.browseparts");
  // x is posted with both of its 2 parts; y is posted with only part 1 of 3.
  inn.Post("test.browseparts", "x (1/2)", {"first half"});
  inn.Post("test.browseparts", "x (2/2)", {"second half", "longer"});
  inn.Post("test.browseparts", "y (1/3)", {"alone"});
  OpenWithServer(inn.Port());
  TfoNntpExplorer* explorer = Explorer();
  explorer->show();

  // "Select Group..." lists what the dialog chose.
  explorer->AskGroup = [&] { return TChosenGroup{Server(inn.Port()), "test.browse25"}; };
  explorer->actSelectGroup->trigger();
  EXPECT_TRUE(explorer->actRefresh->isEnabled());
  ASSERT_TRUE(loop.pumpUntil([&] { return !explorer->Busy(); }, 30s));
  EXPECT_EQ(explorer->Group(), "test.browse25");
  EXPECT_TRUE(explorer->LastError().empty()) << explorer->LastError();
  ASSERT_EQ(explorer->MessageList->topLevelItemCount(), 25);
  EXPECT_EQ(Shown(*explorer->MessageList).front(), "message 1|1/1|tester1@test.invalid");
  EXPECT_EQ(Shown(*explorer->MessageList).back(), "message 25|1/1|tester25@test.invalid");
  EXPECT_NE(explorer->StatusText->text().indexOf("(100%)"), -1)
      << explorer->StatusText->text().toStdString();

  ASSERT_TRUE(List(*explorer, Server(inn.Port()), "test.browseparts"));
  // Parts of one subject gather in one row whose parts column gives found/total, here 2/2 for x
  // and 1/3 for y.
  EXPECT_EQ(Shown(*explorer->MessageList),
            (std::vector<std::string>{"x|2/2|tester@test.invalid", "y|1/3|tester@test.invalid"}));
  const std::vector<TBrowserRow>& rows = explorer->Browser().Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].Complete());
  EXPECT_FALSE(rows[1].Complete());
  // Only the complete row carries an icon in the parts column.
  EXPECT_FALSE(explorer->Item(0)->icon(1).isNull());
  EXPECT_TRUE(explorer->Item(1)->icon(1).isNull());
  // The size is the sum of both parts' estimates: three quarters of each article's bytes.
  int64_t sum = 0;
  // The expected size is rebuilt from the server's own overview. The loop splits the reply at each
  // CRLF, parses each line, and adds EstimatedSize for subjects beginning "x (". Status lines and
  // the final dot are parsed too, but none of them match that prefix.
  const std::string reply = inn.Converse({"GROUP test.browseparts", "XOVER 1-3"});
  for (size_t at = 0, end; (end = reply.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const TNntpOverview line = TNntpOverview::Parse(reply.substr(at, end - at));
    if (line.Subject.rfind("x (", 0) == 0) sum += TGroupBrowser::EstimatedSize(line);
  }
  // Guards against a zero sum, which would make the next comparison pass without proving anything.
  EXPECT_GT(sum, 0);
  EXPECT_EQ(rows[0].Size, sum);

  // Clicking a column sorts by it, again reverses; the checks follow the rows.
  explorer->SortBy(1);
  // The first call puts x on top and the second reverses the order, bringing y up.
  EXPECT_EQ(Shown(*explorer->MessageList).front(), "x|2/2|tester@test.invalid");
  explorer->SortBy(1);
  EXPECT_EQ(Shown(*explorer->MessageList).front(), "y|1/3|tester@test.invalid");
  explorer->MessageList->topLevelItem(0)->setSelected(true);
  // y is now the top row on screen, but rows keeps its own order (x then y), so rows[1] is the one
  // checked. The check follows the data, not the displayed position.
  explorer->CheckSelected();
  EXPECT_FALSE(rows[0].Checked);
  EXPECT_TRUE(rows[1].Checked);
  explorer->actCheckAll->trigger();
  EXPECT_TRUE(rows[0].Checked && rows[1].Checked);
  EXPECT_EQ(explorer->Item(0)->checkState(0), Qt::Checked);
  explorer->actCheckNone->trigger();
  EXPECT_FALSE(rows[0].Checked || rows[1].Checked);
  // Ticking an item on screen writes through to its row's Checked.
  explorer->Item(0)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(rows[0].Checked);
  EXPECT_TRUE(errors.empty());
  explorer->close();
}

// The picture of the README: a group of posts, some whole and some missing parts.
TEST_F(NntpExplorerTest, Screenshot) {
  const InnServer& inn = Inn();
  inn.NewGroup("alt.binaries.pictures.test");
  const std::string group = "alt.binaries.pictures.test";
  const struct {
    const char* name;
    int count;
    std::vector<int> parts;
    const char* from;
  } posts[] = {
      {"Lighthouse at dawn - lighthouse.jpg yEnc", 3, {1, 2, 3}, "Ann <ann@example.org>"},
      {"[holiday] beach-2026.rar yEnc", 8, {1, 2, 3, 4, 5, 6, 8}, "bob@example.net (Bob)"},
      {"Mountain panorama - panorama.png yEnc", 4, {1, 2, 3, 4}, "Cleo <cleo@example.com>"},
      {"Old map scans - maps.zip yEnc", 5, {1, 3, 5}, "dan@example.org (Dan)"},
      {"Weekly index - index.txt", 1, {1}, "Index Bot <index@example.org>"},
  };
  for (const auto& post : posts) {
    for (int part : post.parts) {
      // Single-part posts keep the bare subject; the others get " (part/count)" appended, for
      // example " (2/8)".
      const std::string subject = post.count == 1
                                      ? post.name
                                      : std::string(post.name) + " (" + std::to_string(part) + "/" +
                                            std::to_string(post.count) + ")";
      // Part n has 40 + n lines of 60 characters, so each part differs in size.
      inn.Post(group, subject, std::vector<std::string>(40 + part, std::string(60, 'x')), nullptr,
               post.from);
    }
  }
  OpenWithServer(inn.Port());
  TfoNntpExplorer* explorer = Explorer();
  explorer->resize(860, 300);
  ASSERT_TRUE(List(*explorer, Server(inn.Port()), group));
  ASSERT_EQ(explorer->MessageList->topLevelItemCount(), 5);
  explorer->SortBy(0);
  explorer->Item(1)->setCheckState(0, Qt::Checked);
  explorer->Item(2)->setCheckState(0, Qt::Checked);
  explorer->MessageList->resizeColumnToContents(0);
  // The picture is written to the fixture's home path under the given name.
  SaveScreenshot(*explorer, home.path(), "nntp-explorer.png");
  explorer->close();
}

// Parts 1, 2 and 4 of five: three downloads numbered 1 to 3, decoded into one file whose
// missing part stays a hole, marked incomplete.
TEST_F(NntpExplorerTest, ThreeOfFivePartsBecomeAnIncompleteFile) {
  const InnServer& inn = Inn();
  inn.NewGroup("test.browsebin");
  const std::string data = RandomBytes(50000, 11);
  for (int part : {1, 2, 4}) {
    // Part n covers bytes (n-1)*10000 up to n*10000 of the 50000. Parts 3 and 5 are never posted.
    const uint64_t begin = (part - 1) * 10000;
    inn.Post("test.browsebin", "holiday.bin yEnc (" + std::to_string(part) + "/5)",
             YencArticle("holiday.bin", data, part, 5, begin, begin + 10000));
  }
  OpenWithServer(inn.Port(), 3);
  TfoNntpExplorer* explorer = Explorer();
  ASSERT_TRUE(List(*explorer, Server(inn.Port()), "test.browsebin"));
  ASSERT_EQ(Shown(*explorer->MessageList),
            (std::vector<std::string>{"holiday.bin yEnc|3/5|tester@test.invalid"}));
  explorer->actCheckAll->trigger();
  // After the download, the row is unchecked, the main window shows the NNTP list, and the action
  // stays enabled.
  explorer->actDownload->trigger();
  EXPECT_TRUE(explorer->actDownload->isEnabled());
  EXPECT_EQ(window->CurrentPage(), &window->NntpList());
  EXPECT_FALSE(explorer->Browser().Rows()[0].Checked);
  std::set<std::string> names;
  for (int i = 0; i < sucker->NntpScheduler.Downloads.Count(); ++i) {
    auto& news = static_cast<TSDNntp&>(sucker->NntpScheduler.Downloads.Item(i));
    names.insert(news.Name);
    EXPECT_EQ(news.Server, "127.0.0.1");
    EXPECT_GT(news.ArticleNumber, 0);
    EXPECT_EQ(news.Url, "news://test.browsebin/" + std::to_string(news.ArticleNumber));
  }
  // The three found parts are renumbered 1/3 to 3/3 rather than keeping 1, 2 and 4 of 5.
  EXPECT_EQ(names, (std::set<std::string>{"holiday.bin yEnc (1/3)", "holiday.bin yEnc (2/3)",
                                          "holiday.bin yEnc (3/3)"}));

  ASSERT_TRUE(loop.pumpUntil([&] { return sucker->History.Count() > 0; }, 60s))
      << ReadFileText(home.file("morvex.log"));
  const TSHistoryItem& entry = sucker->History.Items(0);
  EXPECT_NE(entry.Filename.find("holiday.incomplete.bin"), std::string::npos) << entry.Filename;
  EXPECT_EQ(entry.Status, 6);
  const std::string decoded = ReadFileText(entry.Filename);
  // The file must reach at least 40000 bytes, because part 5 was never posted.
  ASSERT_GE(decoded.size(), 40000u);
  EXPECT_TRUE(SameBytes(decoded.substr(0, 20000), data.substr(0, 20000)));
  // Bytes 20000 to 30000 belong to the missing part 3 and must stay zero, between parts 1–2 and
  // part 4.
  EXPECT_EQ(decoded.substr(20000, 10000), std::string(10000, '\0'));
  EXPECT_TRUE(SameBytes(decoded.substr(30000, 10000), data.substr(30000, 10000)));
  // The names stay the ones the explorer gave.
  for (int i = 0; i < sucker->NntpScheduler.Downloads.Count(); ++i)
    EXPECT_NE(sucker->NntpScheduler.Downloads.Item(i).Name.find("/3)"), std::string::npos);
  explorer->close();
}

// A group far larger than the test's INN can hold, whose overview is slower than NntpTimeOut
// (no real server is made that slow on demand): every message is asked for and waited for.
TEST_F(NntpExplorerTest, AWholeGroupIsListedHoweverLongItTakes) {
  const std::string group = "alt.large";
  // The fake server answers MODE READER and a GROUP of 250001 articles, matching the command text
  // exactly as written. It sleeps 1.5 s before each XOVER reply, longer than the 1000 ms
  // NntpTimeOut set below, and answers anything else with 500.
  NntpFakeServer server("200 hi\r\n", [&](const std::string& command) -> std::string {
    if (command == "MODE READER") return "200 reader\r\n";
    if (command == "Group " + group) return "211 250001 1 250001 " + group + "\r\n";
    if (command.rfind("XOVER ", 0) != 0) return "500 what?\r\n";
    std::this_thread::sleep_for(1500ms);
    return "224 overview\r\n1\tfirst\ta@b.example\t\t<1@b>\t\t40\t2\r\n"
           "250001\tlast\ta@b.example\t\t<2@b>\t\t40\t2\r\n.\r\n";
  });
  Open("<NntpTimeOut>1000</NntpTimeOut>\r\n");
  TfoNntpExplorer* explorer = Explorer();
  // The listing must still end without an error even though the overview arrives after the
  // timeout.
  ASSERT_TRUE(List(*explorer, Server(server.Port()), group));
  EXPECT_EQ(explorer->LastError(), "");
  const std::vector<std::string> commands = server.Commands();
  // The whole range must be asked for in one XOVER request, 1-250001.
  EXPECT_NE(std::find(commands.begin(), commands.end(), "XOVER 1-250001"), commands.end());
  // The fake reply holds only two overview lines, so two rows are expected.
  EXPECT_EQ(explorer->MessageList->topLevelItemCount(), 2);
  explorer->close();
}

// A failed listing shows the server's reply, not an empty group.
TEST_F(NntpExplorerTest, FailuresShowTheServersReply) {
  const InnServer& inn = Inn();
  OpenWithServer(inn.Port());
  const struct {
    TNewsServer server;
    const char* group;
    const char* reply;  // how the shown error begins
  } cases[] = {
      {Server(inn.Port()), "test.nosuchgroup", "411 "},
      {Server(inn.AuthPort(), inn.User(), "wrong"), "test.text", "481 "},
  };
  for (const auto& c : cases) {
    errors.clear();
    TfoNntpExplorer* explorer = Explorer();
    ASSERT_TRUE(List(*explorer, c.server, c.group));
    // rfind with position 0 matches only at the start, so this checks that the error begins with
    // the expected code.
    EXPECT_EQ(explorer->LastError().rfind(c.reply, 0), 0u) << explorer->LastError();
    ASSERT_EQ(errors.size(), 1u) << c.group;
    EXPECT_EQ(errors[0], explorer->LastError());
    EXPECT_EQ(explorer->StatusText->text().toStdString(), explorer->LastError());
    EXPECT_EQ(explorer->MessageList->topLevelItemCount(), 0);
    explorer->close();
  }
}

// A listing that waits on the server neither holds the window nor outlives it.
TEST_F(NntpExplorerTest, ClosingWhileListingEndsAtOnce) {
  SilentPort silent;
  // A 600000 ms timeout means the listing cannot end by timing out during the test.
  Open("<NntpTimeOut>600000</NntpTimeOut>\r\n");
  QPointer<TfoNntpExplorer> explorer = Explorer();
  explorer->show();
  explorer->SetGroup(Server(silent.Port()), "test.text");
  explorer->Refresh();
  // The 200 ms pump lets the worker connect and start waiting on the silent port.
  loop.pumpUntil([] { return false; }, 200ms);
  EXPECT_TRUE(explorer->Busy());
  EXPECT_TRUE(explorer->close());
  // Close must return true and leave the explorer not busy right away, without waiting on the
  // server.
  EXPECT_FALSE(explorer->Busy());
  // The window goes with its worker joined.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(explorer.isNull());
  // Closing during a listing must not show any error.
  EXPECT_TRUE(errors.empty());
}

}  // namespace
