#include "ui/PropertiesDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "core/ClassSucker.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassDownload.h"
#include "project/ClassProject.h"
#include "ui/ReadOnlyField.h"

// Fills a form of read-only rows from the download's fields at construction, so later changes to
// the download are not shown. Rows that only some downloads can fill, such as the HTTP referer and
// the project with its levels, are still added but left blank and disabled, so every window has
// the same rows. The window deletes itself when closed, so it must be created with new and not
// kept.
TfoDownloadProperties::TfoDownloadProperties(const TSDownload& download, QWidget* parent)
    : TSFormOf("TfoDownloadProperties", QStringLiteral("foDownloadProperties"), parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Download  properties"));
  auto* form = new QFormLayout(this);
  ReadOnlyField(*form, "Url", QStringLiteral("URL"), download.Url);
  // Only an HTTP download carries a referer; for any other download the row is empty and disabled.
  const auto* http = dynamic_cast<const TSDHttp*>(&download);
  ReadOnlyField(*form, "Referer", QStringLiteral("Referer"), http ? http->Referer : "")
      ->setEnabled(http != nullptr);
  ReadOnlyField(*form, "File", QStringLiteral("File"), download.Filename);
  ReadOnlyField(*form, "Login", QStringLiteral("Login"), download.Login);
  ReadOnlyField(*form, "Password", QStringLiteral("Password"), download.Password);
  ReadOnlyField(*form, "Size", QStringLiteral("Size"), TSucker::FormatSizeOrZero(download.Size));
  ReadOnlyDate(*form, "Date", QStringLiteral("Date"), download.RemoteDate);
  const TSDownload::TOrigin origin = download.Origin();
  const bool inProject = download.Project != nullptr;
  // Outside a project, the levels show as empty text rather than as 0.
  auto level = [inProject](int32_t value) { return inProject ? std::to_string(value) : ""; };
  ReadOnlyField(*form, "Project", QStringLiteral("Project"),
                inProject ? download.Project->Name : "")
      ->setEnabled(inProject);
  // The total level is the sum of the two, so LevelIn 2 and LevelOut 1 shows 3.
  ReadOnlyField(*form, "Level", QStringLiteral("Level"), level(origin.LevelIn + origin.LevelOut))
      ->setEnabled(inProject);
  ReadOnlyField(*form, "LevelIn", QStringLiteral("Level In"), level(origin.LevelIn))
      ->setEnabled(inProject);
  ReadOnlyField(*form, "LevelOut", QStringLiteral("Level Out"), level(origin.LevelOut))
      ->setEnabled(inProject);
  ReadOnlyField(*form, "Error", QStringLiteral("Last error"), download.ErrorText);
  // With a limit, 2 retries out of 5 shows "2 / 5"; a limit of 0 or less shows only the count.
  const std::string retries =
      download.RetryLimit > 0
          ? std::to_string(download.RetryCount) + " / " + std::to_string(download.RetryLimit)
          : std::to_string(download.RetryCount);
  ReadOnlyField(*form, "Retries", QStringLiteral("Retries"), retries);
  // A NextRetry of 0 means no retry is planned, so the row is shown empty and disabled rather than
  // as a date at the epoch.
  if (download.NextRetry != 0) {
    ReadOnlyDate(*form, "NextRetry", QStringLiteral("Next retry"), download.NextRetry);
  } else {
    ReadOnlyField(*form, "NextRetry", QStringLiteral("Next retry"), "")->setEnabled(false);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close emits rejected, and closing the window frees it because of WA_DeleteOnClose.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  form->addRow(buttons);
  setMinimumWidth(460);
  TranslateForm();
}
