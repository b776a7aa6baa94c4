#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Messages.h"
#include "core/XuXml.h"
#include "engine/ClassDownThread.h"
#include "engine/NewsServer.h"
#include "news/ClassNntpBinaries.h"
#include "news/GroupListFile.h"
#include "support/InnServer.h"
#include "support/YencEncoder.h"
#include "ui/FormDownloadList.h"
#include "ui/FormSelectGroup.h"
#include "ui/NewJobFixture.h"
#include "ui/SilentPort.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const InnServer& Inn() {
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

std::string Hosts(int port, const std::string& extra = "", const std::string& user = "",
                  const std::string& pass = "") {
  std::string login;
  if (!user.empty()) login = " User=\"" + user + "\" Pass=\"" + pass + "\"";
  return "<NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" Address=\"127.0.0.1\" Port=\"" +
         std::to_string(port) + "\"" + login + extra + "/>\r\n </NntpHosts>\r\n";
}

std::vector<std::string> Names(const std::vector<TGroupListRecord>& records) {
  std::vector<std::string> names;
  for (const TGroupListRecord& record : records) names.push_back(record.Name);
  return names;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class NewsGroupsITest : public NewJobFixture {
 protected:
  void OpenOn(const std::string& hosts,
              const std::string& options = "<MaxNntpFiles>0</MaxNntpFiles>\r\n") {
    Open("<MaxWebFiles>0</MaxWebFiles>\r\n<MaxFtpFiles>0</MaxFtpFiles>\r\n" + options + hosts);
  }

  TNewsServer Server() const { return TNewsServer::FromElem(sucker->NntpHosts.Elems().Item(0)); }
  std::string ListFile() const { return home.file("News1.dat"); }

  // Opens "Downloading List" with the test's prompts; `before` runs before the loop turns.
  TfoDownloadList* Download(bool full, const std::function<void(TfoDownloadList&)>& before = {}) {
    auto* window = new TfoDownloadList(*sucker, Server(), full, this->window.get());
    window->Prompts = this->window->Prompts;
    window->Finished = [this](bool completed) { outcomes.push_back(completed); };
    window->Start();
    if (before) before(*window);
    return window;
  }
  // Runs the loop until the window has gone (closed by the test's own call too).
  void WaitGone(QPointer<TfoDownloadList> window) {
    ASSERT_TRUE(loop.pumpUntil(
        [&] {
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return window.isNull();
        },
        60s))
        << "window still open";
  }

  std::vector<bool> outcomes;
};

// Full list, then the groups created since: the file holds both, the entry File and Date.
TEST_F(NewsGroupsITest, FullListThenNewGroups) {
  Inn().Post("test.scan", "one", {"1"});
  // NEWGROUPS counts whole seconds and takes the second it names: the server's groups must be
  // older than the Date the full list stores.
  std::this_thread::sleep_for(1100ms);
  OpenOn(Hosts(Inn().Port()));
  WaitGone(Download(true));
  ASSERT_EQ(outcomes, std::vector<bool>{true});
  const std::vector<std::string> full = Names(TGroupListFile::Read(ListFile()));
  EXPECT_TRUE(Holds(full, "test.scan"));
  EXPECT_TRUE(Holds(full, "test.binaries"));
  const TNewsServer after = Server();
  EXPECT_EQ(after.File, "News1.dat");
  EXPECT_GT(after.Date, 0);
  ASSERT_EQ(informed.size(), 1u);
  std::string expected = Msg().GroupDownloaded;
  expected.replace(expected.find("%d"), 2, std::to_string(full.size()));
  EXPECT_EQ(informed[0], expected);

  // Created in a later second than the Date the listing stored.
  std::this_thread::sleep_for(1100ms);
  Inn().NewGroup("test.Fresh.Group");
  WaitGone(Download(false));
  ASSERT_EQ(outcomes, (std::vector<bool>{true, true}));
  const std::vector<std::string> grown = Names(TGroupListFile::Read(ListFile()));
  ASSERT_EQ(grown.size(), full.size() + 1) << "only the new group appended";
  EXPECT_EQ(grown.back(), "test.fresh.group");
  EXPECT_GE(Server().Date, after.Date);
}

// A listing stopped after its first line, or cut while the server is silent, leaves the old
// list and its Date; a refused login shows the server's reply.
TEST_F(NewsGroupsITest, CancelledOrFailedListKeepsTheOldOne) {
  const std::string oldDate = "2020-01-02 03:04:05";
  OpenOn(Hosts(Inn().Port(), " Date=\"" + oldDate + "\""));
  TGroupListFile::Write(ListFile(), {{5, "old.group"}});
  const auto unchanged = [&] {
    EXPECT_EQ(Names(TGroupListFile::Read(ListFile())), std::vector<std::string>{"old.group"});
    EXPECT_EQ(sucker->NntpHosts.Elems().Item(0).Props().ReadString("Date", ""), oldDate);
  };
  // Stop asked before the first line: the listing ends after it.
  WaitGone(Download(true, [](TfoDownloadList& w) { w.CancelListing(); }));
  EXPECT_EQ(outcomes, std::vector<bool>{false});
  EXPECT_TRUE(informed.empty());
  unchanged();

  // A server that never answers: the second Cancel closes at once.
  const SilentPort silent;
  sucker->NntpHosts.Elems().Item(0).Props().Find("Port")->Value = std::to_string(silent.Port());
  QPointer<TfoDownloadList> hanging = Download(true);
  loop.pumpUntil([] { return false; }, 200ms);
  ASSERT_FALSE(hanging.isNull());
  hanging->CancelListing();
  ASSERT_FALSE(hanging.isNull()) << "the first Cancel waits for the current line";
  hanging->CancelListing();
  WaitGone(hanging);
  EXPECT_EQ(outcomes, (std::vector<bool>{false, false}));
  unchanged();

  // A wrong password: the server's reply is shown.
  sucker->NntpHosts.Elems().Item(0).Props().Find("Port")->Value = std::to_string(Inn().AuthPort());
  sucker->NntpHosts.Elems().Item(0).Props().Add("User", Inn().User());
  sucker->NntpHosts.Elems().Item(0).Props().Add("Pass", "wrong");
  WaitGone(Download(true));
  EXPECT_EQ(outcomes, (std::vector<bool>{false, false, false}));
  ASSERT_EQ(informed.size(), 1u);
  EXPECT_TRUE(informed[0].starts_with("48")) << informed[0];
  unchanged();
}

// Without a list the dialog offers to download it; the search then finds the group; a search
// over more than 1000 matches stops at 1000 with the message; Enter in the group field searches,
// elsewhere it confirms.
TEST_F(NewsGroupsITest, SelectNewsgroupSearchesTheList) {
  OpenOn(Hosts(Inn().Port()));
  TfoSelectGroup dialog(*sucker, window.get());
  dialog.Prompts = window->Prompts;
  dialog.GroupEdit->setText(QStringLiteral("scan"));
  dialog.Search();
  ASSERT_EQ(asked, std::vector<std::string>{Msg().NewDownGroup});
  QPointer<TfoDownloadList> downloading = dialog.Downloading();
  ASSERT_FALSE(downloading.isNull());
  WaitGone(downloading);
  ASSERT_TRUE(fs::exists(ListFile()));

  dialog.GroupEdit->setFocus();
  QTest::keyClick(dialog.GroupEdit, Qt::Key_Return);
  ASSERT_EQ(dialog.Results->topLevelItemCount(), 1);
  EXPECT_EQ(dialog.Results->topLevelItem(0)->text(0), QStringLiteral("test.scan"));
  dialog.Results->setCurrentItem(dialog.Results->topLevelItem(0));
  EXPECT_EQ(dialog.Group(), "test.scan");
  EXPECT_EQ(dialog.result(), QDialog::Rejected) << "Enter in the group field only searches";
  dialog.Results->setFocus();
  QTest::keyClick(dialog.Results, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const std::optional<TChosenGroup> chosen = dialog.Chosen();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->Server.Id, "1");
  EXPECT_EQ(chosen->Group, "test.scan");

  std::vector<TGroupListRecord> many;
  for (int i = 0; i < 1500; ++i) many.push_back({i, "comp.generated." + std::to_string(i)});
  many.push_back({1, "alt.other"});
  TGroupListFile::Write(ListFile(), many);
  informed.clear();
  dialog.GroupEdit->setText(QStringLiteral("comp"));
  dialog.Search();
  EXPECT_EQ(dialog.Results->topLevelItemCount(), 1000);
  EXPECT_EQ(informed, std::vector<std::string>{Msg().SearchRefine});
}

// The wizard's news path: the groups found in the list, one start point each on its server; the
// project written (an older spool of its name gone) runs and extracts the group's binary.
TEST_F(NewsGroupsITest, WizardMadeNewsProjectFetchesItsGroup) {
  Inn().NewGroup("test.wizard");
  std::string data(20'000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 % 256);
  for (int p = 1; p <= 2; ++p) {
    const size_t begin = data.size() * (p - 1) / 2, end = data.size() * p / 2;
    Inn().Post("test.wizard", "wizard (" + std::to_string(p) + "/2)",
               YencArticle("wizard.bin", data, p, 2, begin, end), nullptr,
               "Poster <poster@wizard.example>");
  }
  OpenOn(Hosts(Inn().Port()),
         "<MaxNntpFiles>2</MaxNntpFiles>\r\n<ErrorWait>0</ErrorWait>\r\n<NntpCycling>0</"
         "NntpCycling>\r\n");
  auto wizard = Wizard();
  wizard->Prompts = window->Prompts;
  GoTo(*wizard, wizard->JobNews, TfoNewJob::pgNewsGroups);
  wizard->GoNext();
  EXPECT_EQ(warned, std::vector<std::string>{Msg().NewNoGroup});
  QTest::keyClicks(wizard->NewsText, QStringLiteral("wizard"));
  wizard->NewsFind->click();
  ASSERT_EQ(asked, std::vector<std::string>{Msg().NewDownGroup});
  // The list is in place before its message is shown.
  ASSERT_TRUE(loop.pumpUntil([&] { return !informed.empty(); }, 60s));
  wizard->NewsFind->click();
  ASSERT_EQ(wizard->NewsFound->count(), 1);
  wizard->NewsFound->item(0)->setSelected(true);
  wizard->NewsAdd->click();
  wizard->NewsAdd->click();
  ASSERT_EQ(wizard->NewsSelected->count(), 1) << "each group once";
  wizard->GoNext();
  ASSERT_EQ(wizard->Page(), TfoNewJob::pgNewsNames);
  EXPECT_EQ(wizard->NewsName->text(), QStringLiteral("wizard"));
  const std::string save = home.file("save");
  wizard->NewsDir->setText(QString::fromStdString(save));
  wizard->NewsEmails->setChecked(true);
  wizard->GoNext();
  ASSERT_EQ(wizard->Page(), TfoNewJob::pgNewsLimits);
  ASSERT_TRUE(wizard->IsLastPage());
  WriteFileText(home.file("wizard.spl"), "stale");
  projectFile = QString::fromStdString(home.file("wizard.mpf"));
  wizard->GoNext();
  ASSERT_EQ(wizard->result(), QDialog::Accepted);
  EXPECT_FALSE(ReadFileText(home.file("wizard.spl")).starts_with("stale"));
  EXPECT_EQ(proposedFiles.back(), save + "/wizard.mpf");

  const bool ended = loop.pumpUntil(
      [] {
        return Sucker()->Projects.Count() == 0 && TDownThread::LiveCount() == 0 &&
               TSNntpBinaries::LiveCount() == 0;
      },
      90s);
  ASSERT_TRUE(ended) << ReadFileText(home.file("morvex.log"));
  EXPECT_EQ(ReadFileText(save + "/wizard.bin"), data);
  const std::string project = ReadFileText(home.file("wizard.mpf"));
  EXPECT_NE(project.find("poster@wizard.example"), std::string::npos);
  EXPECT_NE(project.find("<Server>1</Server>"), std::string::npos);
}

}  // namespace
