/*
 * Reopens a saved project file into the controller and sets its running state from the user's
 * choice. ReopenProject makes the path absolute and skips a file that is already listed. It then
 * reads the file through OpenProjectFile and lets the optional refuse callback veto it before it
 * is listed. Only then is the project added, shown to prepare, and moved to done, available or
 * paused. The stored status is first pushed off the target value, so that SetStatus always sees a
 * real change.
 */
#include "project/ProjectReopen.h"

#include <filesystem>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "engine/FileChecks.h"
#include "project/ProjectFile.h"

bool IsProjectFileName(const std::string& text) {
  return UpperCase(text).ends_with(".MPF") && FileExists(text);
}

bool ReopenProject(const std::string& file, const TReopenChoice& choice, std::string& reason,
                   const std::function<void(TSProject&)>& prepare,
                   const std::function<std::string(const TSProject&)>& refuse) {
  reason.clear();
  // Saved to where it was found, whatever the working directory later.
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(file, ec).string();
  // When absolute() fails, the name as given is used both for the duplicate check and for opening.
  const std::string& path = ec ? file : absolute;
  TSucker& sucker = *Sucker();
  // Already open: false with `reason` still empty, which callers can tell apart from a failure.
  if (sucker.Projects.FindByFile(path)) return false;
  std::unique_ptr<TSProject> opened = OpenProjectFile(path, sucker.NextId(), reason);
  if (!opened) {
    sucker.Log("Project not opened: " + reason);
    return false;
  }
  if (refuse) reason = refuse(*opened);
  if (!reason.empty()) {
    sucker.Log("Project not started: " + reason);
    return false;
  }
  opened->RestartMode = choice.Mode;
  // The project counts as finished only under Mode None with no new start points, no queued
  // entries, no downloads and no other work left.
  const bool nothingLeft = choice.Mode == TRestartMode::None &&
                           opened->StartPoints.NewCount() == 0 && opened->Queue.Count() == 0 &&
                           opened->Downloads.Count() == 0 && !opened->HasWorkLeft();
  TSProject& project = sucker.AddProject(std::move(opened));
  if (prepare) prepare(project);
  // The stored status may already be the one asked for: its side effects must still happen.
  if (nothingLeft) {
    project.Status = psAvailable;
    project.SetStatus(psDone);
  } else if (choice.Start) {
    // For example, stored Paused with Start chosen: the status stays Paused and
    // SetStatus(psAvailable) then changes it. Stored Available or Active is first set to Paused
    // for the same reason.
    if (project.Status == psAvailable || project.Status == psActive) project.Status = psPaused;
    project.SetStatus(psAvailable);
    sucker.KickSchedulers();
  } else {
    // Mirror case: a stored Paused becomes Available, so SetStatus(psPaused) still makes a change.
    if (project.Status == psPaused) project.Status = psAvailable;
    project.SetStatus(psPaused);
  }
  return true;
}
