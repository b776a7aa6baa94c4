#pragma once

#include <functional>
#include <string>

#include "project/ClassProject.h"

// How a project file is opened by the user (the window's Open Project, a file handed over or
// given on the command line, a headless run).
struct TReopenChoice {
  // None is "Terminate Capture": a project with nothing left ends at once.
  TRestartMode Mode = TRestartMode::None;
  // "Automatically start action": started, else paused.
  bool Start = true;
};

// A project file whose name ends in ".mpf" (any case) and that exists.
bool IsProjectFileName(const std::string& text);

// Opens the file as a project of the controller, unless it is open already (false, `reason`
// empty), and applies the choice. `prepare` sees the project once listed, before it may end.
// False with a one-line reason when the file cannot be opened, or when `refuse` gives one for
// the project read (it is then neither listed nor written).
bool ReopenProject(const std::string& path, const TReopenChoice& choice, std::string& reason,
                   const std::function<void(TSProject&)>& prepare = nullptr,
                   const std::function<std::string(const TSProject&)>& refuse = nullptr);
