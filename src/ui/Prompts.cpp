#include "ui/Prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "ui/ReopenDialog.h"

TPrompts TPrompts::Dialogs(QWidget* parent) {
  TPrompts prompts;
  prompts.Confirm = [parent](const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  prompts.AskText = [parent](const QString& title, const QString& text) -> std::optional<QString> {
    bool ok = false;
    QString value = QInputDialog::getText(parent, title, text, QLineEdit::Normal, {}, &ok);
    if (!ok) return std::nullopt;
    return value;
  };
  prompts.Inform = [parent](const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Morvex"), text);
  };
  prompts.ChooseFile = [parent](bool save, const QStringList& filters, const QString& selected) {
    QString chosen = selected;
    const QString joined = filters.join(QStringLiteral(";;"));
    return save ? QFileDialog::getSaveFileName(parent, {}, {}, joined, &chosen)
                : QFileDialog::getOpenFileName(parent, {}, {}, joined, &chosen);
  };
  prompts.AskReopen = [parent](const QString& file) { return ::AskReopen(parent, file); };
  return prompts;
}
