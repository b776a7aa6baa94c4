/*
 * Drives the FTP and HTTP explorer windows against local test servers that each test fills with
 * its own files. Each test opens the main window through the fixture's Open, with option text, and
 * creates an explorer on the shared controller `sucker`. It then types a URL into PathBox and
 * calls Connect or Go. Loading runs in the background, so each step that starts a load is followed
 * by Idle, which pumps the event loop until Busy clears; downloads are awaited by pumping until
 * the controller's History reaches the expected count. The helpers read and select rows of the
 * explorer trees by one column's text, so assertions compare unordered name sets.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include <filesystem>
#include <set>

#include "engine/ClassDHttp.h"
#include "support/Bytes.h"
#include "support/FtpServer.h"
#include "support/NginxServer.h"
#include "ui/FormFtpExplorer.h"
#include "ui/FormHttpExplorer.h"
#include "ui/MainActions.h"
#include "ui/Screenshot.h"
#include "ui/SilentPort.h"
#include "ui/StatusBox.h"
#include "ui/WindowFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Collects the `column` text of each top-level row into a set, so row order and repeated names do
// not matter and nested rows are not read. Rows "..", "docs", "latest" give {"..", "docs",
// "latest"} in whatever order they are displayed.
std::set<std::string> Names(const QTreeWidget& view, int column) {
  std::set<std::string> names;
  for (int i = 0; i < view.topLevelItemCount(); ++i) {
    names.insert(view.topLevelItem(i)->text(column).toStdString());
  }
  return names;
}

// Clears the selection first, then selects each top-level row whose `column` text is in `names`. A
// name absent from the view is ignored without error, so a misspelt name shows only as a later
// assertion failing.
void SelectRows(QTreeWidget& view, int column, const std::set<std::string>& names) {
  view.clearSelection();
  for (int i = 0; i < view.topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = view.topLevelItem(i);
    if (names.count(row->text(column).toStdString())) row->setSelected(true);
  }
}

// Joins the text of each drop-down entry, each followed by a newline, so a single find() can check
// that no entry contains a string. The combo's edit text is checked separately by the caller.
std::string Items(const QComboBox& box) {
  std::string all;
  for (int i = 0; i < box.count(); ++i) all += box.itemText(i).toStdString() + "\n";
  return all;
}

// Both overloads pump the fixture's event loop until the explorer's Busy() is false, giving up
// after 30 seconds and returning false so callers can ASSERT on it.
class ExplorersTest : public WindowFixture {
 protected:
  bool Idle(TfoFtpExplorer& explorer) {
    return loop.pumpUntil([&] { return !explorer.Busy(); }, 30s);
  }
  bool Idle(TfoHttpExplorer& explorer) {
    return loop.pumpUntil([&] { return !explorer.Busy(); }, 30s);
  }
};

TEST_F(ExplorersTest, FtpExplorerWalksAnAnonymousSiteAndDownloadsByteIdenticalFiles) {
  FtpServer server(MORVEX_TEST_SERVERS);
  // The anonymous tree under /pub holds a 300,000-byte random file, a small text file, a
  // subdirectory, a symlink to that directory and one to a file. A sibling directory with no
  // permissions sits beside /pub.
  const std::string pub = server.AnonDir() + "/pub";
  fs::create_directories(pub + "/docs");
  const std::string big = RandomBytes(300'000, 7);
  WriteFileText(pub + "/a.bin", big);
  WriteFileText(pub + "/b.txt", "bee\n");
  WriteFileText(pub + "/docs/inner.txt", "inner\n");
  fs::create_directory_symlink("docs", pub + "/latest");
  fs::create_symlink("b.txt", pub + "/file.txt");
  fs::create_directories(server.AnonDir() + "/locked");
  fs::permissions(server.AnonDir() + "/locked", fs::perms::none);
  // MaxFtpFiles is set to 2, the number of files selected for download further down.
  Open("<MaxFtpFiles>2</MaxFtpFiles>\r\n");

  // Created on the heap and ended by close() at the end of the test.
  auto* explorer = new TfoFtpExplorer(*sucker);
  // Typed without a trailing slash; the location reported after connecting has one, as the check
  // below shows.
  explorer->PathBox->setEditText(QString::fromStdString(server.Url("/pub")));
  explorer->Connect();
  ASSERT_TRUE(Idle(*explorer));
  // On failure the status box text is streamed into the message, so the server's replies are
  // visible.
  ASSERT_TRUE(explorer->Connected()) << explorer->StatusBox->Text();
  EXPECT_EQ(explorer->Location(), server.Url("/pub/"));
  // "." and ".." of the listing give one ".." line; a link without a dot is a directory.
  EXPECT_EQ(Names(*explorer->DirectoryView, 0), (std::set<std::string>{"..", "docs", "latest"}));
  // The set ignores order, so this line separately requires ".." to be the first row.
  EXPECT_EQ(explorer->DirectoryView->topLevelItem(0)->text(0), "..");
  EXPECT_EQ(Names(*explorer->FileView, 0), (std::set<std::string>{"a.bin", "b.txt", "file.txt"}));
  // The status box holds a running log; "LIST RECEIVED" only has to appear somewhere in it.
  EXPECT_NE(explorer->StatusBox->Text().find("LIST RECEIVED"), std::string::npos);

  // Pressing Connect on the place shown only beeps.
  explorer->Connect();
  // Busy is checked without pumping, so Connect must have started no work at all.
  EXPECT_FALSE(explorer->Busy());

  // Opening the directory symlink moves into latest/ and lists its target's file, inner.txt.
  explorer->OpenDirectory("latest");
  ASSERT_TRUE(Idle(*explorer));
  EXPECT_EQ(explorer->Location(), server.Url("/pub/latest/"));
  EXPECT_EQ(Names(*explorer->FileView, 0), (std::set<std::string>{"inner.txt"}));
  explorer->UpLevel();
  ASSERT_TRUE(Idle(*explorer));
  EXPECT_EQ(explorer->Location(), server.Url("/pub/"));
  explorer->UpLevel();
  ASSERT_TRUE(Idle(*explorer));
  EXPECT_EQ(explorer->Location(), server.Url("/"));
  // A third UpLevel at the root still completes, so Idle returns true, and the location stays at
  // the root.
  explorer->UpLevel();
  ASSERT_TRUE(Idle(*explorer));
  EXPECT_EQ(explorer->Location(), server.Url("/"));

  // Same server: a move, not a new connection.
  explorer->PathBox->setEditText(QString::fromStdString(server.Url("/pub/")));
  explorer->Connect();
  ASSERT_TRUE(Idle(*explorer));
  // file.txt is the symlink to b.txt, so its download must hold b.txt's content.
  SelectRows(*explorer->FileView, 0, {"a.bin", "file.txt"});
  // Selecting rows alone is enough to enable the download command.
  EXPECT_TRUE(explorer->actDownload->isEnabled());
  explorer->DownloadSelected();
  // Downloads run through the controller, so completion shows as two History entries; the 60
  // seconds covers the larger file.
  ASSERT_TRUE(loop.pumpUntil([&] { return sucker->History.Count() == 2; }, 60s));
  // Byte-for-byte comparison of the random 300,000 bytes written above.
  EXPECT_EQ(ReadFileText(DownloadDir() + "a.bin"), big);
  EXPECT_EQ(ReadFileText(DownloadDir() + "file.txt"), "bee\n");
  explorer->close();
}

// Asking for a directory whose permissions are none still ends connected: the explorer falls back
// to the root, and the server's 550 reply stays in the status log.
TEST_F(ExplorersTest, FtpExplorerFallsBackToTheRootOfARefusedDirectory) {
  FtpServer server(MORVEX_TEST_SERVERS);
  fs::create_directories(server.AnonDir() + "/locked");
  fs::permissions(server.AnonDir() + "/locked", fs::perms::none);
  Open();
  auto* explorer = new TfoFtpExplorer(*sucker);
  explorer->PathBox->setEditText(QString::fromStdString(server.Url("/locked/")));
  explorer->Connect();
  ASSERT_TRUE(Idle(*explorer));
  ASSERT_TRUE(explorer->Connected()) << explorer->StatusBox->Text();
  EXPECT_EQ(explorer->Location(), server.Url("/"));
  EXPECT_NE(explorer->StatusBox->Text().find("550"), std::string::npos);
  // The test creates no file in the anonymous root, so hello.txt is what the server starts with.
  EXPECT_EQ(Names(*explorer->FileView, 0), (std::set<std::string>{"hello.txt"}));
  explorer->close();
}

// UserUrl carries the login. The shown location keeps only the user name, and the password must
// appear in neither the status log, the PathBox entries nor its edit text.
TEST_F(ExplorersTest, FtpExplorerLogsInAsAUserWithoutShowingThePassword) {
  FtpServer server(MORVEX_TEST_SERVERS);
  WriteFileText(server.HomeDir() + "/mine.txt", "mine\n");
  Open("<MaxFtpFiles>1</MaxFtpFiles>\r\n");
  auto* explorer = new TfoFtpExplorer(*sucker);
  explorer->PathBox->setEditText(QString::fromStdString(server.UserUrl("/")));
  explorer->Connect();
  ASSERT_TRUE(Idle(*explorer));
  ASSERT_TRUE(explorer->Connected()) << explorer->StatusBox->Text();
  const std::string port = std::to_string(server.Port());
  EXPECT_EQ(explorer->Location(), "ftp://" + server.User() + "@127.0.0.1:" + port + "/");
  EXPECT_EQ(Names(*explorer->FileView, 0).count("mine.txt"), 1u);
  for (const std::string& shown : {explorer->StatusBox->Text(), Items(*explorer->PathBox),
                                   explorer->PathBox->currentText().toStdString()}) {
    EXPECT_EQ(shown.find(server.Password()), std::string::npos) << shown;
  }

  // The favourite keeps the login, and brings it back after a disconnection.
  explorer->AskFavoriteName = [](const QString& proposal) { return proposal + "!"; };
  explorer->AddToFavorites();
  // The favourite is read back from the controller's FtpBrowser store, not from the explorer.
  const std::vector<TFavorite> stored = TFavorites(sucker->FtpBrowser).List();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Name, "127.0.0!");
  EXPECT_EQ(stored[0].Username, server.User());
  EXPECT_EQ(stored[0].Password, server.Password());
  // After Disconnect, choosing the stored favourite must reconnect with its saved user and
  // password.
  explorer->Disconnect();
  EXPECT_FALSE(explorer->Connected());
  explorer->ChooseFavorite(stored[0]);
  ASSERT_TRUE(Idle(*explorer));
  ASSERT_TRUE(explorer->Connected()) << explorer->StatusBox->Text();

  SelectRows(*explorer->FileView, 0, {"mine.txt"});
  explorer->DownloadSelected();
  // With MaxFtpFiles at 1, the single selected file is awaited as one History entry.
  ASSERT_TRUE(loop.pumpUntil([&] { return sucker->History.Count() == 1; }, 60s));
  EXPECT_EQ(ReadFileText(DownloadDir() + "mine.txt"), "mine\n");
  explorer->close();
}

// For an anonymous URL the stored favourite carries no login: both Username and Password test
// false.
TEST_F(ExplorersTest, FtpExplorerStoresNoLoginForAnAnonymousFavourite) {
  FtpServer server(MORVEX_TEST_SERVERS);
  Open();
  auto* explorer = new TfoFtpExplorer(*sucker);
  explorer->PathBox->setEditText(QString::fromStdString(server.Url("/")));
  explorer->Connect();
  ASSERT_TRUE(Idle(*explorer));
  explorer->AskFavoriteName = [](const QString&) { return QString("Local"); };
  explorer->AddToFavorites();
  const std::vector<TFavorite> stored = TFavorites(sucker->FtpBrowser).List();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_FALSE(stored[0].Username);
  EXPECT_FALSE(stored[0].Password);
  explorer->close();
}

TEST_F(ExplorersTest, FtpDisconnectCutsAWaitingConnectionAtOnce) {
  FtpServer server(MORVEX_TEST_SERVERS);
  SilentPort silent;
  // Only the disconnection can end the wait for the greeting.
  Open("<FtpTimeOut>600000</FtpTimeOut>\r\n");
  auto* explorer = new TfoFtpExplorer(*sucker);
  explorer->PathBox->setEditText(QString("ftp://127.0.0.1:%1/").arg(silent.Port()));
  explorer->Connect();
  // Connect returns at once with the explorer busy waiting for the server.
  EXPECT_TRUE(explorer->Busy());
  // Pumps for 200 ms with a condition that never holds, so the connection attempt gets under way
  // before it is cut.
  loop.pumpUntil([] { return false; }, 200ms);
  EXPECT_TRUE(explorer->actDisconnect->isEnabled());
  // Disconnect must act synchronously. Right after the call Busy is false, the explorer is not
  // connected and the path box is editable again, with no pumping.
  explorer->Disconnect();
  EXPECT_FALSE(explorer->Busy());
  EXPECT_FALSE(explorer->Connected());
  EXPECT_TRUE(explorer->PathBox->isEnabled());

  // The same explorer then connects normally, so the cut attempt left nothing that blocks a new
  // one.
  explorer->PathBox->setEditText(QString::fromStdString(server.Url("/")));
  explorer->Connect();
  ASSERT_TRUE(Idle(*explorer));
  EXPECT_TRUE(explorer->Connected()) << explorer->StatusBox->Text();
  explorer->close();
}

TEST_F(ExplorersTest, HttpExplorerListsAPagesFilesAfterARedirect) {
  NginxServer nginx(MORVEX_TEST_SERVERS);
  const std::string dir = nginx.WwwDir() + "/files/explore";
  fs::create_directories(dir + "/sub");
  // The page links a.zip twice with different case, a file in sub/, the site root and a mailto
  // link. The expected set holds only a.zip and b.txt, so neither "A.ZIP", the root nor the mail
  // address shows under its own name.
  WriteFileText(dir + "/index.html",
                "<html><body><a href=\"a.zip\">a</a> <a href=\"A.ZIP\">same</a>"
                "<a href=\"sub/b.txt\">b</a> <a href=\"/\">home</a>"
                "<a href=\"mailto:me@example.org\">me</a></body></html>\n");
  const std::string zip = RandomBytes(200'000, 3);
  WriteFileText(dir + "/a.zip", zip);
  WriteFileText(dir + "/sub/b.txt", "b\n");
  Open("<MaxWebFiles>2</MaxWebFiles>\r\n");

  auto* explorer = new TfoHttpExplorer(*sucker);
  // No slash at the end: nginx redirects to the directory, whose index is the page.
  const std::string typed = nginx.Url("/files/explore");
  explorer->PathBox->setEditText(QString::fromStdString(typed.substr(7)));
  explorer->Go();
  ASSERT_TRUE(Idle(*explorer));
  // The page reached after the redirect, the typed URL plus "/", becomes both the current page and
  // the path box text.
  EXPECT_EQ(explorer->CurrentPage(), typed + "/");
  EXPECT_EQ(explorer->PathBox->currentText().toStdString(), typed + "/");
  // File names are read from column 1 of FileList.
  EXPECT_EQ(Names(*explorer->FileList, 1), (std::set<std::string>{"a.zip", "b.txt"}));
  EXPECT_TRUE(explorer->actUpLevel->isEnabled());

  SelectRows(*explorer->FileList, 1, {"a.zip", "b.txt"});
  explorer->DownloadSelected();
  // Counts queued HTTP downloads whose Referer is the listed page; the dynamic_cast skips
  // downloads of other types. Both selected files must carry it, hence 2.
  int referers = 0;
  sucker->ForEachDownload([&](TSDownload& d) {
    if (auto* http = dynamic_cast<TSDHttp*>(&d)) referers += http->Referer == typed + "/";
  });
  EXPECT_EQ(referers, 2);
  ASSERT_TRUE(loop.pumpUntil([&] { return sucker->History.Count() == 2; }, 60s));
  EXPECT_EQ(ReadFileText(DownloadDir() + "a.zip"), zip);

  // Up one level lists the parent, the autoindex of /files/.
  explorer->UpLevel();
  ASSERT_TRUE(Idle(*explorer));
  EXPECT_EQ(explorer->CurrentPage(), nginx.Url("/files/"));
  // UpLevel records the page it left, so Back is enabled and returns to the first listing.
  EXPECT_TRUE(explorer->actBack->isEnabled());
  explorer->Back();
  ASSERT_TRUE(Idle(*explorer));
  EXPECT_EQ(Names(*explorer->FileList, 1), (std::set<std::string>{"a.zip", "b.txt"}));
  explorer->close();
}

TEST_F(ExplorersTest, HttpExplorerAbortEndsALoadAndAFailureSaysWhy) {
  NginxServer nginx(MORVEX_TEST_SERVERS);
  SilentPort silent;
  Open("<HttpTimeOut>600000</HttpTimeOut>\r\n");
  auto* explorer = new TfoHttpExplorer(*sucker);
  explorer->PathBox->setEditText(QString("http://127.0.0.1:%1/page.html").arg(silent.Port()));
  // Abort is enabled while the load waits on the silent port.
  explorer->Go();
  EXPECT_TRUE(explorer->actAbort->isEnabled());
  // Like FTP Disconnect, Abort takes effect without pumping: not busy, abort disabled, path box
  // editable.
  explorer->Abort();
  EXPECT_FALSE(explorer->Busy());
  EXPECT_FALSE(explorer->actAbort->isEnabled());
  EXPECT_TRUE(explorer->PathBox->isEnabled());

  // The status text for /loop must mention redirections, and the file list must stay empty.
  explorer->PathBox->setEditText(QString::fromStdString(nginx.Url("/loop")));
  explorer->Go();
  ASSERT_TRUE(Idle(*explorer));
  EXPECT_NE(explorer->StatusText->text().toStdString().find("redirections"), std::string::npos)
      << explorer->StatusText->text().toStdString();
  EXPECT_EQ(explorer->FileList->topLevelItemCount(), 0);
  explorer->close();
}

TEST_F(ExplorersTest, MainWindowCommandsOpenANewWindowEachTime) {
  Open();
  const struct {
    QAction* command;
    const char* name;
  } cases[] = {{window->Actions().FtpExplorer, "foFtpExplorer"},
               {window->Actions().HttpExplorer, "foHttpExplorer"},
               {window->Actions().Search, "foSearch"}};
  // Each command triggered twice must leave two separate top-level windows with its object name
  // among the main window's children. They are closed before the next case so counts do not carry
  // over.
  for (const auto& c : cases) {
    c.command->trigger();
    c.command->trigger();
    QList<QWidget*> opened = window->findChildren<QWidget*>(c.name);
    EXPECT_EQ(opened.size(), 2) << c.name;
    for (QWidget* each : opened) {
      EXPECT_TRUE(each->isWindow()) << c.name;
      each->close();
    }
  }
}

// ftp-explorer.png and http-explorer.png of the README.
TEST_F(ExplorersTest, Screenshots) {
  FtpServer server(MORVEX_TEST_SERVERS);
  const std::string pub = server.AnonDir() + "/pub";
  for (const char* dir : {"/docs", "/linux", "/tools"}) fs::create_directories(pub + dir);
  WriteFileText(pub + "/README.txt", "read me\n");
  WriteFileText(pub + "/release-2.4.tar.gz", RandomBytes(180'000, 1));
  WriteFileText(pub + "/checksums.sha256", "0000  release-2.4.tar.gz\n");
  NginxServer nginx(MORVEX_TEST_SERVERS);
  const std::string dir = nginx.WwwDir() + "/files/downloads";
  fs::create_directories(dir);
  WriteFileText(dir + "/index.html",
                "<a href=\"setup-1.0.exe\">a</a><a href=\"manual.pdf\">b</a>"
                "<a href=\"sources.tar.xz\">c</a><a href=\"screenshot.png\">d</a>"
                "<a href=\"notes.txt\">e</a>\n");
  Open();

  auto* ftp = new TfoFtpExplorer(*sucker);
  ftp->PathBox->setEditText(QString::fromStdString(server.Url("/pub/")));
  ftp->Connect();
  ASSERT_TRUE(Idle(*ftp));
  // A fixed size is set before each capture.
  ftp->resize(760, 480);
  // The image is written under the fixture's home directory.
  SaveScreenshot(*ftp, home.path(), "ftp-explorer.png");
  ftp->close();

  auto* http = new TfoHttpExplorer(*sucker);
  http->PathBox->setEditText(QString::fromStdString(nginx.Url("/files/downloads/")));
  http->Go();
  ASSERT_TRUE(Idle(*http));
  http->resize(720, 420);
  SaveScreenshot(*http, home.path(), "http-explorer.png");
  http->close();
}

}  // namespace
