/*
 * Builds the add-download dialog from a TAddRequest and copies the edited fields back with Apply.
 * The constructor creates the fields prefilled from the request and lays them out as a form above
 * a right-aligned button row. It wires the three answer buttons to Finish, which records the
 * answer and ends the dialog with its numeric value. Browse goes through the ChooseFile member, so
 * the file chooser it opens can be replaced.
 */
#include "ui/AddDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Attention.h"
#include "ui/DialogRoom.h"
#include "ui/Named.h"

namespace {

// Paired by index with kPriorityNames: the i-th value is shown under the i-th name.
constexpr uint16_t kPriorities[] = {1, 10, 100, 1000, 10000};
const char* const kPriorityNames[] = {"Idle", "Below Normal", "Normal", "Above Normal", "TopMost"};

QLineEdit* Field(const std::string& text, QWidget* parent) {
  return new QLineEdit(QString::fromStdString(text), parent);
}

}  // namespace

TfoAddDownload::TfoAddDownload(const TAddRequest& request, QWidget* parent)
    : TSFormOf("TfoAddDownload", QStringLiteral("foAddDownload"), parent) {
  setWindowTitle(QStringLiteral("Download a file with Morvex"));
  // Above every window, the browser's included, until answered.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  Url = Field(request.Url, this);
  Filename = Field(request.Filename, this);
  Referer = Field(request.Referer, this);
  Login = Field(request.Login, this);
  Password = Field(request.Password, this);
  Password->setEchoMode(QLineEdit::Password);
  Priority = Named(new QComboBox(this), "cbPriority");
  // A priority not in the table selects nothing here, so the combo stays on its first item, Idle;
  // a request with priority 50 comes back from Apply as 1 unless the user changes it.
  for (size_t i = 0; i < std::size(kPriorities); ++i) {
    Priority->addItem(QString::fromLatin1(kPriorityNames[i]), kPriorities[i]);
    if (kPriorities[i] == request.Priority) Priority->setCurrentIndex(static_cast<int>(i));
  }
  AutoStart = Named(new QCheckBox(QStringLiteral("Automatically start"), this), "cbAutoStart");
  AutoStart->setChecked(request.AutoStart);
  Browse = new QPushButton(QStringLiteral("..."), this);
  Ok = Named(new QPushButton(QStringLiteral("&Ok"), this), "btOk");
  Cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "btCancel");
  Ignore = Named(new QPushButton(QStringLiteral("&Ignore"), this), "btIgnore");
  // Enter in any field presses Ok.
  Ok->setDefault(true);

  auto* file = new QHBoxLayout;
  file->addWidget(Filename);
  file->addWidget(Browse);
  auto* form = new QFormLayout;
  const auto label = [this](const char* name, const char* caption) {
    return Named(new QLabel(QString::fromLatin1(caption), this), name);
  };
  form->addRow(label("lbUrl", "URL"), Url);
  form->addRow(label("lbFilename", "Filename"), file);
  form->addRow(label("lbReferer", "Referer"), Referer);
  form->addRow(label("lbLogin", "Login"), Login);
  form->addRow(label("lbPassword", "Password"), Password);
  form->addRow(label("lbPriority", "Priority"), Priority);
  form->addRow(QString(), AutoStart);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {Ok, Cancel, Ignore}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  // A save dialog starting at the proposed name; cancelling returns an empty string, which Browse
  // ignores, so the filename stays as it was.
  ChooseFile = [this](const QString& proposed, const QString& extension) {
    QFileDialog chooser(this, QString(), proposed);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setDefaultSuffix(extension);
    chooser.selectFile(proposed);
    return chooser.exec() == QDialog::Accepted ? chooser.selectedFiles().value(0) : QString();
  };
  connect(Browse, &QPushButton::clicked, this, [this] {
    // The current name's suffix becomes the default suffix, so with "file.zip" in the field a
    // chosen "other" comes back as "other.zip".
    const QString chosen = ChooseFile(Filename->text(), QFileInfo(Filename->text()).suffix());
    if (!chosen.isEmpty()) Filename->setText(chosen);
  });
  connect(Ok, &QPushButton::clicked, this, [this] { Finish(TAddAnswer::Ok); });
  connect(Cancel, &QPushButton::clicked, this, [this] { Finish(TAddAnswer::Cancel); });
  connect(Ignore, &QPushButton::clicked, this, [this] { Finish(TAddAnswer::Ignore); });
  TranslateForm();
  GiveRoom(*this);
}

void TfoAddDownload::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // ComeForward runs on every show, after the base handler has done its part.
  ComeForward(this);
}

void TfoAddDownload::Finish(TAddAnswer answer) {
  answer_ = answer;
  // The answer is both kept in answer_ and passed to done, so exec returns its integer value.
  done(static_cast<int>(answer));
}

void TfoAddDownload::Apply(TAddRequest& request) const {
  request.Url = Url->text().toStdString();
  request.Filename = Filename->text().toStdString();
  request.Referer = Referer->text().toStdString();
  request.Login = Login->text().toStdString();
  request.Password = Password->text().toStdString();
  // Reads the value stored with the selected item, not its index: "Normal" gives 100.
  request.Priority = static_cast<uint16_t>(Priority->currentData().toUInt());
  request.AutoStart = AutoStart->isChecked();
}
