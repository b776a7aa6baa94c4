#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "project/ProjectReopen.h"

class QWidget;

// The questions the main window asks the user. The defaults are modal dialogs; tests answer
// them instead.
struct TPrompts {
  // Yes or No.
  std::function<bool(const QString& title, const QString& text)> Confirm;
  // Yes or No with a check box shown `ticked` at first: nothing for No, else the box's state.
  std::function<std::optional<bool>(const QString& title, const QString& text, const QString& box,
                                    bool ticked)>
      ConfirmWithBox;
  // A line of text; nothing when cancelled.
  std::function<std::optional<QString>(const QString& title, const QString& text)> AskText;
  std::function<void(const QString& text)> Inform;
  // A file to save to (`save`) or to read; empty when cancelled.
  std::function<QString(bool save, const QStringList& filters, const QString& selected)> ChooseFile;
  // How to open a project file again; nothing when cancelled.
  std::function<std::optional<TReopenChoice>(const QString& file)> AskReopen;

  // `folder`, when given, names where the file dialogs open (the download folder).
  static TPrompts Dialogs(QWidget* parent, std::function<QString()> folder = {});
};
