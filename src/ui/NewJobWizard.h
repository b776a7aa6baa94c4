#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>

#include "project/NewJob.h"
#include "ui/LimitsPage.h"
#include "ui/SForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QWidget;
class TSucker;

// "New Job": a single download, a web site project or an FTP site project, page by page. Each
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

  TPage Page() const;
  // Next, or Finish on the last page of a path; Back.
  void GoNext();
  void GoBack();
  bool IsLastPage() const;

  QRadioButton *JobSingle, *JobWeb, *JobFtp;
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
  QLabel* Title;
  QPushButton *Back, *Next, *Cancel;

 private:
  QWidget* BuildChoose();
  QWidget* BuildSingle();
  QWidget* BuildWebStart();
  QWidget* BuildWebRetrieve();
  QWidget* BuildFtpStart();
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
  void ReadShared(const TNamesPage& names, const TLimitsPage& limits, const TExtensionsPage& accept,
                  const TExtensionsPage& deny, newjob::TProjectAnswers& answers) const;
  newjob::TWebAnswers WebAnswers() const;
  newjob::TFtpAnswers FtpAnswers() const;

  TSucker& sucker_;
  QStackedWidget* pages_;
  std::vector<TPage> trail_;  // the pages passed on the way to the current one
};
