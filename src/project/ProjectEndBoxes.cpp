/*
 * Builds end-of-project boxes whose Act runs the box's work: Export asks for a file and writes it,
 * and OpenFolder opens a folder. Failures are logged rather than thrown.
 */
#include "project/ProjectEndBoxes.h"

#include <exception>
#include <utility>

#include "core/ClassSucker.h"

namespace projectend {

TProjectEndBox Export(std::string caption, bool enabled, bool checked, TFileQuestion question,
                      std::function<void(const std::string& file)> write) {
  TProjectEndBox box{std::move(caption), enabled, checked, nullptr};
  box.Act = [question = std::move(question), write = std::move(write)](const TAskFile& askFile) {
    const std::string file = askFile(question);
    // An empty name, as when the question is cancelled, reports false and nothing is written.
    if (file.empty()) return false;
    try {
      write(file);
    } catch (const std::exception& e) {
      Sucker()->Log(question.Title + ": " + file + ": " + e.what());
    }
    return true;
  };
  return box;
}

TProjectEndBox OpenFolder(std::string caption, bool enabled, std::string folder) {
  TProjectEndBox box{std::move(caption), enabled, true, nullptr};
  box.Act = [folder = std::move(folder)](const TAskFile&) {
    // A folder that cannot be opened is only logged; the box still reports true.
    if (!Sucker()->OpenPath(folder)) Sucker()->Log("Not opened: " + folder);
    return true;
  };
  return box;
}

}  // namespace projectend
