/*
 * Builds a TPrompts whose members open modal Qt dialogs parented to `parent`. Each member is a
 * lambda that captures `parent`, and the file chooser also captures `folder`. No dialog appears
 * while the set is built; each one is created only when its member is called, and its result is
 * converted into the answer type the header gives.
 */
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "ui/DialogRoom.h"
#include "ui/ReopenDialog.h"

TPrompts TPrompts::Dialogs(QWidget* parent, std::function<QString()> folder) {
  TPrompts prompts;
  prompts.Confirm = [parent](const QString& title, const QString& text) {
    // Anything but Yes counts as No, and No is the default button, so pressing Enter declines.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  prompts.ConfirmWithBox = [parent](const QString& title, const QString& text, const QString& box,
                                    bool ticked) -> std::optional<bool> {
    QMessageBox question(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                         parent);
    question.setDefaultButton(QMessageBox::No);
    // The check box is parented to the message box, so it is destroyed with it; the fixed object
    // name lets it be found by name.
    auto* check = new QCheckBox(box, &question);
    check->setObjectName(QStringLiteral("cbDeletePartial"));
    check->setChecked(ticked);
    question.setCheckBox(check);
    // If the user answers No or closes the box, the result is nothing; the check box only counts
    // after Yes, so a box first shown unticked, then ticked, then answered Yes gives true.
    if (question.exec() != QMessageBox::Yes) return std::nullopt;
    return check->isChecked();
  };
  prompts.AskText = [parent](const QString& title, const QString& text) -> std::optional<QString> {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    GiveRoom(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
  };
  prompts.Inform = [parent](const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Morvex"), text);
  };
  prompts.ChooseFile = [parent, folder](bool save, const QStringList& filters,
                                        const QString& selected) {
    // `chosen` starts as the suggested filter and receives the one the user picks; only the file
    // name is returned.
    QString chosen = selected;
    const QString joined = filters.join(QStringLiteral(";;"));
    // Without a folder function, `dir` is empty and the dialog opens where Qt chooses.
    const QString dir = folder ? folder() : QString();
    return save ? QFileDialog::getSaveFileName(parent, {}, dir, joined, &chosen)
                : QFileDialog::getOpenFileName(parent, {}, dir, joined, &chosen);
  };
  // The free function is called with :: because the member being assigned has the same name.
  prompts.AskReopen = [parent](const QString& file) { return ::AskReopen(parent, file); };
  return prompts;
}
