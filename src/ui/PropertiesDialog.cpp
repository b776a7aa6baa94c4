#include "ui/PropertiesDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassDownload.h"

namespace {

QLineEdit* Field(QFormLayout& form, const char* name, const QString& caption,
                 const std::string& value) {
  auto* edit = new QLineEdit(QString::fromStdString(value));
  edit->setReadOnly(true);
  edit->setObjectName(QString::fromLatin1("ed") + QString::fromLatin1(name));
  auto* label = new QLabel(caption);
  label->setObjectName(QString::fromLatin1("lb") + QString::fromLatin1(name));
  label->setBuddy(edit);
  form.addRow(label, edit);
  return edit;
}

}  // namespace

TfoDownloadProperties::TfoDownloadProperties(const TSDownload& download, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("foDownloadProperties"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Download  properties"));
  auto* form = new QFormLayout(this);
  Field(*form, "Url", QStringLiteral("URL"), download.Url);
  const auto* http = dynamic_cast<const TSDHttp*>(&download);
  Field(*form, "Referer", QStringLiteral("Referer"), http ? http->Referer : "")
      ->setEnabled(http != nullptr);
  Field(*form, "File", QStringLiteral("File"), download.Filename);
  Field(*form, "Login", QStringLiteral("Login"), download.Login);
  Field(*form, "Password", QStringLiteral("Password"), download.Password);
  Field(*form, "Size", QStringLiteral("Size"), TSucker::FormatSizeOrZero(download.Size));
  const QDateTime remote =
      QDateTime::fromSecsSinceEpoch(static_cast<qint64>(ToTimeT(download.RemoteDate)));
  Field(*form, "Date", QStringLiteral("Date"),
        QLocale().toString(remote, QLocale::ShortFormat).toStdString());
  // Downloads join projects with the project work; until then these stay empty.
  Field(*form, "Project", QStringLiteral("Project"), "")->setEnabled(false);
  Field(*form, "LevelIn", QStringLiteral("Level In"), "")->setEnabled(false);
  Field(*form, "LevelOut", QStringLiteral("Level Out"), "")->setEnabled(false);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  form->addRow(buttons);
  setMinimumWidth(460);
}
