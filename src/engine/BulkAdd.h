#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TSucker;

// Adds many URLs (each with its referer) as one change: the controller's bulk-change flag is
// set meanwhile and cleared also after an error, then the schedulers are kicked once.
// `step` runs after each URL (a progress window, the events of the interface); the rest is
// left out once the program is shutting down. Returns how many records were created.
int AddInBulk(TSucker& sucker, const std::vector<std::pair<std::string, std::string>>& urls,
              const std::function<void()>& step = nullptr);
