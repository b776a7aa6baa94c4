/*
 * Runs the window against a local nginx server and a stub browser. SetUp writes an xdg-open script
 * first on PATH, a news page on the server and a vendor table in the home folder, then opens the
 * window. Opened waits for the stub's record of the address it got, and News waits for the news
 * page to finish loading. The tests check that news is fetched lazily with the language and
 * version, that errors are shown as text, and that history and vendor commands hand their address
 * to the browser.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QTextBrowser>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "history/ClassHistory.h"
#include "support/NginxServer.h"
#include "ui/HistoryList.h"
#include "ui/MainActions.h"
#include "ui/NewsPage.h"
#include "ui/ProgramVersion.h"
#include "ui/WindowFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The news page from nginx, and the pages that go to the user's browser: the browser is an
// `xdg-open` put first on PATH that notes each address it is given.
class InfoPagesTest : public WindowFixture {
 protected:
  void SetUp() override {
    fs::create_directories(stubs.path());
    const std::string stub = stubs.file("xdg-open");
    // The stub appends to seen.tmp and then renames it to seen. Opened polls for seen, so it can
    // only find a fully written file.
    WriteFileText(stub, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + stubs.file("seen.tmp") +
                            "'\nmv '" + stubs.file("seen.tmp") + "' '" + stubs.file("seen") +
                            "'\n");
    // Makes the script executable, or PATH lookup would skip it.
    chmod(stub.c_str(), 0755);
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    // Prepended, so the stub is found before any system xdg-open; TearDown puts the old PATH back.
    setenv("PATH", (stubs.path() + ":" + oldPath).c_str(), 1);

    WriteFileText(nginx.WwwDir() + "/files/news.html",
                  "<html><body><h1>Morvex news</h1><p>Release nine is out.</p>"
                  "<a href=\"http://127.0.0.1:9/release\">notes</a></body></html>\n");
    // The vendor table in the home folder points News at the nginx page, while Support and Home
    // point at addresses that are never fetched.
    WriteFileText(home.file("search-engines.xml"),
                  "<?xml version=\"1.0\"?>\r\n<SearchEngines Version=\"1.0\">\r\n"
                  " <Vendor News=\"" +
                      nginx.Url("/files/news.html") +
                      "\" Support=\"http://127.0.0.1:9/support\" Home=\"http://127.0.0.1:9/\"/>\r\n"
                      "</SearchEngines>\r\n");
    // Opened last, so the window starts with the stub and table already in place.
    Open();
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

  // The address the stub browser got.
  std::string Opened() {
    // Waits up to 30 s for the stub's file, then removes it so the next call waits for a new
    // address. The trailing newline from printf is dropped.
    EXPECT_TRUE(loop.pumpUntil([&] { return fs::exists(stubs.file("seen")); }, 30s))
        << "the stub browser never ran";
    std::string seen = ReadFileText(stubs.file("seen"));
    fs::remove(stubs.file("seen"));
    if (!seen.empty() && seen.back() == '\n') seen.pop_back();
    return seen;
  }

  QString News() {
    TNewsPage& page = window->NewsPage();
    // Waits until the page reports it is no longer loading, whether the load succeeded or failed.
    EXPECT_TRUE(loop.pumpUntil([&] { return !page.Loading(); }, 30s));
    return page.toPlainText();
  }

  TempDir stubs;
  std::string oldPath;
  NginxServer nginx{MORVEX_TEST_SERVERS};
};

TEST_F(InfoPagesTest, NewsIsFetchedWhenItsPageOpensWithTheLanguageAndVersion) {
  // Opening the window asks nothing of the news server.
  loop.pumpUntil([] { return false; }, 300ms);
  EXPECT_EQ(nginx.AccessLog(), "");

  window->Actions().News->trigger();
  EXPECT_EQ(window->CurrentPage(), &window->NewsPage());
  EXPECT_TRUE(window->Actions().News->isChecked());
  EXPECT_TRUE(News().contains("Release nine is out.")) << News().toStdString();
  // Its links go to the browser.
  emit window->NewsPage().anchorClicked(QUrl("http://127.0.0.1:9/release"));
  EXPECT_EQ(Opened(), "http://127.0.0.1:9/release");
  std::string version = ProgramVersion();
  for (const char* key : {"&minor=", "&release=", "&build="})
    version.replace(version.find('.'), 1, key);
  EXPECT_NE(nginx.AccessLog().find("GET /files/news.html?lang=English&major=" + version +
                                   " HTTP/1.1\" 200"),
            std::string::npos)
      << nginx.AccessLog();

  // Asked again in French: fetched again with its language.
  window->SetLanguage("French");
  window->Actions().News->trigger();
  EXPECT_TRUE(News().contains("Release nine is out."));
  EXPECT_NE(nginx.AccessLog().find("?lang=French&major="), std::string::npos);
  window->SetLanguage("English");
}

// gone.html does not exist on the server, so the fetch gets a 404. The window is rebuilt so it
// reads the rewritten table.
TEST_F(InfoPagesTest, AMissingNewsPageSaysWhy) {
  WriteFileText(home.file("search-engines.xml"),
                "<?xml version=\"1.0\"?>\r\n<SearchEngines Version=\"1.0\">\r\n"
                " <Vendor News=\"" +
                    nginx.Url("/files/gone.html") + "\"/>\r\n</SearchEngines>\r\n");
  window.reset();
  OpenWindow();
  window->ShowNews();
  const QString text = News();
  EXPECT_TRUE(text.startsWith("The news could not be fetched:")) << text.toStdString();
  EXPECT_TRUE(text.contains("404")) << text.toStdString();

  // A table with no Vendor element leaves no news address at all.
  WriteFileText(home.file("search-engines.xml"),
                "<?xml version=\"1.0\"?>\r\n<SearchEngines Version=\"1.0\"/>\r\n");
  window.reset();
  OpenWindow();
  window->ShowNews();
  EXPECT_EQ(News(), "No news address is set.");
  // The page's texts come from the language file.
  window->SetLanguage("French");
  window->ShowNews();
  EXPECT_EQ(News(), "Aucune adresse d'actualités n'est définie.");
  window->SetLanguage("English");
  window->ShowNews();
  EXPECT_EQ(News(), "No news address is set.");
}

TEST_F(InfoPagesTest, HistoryAndVendorPagesOpenInTheBrowser) {
  // One history entry with its URL and referer, selected in the All view so the history commands
  // act on it.
  TSHistoryItem& entry = sucker->History.Add();
  entry.Url = "http://127.0.0.1:9/files/a.zip";
  entry.Referer = "http://127.0.0.1:9/files/";
  entry.SetFilename(DownloadDir() + "a.zip");
  window->ShowHistory({THistoryFilter::TKind::All});
  window->HistoryList().topLevelItem(0)->setSelected(true);

  struct Case {
    QAction* command;
    std::string opened;
  };
  // Support gets the language appended as a query, while VisitSite is opened exactly as the table
  // gives it.
  const Case cases[] = {
      {window->Actions().HSurfTo, entry.Url},
      {window->Actions().HSurfToReferer, entry.Referer},
      {window->Actions().Support, "http://127.0.0.1:9/support?lang=English"},
      {window->Actions().VisitSite, "http://127.0.0.1:9/"},
  };
  for (const Case& c : cases) {
    c.command->trigger();
    EXPECT_EQ(Opened(), c.opened) << c.command->objectName().toStdString();
    // What the browser was given is the last captured URL: its own hand-over is not taken.
    EXPECT_EQ(sucker->LastCapturedUrl, c.opened);
  }
  // None of these commands showed an information message.
  EXPECT_TRUE(informed.empty());
  // Without a selection the history commands say so and open nothing.
  window->HistoryList().clearSelection();
  window->Actions().HSurfTo->trigger();
  // The one message is the no-selection notice, and the stub got no address.
  EXPECT_EQ(informed.size(), 1u);
  EXPECT_FALSE(fs::exists(stubs.file("seen")));
}

}  // namespace
