/*
 * Builds the rows of the add-URLs list from the browser's text, lets the user tick rows, and hands
 * the ticked ones to AddInBulk. The constructor drops the leading character, takes the first
 * comma-text entry as the page location and the rest as links, filters and deduplicates those
 * links, and gives each row a file name.
 */
#include "engine/ClassAddUrls.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/CommaText.h"
#include "core/StrUtils.h"
#include "engine/BulkAdd.h"
#include "engine/ClassUtils.h"

namespace {

// Links the browser cannot hand to a download: scripts and mail addresses.
bool IsScriptOrMail(const std::string& url) {
  const std::string lower = LowerCase(Trim(url));
  return lower.rfind("javascript:", 0) == 0 || lower.rfind("mailto:", 0) == 0;
}

}  // namespace

std::string TSAddUrls::SameLinkKey(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const auto hostEnd = url.find_first_of("/?#", scheme + 3);
  const size_t cut = hostEnd == std::string::npos ? url.size() : hostEnd;
  return LowerCase(url.substr(0, cut)) + url.substr(cut);
}

TSAddUrls::TSAddUrls(const std::string& text) {
  std::vector<std::string> entries = ReadCommaText(text.empty() ? text : text.substr(1));
  if (entries.empty()) return;
  PageLocation = entries[0];
  std::vector<std::string> links;
  for (size_t i = 1; i < entries.size(); ++i) {
    if (!IsScriptOrMail(entries[i])) links.push_back(entries[i]);
  }
  // From the end, so that the last of equal links is the one kept.
  std::set<std::string> seen;
  std::vector<std::string> kept;
  // Example: with links x1, y, x2 where x1 and x2 share a key, the backward walk keeps x2 and y,
  // and reversing gives y, x2.
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    if (seen.insert(SameLinkKey(*it)).second) kept.push_back(*it);
  }
  std::reverse(kept.begin(), kept.end());
  for (std::string& url : kept) {
    std::string name = TSUtils::UrlFileName(url);
    // Any URL without a file name still gets a row, under this name.
    if (name.empty()) name = "index.htm";
    Rows.push_back({name, std::move(url), true});
  }
}

void TSAddUrls::CheckAll(bool checked) {
  for (TRow& row : Rows) row.Checked = checked;
}

void TSAddUrls::Invert() {
  for (TRow& row : Rows) row.Checked = !row.Checked;
}

void TSAddUrls::CheckContaining(const std::string& text) {
  const std::string wanted = UpperCase(text);
  for (TRow& row : Rows) {
    // An empty text is found in every name, so it ticks every row.
    if (UpperCase(row.FileName).find(wanted) != std::string::npos) row.Checked = true;
  }
}

int TSAddUrls::CheckedCount() const {
  return static_cast<int>(
      std::count_if(Rows.begin(), Rows.end(), [](const TRow& r) { return r.Checked; }));
}

int TSAddUrls::AddChecked(TSucker& sucker, const std::function<void()>& step) const {
  const std::string referer = UseReferer ? PageLocation : std::string();
  std::vector<std::pair<std::string, std::string>> urls;
  for (const TRow& row : Rows) {
    if (row.Checked) urls.emplace_back(row.Url, referer);
  }
  return AddInBulk(sucker, urls, step);
}
