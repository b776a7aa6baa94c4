/*
 * Tests that drive the main window's options dialog through its widgets and check what reaches the
 * controller's settings, its lists and the saved options.xml. Each test opens a session from a
 * settings body, often through OpenWith, and gets the dialog from Dialog(). Dialog() swaps the
 * dialog's confirm, file, text and inform prompts for lambdas that read and write fixture fields,
 * so no modal box blocks. The test then changes controls it finds by object name and clicks Ok or
 * Cancel. Settle runs pending deletions, so the QPointer to a closed dialog turns null; kSettings
 * and Lists supply the data loaded at open.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "core/Messages.h"
#include "core/PatternFile.h"
#include "engine/ClassUtils.h"
#include "ui/FormOptions.h"
#include "ui/MainActions.h"
#include "ui/OptionsEntryList.h"
#include "ui/OptionsRuleList.h"
#include "ui/WindowFixture.h"

namespace {

// Stored non-default and within every control's range: open and Ok must keep each as it is.
const std::vector<std::pair<std::string, std::string>> kSettings = {
    {"MaxWebSpeed", "250"},
    {"MaxWebFiles", "7"},
    {"WebSpeedLimit", "-1"},
    {"MaxFtpSpeed", "999999"},
    {"MaxFtpFiles", "1"},
    {"FtpSpeedLimit", "-1"},
    {"MaxNntpSpeed", "12"},
    {"MaxNntpFiles", "20"},
    {"NntpSpeedLimit", "0"},
    {"UseRobin", "-1"},
    {"DownloadHide", "0"},
    {"AnonEmail", "me@test.example"},
    {"HttpSplit", "5"},
    {"HttpMinSplit", "1234"},
    {"LimitHistory", "20000"},
    {"SaveHistory", "0"},
    {"MonitorExt", ".iso,.img"},
    {"HttpTimeOut", "0"},
    {"AvoidCollisions", "0"},
    {"UserAgent", "Custom/1.0"},
    {"UseCookies", "0"},
    {"RetryDownload", "10000"},
    {"BinaryFirst", "0"},
    {"UseLog", "0"},
    {"DetailLog", "-1"},
    {"StartMinimized", "0"},
    {"MinimizeTray", "0"},
    {"ThreadPriority", "5"},
    {"RetrieveDate", "0"},
    {"ProjectSound", "-1"},
    {"MinimizeClose", "0"},
    {"Filtering", "0"},
    {"MonitorExplorer", "0"},
    {"MonitorNetscape", "0"},
    {"MonitorClipboard", "-1"},
    {"MonitorIgnore", "*.ads.test"},
    {"MonitorPrompt", "0"},
    {"MonitorCtrl", "-1"},
    {"HintsDisabled", "-1"},
    {"HintsMinimized", "0"},
    {"AutoRestore", "0"},
    {"AutoCloseMsg", "0"},
    {"MinimizeDone", "-1"},
    {"DownloadPriority", "10000"},
    {"LaunchWindows", "0"},
    {"NoSound", "-1"},
    {"FtpPassive", "0"},
    {"WebNoDialog", "0"},
    {"HistoryNoProject", "0"},
    {"FtpTimeOut", "30000"},
    {"FtpAscii", ".nfo"},
    {"PopupExplorer", "0"},
    {"PopupNetscape", "-1"},
    {"PopupOpera", "-1"},
    {"ErrorWait", "500"},
    {"PopupHeuristic", "0"},
    {"DropVisible", "0"},
    {"AutoCloseDelay", "17"},
    {"RemotePort", "65535"},
    {"RemoteLogin", "admin"},
    {"RemoteTheme", "Default"},
    {"RemoteEnable", "-1"},
    {"RemotePhp", "/usr/bin/php"},
    {"PopEnable", "-1"},
    {"PopOthers", "0"},
    {"PopMorvex", "0"},
    {"PopNotify", "0"},
    {"PopDelay", "45"},
    {"PopSpam", "0"},
    {"PopDelete", "0"},
    {"NntpTimeOut", "1"},
    {"NntpSpool", "/tmp/spool/"},
    {"FtpRetry", "1"},
    {"NntpRetry", "0"},
    {"NntpCycling", "10000"},
    {"ConfHistory", "0"},
    {"ConfProject", "0"},
    {"ConfDown", "0"},
};

// Builds the list sections that several tests load. They hold two HTTP proxies with the second one
// current and an FTP proxy with Type 3 and an empty Current. They also hold one news host with Id
// 4 under MaxId 4, a POP account whose password goes through EncodePassword, one sound and one
// item in each of five rule lists. Later counts follow from this: three HTTP rows with the empty
// entry, one FTP row left after a removal, and a next news Id of 5.
std::string Lists() {
  return " <Proxies>\r\n"
         "  <Http Current=\"second.test\">\r\n"
         "   <Proxy Host=\"first.test\" Port=\"3128\" User=\"u\" Pass=\"p\"/>\r\n"
         "   <Proxy Host=\"second.test\" Port=\"8080\" User=\"\" Pass=\"\"/>\r\n"
         "  </Http>\r\n"
         "  <Ftp Current=\"\">\r\n"
         "   <Proxy Host=\"ftpgate.test\" Port=\"2121\" User=\"f\" Pass=\"g\" Type=\"3\"/>\r\n"
         "  </Ftp>\r\n"
         " </Proxies>\r\n"
         " <NntpHosts MaxId=\"4\">\r\n"
         "  <Host Address=\"news.test\" Port=\"563\" User=\"n\" Pass=\"m\" File=\"g4.txt\" "
         "Id=\"4\"/>\r\n"
         " </NntpHosts>\r\n"
         " <PopAccounts>\r\n"
         "  <Account Host=\"pop.test\" Port=\"995\" User=\"me\" Pass=\"" +
         TSUtils::EncodePassword("mailpw") +
         "\" APop=\"0\" Tls=\"-1\"/>\r\n"
         " </PopAccounts>\r\n"
         " <Sounds>\r\n"
         "  <DownComplete>done.wav</DownComplete>\r\n"
         " </Sounds>\r\n"
         " <Filters><Item Value=\"*/ads/*\"/></Filters>\r\n"
         " <PopupUrls><Item Value=\"*casino*\"/></PopupUrls>\r\n"
         " <PopupTitles><Item Value=\"Win now\"/></PopupTitles>\r\n"
         " <PopSpamRules><Item Value=\"*@junk.test\"/></PopSpamRules>\r\n"
         " <PopCommandSenders><Item Value=\"boss@test.example\"/></PopCommandSenders>\r\n";
}

class FormOptionsTest : public WindowFixture {
 protected:
  // Puts zero web, FTP and news file counts ahead of the caller's text before Open, so with the
  // default argument the session holds only those three settings.
  void OpenWith(const std::string& extra = {}) {
    std::string body =
        "<MaxWebFiles>0</MaxWebFiles>\r\n<MaxFtpFiles>0</MaxFtpFiles>\r\n"
        "<MaxNntpFiles>0</MaxNntpFiles>\r\n";
    Open(body + extra);
  }

  // Asks the window for the options dialog and replaces its prompts before returning it. Confirm
  // records each question in asked and returns answer. ChooseFile returns chosen, AskText returns
  // typed, and Inform records each text in informed. Tests that close the dialog call this again
  // to reach the next one.
  TfoOptions& Dialog() {
    dialog = window->ShowOptions();
    dialog->Prompts.Confirm = [this](const QString&, const QString& text) {
      asked.push_back(text.toStdString());
      return answer;
    };
    dialog->Prompts.ChooseFile = [this](bool, const QStringList&, const QString&) {
      return chosen;
    };
    dialog->Prompts.AskText = [this](const QString&, const QString&) { return typed; };
    dialog->Prompts.Inform = [this](const QString& text) {
      informed.push_back(text.toStdString());
    };
    return *dialog;
  }

  // Looks up a child of the current dialog by type and object name. A miss is reported with the
  // name through EXPECT_NE, which does not stop the test, and the result is then nullptr.
  template <typename T>
  T* Control(const char* name) {
    T* found = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Reads the options.xml that Ok writes into the test's home folder.
  std::string Saved() { return ReadFileText(home.file("options.xml")); }

  // A closed dialog is deleted once the loop gets to it.
  static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Guarded pointer: it reads as null once the closed dialog has been deleted by Settle.
  QPointer<TfoOptions> dialog;
};

// Round trip: every kSettings pair plus an encoded remote password and all lists are loaded, and
// Ok with no edits must write the controller's own serialization byte for byte. A control whose
// range clipped a stored value, such as RemotePort 65535 or RetryDownload 10000, would change the
// output and fail.
TEST_F(FormOptionsTest, OpenAndOkKeepEverySettingAndList) {
  std::string body;
  for (const auto& [key, value] : kSettings) body += "<" + key + ">" + value + "</" + key + ">\r\n";
  body += "<RemotePassword>" + TSUtils::EncodePassword("s3cret") + "</RemotePassword>\r\n";
  Open(body + Lists());
  // Taken before the dialog opens, so it reflects loading alone; the loop below proves each pair
  // survived that step before the dialog is involved.
  const std::string before = sucker->BuildOptions(false)->SaveToString();
  for (const auto& [key, value] : kSettings) {
    ASSERT_NE(before.find("<" + key + ">" + value + "</" + key + ">"), std::string::npos) << key;
  }
  Dialog().Ok->click();
  // Ok closes the dialog; processing deferred deletes lets the QPointer check below see it gone.
  Settle();
  EXPECT_FALSE(dialog);
  // Written at once, with nothing changed.
  EXPECT_EQ(Saved(), before);
}

TEST_F(FormOptionsTest, EdgeCasesOfTheDialog) {
  // A web speed of 0 with the limit off makes cbWebSpeed start unchecked, which the speed check
  // below depends on.
  OpenWith("<WebSpeedLimit>0</WebSpeedLimit><MaxWebSpeed>0</MaxWebSpeed>\r\n" + Lists());
  TfoOptions& d = Dialog();
  // The joined title of a node; a group shows its first page under that page's title.
  ASSERT_TRUE(d.ShowPage(QStringLiteral("Connections - HTTP - Proxy")));
  EXPECT_EQ(d.Title->text(), QStringLiteral("Connections - HTTP - Proxy"));
  EXPECT_NE(d.CurrentPage(), nullptr);
  // For each group node, showing the group yields its first page's title. Showing the first page
  // and then the group again lands on the same widget, so a group opens its first page rather than
  // a page of its own.
  for (const auto& [group, first] : {std::pair{"Connections", "Connections - HTTP"},
                                     {"Ads Filtering", "Ads Filtering - Banners"},
                                     {"Remote Control", "Remote Control - HTTP"}}) {
    ASSERT_TRUE(d.ShowPage(QString::fromLatin1(group)));
    EXPECT_EQ(d.Title->text(), QString::fromLatin1(first));
    ASSERT_TRUE(d.ShowPage(QString::fromLatin1(first)));
    QWidget* page = d.CurrentPage();
    ASSERT_TRUE(d.ShowPage(QString::fromLatin1(group)));
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(d.CurrentPage(), page) << group;
  }
  // The current proxy is selected; the empty entry stands for a direct connection.
  EXPECT_EQ(d.HttpProxies->CurrentKey(), "second.test");
  EXPECT_EQ(d.HttpProxies->List->count(), 3);
  // Row 0 is the empty direct-connection entry; selecting it disables the Host field and Remove.
  d.HttpProxies->List->setCurrentRow(0);
  EXPECT_FALSE(d.HttpProxies->Field("Host")->isEnabled());
  EXPECT_FALSE(d.HttpProxies->Remove->isEnabled());
  // A speed box left off stores its number all the same.
  EXPECT_FALSE(Control<QCheckBox>("cbWebSpeed")->isChecked());
  // The value is set while cbWebSpeed stays unchecked; after Ok MaxWebSpeed is 300 while
  // WebSpeedLimit remains false.
  Control<QSpinBox>("WebSpeed")->setValue(300);
  // Unchecking disables the FtpRetry box, and Ok stores FtpRetry as 0 in both the controller and
  // the file.
  Control<QCheckBox>("cbFtpRetry")->setChecked(false);
  EXPECT_FALSE(Control<QSpinBox>("FtpRetry")->isEnabled());
  d.Ok->click();
  EXPECT_EQ(sucker->Options.FtpRetry, 0);
  EXPECT_EQ(sucker->Options.MaxWebSpeed, 300);
  EXPECT_FALSE(sucker->Options.WebSpeedLimit);
  // Row 0 was selected at Ok, so Current becomes the empty string instead of second.test; the "?"
  // default tells an empty attribute apart from a missing one.
  EXPECT_EQ(sucker->Proxies.Elems().Find("Http")->Props().ReadString("Current", "?"), "");
  EXPECT_NE(Saved().find("<FtpRetry>0</FtpRetry>"), std::string::npos);
}

TEST_F(FormOptionsTest, ProxySectionsMissingPartsAreWrittenWhole) {
  // An Http part without Current, no Ftp part, news servers without MaxId.
  OpenWith(
      " <Proxies><Http><Proxy Host=\"p.test\" Port=\"8080\"/></Http></Proxies>\r\n"
      " <NntpHosts/>\r\n");
  // Opened with an Http part lacking Current, no Ftp part and news hosts lacking MaxId. Ok must
  // write an Ftp part and a Current attribute and keep the one Http proxy. The added server gets
  // Id 1 with MaxId 1, a missing MaxId counting from 0.
  Dialog().NewsServers->Add->click();
  dialog->Ok->click();
  const TXuXmlElem& proxies = sucker->Proxies;
  ASSERT_NE(proxies.Elems().Find("Ftp"), nullptr);
  EXPECT_NE(proxies.Elems().Find("Http")->Props().Find("Current"), nullptr);
  EXPECT_EQ(proxies.Elems().Find("Http")->Elems().Count(), 1);
  EXPECT_EQ(sucker->NntpHosts.Props().ReadInt64("MaxId", 0), 1);
  EXPECT_EQ(sucker->NntpHosts.Elems().Item(0).Props().ReadInt64("Id", 0), 1);
}

TEST_F(FormOptionsTest, NewsServerIdStaysUsedWhenCancelled) {
  OpenWith(Lists());
  // Lists sets MaxId to 4, so Add takes Id 5.
  Dialog().NewsServers->Add->click();
  // A new server is listed under the placeholder name from the message table until it is edited.
  EXPECT_EQ(dialog->NewsServers->CurrentKey(), Msg().AddNntp);
  dialog->Cancel->click();
  Settle();
  EXPECT_EQ(sucker->NntpHosts.Elems().Count(), 1);
  // Cancel drops the new host but MaxId stays 5 on the controller, so the Id is never handed out
  // twice.
  EXPECT_EQ(sucker->NntpHosts.Props().ReadInt64("MaxId", 0), 5);
  // The reopened dialog's Add therefore takes Id 6, and the new host gets the default news port
  // 119.
  Dialog().NewsServers->Add->click();
  dialog->Ok->click();
  ASSERT_EQ(sucker->NntpHosts.Elems().Count(), 2);
  const TXuXmlProps& props = sucker->NntpHosts.Elems().Item(1).Props();
  EXPECT_EQ(props.ReadInt64("Id", 0), 6);
  EXPECT_EQ(props.ReadInt64("Port", 0), 119);
  EXPECT_EQ(sucker->NntpHosts.Props().ReadInt64("MaxId", 0), 6);
}

TEST_F(FormOptionsTest, EntryListsWriteEachFieldAtOnce) {
  OpenWith(Lists());
  TfoOptions& d = Dialog();
  // A new HTTP proxy, renamed by its address.
  d.HttpProxies->Add->click();
  // A new HTTP proxy starts on port 80.
  EXPECT_EQ(static_cast<QSpinBox*>(d.HttpProxies->Field("Port"))->value(), 80);
  static_cast<QLineEdit*>(d.HttpProxies->Field("Host"))->setText(QStringLiteral("new.test"));
  // The list row text follows the Host field as it is edited.
  EXPECT_EQ(d.HttpProxies->List->currentItem()->text(), QStringLiteral("new.test"));
  // The FTP proxy's method; a removed one leaves the list.
  d.FtpProxies->Select("ftpgate.test");
  // The method combo's index matches the stored Type attribute of 3.
  EXPECT_EQ(static_cast<QComboBox*>(d.FtpProxies->Field("Type"))->currentIndex(), 3);
  d.FtpProxies->Remove->click();
  EXPECT_EQ(d.FtpProxies->List->count(), 1);
  // The mail password shows in plain and is stored scrambled.
  EXPECT_EQ(static_cast<QLineEdit*>(d.MailAccounts->Field("Pass"))->text(),
            QStringLiteral("mailpw"));
  // The password is shown decoded but behind password echo.
  EXPECT_EQ(static_cast<QLineEdit*>(d.MailAccounts->Field("Pass"))->echoMode(),
            QLineEdit::Password);
  EXPECT_TRUE(static_cast<QCheckBox*>(d.MailAccounts->Field("Tls"))->isChecked());
  static_cast<QLineEdit*>(d.MailAccounts->Field("Pass"))->setText(QStringLiteral("other"));
  // Editing the first account and then adding one: the edit must survive the change of row, and
  // the new account starts on port 110.
  d.MailAccounts->Add->click();
  EXPECT_EQ(static_cast<QSpinBox*>(d.MailAccounts->Field("Port"))->value(), 110);
  // Nothing reaches the controller before Ok.
  EXPECT_EQ(sucker->PopAccounts.Elems().Count(), 1);
  d.Ok->click();
  const TXuXmlElem& http = *sucker->Proxies.Elems().Find("Http");
  // Two loaded proxies plus new.test appended at index 2. Because new.test was the selected row at
  // Ok, it becomes Current.
  ASSERT_EQ(http.Elems().Count(), 3);
  EXPECT_EQ(http.Elems().Item(2).Props().ReadString("Host", ""), "new.test");
  EXPECT_EQ(http.Props().ReadString("Current", ""), "new.test");
  // Removing the only FTP proxy leaves the Ftp part with no entries.
  EXPECT_EQ(sucker->Proxies.Elems().Find("Ftp")->Elems().Count(), 0);
  ASSERT_EQ(sucker->PopAccounts.Elems().Count(), 2);
  // Ok stores the typed password in its encoded form.
  EXPECT_EQ(sucker->PopAccounts.Elems().Item(0).Props().ReadString("Pass", ""),
            TSUtils::EncodePassword("other"));
  // The added account keeps the placeholder host from the message table.
  EXPECT_EQ(sucker->PopAccounts.Elems().Item(1).Props().ReadString("Host", ""), Msg().AddPop);
}

TEST_F(FormOptionsTest, MailCheckedWhileOpenIsKept) {
  OpenWith(Lists());
  TfoOptions& d = Dialog();
  // The mail thread writes back a command carried out meanwhile.
  TXuXmlElem& live = sucker->PopAccounts.Elems().Item(0);
  live.Props().Add("Last", "46000.5");
  live.Elems().Add("Done").Props().Add("Uidl", "abc");
  d.Ok->click();
  const TXuXmlElem& saved = sucker->PopAccounts.Elems().Item(0);
  EXPECT_EQ(saved.Props().ReadString("Last", ""), "46000.5");
  ASSERT_EQ(saved.Elems().Count(), 1);
  EXPECT_EQ(saved.Elems().Item(0).Props().ReadString("Uidl", ""), "abc");
}

TEST_F(FormOptionsTest, RuleListsAddRemoveImportAndExport) {
  OpenWith(Lists());
  TfoOptions& d = Dialog();
  // AskText returns this text for every Add, so both clicks offer the same pattern.
  typed = QStringLiteral("*popunder*");
  d.PopupUrls->Add->click();
  d.PopupUrls->Add->click();  // once only
  // Two entries, *casino* from Lists and *popunder*: the repeated pattern was not added again.
  EXPECT_EQ(d.PopupUrls->List->count(), 2);
  // More: Import from a pattern file, then Export the selection.
  const std::string in = home.file("in.pf");
  // The file holds "Win now", "Free *" and a blank line. The count of 2 after import means only
  // "Free *" was added: the duplicate and the blank line add nothing.
  WriteFileText(in, "Win now\r\nFree *\r\n\r\n");
  chosen = QString::fromStdString(in);
  const QList<QAction*> more = d.PopupTitles->More->menu()->actions();
  // The More menu's two actions are Import at index 0 and Export at index 1.
  ASSERT_EQ(more.size(), 2);
  more[0]->trigger();
  ASSERT_EQ(d.PopupTitles->List->count(), 2);
  const std::string out = home.file("out.pf");
  chosen = QString::fromStdString(out);
  // Only row 1 is selected, so Export writes just "Free *".
  d.PopupTitles->List->item(1)->setSelected(true);
  more[1]->trigger();
  EXPECT_EQ(patternfile::Read(out), std::vector<std::string>{"Free *"});
  // A file that cannot be read is reported and changes nothing.
  chosen = QString::fromStdString(home.file("missing.pf"));
  more[0]->trigger();
  // The unreadable file produces one Inform message and leaves the two entries in place.
  EXPECT_EQ(informed.size(), 1u);
  EXPECT_EQ(d.PopupTitles->List->count(), 2);
  // Remove takes the selected ones.
  d.SpamRules->List->item(0)->setSelected(true);
  d.SpamRules->Remove->click();
  EXPECT_EQ(d.SpamRules->List->count(), 0);
  d.Ok->click();
  // Existing entries come first and added ones after them, in the order they were added.
  EXPECT_EQ(patternfile::Export(sucker->PopupUrls, {}),
            (std::vector<std::string>{"*casino*", "*popunder*"}));
  EXPECT_EQ(patternfile::Export(sucker->PopupTitles, {}),
            (std::vector<std::string>{"Win now", "Free *"}));
  EXPECT_EQ(sucker->PopSpamRules.Elems().Count(), 0);
  EXPECT_NE(Saved().find("<Item Value=\"Free *\"/>"), std::string::npos);
}

TEST_F(FormOptionsTest, WarningsAndRefusals) {
  OpenWith("<DetailLog>0</DetailLog>\r\n");
  TfoOptions& d = Dialog();
  // The extended log asks first.
  answer = false;
  Control<QCheckBox>("DetailLog")->click();
  EXPECT_FALSE(Control<QCheckBox>("DetailLog")->isChecked());
  EXPECT_EQ(asked, std::vector<std::string>{Msg().LogWarning});
  // The remote server cannot be switched on with the published default password.
  EXPECT_FALSE(d.RemoteEnable->isEnabled());
  EXPECT_FALSE(d.RemoteRefusal->text().isEmpty());
  // ...which is no password: the field shows nothing to hide behind dots.
  EXPECT_EQ(Control<QLineEdit>("RemotePassword")->text(), QString());
  Control<QLineEdit>("RemotePassword")->setText(QStringLiteral("private"));
  EXPECT_TRUE(d.RemoteEnable->isEnabled());
  EXPECT_EQ(Control<QLineEdit>("RemotePassword")->echoMode(), QLineEdit::Password);
  Control<QCheckBox>("RemotePasswordShow")->click();
  EXPECT_EQ(Control<QLineEdit>("RemotePassword")->echoMode(), QLineEdit::Normal);
  // Ports and speeds within what a socket and today's links take.
  EXPECT_EQ(Control<QSpinBox>("RemotePort")->maximum(), 65535);
  EXPECT_EQ(Control<QSpinBox>("RemotePort")->minimum(), 1);
  EXPECT_EQ(Control<QSpinBox>("NntpSpeed")->maximum(), 1000000);
  // Cancel discards the typed "private". The controller still holds "TurnOver", which the field
  // displayed as empty.
  d.Cancel->click();
  EXPECT_EQ(sucker->Options.RemotePassword, "TurnOver");
}

// With DetailLog on, opening and cancelling writes an opened line and then a closed line to
// morvex.log. The second search starts at the first match, so the order is checked too.
TEST_F(FormOptionsTest, OpenedAndClosedFormInTheDetailLog) {
  OpenWith("<DetailLog>-1</DetailLog>\r\n");
  Dialog().Cancel->click();
  Settle();
  const std::string log = ReadFileText(home.file("morvex.log"));
  const size_t opened = log.find("Opened Form TfoOptions");
  ASSERT_NE(opened, std::string::npos);
  EXPECT_NE(log.find("Closed Form TfoOptions", opened), std::string::npos);
}

TEST_F(FormOptionsTest, FrenchReachesNodesCaptionsItemsAndColumns) {
  OpenWith();
  // The language is switched before the dialog is built, so every node, caption, item, column and
  // button comes out in French.
  window->SetLanguage("French");
  TfoOptions& d = Dialog();
  EXPECT_TRUE(d.ShowPage(QStringLiteral("Connexions - HTTP - Proxy")));
  EXPECT_EQ(d.Title->text(), QStringLiteral("Connexions - HTTP - Proxy"));
  EXPECT_EQ(d.Tree->topLevelItem(2)->text(0), QStringLiteral("Téléchargements"));
  EXPECT_EQ(Control<QCheckBox>("cbFtpRetry")->text(),
            QStringLiteral("&Réessayer les téléchargements jusqu'à"));
  EXPECT_EQ(Control<QLabel>("lblHttpProxy")->text(), QStringLiteral("Proxy HTTP  "));
  EXPECT_EQ(Control<QComboBox>("ThreadPriority")->itemText(0), QStringLiteral("Inactive"));
  EXPECT_EQ(d.SoundList->headerItem()->text(0), QStringLiteral("Événement"));
  // The sound events come from the message table.
  EXPECT_EQ(d.SoundList->topLevelItem(0)->text(0), QStringLiteral("Téléchargement ajouté"));
  EXPECT_EQ(d.Cancel->text(), QStringLiteral("&Annuler"));
  d.Cancel->click();
  Settle();
  // Back to English: the next dialog shows its own texts.
  window->SetLanguage("English");
  EXPECT_EQ(Dialog().Tree->topLevelItem(2)->text(0), QStringLiteral("Downloads"));
  EXPECT_EQ(Control<QCheckBox>("cbFtpRetry")->text(), QStringLiteral("&Retry downloads up to"));
}

TEST_F(FormOptionsTest, WindowsMenuListsTheOpenForms) {
  OpenWith();
  QMenu& menu = *window->Actions().Windows;
  // With no hidden form the menu holds a single disabled action.
  window->BuildWindowsMenu();
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_FALSE(menu.actions()[0]->isEnabled());
  // A hidden dialog appears in the menu under its caption, and triggering that entry shows it
  // again.
  Dialog().hide();
  window->BuildWindowsMenu();
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Options"));
  menu.actions()[0]->trigger();
  EXPECT_TRUE(dialog->isVisible());
  // A second command brings the same dialog back rather than a second one.
  EXPECT_EQ(window->ShowOptions(), dialog.data());
  dialog->Cancel->click();
  Settle();
  window->BuildWindowsMenu();
  // After the dialog is deleted the menu is back to its single disabled action.
  EXPECT_FALSE(menu.actions()[0]->isEnabled());
}

// Every component the language files name exists in the dialog.
TEST_F(FormOptionsTest, LanguageFilesNameOnlyItsComponents) {
  // The dialog must exist before its children can be looked up. Each child element of foOptions,
  // in both the English and the French file, must name an object in it.
  OpenWith();
  Dialog();
  for (const char* language : {"English", "French"}) {
    TXuXml file;
    file.LoadFromFile(std::string(MORVEX_RESOURCES_DIR) + "/Languages/" + language + ".xml");
    const TXuXmlElem* options = file.Root().Elems().Find("foOptions");
    ASSERT_NE(options, nullptr) << language;
    for (int i = 0; i < options->Elems().Count(); ++i) {
      const std::string& name = options->Elems().Item(i).Name;
      EXPECT_NE(dialog->findChild<QObject*>(QString::fromStdString(name)), nullptr)
          << language << " " << name;
    }
  }
}

}  // namespace

// In this data the hosts without a Tls attribute differ only in port, and 563 shows Tls checked
// while 119 shows it unchecked. An explicit Tls of 0 overrides the port, and a missing Connections
// reads as 4.
TEST_F(FormOptionsTest, NewsServerEditorShowsTlsAndConnections) {
  OpenWith(
      " <NntpHosts MaxId=\"3\">\r\n"
      "  <Host Address=\"secure.test\" Port=\"563\" Id=\"1\"/>\r\n"
      "  <Host Address=\"plain.test\" Port=\"119\" Id=\"2\"/>\r\n"
      "  <Host Address=\"set.test\" Port=\"563\" Tls=\"0\" Connections=\"8\" Id=\"3\"/>\r\n"
      " </NntpHosts>\r\n");
  TfoOptions& d = Dialog();
  // What a server without the attributes is read as, or what it stores.
  struct Case {
    const char* server;
    bool tls;
    int connections;
  };
  for (const Case& c :
       {Case{"secure.test", true, 4}, {"plain.test", false, 4}, {"set.test", false, 8}}) {
    d.NewsServers->Select(c.server);
    auto* tls = qobject_cast<QCheckBox*>(d.NewsServers->Field("Tls"));
    auto* connections = qobject_cast<QSpinBox*>(d.NewsServers->Field("Connections"));
    ASSERT_NE(tls, nullptr);
    ASSERT_NE(connections, nullptr);
    EXPECT_EQ(tls->isChecked(), c.tls) << c.server;
    EXPECT_EQ(connections->value(), c.connections) << c.server;
  }
  d.NewsServers->Select("plain.test");
  qobject_cast<QCheckBox*>(d.NewsServers->Field("Tls"))->setChecked(true);
  qobject_cast<QSpinBox*>(d.NewsServers->Field("Connections"))->setValue(12);
  d.Ok->click();
  // Item(1) is plain.test by load order; its edited Tls and Connections are stored on Ok.
  const TXuXmlProps& plain = sucker->NntpHosts.Elems().Item(1).Props();
  EXPECT_TRUE(plain.ReadBool("Tls", false));
  EXPECT_EQ(plain.ReadInt64("Connections", 0), 12);
}

// Each language runs in a fresh session. Column 0 must be at least as wide as every event name's
// pixel advance in the list's font.
TEST_F(FormOptionsTest, SoundEventsShowWhole) {
  for (const char* language : {"English", "French"}) {
    SCOPED_TRACE(language);
    OpenWith();
    window->SetLanguage(language);
    TfoOptions& d = Dialog();
    // Every event's name fits its column.
    const QFontMetrics metrics(d.SoundList->font());
    for (int i = 0; i < d.SoundList->topLevelItemCount(); ++i) {
      const QString name = d.SoundList->topLevelItem(i)->text(0);
      EXPECT_GE(d.SoundList->columnWidth(0), metrics.horizontalAdvance(name)) << name.toStdString();
    }
    d.Cancel->click();
    Settle();
    // The window and controller are dropped so that the next OpenWith starts a new session.
    window.reset();
    sucker.reset();
  }
}
