#pragma once

#include <functional>
#include <optional>

#include "news/GroupSearch.h"

class QWidget;
class TSucker;
struct TNewsServer;
struct TPrompts;

// A search of a news server's group list from a window: the window "Searching for newsgroup"
// follows the reading; the limit message when it stopped at the limit. Without a list, the
// question to download it first: `download` runs on Yes.
struct TGroupListSearch {
  // Nothing when there was no list to search (or it could not be read: the reason was shown).
  static std::optional<TGroupSearchResult> Run(QWidget* parent, const TSucker& sucker,
                                               const TNewsServer& server, const TGroupQuery& query,
                                               const TPrompts& prompts,
                                               const std::function<void()>& download);
};
