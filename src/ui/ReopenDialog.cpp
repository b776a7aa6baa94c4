/*
 * Builds the reopen dialog from the file name, three exclusive radio buttons and a check box. Each
 * radio button's id in the group is the integer value of its TRestartMode, so Choice casts the
 * checked id straight back into a mode. AskReopen runs the dialog modally and gives that choice
 * only when OK ends it.
 */
#include "ui/ReopenDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/Named.h"

TfoReopen::TfoReopen(const QString& file, QWidget* parent)
    : TSFormOf("TfoReopen", QStringLiteral("foReopen"), parent) {
  setWindowTitle(QStringLiteral("Open Project"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(file, this));
  Modes = new QButtonGroup(this);
  const struct {
    const char* name;
    const char* caption;
    TRestartMode mode;
  } choices[] = {
      {"rbTerminate", "Terminate Capture", TRestartMode::None},
      {"rbUpdates", "Search for Updates", TRestartMode::SearchUpdates},
      {"rbRetry", "Retry Broken Links", TRestartMode::RetryBroken},
  };
  for (const auto& choice : choices) {
    auto* button = Named(new QRadioButton(QString::fromUtf8(choice.caption), this), choice.name);
    // Only the button for TRestartMode::None starts checked, so the exclusive group always has a
    // checked id for Choice to cast back.
    button->setChecked(choice.mode == TRestartMode::None);
    Modes->addButton(button, static_cast<int>(choice.mode));
    layout->addWidget(button);
  }
  StartAtOnce = Named(new QCheckBox(QStringLiteral("Automatically start action"), this), "cbStart");
  StartAtOnce->setChecked(true);
  layout->addWidget(StartAtOnce);
  auto* buttons =
      NamedOkCancel(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // This runs last, so every named control exists when the language's texts are applied to it.
  TranslateForm();
}

TReopenChoice TfoReopen::Choice() const {
  return TReopenChoice{static_cast<TRestartMode>(Modes->checkedId()), StartAtOnce->isChecked()};
}

std::optional<TReopenChoice> AskReopen(QWidget* parent, const QString& file) {
  TfoReopen dialog(file, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}
