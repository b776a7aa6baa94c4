/*
 * Runs a group search from a window. It checks that the server's list file exists, reads it, and
 * searches it while a progress window follows the count. Problems are reported through the prompts
 * instead of being thrown.
 */
#include "ui/GroupListSearch.h"

#include <exception>
#include <filesystem>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "engine/NewsServer.h"
#include "ui/ProgressWindow.h"
#include "ui/Prompts.h"

std::optional<TGroupSearchResult> TGroupListSearch::Run(QWidget* parent, const TSucker& sucker,
                                                        const TNewsServer& server,
                                                        const TGroupQuery& query,
                                                        const TPrompts& prompts,
                                                        const std::function<void()>& download) {
  const std::string path = groupsearch::ListPath(server, sucker.Home());
  // The error_code form of exists does not throw; a failed check counts as no list.
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) {
    if (prompts.Confirm(QStringLiteral("Morvex"), QString::fromStdString(Msg().NewDownGroup)) &&
        download)
      download();
    // Nothing is returned whether or not the download ran, so the caller has to search again
    // afterwards.
    return std::nullopt;
  }
  TGroupSearchResult result;
  try {
    const std::vector<TGroupListRecord> records = TGroupListFile::Read(path);
    // The progress window lives only for the search. Errors while reading or searching land in the
    // catch and are shown as their message.
    TProgressWindow progress(parent);
    result = groupsearch::Search(records, query, [&](size_t done, size_t total) {
      progress.Show(Msg().SearchGroups, static_cast<int64_t>(done), static_cast<int64_t>(total));
    });
  } catch (const std::exception& e) {
    prompts.Inform(QString::fromStdString(e.what()));
    return std::nullopt;
  }
  if (result.LimitReached) prompts.Inform(QString::fromStdString(Msg().SearchRefine));
  return result;
}
