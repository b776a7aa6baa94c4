// The pages built around lists: sounds, the ad filters, remote control.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <set>

#include "capture/FilterPattern.h"
#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "platform/MorvexHome.h"
#include "popups/RuleTitles.h"
#include "ui/AddFilterWindow.h"
#include "ui/AddPopupRuleDialog.h"
#include "ui/AddSpamRuleDialog.h"
#include "ui/FormOptions.h"
#include "ui/OptionsEntryList.h"
#include "ui/OptionsRuleList.h"

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

// The theme directories of the language, the user's own and the shipped ones, each name once.
QStringList ThemeNames(const std::string& home, const std::string& language) {
  // The set sorts the names and drops repeats: a home folder with Blue and Dark and a shipped one
  // with Dark and Plain give Blue, Dark, Plain. A root without the language folder adds nothing.
  std::set<QString> names;
  for (const std::string& root : {home, platform::MorvexHome::ResourcesDir()}) {
    const QDir dir(Q(root + "/Docs/" + language));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) names.insert(name);
  }
  return QStringList(names.begin(), names.end());
}

// The popup killer reads the browsers' windows through X11: under Wayland it sees none.
bool WaylandSession() {
  // A prefix test, so every platform name that begins with "wayland" counts as a Wayland session.
  return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

}  // namespace

// Builds the Sounds page. Column 0 of each row shows the event's caption and keeps the event's
// element name under UserRole; column 1 holds its file, read from the sounds_ element of that
// name. The buttons and the double-click edit or play column 1 of the current row.
void TfoOptions::BuildSounds(QTreeWidgetItem* parent) {
  TOptionsPage* p = NewPage(QStringLiteral("tsSounds"));
  AddNode(parent, QStringLiteral("Sounds"), QStringLiteral("Sounds"), p);
  SoundList = new QTreeWidget(p);
  SoundList->setObjectName(QStringLiteral("lvSounds"));
  SoundList->setRootIsDecorated(false);
  SoundList->setHeaderLabels({QStringLiteral("Event"), QStringLiteral("File")});
  const TSMessages& m = Msg();
  for (const auto& [event, caption] : {std::pair{"DownAdded", m.DownAdded},
                                       {"DownComplete", m.DownComplete},
                                       {"DownFailed", m.DownFailed},
                                       {"ProjComplete", m.ProjComplete},
                                       {"PopupKilled", m.PopupKilled}}) {
    auto* row = new QTreeWidgetItem(SoundList, {Q(caption)});
    row->setData(0, Qt::UserRole, QString::fromLatin1(event));
    // An event with no element in sounds_ keeps an empty file column.
    if (const TXuXmlElem* elem = sounds_.Elems().Find(event)) row->setText(1, Q(elem->Value));
  }
  // The events' names whole, in any language.
  SoundList->resizeColumnToContents(0);
  SoundList->setCurrentItem(SoundList->topLevelItem(0));
  p->Add(SoundList);
  // Preview does nothing without a row, a file or a player. A relative file is resolved against
  // the home folder, so "ding.wav" plays Home() + "/ding.wav". The empty check also keeps front()
  // from reading an empty string.
  const auto preview = [this] {
    const QTreeWidgetItem* row = SoundList->currentItem();
    if (!row || row->text(1).isEmpty() || !sucker_.Outputs.PlaySoundFile) return;
    std::string path = row->text(1).toStdString();
    if (path.front() != '/') path = sucker_.Home() + "/" + path;
    sucker_.Outputs.PlaySoundFile(path);
  };
  QPushButton* browse = Button(QStringLiteral("btnSoundBrowse"), QStringLiteral("&Browse..."), p);
  QPushButton* clear = Button(QStringLiteral("btnSoundClear"), QStringLiteral("&Clear"), p);
  QPushButton* play = Button(QStringLiteral("btnSoundPreview"), QStringLiteral("&Preview"), p);
  connect(browse, &QPushButton::clicked, this, [this] {
    QTreeWidgetItem* row = SoundList->currentItem();
    if (!row) return;
    // The chooser offers wav files and starts at the current file; an empty answer leaves the row
    // unchanged.
    const QString file =
        Prompts.ChooseFile(false, {QStringLiteral("Wav Files (*.wav)")}, row->text(1));
    if (!file.isEmpty()) row->setText(1, file);
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    if (QTreeWidgetItem* row = SoundList->currentItem()) row->setText(1, {});
  });
  connect(play, &QPushButton::clicked, this, preview);
  connect(SoundList, &QTreeWidget::itemDoubleClicked, this, preview);
  p->Row(QStringLiteral("SoundButtons"), {}, {browse, clear, play});
  // Two separate options: the first silences project downloads only, the second silences every
  // sound.
  p->Check(QStringLiteral("ProjectSound"),
           QStringLiteral("&Do not play sound for project downloads"), &TSOptions::ProjectSound);
  p->Check(QStringLiteral("NoSound"), QStringLiteral("Do &not play any sound"),
           &TSOptions::NoSound);
}

// Builds the Ads Filtering group: a node without a page holding the Banners, Popups and Spams
// pages, each with its rule list.
void TfoOptions::BuildAdsFiltering(QTreeWidgetItem* parent) {
  QTreeWidgetItem* group =
      AddNode(parent, QStringLiteral("AdsFiltering"), QStringLiteral("Ads Filtering"), nullptr);

  TOptionsPage* banners = NewPage(QStringLiteral("tsBanners"));
  AddNode(group, QStringLiteral("Banners"), QStringLiteral("Banners"), banners);
  banners->Check(QStringLiteral("Filtering"), QStringLiteral("&Enable ad filtering"),
                 &TSOptions::Filtering);
  Filters = new TOptionsRuleList(
      QStringLiteral("Filters"), QStringLiteral("Filters"), filters_,
      [this](TXuXmlElem& list) {
        // Each pattern typed in the add window is first checked by TFilterPattern. A refusal is
        // returned as the callback's result; otherwise the trimmed pattern is appended when it is
        // not blank, the list is refreshed, and an empty string comes back.
        auto* window = new TfoAddFilter(
            [this, &list](const std::string& pattern) {
              const std::string refusal = TFilterPattern::Refusal(pattern);
              if (!refusal.empty()) return refusal;
              const std::string trimmed = Trim(pattern);
              if (!trimmed.empty()) AppendPattern(list, trimmed);
              Filters->Refresh();
              return std::string();
            },
            {}, {}, this);
        // Window-modal and shown without exec, so the Add handler returns while the window stays
        // open.
        window->setWindowModality(Qt::WindowModal);
        window->show();
      },
      Prompts, banners);
  banners->Add(Filters);

  TOptionsPage* popups = NewPage(QStringLiteral("tsPopups"));
  AddNode(group, QStringLiteral("Popups"), QStringLiteral("Popups"), popups);
  QCheckBox* chromium =
      popups->Check(QStringLiteral("PopupExplorer"), QStringLiteral("Kill popups for Chromium"),
                    &TSOptions::PopupExplorer);
  QCheckBox* firefox =
      popups->Check(QStringLiteral("PopupNetscape"), QStringLiteral("Kill popups for Firefox"),
                    &TSOptions::PopupNetscape);
  QCheckBox* opera = popups->Check(QStringLiteral("PopupOpera"),
                                   QStringLiteral("Kill popups for Opera"), &TSOptions::PopupOpera);
  QCheckBox* heuristic =
      popups->Check(QStringLiteral("PopupHeuristic"), QStringLiteral("&Heuristic Mode"),
                    &TSOptions::PopupHeuristic);
  // The four popup check boxes are handed to Facility together with the NoX11 note and whether
  // this session is Wayland.
  popups->Facility({chromium, firefox, opera, heuristic}, QStringLiteral("NoX11"),
                   QStringLiteral("The popup killer sees the browsers' windows only in an X11 "
                                  "session; this is a Wayland session."),
                   WaylandSession());
  PopupUrls = new TOptionsRuleList(
      QStringLiteral("PopupUrls"), QStringLiteral("Banned URLs (Chromium only) "), popupUrls_,
      [this](TXuXmlElem& list) {
        // A cancelled question or blank answer adds nothing. Unlike the sender list, the URL is
        // stored as typed, without trimming.
        const std::optional<QString> url =
            Prompts.AskText(Q(Msg().AddBanUrl), Q(Msg().AddBanUrlText));
        if (url && !url->trimmed().isEmpty()) AppendPattern(list, url->toStdString());
      },
      Prompts, popups);
  popups->Add(PopupUrls);
  PopupTitles = new TOptionsRuleList(
      QStringLiteral("PopupTitles"), QStringLiteral("Banned Titles "), popupTitles_,
      [this, chromium, firefox, opera](TXuXmlElem& list) {
        // The flags come from the check boxes at the moment Add is pressed, not from the saved
        // options, and the title lister captures them by value.
        TPopupFlags flags;
        flags.Explorer = chromium->isChecked();
        flags.Netscape = firefox->isChecked();
        flags.Opera = opera->isChecked();
        TfoAddPopupRule(
            list, [flags] { return DesktopRuleTitles(flags); }, this)
            .exec();
      },
      Prompts, popups);
  popups->Add(PopupTitles);

  TOptionsPage* spams = NewPage(QStringLiteral("tsSpams"));
  AddNode(group, QStringLiteral("Spams"), QStringLiteral("Spams"), spams);
  SpamRules = new TOptionsRuleList(
      QStringLiteral("SpamRules"), QStringLiteral("Blocked Emails "), spamRules_,
      [this](TXuXmlElem& list) { TfoAddSpamRule(list, this).exec(); }, Prompts, spams);
  spams->Add(SpamRules);
}

// Builds the Remote Control group with an HTTP page and an Email page. On the HTTP page, follow
// keeps the server switch tied to the password field.
void TfoOptions::BuildRemote(QTreeWidgetItem* parent) {
  QTreeWidgetItem* group =
      AddNode(parent, QStringLiteral("RemoteControl"), QStringLiteral("Remote Control"), nullptr);

  TOptionsPage* http = NewPage(QStringLiteral("tsRemoteHttp"));
  AddNode(group, QStringLiteral("RemoteHttp"), QStringLiteral("HTTP"), http);
  http->Text(QStringLiteral("RemoteLogin"), QStringLiteral("Login"), &TSOptions::RemoteLogin);
  QLineEdit* password = http->Password(QStringLiteral("RemotePassword"), QStringLiteral("Password"),
                                       &TSOptions::RemotePassword);
  // The published default stands for no password: an empty field says so, where dots would not.
  if (password->text() == QStringLiteral("TurnOver")) password->clear();
  // An empty field shows "not set" in place of dots.
  password->setPlaceholderText(QStringLiteral("not set"));
  RemoteEnable = http->Check(QStringLiteral("RemoteEnable"), QStringLiteral("Enable Remote Server"),
                             &TSOptions::RemoteEnable);
  RemoteRefusal = http->Note(QStringLiteral("RemoteRefusal"), {});
  // An empty or default password disables and unchecks the server switch and shows the refusal
  // note; any other password enables it and hides the note.
  const auto follow = [this, password] {
    // The published default would let anyone in: the server stays off until it is changed.
    const QString typed = password->text();
    const bool usable = !typed.isEmpty() && typed != QStringLiteral("TurnOver");
    RemoteEnable->setEnabled(usable);
    if (!usable) RemoteEnable->setChecked(false);
    RemoteRefusal->setText(usable ? QString()
                                  : QStringLiteral("Off: ") + Q(Msg().RemoteNoPassword));
    RemoteRefusal->setVisible(!usable);
  };
  connect(password, &QLineEdit::textChanged, this, follow);
  // The port range is 1 to 65535, the range of a TCP port.
  http->Number(QStringLiteral("RemotePort"), QStringLiteral("Port"), {}, &TSOptions::RemotePort, 1,
               65535);
  auto* theme = new QComboBox(http);
  theme->setObjectName(QStringLiteral("RemoteTheme"));
  theme->addItems(ThemeNames(sucker_.Home(), sucker_.Options.Language));
  // A saved theme that is not among the folders selects the first one.
  const int current = theme->findText(Q(sucker_.Options.RemoteTheme));
  theme->setCurrentIndex(current < 0 ? 0 : current);
  // Runs when options are stored. An empty theme list keeps the saved RemoteTheme instead of
  // overwriting it with empty text.
  stores_.push_back([theme](TSOptions& o) {
    if (theme->count() > 0) o.RemoteTheme = theme->currentText().toStdString();
  });
  http->Row(QStringLiteral("RemoteTheme"), QStringLiteral("Theme"), {theme});
  http->Path(QStringLiteral("RemotePhp"), QStringLiteral("PHP"), &TSOptions::RemotePhp,
             [this](const QString& current) { return Prompts.ChooseFile(false, {}, current); });
  http->Note(QStringLiteral("RemoteBasic"),
             QStringLiteral("The browser sends the login and password with Basic authentication: "
                            "they travel readable, so reach this server only through a network "
                            "you trust or a TLS tunnel."));
  http->AddStretch();
  // Called once here because the clear above ran before the textChanged connection, so the switch
  // and note would not yet match the loaded password.
  follow();

  TOptionsPage* mail = NewPage(QStringLiteral("tsRemoteEmail"));
  AddNode(group, QStringLiteral("RemoteEmail"), QStringLiteral("Email"), mail);
  mail->Check(QStringLiteral("PopOthers"), QStringLiteral("Support Getright Commands"),
              &TSOptions::PopOthers);
  mail->Check(QStringLiteral("PopMorvex"), QStringLiteral("Support Morvex Commands"),
              &TSOptions::PopMorvex);
  mail->Check(QStringLiteral("PopDelete"), QStringLiteral("Delete Command Emails"),
              &TSOptions::PopDelete);
  mail->Check(QStringLiteral("PopNotify"), QStringLiteral("Notify mail reader of new email"),
              &TSOptions::PopNotify);
  mail->Check(QStringLiteral("PopSpam"), QStringLiteral("Detect and remove spams"),
              &TSOptions::PopSpam);
  // PopEnable switches the timer on and off; PopDelay gives its period, 1 to 100000 minutes.
  mail->Switched(QStringLiteral("PopDelay"), QStringLiteral("Check accounts every"),
                 QStringLiteral("minutes"), &TSOptions::PopEnable, &TSOptions::PopDelay, 1, 100000);
  // The accounts are the mailAccounts_ children named "Account", listed by Host, with no direct
  // entry. The password is stored scrambled.
  MailAccounts = new TOptionsEntryList(
      QStringLiteral("PopAccount"), QStringLiteral("Accounts"), mailAccounts_, "Account", "Host",
      false,
      {{"Host", QStringLiteral("Server"), TEntryField::Text},
       {"Port", QStringLiteral("Port"), TEntryField::Port},
       {"User", QStringLiteral("User name"), TEntryField::Text},
       {"Pass", QStringLiteral("Password"), TEntryField::Scrambled},
       {"APop", QStringLiteral("Use APOP authentification"), TEntryField::Check},
       {"Tls", QStringLiteral("Use TLS (POP3S)"), TEntryField::Check}},
      [](TXuXmlElem& entry) {
        // New accounts start with the AddPop message as host name, port 110 (POP3), an empty user
        // and password, and APOP and TLS off.
        entry.Props().Add("Host", Msg().AddPop);
        entry.Props().AddInt64("Port", 110);
        entry.Props().Add("User", "");
        entry.Props().Add("Pass", "");
        entry.Props().AddBool("APop", false);
        entry.Props().AddBool("Tls", false);
      },
      mail);
  mail->Add(MailAccounts);
  CommandSenders = new TOptionsRuleList(
      QStringLiteral("CommandSenders"), QStringLiteral("Senders allowed to send commands"),
      commandSenders_,
      [this](TXuXmlElem& list) {
        const std::optional<QString> sender =
            Prompts.AskText(QStringLiteral("Add a sender"),
                            QStringLiteral("Enter an address allowed to send commands (use * as "
                                           "wildcards)"));
        // The sender is trimmed both for the blank test and for the stored pattern.
        if (sender && !sender->trimmed().isEmpty()) {
          AppendPattern(list, sender->trimmed().toStdString());
        }
      },
      Prompts, mail);
  mail->Add(CommandSenders);
}
