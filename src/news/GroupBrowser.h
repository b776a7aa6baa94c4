#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/NntpParse.h"

class TSucker;

// One message of a browsed group, or one multi-part post gathered from its parts.
struct TBrowserRow {
  std::string Name;  // the subject without its part marker
  int32_t Count = 1;
  int64_t Size = 0;  // estimated decoded bytes of the parts found
  double Date = 0;   // of the first line seen
  std::string Author;
  // Article number by part number, for the parts seen.
  std::map<int32_t, int64_t> Articles;
  bool Checked = false;

  int32_t Found() const { return static_cast<int32_t>(Articles.size()); }
  bool Complete() const { return Found() == Count; }
};

// The rows of a group's overview: lines gathered and processed in tens, multi-part posts in one
// row each, sorting and checks, and the checked rows turned into article downloads. A row keeps
// its index for good; sorting changes only the order rows are shown in.
class TGroupBrowser {
 public:
  static constexpr size_t kBatch = 10;
  enum class TColumn { Name, Parts, Date, Size, Author };

  // One article download of a checked row.
  struct TArticle {
    std::string Url;
    int64_t Number = 0;
    std::string Name;
  };

  void Clear();
  // True when the line completed a batch, which was then processed.
  bool Gather(const TNntpOverview& line);
  // Processes the lines still gathered, however few.
  void Flush();
  // Rows added or changed by the processing since the last call, by index.
  std::vector<size_t> TakeChanged();
  size_t Processed() const { return processed_; }

  const std::vector<TBrowserRow>& Rows() const { return rows_; }
  // Row indexes in the order shown.
  const std::vector<size_t>& Order() const { return order_; }
  // By the column; the same column again reverses the order.
  void Sort(TColumn column);

  void CheckAll(bool on);
  void SetChecked(size_t row, bool on);

  // The present parts of each checked row, numbered 1 to the number found in part order, so a
  // post with a missing part still fills every slot of its binary and decodes with a hole.
  std::vector<TArticle> CheckedArticles(const std::string& group) const;
  // Adds CheckedArticles as news downloads on `server`, unchecks their rows and kicks the
  // schedulers; the number added.
  int DownloadChecked(TSucker& sucker, const std::string& group, const std::string& server);

  // Parts column text: found "/" count.
  static std::string PartsText(const TBrowserRow& row);
  // Byte count of an overview line as decoded bytes: yEnc carries about one byte per byte,
  // the older encodings four characters per three.
  static int64_t EstimatedSize(const TNntpOverview& line);

 private:
  void Process(const TNntpOverview& line);
  size_t AddRow(TBrowserRow row);

  std::vector<TBrowserRow> rows_;
  std::vector<size_t> order_;
  std::vector<TNntpOverview> gathered_;
  std::vector<size_t> changed_;
  // Multi-part rows by name and count.
  std::map<std::pair<std::string, int32_t>, std::vector<size_t>> posts_;
  size_t processed_ = 0;
  TColumn sortedBy_ = TColumn::Name;
  bool sorted_ = false;
  bool descending_ = false;
};
