#pragma once

#include <QString>

#include <optional>

#include "project/ProjectReopen.h"

class QWidget;

// Asks how a project file is opened again: Terminate Capture, Search for Updates or Retry
// Broken Links, and whether to start it at once. Nothing when the user cancels.
std::optional<TReopenChoice> AskReopen(QWidget* parent, const QString& file);
