#include "ui/Prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <algorithm>

#include "ui/ReopenDialog.h"

namespace {

// A text prompt's width, and what the window manager's title bar keeps for its buttons.
constexpr int kTextWidth = 480;
constexpr int kTitleButtons = 160;

}  // namespace

TPrompts TPrompts::Dialogs(QWidget* parent, std::function<QString()> folder) {
  TPrompts prompts;
  prompts.Confirm = [parent](const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  prompts.AskText = [parent](const QString& title, const QString& text) -> std::optional<QString> {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    // Room for a long URL, and for the whole title beside the window's buttons.
    const int titleWidth = dialog.fontMetrics().horizontalAdvance(title) + kTitleButtons;
    dialog.resize(std::max({kTextWidth, titleWidth, dialog.sizeHint().width()}),
                  dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
  };
  prompts.Inform = [parent](const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Morvex"), text);
  };
  prompts.ChooseFile = [parent, folder](bool save, const QStringList& filters,
                                        const QString& selected) {
    QString chosen = selected;
    const QString joined = filters.join(QStringLiteral(";;"));
    const QString dir = folder ? folder() : QString();
    return save ? QFileDialog::getSaveFileName(parent, {}, dir, joined, &chosen)
                : QFileDialog::getOpenFileName(parent, {}, dir, joined, &chosen);
  };
  prompts.AskReopen = [parent](const QString& file) { return ::AskReopen(parent, file); };
  return prompts;
}
