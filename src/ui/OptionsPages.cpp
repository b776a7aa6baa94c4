// The pages of plain settings: interface, history, downloads, speed, monitor, projects,
// confirmations, and the connection options of each protocol.
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTreeWidget>

#include <vector>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "platform/DesktopOpen.h"
#include "ui/FormOptions.h"
#include "ui/OptionsEntryList.h"

namespace {

// The same std::string-to-QString conversion as in OptionsPage.cpp.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// Each Build method makes its page with NewPage and hangs it under the given tree item with
// AddNode. It then adds controls whose stores write back into the settings.
void TfoOptions::BuildInterface(QTreeWidgetItem* parent) {
  TOptionsPage* p = NewPage(QStringLiteral("tsInterface"));
  AddNode(parent, QStringLiteral("Interface"), QStringLiteral("Interface"), p);
  p->Check(QStringLiteral("StartMinimized"), QStringLiteral("&Start minimized"),
           &TSOptions::StartMinimized);
  QCheckBox* tray = p->Check(QStringLiteral("MinimizeTray"),
                             QStringLiteral("Minimize to system &tray"), &TSOptions::MinimizeTray);
  // Availability is checked once, when the page is built. Without a tray, the box is disabled and
  // the reason is shown. Its stored value is still written back unchanged.
  p->Facility({tray}, QStringLiteral("NoTray"),
              QStringLiteral("This desktop shows no system tray."),
              !QSystemTrayIcon::isSystemTrayAvailable());
  p->Check(QStringLiteral("MinimizeClose"), QStringLiteral("&Minimize window instead of closing"),
           &TSOptions::MinimizeClose);
  p->Check(QStringLiteral("MinimizeDone"),
           QStringLiteral("Minimize when all downloads terminate&d"), &TSOptions::MinimizeDone);
  p->Check(QStringLiteral("AutoRestore"),
           QStringLiteral("&Restore when a link has been intercepted"), &TSOptions::AutoRestore);
  p->Check(QStringLiteral("LaunchWindows"), QStringLiteral("Start with the desktop &session"),
           &TSOptions::LaunchWindows);
  p->Check(QStringLiteral("DropVisible"), QStringLiteral("Show &Drop Target"),
           &TSOptions::DropVisible);
  p->Check(QStringLiteral("HintsMinimized"), QStringLiteral("Only show &hints if minimized"),
           &TSOptions::HintsMinimized);
  p->Check(QStringLiteral("HintsDisabled"), QStringLiteral("Do &not show any hint at all"),
           &TSOptions::HintsDisabled);
  // The on flag and the delay are separate members, so the delay is kept even while automatic
  // closing is off. The delay is limited to 1 to 100000 seconds.
  p->Switched(QStringLiteral("AutoClose"), QStringLiteral("Automatically &close messages after"),
              QStringLiteral("seconds"), &TSOptions::AutoCloseMsg, &TSOptions::AutoCloseDelay, 1,
              100000);
  p->AddStretch();
}

void TfoOptions::BuildHistory(QTreeWidgetItem* parent) {
  TOptionsPage* p = NewPage(QStringLiteral("tsHistory"));
  AddNode(parent, QStringLiteral("History"), QStringLiteral("History"), p);
  p->Check(QStringLiteral("SaveHistory"), QStringLiteral("&Save and reload history"),
           &TSOptions::SaveHistory);
  // The spin box clamps the stored limit into 1 to 20000 for display. An out-of-range stored value
  // is therefore replaced by the clamped one on Ok.
  p->Number(QStringLiteral("LimitHistory"), QStringLiteral("Limit history to"),
            QStringLiteral("items"), &TSOptions::LimitHistory, 1, 20000);
  p->Check(QStringLiteral("HistoryNoProject"),
           QStringLiteral("Do not add project downloads in history"), &TSOptions::HistoryNoProject);
  p->Check(QStringLiteral("UseLog"), QStringLiteral("Enable Event Logging"), &TSOptions::UseLog);
  QCheckBox* detail = p->Check(QStringLiteral("DetailLog"),
                               QStringLiteral("Use extended logging (For debugging purposes)"),
                               &TSOptions::DetailLog);
  // clicked is emitted only for user action, not for setChecked. Neither the initial fill nor the
  // uncheck below runs this handler again. A declined confirmation leaves the box unchecked, so
  // its store writes false.
  connect(detail, &QCheckBox::clicked, this, [this, detail](bool on) {
    if (on && !Prompts.Confirm(windowTitle(), Q(Msg().LogWarning))) detail->setChecked(false);
  });
  // The button is not tied to a setting, so it pushes no store.
  auto* view = new QPushButton(QStringLiteral("&View Log..."), p);
  view->setObjectName(QStringLiteral("btnViewLog"));
  // The log path is the fixed file name under sucker_.Home(). The Outputs.OpenFile hook is used
  // when it is set; otherwise the platform's default handler opens the file. A false result from
  // either is reported as a log not yet written.
  connect(view, &QPushButton::clicked, this, [this] {
    const std::string log = sucker_.Home() + "/morvex.log";
    const auto& open = sucker_.Outputs.OpenFile;
    if (!(open ? open(log) : platform::OpenWithDefaultHandler(log))) {
      Prompts.Inform(Q(log) + QStringLiteral(": no log has been written yet."));
    }
  });
  // An empty caption makes Row skip the label, and the trailing stretch keeps the button at its
  // natural width.
  p->Row(QStringLiteral("ViewLog"), {}, {view});
  p->AddStretch();
}

void TfoOptions::BuildDownloads(QTreeWidgetItem* parent) {
  TOptionsPage* p = NewPage(QStringLiteral("tsDownloads"));
  AddNode(parent, QStringLiteral("Downloads"), QStringLiteral("Downloads"), p);
  // ChooseDirectory starts from the field's current text. An empty result leaves the field
  // unchanged, as Path requires.
  p->Path(QStringLiteral("DownloadDir"), QStringLiteral("&Directory"), &TSOptions::DownloadDir,
          [this](const QString& current) { return ChooseDirectory(current); });
  p->Check(QStringLiteral("DownloadHide"), QStringLiteral("&Hide temporary files"),
           &TSOptions::DownloadHide);
  p->Check(QStringLiteral("AvoidCollisions"), QStringLiteral("Avoid name &collisions"),
           &TSOptions::AvoidCollisions);
  p->Check(QStringLiteral("UseRobin"), QStringLiteral("Use d&ynamic priorities"),
           &TSOptions::UseRobin);
  // An empty unit still makes an (empty) unit label, so each of these rows keeps its language-file
  // name.
  p->Number(QStringLiteral("MaxWebFiles"), QStringLiteral("Simultaneous HTTP downloads"), {},
            &TSOptions::MaxWebFiles, 1, 20);
  p->Number(QStringLiteral("MaxFtpFiles"), QStringLiteral("Simultaneous FTP downloads"), {},
            &TSOptions::MaxFtpFiles, 1, 20);
  p->Number(QStringLiteral("MaxNntpFiles"), QStringLiteral("Simultaneous NNTP downloads"), {},
            &TSOptions::MaxNntpFiles, 1, 20);
  // Here each value equals its index, 0 to 5, so the list position is the stored number.
  p->Choice(QStringLiteral("ThreadPriority"), QStringLiteral("Download thread priority"),
            {QStringLiteral("Idle"), QStringLiteral("Lowest"), QStringLiteral("Below Normal"),
             QStringLiteral("Normal"), QStringLiteral("Above Normal"), QStringLiteral("Highest")},
            {0, 1, 2, 3, 4, 5}, &TSOptions::ThreadPriority);
  // Here the values are not indices. A setting of 1000 selects "Above Normal" at index 3, while an
  // unlisted value such as 50 shows "Idle" and is stored back as 1.
  p->Choice(QStringLiteral("DownloadPriority"), QStringLiteral("Default download priority"),
            {QStringLiteral("Idle"), QStringLiteral("Below Normal"), QStringLiteral("Normal"),
             QStringLiteral("Above Normal"), QStringLiteral("Highest")},
            {1, 10, 100, 1000, 10000}, &TSOptions::DownloadPriority);
  p->Number(QStringLiteral("ErrorWait"), QStringLiteral("On error, wait"),
            QStringLiteral("seconds before retrying"), &TSOptions::ErrorWait, 1, 500);
  p->AddStretch();
}

void TfoOptions::BuildSpeed(QTreeWidgetItem* parent) {
  TOptionsPage* p = NewPage(QStringLiteral("tsSpeed"));
  AddNode(parent, QStringLiteral("Speed"), QStringLiteral("Speed"), p);
  // A ceiling of 1,000 KB/s would cap nothing on today's links.
  p->Switched(QStringLiteral("WebSpeed"), QStringLiteral("Limit &HTTP speed to"),
              QStringLiteral("KB"), &TSOptions::WebSpeedLimit, &TSOptions::MaxWebSpeed, 1, 1000000);
  // As with HTTP, the on flag and the KB figure are stored together, so turning the limit off
  // keeps the number for later.
  p->Switched(QStringLiteral("FtpSpeed"), QStringLiteral("Limit &FTP speed to"),
              QStringLiteral("KB"), &TSOptions::FtpSpeedLimit, &TSOptions::MaxFtpSpeed, 1, 1000000);
  p->Switched(QStringLiteral("NntpSpeed"), QStringLiteral("Limit &NNTP speed to"),
              QStringLiteral("KB"), &TSOptions::NntpSpeedLimit, &TSOptions::MaxNntpSpeed, 1,
              1000000);
  p->AddStretch();
}

void TfoOptions::BuildMonitor(QTreeWidgetItem* parent) {
  TOptionsPage* p = NewPage(QStringLiteral("tsMonitor"));
  AddNode(parent, QStringLiteral("Monitor"), QStringLiteral("Monitor"), p);
  p->Check(QStringLiteral("MonitorExplorer"),
           QStringLiteral("Monitor &Chromium browsers (Chromium, Chrome)"),
           &TSOptions::MonitorExplorer);
  p->Check(QStringLiteral("MonitorNetscape"), QStringLiteral("Monitor &Firefox"),
           &TSOptions::MonitorNetscape);
  p->Check(QStringLiteral("MonitorClipboard"), QStringLiteral("Monitor &Clipboard"),
           &TSOptions::MonitorClipboard);
  // The typed text is stored verbatim into the setting.
  p->Text(QStringLiteral("MonitorExt"), QStringLiteral("Types"), &TSOptions::MonitorExt);
  p->Text(QStringLiteral("MonitorIgnore"), QStringLiteral("Ignore domains"),
          &TSOptions::MonitorIgnore);
  p->Check(QStringLiteral("MonitorPrompt"), QStringLiteral("Always prompt for file destination "),
           &TSOptions::MonitorPrompt);
  p->Check(QStringLiteral("MonitorCtrl"), QStringLiteral("Capture with Ctrl+Click only"),
           &TSOptions::MonitorCtrl);
  // This box is made directly rather than through Check, so it pushes no store. It is filled from
  // sucker_.Relaunch() instead of the settings snapshot, and it stays reachable through the
  // relaunch_ member.
  relaunch_ = new QCheckBox(QStringLiteral("Automatically &relaunch application with browser"), p);
  relaunch_->setObjectName(QStringLiteral("Relaunch"));
  relaunch_->setChecked(sucker_.Relaunch());
  p->Add(relaunch_);
  p->AddStretch();
}

void TfoOptions::BuildProjects(QTreeWidgetItem* parent) {
  TOptionsPage* p = NewPage(QStringLiteral("tsProjects"));
  AddNode(parent, QStringLiteral("Projects"), QStringLiteral("Projects"), p);
  p->Check(QStringLiteral("WebNoDialog"), QStringLiteral("Do not show dialog when terminated"),
           &TSOptions::WebNoDialog);
  p->Check(QStringLiteral("BinaryFirst"), QStringLiteral("Download &binaries first "),
           &TSOptions::BinaryFirst);
  // A stored 0 shows the box unchecked with 30 seconds ready, and unchecking stores 0 again.
  p->Pair(QStringLiteral("NntpCycling"), QStringLiteral("Wait"),
          QStringLiteral("seconds before cycling"), &TSOptions::NntpCycling, 1, 10000, 30);
  p->AddStretch();
}

void TfoOptions::BuildConfirmations(QTreeWidgetItem* parent) {
  TOptionsPage* p = NewPage(QStringLiteral("tsConfirmations"));
  AddNode(parent, QStringLiteral("Confirmations"), QStringLiteral("Confirmations"), p);
  p->Check(QStringLiteral("ConfDown"), QStringLiteral("Confirm download deletion"),
           &TSOptions::ConfDown);
  p->Check(QStringLiteral("ConfProject"), QStringLiteral("Confirm project deletion"),
           &TSOptions::ConfProject);
  p->Check(QStringLiteral("ConfHistory"), QStringLiteral("Confirm history item deletion"),
           &TSOptions::ConfHistory);
  p->AddStretch();
}

void TfoOptions::BuildConnections(QTreeWidgetItem* parent) {
  // A null page makes this item a heading only; the protocol pages hang beneath it.
  QTreeWidgetItem* group =
      AddNode(parent, QStringLiteral("Connections"), QStringLiteral("Connections"), nullptr);

  TOptionsPage* http = NewPage(QStringLiteral("tsHttp"));
  // httpNode is kept so that the Proxy page nests under HTTP rather than beside it.
  QTreeWidgetItem* httpNode = AddNode(group, QStringLiteral("HTTP"), QStringLiteral("HTTP"), http);
  // The listed agents are suggestions only, since the combo is editable and any typed text is
  // stored.
  http->Editable(QStringLiteral("UserAgent"), QStringLiteral("User Agent"),
                 {QStringLiteral("Morvex"), QStringLiteral("Internet Explorer 5.0"),
                  QStringLiteral("Internet Explorer 5.5"), QStringLiteral("Internet Explorer 6.0"),
                  QStringLiteral("Netscape 6.0"), QStringLiteral("Netscape 6.1"),
                  QStringLiteral("Netscape 6.2"), QStringLiteral("Opera 5.0"),
                  QStringLiteral("Opera 6.0"), QStringLiteral("Lynx")},
                 &TSOptions::UserAgent);
  // Unchecked stores 0; while off, the spin box offers 200.
  http->Pair(QStringLiteral("RetryDownload"), QStringLiteral("&Retry downloads up to"),
             QStringLiteral("times"), &TSOptions::RetryDownload, 1, 10000, 200);
  http->Pair(QStringLiteral("HttpTimeOut"), QStringLiteral("Read &timeout"),
             QStringLiteral("milliseconds"), &TSOptions::HttpTimeOut, 1, 30000, 20000);
  // The spin box is limited to 1 to 5 parts, and a stored value outside that range is clamped.
  http->Number(QStringLiteral("HttpSplit"), QStringLiteral("Split downloads in"),
               QStringLiteral("simultaneous parts"), &TSOptions::HttpSplit, 1, 5);
  http->Number(QStringLiteral("HttpMinSplit"), QStringLiteral("Do not split files smaller than"),
               QStringLiteral("KB"), &TSOptions::HttpMinSplit, 1, 2000000);
  http->Check(QStringLiteral("UseCookies"), QStringLiteral("Enable &Cookies"),
              &TSOptions::UseCookies);
  http->Check(QStringLiteral("RetrieveDate"),
              QStringLiteral("Retrieve the file &date from the server"), &TSOptions::RetrieveDate);
  http->AddStretch();

  TOptionsPage* proxy = NewPage(QStringLiteral("tsProxy"));
  AddNode(httpNode, QStringLiteral("Proxy"), QStringLiteral("Proxy"), proxy);
  // The Http element must already exist in proxies_, because the result of Find is dereferenced
  // without a check.
  TXuXmlElem& httpSection = *proxies_.Elems().Find("Http");
  // Each field entry gives a property key, its caption and an editor kind. The lambda fills a
  // newly added entry with the same keys the fields edit.
  HttpProxies = new TOptionsEntryList(
      QStringLiteral("HttpProxy"), QStringLiteral("HTTP Proxy  "), httpSection, "Proxy", "Host",
      true,
      {{"Host", QStringLiteral("Address"), TEntryField::Text},
       {"Port", QStringLiteral("Port"), TEntryField::Port},
       {"User", QStringLiteral("Username"), TEntryField::Text},
       {"Pass", QStringLiteral("Password"), TEntryField::Password}},
      [](TXuXmlElem& entry) {
        // A new proxy starts with the AddProxy message as its address, port 80 and empty
        // credentials.
        entry.Props().Add("Host", Msg().AddProxy);
        entry.Props().AddInt64("Port", 80);
        entry.Props().Add("User", "");
        entry.Props().Add("Pass", "");
      },
      proxy);
  // Selects the entry named by the section's Current property, passing "" when the property is
  // absent.
  HttpProxies->Select(httpSection.Props().ReadString("Current", ""));
  proxy->Add(HttpProxies);

  TOptionsPage* ftp = NewPage(QStringLiteral("tsFtp"));
  AddNode(group, QStringLiteral("FTP"), QStringLiteral("FTP"), ftp);
  ftp->Text(QStringLiteral("FtpAscii"), QStringLiteral("Use &ASCII mode for"),
            &TSOptions::FtpAscii);
  ftp->Text(QStringLiteral("AnonEmail"), QStringLiteral("Anon Email"), &TSOptions::AnonEmail);
  ftp->Check(QStringLiteral("FtpPassive"), QStringLiteral("Use passive &mode"),
             &TSOptions::FtpPassive);
  ftp->Pair(QStringLiteral("FtpTimeOut"), QStringLiteral("Read &timeout"),
            QStringLiteral("milliseconds"), &TSOptions::FtpTimeOut, 1, 30000, 20000);
  ftp->Pair(QStringLiteral("FtpRetry"), QStringLiteral("&Retry downloads up to"),
            QStringLiteral("times"), &TSOptions::FtpRetry, 1, 10000, 100);
  // The Ftp element must exist as well, since it too is dereferenced unchecked.
  TXuXmlElem& ftpSection = *proxies_.Elems().Find("Ftp");
  FtpProxies = new TOptionsEntryList(
      QStringLiteral("FtpProxy"), QStringLiteral("FTP Proxy  "), ftpSection, "Proxy", "Host", true,
      {{"Host", QStringLiteral("Address"), TEntryField::Text},
       {"Port", QStringLiteral("Port"), TEntryField::Port},
       {"User", QStringLiteral("Username"), TEntryField::Text},
       {"Pass", QStringLiteral("Password"), TEntryField::Password},
       {"Type",
        QStringLiteral("Type"),
        TEntryField::Choice,
        {QStringLiteral("USER user@hostname"), QStringLiteral("SITE with logon"),
         QStringLiteral("OPEN"), QStringLiteral("USER@FIREWALLUSER@HOSTNAME"),
         QStringLiteral("USER PASS USER PASS")}}},
      [](TXuXmlElem& entry) {
        entry.Props().Add("Host", Msg().AddProxy);
        // FTP proxies default to port 21. The extra Type property starts at 0, and the list's Type
        // field edits it.
        entry.Props().AddInt64("Port", 21);
        entry.Props().Add("User", "");
        entry.Props().Add("Pass", "");
        entry.Props().AddInt64("Type", 0);
      },
      ftp);
  // Selects the FTP entry named by that section's Current property, or passes "" when the property
  // is absent.
  FtpProxies->Select(ftpSection.Props().ReadString("Current", ""));
  ftp->Add(FtpProxies);

  TOptionsPage* nntp = NewPage(QStringLiteral("tsNntp"));
  AddNode(group, QStringLiteral("NNTP"), QStringLiteral("NNTP"), nntp);
  // The spool uses the same directory chooser as the download directory.
  nntp->Path(QStringLiteral("NntpSpool"), QStringLiteral("Spool"), &TSOptions::NntpSpool,
             [this](const QString& current) { return ChooseDirectory(current); });
  nntp->Pair(QStringLiteral("NntpTimeOut"), QStringLiteral("Read &timeout"),
             QStringLiteral("milliseconds"), &TSOptions::NntpTimeOut, 1, 30000, 20000);
  nntp->Pair(QStringLiteral("NntpRetry"), QStringLiteral("&Retry downloads up to"),
             QStringLiteral("times"), &TSOptions::NntpRetry, 1, 10000, 100);
  // This list edits newsHosts_ directly rather than a proxy section. The Tls field's function
  // yields 1 when an entry's Port reads 563 (default 119), else 0. The Connections field's
  // function always yields 4.
  NewsServers = new TOptionsEntryList(
      QStringLiteral("NntpHost"), QStringLiteral("NNTP Hosts "), newsHosts_, "Host", "Address",
      false,
      {{"Address", QStringLiteral("Address"), TEntryField::Text},
       {"Port", QStringLiteral("Port"), TEntryField::Port},
       {"User", QStringLiteral("Username"), TEntryField::Text},
       {"Pass", QStringLiteral("Password"), TEntryField::Password},
       {"Tls", QStringLiteral("Use TLS (NNTPS)"), TEntryField::Check,
        [](const TXuXmlProps& p) { return p.ReadInt64("Port", 119) == 563 ? 1 : 0; }},
       {"Connections", QStringLiteral("Connections"), TEntryField::Count,
        [](const TXuXmlProps&) { return 4; }}},
      [this](TXuXmlElem& entry) {
        // The Id stays used even when the dialog is cancelled: the live counter rises now.
        TXuXmlProps& live = sucker_.NntpHosts.Props();
        // Takes the larger of the live counter and this dialog's copy, plus one. For example, live
        // MaxId 7 and copy 9 give id 10.
        const int64_t id =
            std::max(live.ReadInt64("MaxId", 0), newsHosts_.Props().ReadInt64("MaxId", 0)) + 1;
        // Both copies are set to the new id, so neither a later add in this dialog nor one from
        // the live list can reuse it.
        for (TXuXmlProps* props : {&live, &newsHosts_.Props()}) {
          SetAttribute(*props, "MaxId", std::to_string(id));
        }
        // Called once the live MaxId has changed, before the entry's own defaults are filled.
        sucker_.SaveSoon();
        entry.Props().Add("Address", Msg().AddNntp);
        entry.Props().AddInt64("Port", 119);
        entry.Props().Add("User", "");
        entry.Props().Add("Pass", "");
        // File and Id are not among the list's fields, so the user never edits them; Id ties the
        // entry to the counter raised above.
        entry.Props().Add("File", "");
        entry.Props().AddInt64("Id", id);
      },
      nntp);
  // The list is added to the NNTP page below the spool and the two Pair rows.
  nntp->Add(NewsServers);
}
