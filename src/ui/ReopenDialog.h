#pragma once

#include <QDialog>
#include <QString>

#include <optional>

#include "project/ProjectReopen.h"
#include "ui/SForm.h"

class QButtonGroup;
class QCheckBox;

// "Open Project": how a project file is opened again (Terminate Capture, Search for Updates or
// Retry Broken Links) and whether it starts at once.
class TfoReopen : public TSFormOf<QDialog> {
 public:
  TfoReopen(const QString& file, QWidget* parent);

  TReopenChoice Choice() const;

  QButtonGroup* Modes;
  QCheckBox* StartAtOnce;
};

// Asks with TfoReopen; nothing when the user cancels.
std::optional<TReopenChoice> AskReopen(QWidget* parent, const QString& file);
