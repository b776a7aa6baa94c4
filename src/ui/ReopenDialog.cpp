#include "ui/ReopenDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

std::optional<TReopenChoice> AskReopen(QWidget* parent, const QString& file) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("foReopen"));
  dialog.setWindowTitle(QStringLiteral("Open Project"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(file, &dialog));
  auto* group = new QButtonGroup(&dialog);
  const std::pair<const char*, TRestartMode> choices[] = {
      {"Terminate Capture", TRestartMode::None},
      {"Search for Updates", TRestartMode::SearchUpdates},
      {"Retry Broken Links", TRestartMode::RetryBroken},
  };
  for (const auto& [caption, mode] : choices) {
    auto* button = new QRadioButton(QString::fromUtf8(caption), &dialog);
    button->setChecked(mode == TRestartMode::None);
    group->addButton(button, static_cast<int>(mode));
    layout->addWidget(button);
  }
  auto* start = new QCheckBox(QStringLiteral("Automatically start action"), &dialog);
  start->setChecked(true);
  layout->addWidget(start);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return TReopenChoice{static_cast<TRestartMode>(group->checkedId()), start->isChecked()};
}
