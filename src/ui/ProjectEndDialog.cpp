/*
 * Builds the end-of-project dialog, with one checkbox per box, and the save-file question that the
 * boxes' actions use. Confirm walks the boxes in order, running each checked box's Act with the
 * file asker. Ask wires that asker to AskWithFileDialog, so every file question is a Qt save
 * dialog parented to the end dialog. NameFilters turns a "|"-separated filter string into Qt name
 * filters, and FilterSuffix reads the extension back out of the filter the user picks.
 */
#include "ui/ProjectEndDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/Named.h"

namespace {

// The extension a name filter stands for ("*.csv" -> "csv"); empty for "*.*" or "*".
QString FilterSuffix(const QString& nameFilter) {
  // For "CSV (*.csv *.txt)" the first pattern is "*.csv" and the result "csv"; for "All (*.*)" the
  // ")" is stripped from "*.*)", leaving "*", hence empty.
  const qsizetype open = nameFilter.indexOf(QLatin1Char('('));
  const QString first = nameFilter.mid(open + 1).section(QLatin1Char(' '), 0, 0);
  if (!first.startsWith(QStringLiteral("*."))) return {};
  QString suffix = first.mid(2);
  suffix.remove(QLatin1Char(')'));
  return suffix == QStringLiteral("*") ? QString() : suffix;
}

}  // namespace

std::string TfoProjectEnd::AskWithFileDialog(QWidget* parent, const TFileQuestion& question) {
  QFileDialog dialog(parent, QString::fromStdString(question.Title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(TfoProjectEnd::NameFilters(question.Filter));
  dialog.setDefaultSuffix(QString::fromStdString(question.DefaultExtension));
  if (!question.ProposedName.empty())
    dialog.selectFile(QString::fromStdString(question.ProposedName));
  // A name typed without extension takes the one of the chosen type.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
    // An empty suffix, as for "*.*", leaves the previous default suffix in place.
    const QString suffix = FilterSuffix(f);
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

TfoProjectEnd::TfoProjectEnd(const std::string& projectName, TProjectEndBoxes& boxes,
                             TAskFile askFile, QWidget* parent)
    : TSFormOf("TfoProjectEnd", QStringLiteral("foProjectEnd"), parent),
      boxes_(boxes),
      askFile_(std::move(askFile)) {
  setWindowTitle(QStringLiteral("Project Terminated"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(projectName), this));
  for (const TProjectEndBox& box : boxes_) {
    auto* check = new QCheckBox(QString::fromStdString(box.Caption), this);
    check->setEnabled(box.Enabled);
    // A disabled box is shown unchecked whatever its Checked says.
    check->setChecked(box.Enabled && box.Checked);
    layout->addWidget(check);
    Checks.push_back(check);
  }
  auto* buttons =
      NamedOkCancel(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this));
  connect(buttons, &QDialogButtonBox::accepted, this, &TfoProjectEnd::Confirm);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  TranslateForm();
}

void TfoProjectEnd::Confirm() {
  for (size_t i = 0; i < boxes_.size(); ++i) {
    TProjectEndBox& box = boxes_[i];
    // A box is acted on only when enabled and ticked; a false Act returns before accept, so the
    // dialog stays open.
    box.Checked = box.Enabled && Checks[i]->isChecked();
    if (!box.Checked || !box.Act) continue;
    if (!box.Act(askFile_)) return;
    // Clearing both the flag and the checkbox keeps them in step for the next Ok.
    box.Checked = false;
    Checks[i]->setChecked(false);
  }
  accept();
}

void TfoProjectEnd::Ask(QWidget* parent, const std::string& projectName, TProjectEndBoxes& boxes) {
  TfoProjectEnd dialog(
      projectName, boxes,
      [&dialog](const TFileQuestion& question) { return AskWithFileDialog(&dialog, question); },
      parent);
  dialog.exec();
}

QStringList TfoProjectEnd::NameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  // Parts go in caption/pattern pairs; "Other (*.b;*.c)|*.b;*.c" becomes "Other (*.b *.c)", and an
  // unpaired last part is ignored.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString caption = parts[i];
    const qsizetype open = caption.indexOf(QStringLiteral(" ("));
    if (open >= 0) caption.truncate(open);
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << caption + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}
