/*
 * Builds the New Job dialog as a stack of pages in TPage order and walks through them. GoNext
 * checks the current page with CheckPage. It then picks the next page, chosen by the checked job
 * on the choice page and otherwise the following index, and pushes the page being left onto trail_
 * so that GoBack can return to it. On a last page, Finish adds a single download, or writes a web,
 * FTP or news project file. The web and FTP paths share page builders through TNamesPage,
 * TLimitsPage and TExtensionsPage. Their answers are read back from the widgets into newjob
 * structures, which the newjob checks and project makers consume.
 */
#include "ui/NewJobWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "engine/ClassDFtp.h"
#include "engine/ClassDHttp.h"
#include "project/ClassPFtp.h"
#include "project/ClassPWeb.h"
#include "ui/Named.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

std::string Std(const QLineEdit* edit) {
  return edit->text().toStdString();
}

// The range is set before the value because a QSpinBox clamps its value to the current range,
// which is 0 to 99 by default.
QSpinBox* Spin(QWidget* parent, int maximum, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(0, maximum);
  spin->setValue(value);
  return spin;
}

// Upper bound of every level spin box on the web and FTP start pages.
constexpr int kMaxLevel = 500;

// The caption of a path's start address, beside its field.
QLabel* StartLabel(QLineEdit* url) {
  // Both start pages name their caption "lbUrl". The label is parented to the field's own page.
  auto* label = Named(new QLabel(QStringLiteral("Start &URL"), url->parentWidget()), "lbUrl");
  label->setBuddy(url);
  return label;
}

}  // namespace

TfoNewJob::TfoNewJob(TSucker& sucker, const QString& clipboard, QWidget* parent)
    : TSFormOf("TfoNewJob", QStringLiteral("foNewJob"), parent), sucker_(sucker) {
  setWindowTitle(QStringLiteral("New Job"));
  // Warn and ChooseProjectFile are callables; every warning and project file choice in the wizard
  // goes through them.
  Warn = [this](const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Morvex"), text);
  };
  Prompts = TPrompts::Dialogs(this);
  ChooseProjectFile = [this](const QString& proposed) {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Save Project"), proposed,
                                        QStringLiteral("Morvex Project (*.mpf);;All Files (*)"));
  };

  Title = Named(new QLabel(this), "lbTitle");
  QFont bold = Title->font();
  bold.setBold(true);
  Title->setFont(bold);
  pages_ = new QStackedWidget(this);
  // In the order of TPage. The paths share the names of their controls, so the language files
  // find them under the page's name.
  const std::pair<QWidget*, const char*> pages[] = {
      {BuildChoose(), "pgChoose"},
      {BuildSingle(), "pgSingle"},
      {BuildWebStart(), "pgWebStart"},
      {BuildWebRetrieve(), "pgWebRetrieve"},
      {BuildNames(WebNames), "pgWebNames"},
      {WebLimits.Build(this, newjob::TLimits()), "pgWebLimits"},
      {BuildExtensions(WebAccept, true), "pgWebAccept"},
      {BuildExtensions(WebDeny, false), "pgWebDeny"},
      {BuildFtpStart(), "pgFtpStart"},
      {BuildNames(FtpNames), "pgFtpNames"},
      {FtpLimits.Build(this, newjob::TLimits()), "pgFtpLimits"},
      {BuildExtensions(FtpAccept, true), "pgFtpAccept"},
      {BuildExtensions(FtpDeny, false), "pgFtpDeny"},
      {BuildNewsGroups(), "pgNewsGroups"},
      {BuildNewsNames(), "pgNewsNames"},
      {NewsLimits.Build(this, newjob::TLimits()), "pgNewsLimits"},
  };
  // Page() casts the stack index straight to TPage, and ShowPage indexes its title table by page.
  // Adding pages in any other order would therefore misname pages and misroute GoNext.
  for (const auto& [page, name] : pages) pages_->addWidget(Named(page, name));

  // A URL taken from the clipboard seeds the single download field, and both start fields are
  // derived from it for their scheme.
  const std::string single = newjob::UrlFromClipboard(clipboard.toStdString());
  SingleUrl->setText(Text(single));
  WebUrl->setText(Text(newjob::StartUrlFrom(single, "http://")));
  FtpUrl->setText(Text(newjob::StartUrlFrom(single, "ftp://")));
  // The initial names are set explicitly because setText above does not emit textEdited. From here
  // on, the connections keep the name and directory in step with the user's typing.
  NameFromUrl(WebUrl->text(), "http://", WebNames);
  NameFromUrl(FtpUrl->text(), "ftp://", FtpNames);
  connect(WebUrl, &QLineEdit::textEdited, this,
          [this](const QString& url) { NameFromUrl(url, "http://", WebNames); });
  connect(FtpUrl, &QLineEdit::textEdited, this,
          [this](const QString& url) { NameFromUrl(url, "ftp://", FtpNames); });

  Back = Named(new QPushButton(QStringLiteral("< &Back"), this), "btBack");
  // Next gets its caption from ShowPage, either Next or Finish depending on the page.
  Next = Named(new QPushButton(this), "btNext");
  Cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btCancel");
  Next->setDefault(true);
  connect(Back, &QPushButton::clicked, this, [this] { GoBack(); });
  connect(Next, &QPushButton::clicked, this, [this] { GoNext(); });
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Back);
  buttons->addWidget(Next);
  buttons->addWidget(Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Title);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);
  // This must come after Back and Next exist, because ShowPage sets their state.
  ShowPage(pgChoose);
  resize(560, 420);
  // Runs last, once every page, label and button exists under its object name.
  TranslateForm();
}

// ---------------------------------------------------------------- pages

QWidget* TfoNewJob::BuildChoose() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  JobSingle = Named(new QRadioButton(QStringLiteral("Download a single &file"), page), "rbSingle");
  JobWeb =
      Named(new QRadioButton(QStringLiteral("Download or explore a &web site"), page), "rbWeb");
  JobFtp = Named(new QRadioButton(QStringLiteral("Download or list an F&TP site"), page), "rbFtp");
  JobNews = Named(new QRadioButton(QStringLiteral("Download from &newsgroups"), page), "rbNews");
  // A single file is the default job, so Next from the first page leads to pgSingle unless another
  // job is chosen.
  JobSingle->setChecked(true);
  layout->addWidget(JobSingle);
  layout->addWidget(JobWeb);
  layout->addWidget(JobFtp);
  layout->addWidget(JobNews);
  layout->addStretch();
  return page;
}

// Each item's data is the choice's priority value, which is what the answers read. The default
// selection is the entry at position kNormalPriority.
QComboBox* TfoNewJob::PriorityBox(QWidget* parent) const {
  auto* box = Named(new QComboBox(parent), "cbPriority");
  for (const newjob::TPriorityChoice& choice : newjob::PriorityChoices()) {
    box->addItem(Text(choice.Name), choice.Value);
  }
  box->setCurrentIndex(newjob::kNormalPriority);
  return box;
}

QComboBox* TfoNewJob::ProxyBox(QWidget* parent) const {
  auto* box = new QComboBox(parent);
  // The blank first item means no proxy. For example, if the Http list's Current is "p1" and "p1"
  // is its third host, the box selects index 3. A later match in the Ftp list would override that.
  box->addItem(QString());
  for (const char* kind : {"Http", "Ftp"}) {
    const TXuXmlElem* list = sucker_.Proxies.Elems().Find(kind);
    // A proxy kind with no list in Proxies adds nothing.
    if (!list) continue;
    const std::string current = list->Props().ReadString("Current", "");
    for (int i = 0; i < list->Elems().Count(); ++i) {
      const std::string host = list->Elems().Item(i).Props().ReadString("Host", "");
      box->addItem(Text(host));
      if (!current.empty() && host == current) box->setCurrentIndex(box->count() - 1);
    }
  }
  return box;
}

QWidget* TfoNewJob::BuildSingle() {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  SingleUrl = new QLineEdit(page);
  SingleFile = new QLineEdit(page);
  SingleLogin = new QLineEdit(page);
  SinglePassword = new QLineEdit(page);
  SinglePassword->setEchoMode(QLineEdit::Password);
  SingleReferer = new QLineEdit(page);
  SinglePriority = PriorityBox(page);
  SingleProxy = ProxyBox(page);
  NamedRow(*form, "lbUrl", QStringLiteral("&URL"), SingleUrl);
  NamedRow(*form, "lbFile", QStringLiteral("Save &as (empty: the usual name)"), SingleFile);
  NamedRow(*form, "lbPriority", QStringLiteral("&Priority"), SinglePriority);
  NamedRow(*form, "lbLogin", QStringLiteral("&Login"), SingleLogin);
  NamedRow(*form, "lbPassword", QStringLiteral("Pass&word"), SinglePassword);
  NamedRow(*form, "lbReferer", QStringLiteral("&Referer"), SingleReferer);
  NamedRow(*form, "lbProxy", QStringLiteral("Pro&xy"), SingleProxy);
  return page;
}

QWidget* TfoNewJob::BuildWebStart() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  WebUrl = new QLineEdit(page);
  WebLimitLevel =
      Named(new QCheckBox(QStringLiteral("Limit level (internal+external)"), page), "cbLimitLevel");
  WebLimitIn = Named(new QCheckBox(QStringLiteral("Limit internal level"), page), "cbLimitIn");
  WebLimitOut = Named(new QCheckBox(QStringLiteral("Limit external level"), page), "cbLimitOut");
  // By default only the external level is limited, with level 0. The overall and internal limits
  // start unticked at 10 and 5.
  WebLimitOut->setChecked(true);
  WebLevel = Spin(page, kMaxLevel, 10);
  WebLevelIn = Spin(page, kMaxLevel, 5);
  WebLevelOut = Spin(page, kMaxLevel, 0);
  grid->addWidget(StartLabel(WebUrl), 0, 0);
  grid->addWidget(WebUrl, 0, 1);
  grid->addWidget(WebLimitLevel, 1, 0);
  grid->addWidget(WebLevel, 1, 1);
  grid->addWidget(WebLimitIn, 2, 0);
  grid->addWidget(WebLevelIn, 2, 1);
  grid->addWidget(WebLimitOut, 3, 0);
  grid->addWidget(WebLevelOut, 3, 1);
  grid->setRowStretch(4, 1);
  return page;
}

QWidget* TfoNewJob::BuildWebRetrieve() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  WebMask = new QLineEdit(page);
  WebExpert = Named(new QCheckBox(QStringLiteral("Expert mode"), page), "cbExpert");
  NamedRow(*form, "lbMask", QStringLiteral("&Mask"), WebMask);
  // The Expert box sits in a form row with an empty caption, so it lines up with the Mask field.
  form->addRow(QString(), WebExpert);
  WebCopy = Named(new QCheckBox(QStringLiteral("Create a &local copy of website"), page), "cbCopy");
  // A local copy is on by default. Unticking it makes the limits page the last one, so the
  // extension pages are skipped.
  WebCopy->setChecked(true);
  WebEmails = Named(new QCheckBox(QStringLiteral("Extract e&mails from pages"), page), "cbEmails");
  WebLinks = Named(new QCheckBox(QStringLiteral("Extract li&nks from pages"), page), "cbLinks");
  layout->addLayout(form);
  layout->addWidget(WebCopy);
  layout->addWidget(WebEmails);
  layout->addWidget(WebLinks);
  layout->addStretch();
  return page;
}

QWidget* TfoNewJob::BuildFtpStart() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  FtpUrl = new QLineEdit(page);
  FtpLimitLevel = Named(new QCheckBox(QStringLiteral("Limit level"), page), "cbLimitLevel");
  FtpLevel = Spin(page, kMaxLevel, 0);
  FtpCopy = Named(new QCheckBox(QStringLiteral("Create a &local copy of server"), page), "cbCopy");
  FtpCopy->setChecked(true);
  FtpList = Named(new QCheckBox(QStringLiteral("Li&st files on the FTP"), page), "cbList");
  grid->addWidget(StartLabel(FtpUrl), 0, 0);
  grid->addWidget(FtpUrl, 0, 1);
  grid->addWidget(FtpLimitLevel, 1, 0);
  grid->addWidget(FtpLevel, 1, 1);
  grid->addWidget(FtpCopy, 2, 0, 1, 2);
  grid->addWidget(FtpList, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
  return page;
}

// Serves both the web and the FTP path; the created widgets are stored in the struct passed in, so
// each path reads its own fields.
QWidget* TfoNewJob::BuildNames(TNamesPage& names) {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  names.Name = new QLineEdit(page);
  names.Dir = new QLineEdit(page);
  names.Priority = PriorityBox(page);
  names.Login = new QLineEdit(page);
  names.Password = new QLineEdit(page);
  names.Password->setEchoMode(QLineEdit::Password);
  names.Proxy = ProxyBox(page);
  NamedRow(*form, "lbName", QStringLiteral("Project &name"), names.Name);
  NamedRow(*form, "lbDir", QStringLiteral("&Destination directory"), names.Dir);
  NamedRow(*form, "lbPriority", QStringLiteral("&Priority"), names.Priority);
  NamedRow(*form, "lbLogin", QStringLiteral("&Login"), names.Login);
  NamedRow(*form, "lbPassword", QStringLiteral("Pass&word"), names.Password);
  NamedRow(*form, "lbProxy", QStringLiteral("Pro&xy"), names.Proxy);
  return page;
}

// `accept` chooses only the captions; both kinds of page have the same three choices, the same
// presets and a custom text. extensions.Presets needs at least as many slots as Presets() returns.
QWidget* TfoNewJob::BuildExtensions(TExtensionsPage& extensions, bool accept) {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  extensions.None =
      Named(new QRadioButton(accept ? QStringLiteral("Accept &all extensions")
                                    : QStringLiteral("Do n&ot refuse any specific extension"),
                             page),
            "rbNone");
  extensions.Predefined =
      Named(new QRadioButton(accept ? QStringLiteral("Accept &predefined extensions")
                                    : QStringLiteral("Refuse &predefined extensions"),
                             page),
            "rbPredefined");
  extensions.Custom = Named(new QRadioButton(accept ? QStringLiteral("Accept &custom extensions")
                                                    : QStringLiteral("Refuse &custom extensions"),
                                             page),
                            "rbCustom");
  extensions.None->setChecked(true);
  layout->addWidget(extensions.None);
  layout->addWidget(extensions.Predefined);
  auto* presets = new QGridLayout;
  const auto groups = newjob::Presets();
  for (size_t i = 0; i < groups.size(); ++i) {
    extensions.Presets[i] = new QCheckBox(Text(groups[i].Name), page);
    extensions.Presets[i]->setToolTip(QString::fromLatin1(groups[i].Extensions));
    // Presets fill a two-column grid. Preset i goes to row i / 2 and column i % 2; for example, i
    // = 3 lands at row 1, column 1.
    presets->addWidget(extensions.Presets[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
  }
  layout->addLayout(presets);
  layout->addWidget(extensions.Custom);
  // The custom text starts as TExtensions' default custom list.
  extensions.Text = new QLineEdit(Text(newjob::TExtensions().Custom), page);
  layout->addWidget(extensions.Text);
  layout->addStretch();
  return page;
}

// ---------------------------------------------------------------- flow

TfoNewJob::TPage TfoNewJob::Page() const {
  return static_cast<TPage>(pages_->currentIndex());
}

// The single, deny and news limits pages always finish. The web and FTP limits pages finish when
// no local copy is wanted. For example, a web job without a copy goes Start, Retrieve, Names,
// Limits and then Finish.
bool TfoNewJob::IsLastPage() const {
  switch (Page()) {
    case pgSingle:
    case pgWebDeny:
    case pgFtpDeny:
    case pgNewsLimits:
      return true;
    case pgWebLimits:
      return !WebCopy->isChecked();
    case pgFtpLimits:
      return !FtpCopy->isChecked();
    default:
      return false;
  }
}

// The title table follows TPage order, one entry per page. Back is enabled only when there is a
// page to return to, and Next reads Finish on a last page.
void TfoNewJob::ShowPage(TPage page) {
  pages_->setCurrentIndex(page);
  const TSMessages& m = Msg();
  const std::string* titles[] = {&m.NewChoose, &m.NewUrl,   &m.NewSite,  &m.NewSite2,
                                 &m.NewSite3,  &m.NewSite4, &m.NewSite5, &m.NewSite6,
                                 &m.NewFtp,    &m.NewFtp2,  &m.NewFtp3,  &m.NewFtp4,
                                 &m.NewFtp5,   &m.NewNntp,  &m.NewNntp2, &m.NewNntp3};
  Title->setText(Text(*titles[page]));
  Back->setEnabled(!trail_.empty());
  Next->setText(Text(IsLastPage() ? m.NewFinish : m.NewNext));
  // Enter in the news search box searches; it must not also turn the page.
  Next->setDefault(page != pgNewsGroups);
}

// Advances exactly as Next would, including the check of the current page.
void TfoNewJob::BeginJob(QRadioButton* job) {
  job->setChecked(true);
  GoNext();
}

void TfoNewJob::GoBack() {
  // With an empty trail, for example on the first page, Back does nothing.
  if (trail_.empty()) return;
  const TPage previous = trail_.back();
  trail_.pop_back();
  ShowPage(previous);
}

void TfoNewJob::GoNext() {
  // A failed check leaves the wizard on the same page.
  if (!CheckPage()) return;
  if (IsLastPage()) {
    Finish();
    return;
  }
  const TPage page = Page();
  // Path pages are consecutive in TPage, so outside the choice page the next page is the following
  // index. For example, pgWebStart + 1 is pgWebRetrieve.
  TPage next = static_cast<TPage>(page + 1);
  if (page == pgChoose) {
    next = JobSingle->isChecked() ? pgSingle
           : JobWeb->isChecked()  ? pgWebStart
           : JobFtp->isChecked()  ? pgFtpStart
                                  : pgNewsGroups;
  }
  // The page is recorded before ShowPage runs, so Back is enabled on the new page.
  trail_.push_back(page);
  ShowPage(next);
}

// Returns true for an empty problem, showing nothing. Otherwise it beeps, shows the message,
// focuses the widget for the problem's field and returns false, so callers can return its result
// as the page check.
bool TfoNewJob::Refuse(const newjob::TProblem& problem) {
  if (!problem) return true;
  QApplication::beep();
  Warn(Text(problem.Message));
  const std::string& field = problem.Field;
  // Pages up to pgWebDeny belong to the choice, single and web paths. The FTP path lies between
  // them and the news pages, which begin at pgNewsGroups.
  const bool web = Page() <= pgWebDeny;
  QWidget* focus = nullptr;
  if (Page() >= pgNewsGroups) {
    focus = NewsField(field);
  } else if (field == newjob::kUrlField) {
    // On pgSingle the single URL field is focused; otherwise the start field of the current path.
    focus = Page() == pgSingle ? SingleUrl : web ? WebUrl : FtpUrl;
  } else if (field == newjob::kMaskField) {
    focus = WebMask;
  } else if (field == newjob::kRetrieveField) {
    focus = web ? WebCopy : FtpCopy;
  } else if (field == newjob::kNameField) {
    focus = web ? WebNames.Name : FtpNames.Name;
  } else if (field == newjob::kDirField) {
    focus = web ? WebNames.Dir : FtpNames.Dir;
  }
  if (focus) focus->setFocus();
  return false;
}

// Pages without a check, such as the choice, limits and extension pages, always pass.
bool TfoNewJob::CheckPage() {
  switch (Page()) {
    case pgSingle: {
      std::string url = Std(SingleUrl);
      const newjob::TProblem problem = newjob::CheckSingleUrl(url);
      // The check works on a copy of the text. Any change it makes to the URL reaches the field
      // only when the URL passes.
      if (!problem) SingleUrl->setText(Text(url));
      return Refuse(problem);
    }
    case pgWebStart: {
      newjob::TWebAnswers answers;
      answers.Url = Std(WebUrl);
      const newjob::TProblem problem = newjob::CheckWebStart(answers);
      if (!problem) WebUrl->setText(Text(answers.Url));
      return Refuse(problem);
    }
    case pgWebRetrieve:
      return Refuse(newjob::CheckWebRetrieve(WebAnswers()));
    case pgWebNames:
      return Refuse(newjob::CheckNames(WebAnswers()));
    case pgFtpStart: {
      newjob::TFtpAnswers answers = FtpAnswers();
      const newjob::TProblem problem = newjob::CheckFtpStart(answers);
      if (!problem) FtpUrl->setText(Text(answers.Url));
      return Refuse(problem);
    }
    case pgFtpNames:
      return Refuse(newjob::CheckNames(FtpAnswers()));
    case pgNewsGroups:
      // The first argument tells the check whether any server is selected.
      return Refuse(newjob::CheckNewsGroups(NewsServer->currentIndex() >= 0, NewsAnswers()));
    case pgNewsNames: {
      const newjob::TNewsAnswers answers = NewsAnswers();
      newjob::TProblem problem = newjob::CheckNames(answers);
      // Names are checked first, and the retrieve options only when the names pass, so a single
      // problem is reported.
      if (!problem) problem = newjob::CheckNewsRetrieve(answers);
      return Refuse(problem);
    }
    default:
      return true;
  }
}

// A URL that yields no name leaves the name and directory as they are.
void TfoNewJob::NameFromUrl(const QString& url, const std::string& scheme, TNamesPage& names) {
  const std::string name = newjob::NameFromUrl(url.toStdString(), scheme);
  if (name.empty()) return;
  names.Name->setText(Text(name));
  // For example, if DownloadDir() is "/dl/" and the name is "site", Dir becomes "/dl/site/".
  names.Dir->setText(Text(sucker_.DownloadDir() + name + "/"));
}

// ---------------------------------------------------------------- answers

void TfoNewJob::ReadShared(const TNamesPage& names, const TLimitsPage& limits,
                           const TExtensionsPage& accept, const TExtensionsPage& deny,
                           newjob::TProjectAnswers& answers) const {
  // Name and directory are trimmed; login and password are kept exactly as typed.
  answers.Name = Trim(Std(names.Name));
  answers.SavePath = Trim(Std(names.Dir));
  answers.Priority = names.Priority->currentData().toInt();
  answers.Username = Std(names.Login);
  answers.Password = Std(names.Password);
  // The proxy is the combo's text, which is empty when the blank first item is selected.
  answers.Proxy = names.Proxy->currentText().toStdString();
  answers.Limits = limits.Read();
  // Predefined takes precedence over Custom, and Custom over None. The ticks and the custom text
  // are copied whatever the choice is.
  auto extensions = [](const TExtensionsPage& page, newjob::TExtensions& list) {
    list.Choice = page.Predefined->isChecked() ? newjob::TExtensionChoice::Predefined
                  : page.Custom->isChecked()   ? newjob::TExtensionChoice::Custom
                                               : newjob::TExtensionChoice::None;
    for (size_t i = 0; i < page.Presets.size(); ++i) list.Ticked[i] = page.Presets[i]->isChecked();
    list.Custom = Std(page.Text);
  };
  extensions(accept, answers.Accept);
  extensions(deny, answers.Deny);
}

newjob::TWebAnswers TfoNewJob::WebAnswers() const {
  newjob::TWebAnswers answers;
  ReadShared(WebNames, WebLimits, WebAccept, WebDeny, answers);
  answers.Url = Trim(Std(WebUrl));
  answers.LimitLevel = WebLimitLevel->isChecked();
  answers.Level = WebLevel->value();
  answers.LimitLevelIn = WebLimitIn->isChecked();
  answers.LevelIn = WebLevelIn->value();
  answers.LimitLevelOut = WebLimitOut->isChecked();
  answers.LevelOut = WebLevelOut->value();
  answers.Mask = Std(WebMask);
  answers.Expert = WebExpert->isChecked();
  answers.SaveFiles = WebCopy->isChecked();
  answers.Emails = WebEmails->isChecked();
  answers.Links = WebLinks->isChecked();
  return answers;
}

newjob::TFtpAnswers TfoNewJob::FtpAnswers() const {
  newjob::TFtpAnswers answers;
  ReadShared(FtpNames, FtpLimits, FtpAccept, FtpDeny, answers);
  answers.Url = Trim(Std(FtpUrl));
  answers.LimitLevel = FtpLimitLevel->isChecked();
  answers.Level = FtpLevel->value();
  answers.SaveFiles = FtpCopy->isChecked();
  answers.ListFiles = FtpList->isChecked();
  return answers;
}

// ---------------------------------------------------------------- finishing

void TfoNewJob::Finish() {
  // pgSingle adds a download and pgNewsLimits a news project. Every other last page, the web or
  // FTP limits page or a deny page, writes a web or FTP project.
  if (Page() == pgSingle) {
    FinishSingle();
  } else if (Page() == pgNewsLimits) {
    FinishNews();
  } else {
    FinishProject();
  }
}

void TfoNewJob::FinishSingle() {
  // A null record means the URL was not accepted. Refuse then warns and focuses SingleUrl, and the
  // wizard stays open.
  TSDownload* record = sucker_.AddDownload(Std(SingleUrl), Std(SingleReferer));
  if (!record) {
    Refuse({Msg().NewErrorUrl, newjob::kUrlField});
    return;
  }
  // All field changes are made between BeginUpdate and EndUpdate.
  record->BeginUpdate();
  const std::string file = Trim(Std(SingleFile));
  // An empty Save as field keeps the file name the new download already has.
  if (!file.empty()) record->Filename = file;
  record->SetPriority(static_cast<uint16_t>(SinglePriority->currentData().toInt()));
  record->Login = Std(SingleLogin);
  record->Password = Std(SinglePassword);
  const std::string proxy = SingleProxy->currentText().toStdString();
  // The proxy is set only on HTTP and FTP downloads; a record of any other type keeps its own.
  if (auto* http = dynamic_cast<TSDHttp*>(record)) http->Proxy = proxy;
  if (auto* ftp = dynamic_cast<TSDFtp*>(record)) ftp->Proxy = proxy;
  record->EndUpdate();
  // Schedulers are kicked only after EndUpdate, once the record is complete.
  sucker_.KickSchedulers();
  accept();
}

void TfoNewJob::FinishProject() {
  // Every page up to pgWebDeny that reaches here belongs to the web path; the others belong to the
  // FTP path.
  const bool web = Page() <= pgWebDeny;
  const bool fromExtensions = Page() == pgWebDeny || Page() == pgFtpDeny;
  const TNamesPage& names = web ? WebNames : FtpNames;
  // From the extension pages the file goes beside the files; without a local copy, into the
  // download folder.
  QString dir = fromExtensions ? names.Dir->text().trimmed() : Text(sucker_.DownloadDir());
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  // For example, directory "/dl/site" and name "site" propose "/dl/site/site.mpf". An empty
  // directory proposes just the file name.
  const QString proposed = dir + names.Name->text().trimmed() + QStringLiteral(".mpf");
  const QString file = ChooseProjectFile(proposed);
  // A cancelled save dialog keeps the wizard on its last page.
  if (file.isEmpty()) return;
  std::unique_ptr<TSProject> project;
  if (web) {
    project = newjob::MakeWebProject(WebAnswers(), sucker_.NextId());
  } else {
    project = newjob::MakeFtpProject(FtpAnswers(), sucker_.NextId());
  }
  try {
    // An exception from AddProject is shown as a warning and the wizard stays open; it closes only
    // on success.
    newjob::AddProject(std::move(project), file.toStdString());
  } catch (const std::exception& e) {
    QApplication::beep();
    Warn(Text(e.what()));
    return;
  }
  accept();
}
