#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>

#include "project/NewJob.h"
#include "project/NewNewsJob.h"
#include "ui/LimitsPage.h"
#include "ui/Prompts.h"
#include "ui/SForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QWidget;
class TSucker;

// "New Job": a single download, or a web site, FTP site or news project, page by page. Each
// page checks its answers on Next (a beep, the message and the focus on the field); Finish adds
// the download, or writes the project file and starts the project.
class TfoNewJob : public TSFormOf<QDialog> {
 public:
  enum TPage {
    pgChoose,
    pgSingle,
    pgWebStart,
    pgWebRetrieve,
    pgWebNames,
    pgWebLimits,
    pgWebAccept,
    pgWebDeny,
    pgFtpStart,
    pgFtpNames,
    pgFtpLimits,
    pgFtpAccept,
    pgFtpDeny,
    pgNewsGroups,
    pgNewsNames,
    pgNewsLimits,
  };

  // The fields every project path asks: name, destination, priority, login, proxy.
  struct TNamesPage {
    QLineEdit *Name, *Dir, *Login, *Password;
    QComboBox *Priority, *Proxy;
  };
  struct TExtensionsPage {
    QRadioButton *None, *Predefined, *Custom;
    std::array<QCheckBox*, 7> Presets;
    QLineEdit* Text;
  };

  TfoNewJob(TSucker& sucker, const QString& clipboard, QWidget* parent = nullptr);

  // The message of a failed check; a warning box unless a test answers.
  std::function<void(const QString& text)> Warn;
  // Where to write the project file, from the proposed name (empty: none); empty when
  // cancelled. The default dialog asks before writing over a file.
  std::function<QString(const QString& proposed)> ChooseProjectFile;
  // The news path's questions (download a group list first?) and messages; tests answer.
  TPrompts Prompts;

  TPage Page() const;
  // Chooses the job (one of the Job buttons) and turns to its first page.
  void BeginJob(QRadioButton* job);
  // Next, or Finish on the last page of a path; Back.
  void GoNext();
  void GoBack();
  bool IsLastPage() const;

  QRadioButton *JobSingle, *JobWeb, *JobFtp, *JobNews;
  QLineEdit *SingleUrl, *SingleFile, *SingleLogin, *SinglePassword, *SingleReferer;
  QComboBox *SinglePriority, *SingleProxy;
  QLineEdit* WebUrl;
  QCheckBox *WebLimitLevel, *WebLimitIn, *WebLimitOut;
  QSpinBox *WebLevel, *WebLevelIn, *WebLevelOut;
  QLineEdit* WebMask;
  QCheckBox *WebExpert, *WebCopy, *WebEmails, *WebLinks;
  TNamesPage WebNames;
  TLimitsPage WebLimits;
  TExtensionsPage WebAccept, WebDeny;
  QLineEdit* FtpUrl;
  QCheckBox* FtpLimitLevel;
  QSpinBox* FtpLevel;
  QCheckBox *FtpCopy, *FtpList;
  TNamesPage FtpNames;
  TLimitsPage FtpLimits;
  TExtensionsPage FtpAccept, FtpDeny;
  // News: the server, the search (index 0 of NewsSearch: the typed text), the results and the
  // selected groups; then name, destination, priority and what to do with the articles.
  QComboBox *NewsServer, *NewsSearch;
  QLineEdit* NewsText;
  QCheckBox *NewsSkipLow, *NewsSkipHigh;
  QPushButton *NewsFind, *NewsAdd, *NewsRemove;
  QListWidget *NewsFound, *NewsSelected;
  QLineEdit *NewsName, *NewsDir;
  QComboBox* NewsPriority;
  QCheckBox *NewsBinaries, *NewsEmails, *NewsLinks, *NewsStartOver;
  TLimitsPage NewsLimits;
  QLabel* Title;
  QPushButton *Back, *Next, *Cancel;

 private:
  QWidget* BuildChoose();
  QWidget* BuildSingle();
  QWidget* BuildWebStart();
  QWidget* BuildWebRetrieve();
  QWidget* BuildFtpStart();
  QWidget* BuildNewsGroups();
  QWidget* BuildNewsNames();
  QWidget* BuildNames(TNamesPage& page);
  QWidget* BuildExtensions(TExtensionsPage& page, bool accept);
  QComboBox* PriorityBox(QWidget* parent) const;
  QComboBox* ProxyBox(QWidget* parent) const;

  // The current page's check; false after a warning.
  bool CheckPage();
  bool Refuse(const newjob::TProblem& problem);
  void ShowPage(TPage page);
  // Names the project after its start URL.
  void NameFromUrl(const QString& url, const std::string& scheme, TNamesPage& names);
  void Finish();
  void FinishSingle();
  void FinishProject();
  void FinishNews();
  // The news page's commands: search the chosen server's list, move the chosen results to the
  // selected groups, take selected ones off.
  void FindGroups();
  void AddFoundGroups();
  void RemoveSelectedGroups();
  std::vector<newjob::TNewsGroup> SelectedGroups() const;
  newjob::TNewsAnswers NewsAnswers() const;
  // The field a failed check of the news path names.
  QWidget* NewsField(const std::string& field) const;
  void ReadShared(const TNamesPage& names, const TLimitsPage& limits, const TExtensionsPage& accept,
                  const TExtensionsPage& deny, newjob::TProjectAnswers& answers) const;
  newjob::TWebAnswers WebAnswers() const;
  newjob::TFtpAnswers FtpAnswers() const;

  TSucker& sucker_;
  QStackedWidget* pages_;
  std::vector<TPage> trail_;  // the pages passed on the way to the current one
};
