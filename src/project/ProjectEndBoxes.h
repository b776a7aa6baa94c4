#pragma once

#include <functional>
#include <string>

#include "core/ProjectEndBox.h"

// The kinds of box the end-of-project dialogs share.
namespace projectend {

// The file types of a links or e-mail export; the chosen name's extension picks the format.
inline constexpr const char* kListFilter =
    "Text File (*.txt)|*.txt|Csv File (*.csv)|*.csv|Xml File (*.xml)|*.xml|Html File "
    "(*.html)|*.html";

// Asks `question`, then writes the file with `write`. A failed write is logged with its reason;
// the box still counts as done.
TProjectEndBox Export(std::string caption, bool enabled, bool checked, TFileQuestion question,
                      std::function<void(const std::string& file)> write);
// Opens `folder` with the desktop's default folder handler.
TProjectEndBox OpenFolder(std::string caption, bool enabled, std::string folder);

}  // namespace projectend
