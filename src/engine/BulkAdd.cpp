/*
 * Clears the bulk-change flag and kicks the schedulers on both the normal path and the exception
 * path, rethrowing in the latter case. A URL for which AddDownload returns null is not counted.
 */
#include "engine/BulkAdd.h"

#include "core/ClassSucker.h"

int AddInBulk(TSucker& sucker, const std::vector<std::pair<std::string, std::string>>& urls,
              const std::function<void()>& step) {
  int created = 0;
  sucker.SetBulkChange(true);
  try {
    for (const auto& [url, referer] : urls) {
      if (sucker.ShuttingDown()) break;
      created += sucker.AddDownload(url, referer) != nullptr;
      if (step) step();
    }
  } catch (...) {
    sucker.SetBulkChange(false);
    sucker.KickSchedulers();
    throw;
  }
  sucker.SetBulkChange(false);
  sucker.KickSchedulers();
  return created;
}
