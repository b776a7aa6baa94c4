/*
 * Builds newsgroup browser rows from overview lines. Gather buffers lines and hands them to
 * Process in batches of kBatch. Process parses the part marker in each subject and either adds a
 * row or merges the line into a multi-part row found through posts_, noting every touched index in
 * changed_ for TakeChanged. Rows are only appended, so their indexes stay stable. Sort reorders
 * only order_, and CheckedArticles walks order_ to turn checked rows into article URLs for
 * DownloadChecked.
 */
#include "news/GroupBrowser.h"

#include <algorithm>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "engine/ClassDNntp.h"
#include "news/PartMarker.h"

// Clear also resets the sort state, so the next Sort starts ascending.
void TGroupBrowser::Clear() {
  rows_.clear();
  order_.clear();
  gathered_.clear();
  changed_.clear();
  posts_.clear();
  processed_ = 0;
  sorted_ = false;
  descending_ = false;
}

bool TGroupBrowser::Gather(const TNntpOverview& line) {
  gathered_.push_back(line);
  if (gathered_.size() < kBatch) return false;
  Flush();
  return true;
}

void TGroupBrowser::Flush() {
  for (const TNntpOverview& line : gathered_) Process(line);
  // processed_ counts lines, not rows.
  processed_ += gathered_.size();
  gathered_.clear();
}

std::vector<size_t> TGroupBrowser::TakeChanged() {
  std::vector<size_t> changed;
  changed.swap(changed_);
  // A row touched by several lines is reported once, and the indexes come back in ascending order.
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  return changed;
}

int64_t TGroupBrowser::EstimatedSize(const TNntpOverview& line) {
  // For example, a 10-byte line without yEnc gives 10/4*3 + 10%4*3/4 = 6 + 1 = 7 bytes.
  if (LowerCase(line.Subject).find("yenc") != std::string::npos) return line.Bytes;
  // Three quarters without the product overflowing.
  return line.Bytes / 4 * 3 + line.Bytes % 4 * 3 / 4;
}

std::string TGroupBrowser::PartsText(const TBrowserRow& row) {
  return std::to_string(row.Found()) + "/" + std::to_string(row.Count);
}

void TGroupBrowser::Process(const TNntpOverview& line) {
  const TPartMarker marker = TPartMarker::Parse(line.Subject);
  // Part and count are raised to at least 1, so a zero or missing value in the marker leads to a
  // one-part row.
  const int32_t part = std::max(marker.Part, 1);
  const int32_t count = std::max(marker.Count, 1);
  const int64_t size = EstimatedSize(line);
  TBrowserRow row;
  row.Date = line.Date;
  row.Author = TNntpOverview::SenderAddress(line.From);
  row.Size = size;
  // A part past its count has no slot in a post: it stays a message of its own.
  if (part > count) {
    row.Name = Trim(line.Subject);
    // The whole subject becomes the name, and the single article fills slot 1 with Count left at
    // 1.
    row.Articles[1] = line.Number;
    AddRow(std::move(row));
    return;
  }
  row.Name = Trim(marker.Name);
  row.Count = count;
  row.Articles[part] = line.Number;
  if (count == 1) {
    AddRow(std::move(row));
    return;
  }
  // A line joins the first row with the same name and count whose slot for this part is free. So
  // parts 1, 2, 1, 2 of a two-part post fill row A and then a new row B.
  std::vector<size_t>& same = posts_[{row.Name, count}];
  for (size_t index : same) {
    TBrowserRow& post = rows_[index];
    if (post.Articles.count(part)) continue;
    post.Articles[part] = line.Number;
    // Size adds up the estimate of each part, while Date stays that of the first line.
    post.Size += size;
    changed_.push_back(index);
    return;
  }
  same.push_back(AddRow(std::move(row)));
}

size_t TGroupBrowser::AddRow(TBrowserRow row) {
  const size_t index = rows_.size();
  rows_.push_back(std::move(row));
  order_.push_back(index);
  changed_.push_back(index);
  return index;
}

void TGroupBrowser::Sort(TColumn column) {
  // Sorting by the same column again flips the direction; a different column starts ascending.
  descending_ = sorted_ && sortedBy_ == column ? !descending_ : false;
  sorted_ = true;
  sortedBy_ = column;
  auto key = [this, column](size_t a, size_t b) {
    const TBrowserRow& x = rows_[a];
    const TBrowserRow& y = rows_[b];
    switch (column) {
      case TColumn::Name:
        return LowerCase(x.Name) < LowerCase(y.Name);
      case TColumn::Parts:
        return x.Count < y.Count;
      case TColumn::Date:
        return x.Date < y.Date;
      case TColumn::Size:
        return x.Size < y.Size;
      case TColumn::Author:
        return LowerCase(x.Author) < LowerCase(y.Author);
    }
    return false;
  };
  // stable_sort keeps the previous order among equal keys. Descending swaps the arguments instead
  // of negating the result, which keeps the comparison a strict weak ordering.
  std::stable_sort(order_.begin(), order_.end(),
                   [&](size_t a, size_t b) { return descending_ ? key(b, a) : key(a, b); });
}

void TGroupBrowser::CheckAll(bool on) {
  for (TBrowserRow& row : rows_) row.Checked = on;
}

void TGroupBrowser::SetChecked(size_t row, bool on) {
  if (row < rows_.size()) rows_[row].Checked = on;
}

std::vector<TGroupBrowser::TArticle> TGroupBrowser::CheckedArticles(
    const std::string& group) const {
  std::vector<TArticle> articles;
  for (size_t index : order_) {
    const TBrowserRow& row = rows_[index];
    if (!row.Checked) continue;
    // Parts are numbered by their position among those present, not by their real part number. For
    // example, parts 1, 2 and 4 of 4 become (1/3), (2/3) and (3/3).
    const std::string found = std::to_string(row.Found());
    int32_t numbered = 0;
    for (const auto& [part, number] : row.Articles) {
      ++numbered;
      articles.push_back({"news://" + group + "/" + std::to_string(number), number,
                          row.Name + " (" + std::to_string(numbered) + "/" + found + ")"});
    }
  }
  return articles;
}

int TGroupBrowser::DownloadChecked(TSucker& sucker, const std::string& group,
                                   const std::string& server) {
  int added = 0;
  for (const TArticle& article : CheckedArticles(group)) {
    // A result from AddDownload that is not a news download is skipped and not counted.
    auto* news = dynamic_cast<TSDNntp*>(sucker.AddDownload(article.Url));
    if (!news) continue;
    news->Server = server;
    news->ArticleNumber = article.Number;
    news->SetName(article.Name);
    ++added;
  }
  // Every row is unchecked, even when nothing was added.
  CheckAll(false);
  if (added > 0) sucker.KickSchedulers();
  return added;
}
