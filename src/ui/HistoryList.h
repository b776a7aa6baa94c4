#pragma once

#include <QTreeWidget>

#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "ui/HistoryFilter.h"

class TSHistory;
class TSHistoryItem;
class TListDelegate;

// The history list: the entries its filter shows, newest first. Columns: File, Date, Size,
// Project, URL.
class THistoryList : public QTreeWidget {
 public:
  explicit THistoryList(QWidget* parent);

  // The current date-time value; the filters of the current day, week and month use it.
  std::function<double()> Clock;

  // Takes the filter and shows the history's entries through it.
  void SetFilter(const THistoryFilter& filter, const TSHistory& history);
  void Reload(const TSHistory& history);
  // An entry was added or changed: its row is created at the top, rewritten, or dropped when
  // the filter no longer shows it.
  void Added(const TSHistoryItem& entry);
  void Removed(const TSHistoryItem& entry);
  QTreeWidgetItem* Row(const TSHistoryItem& entry) const;
  // In the order of the rows.
  std::vector<const TSHistoryItem*> SelectedEntries() const;
  void SetGrid(bool on);

 private:
  QTreeWidgetItem* NewRow(const TSHistoryItem& entry);
  void Fill(QTreeWidgetItem& row, const TSHistoryItem& entry);
  // The desktop's icon for the file's type, looked up once per extension.
  QIcon IconFor(const std::string& fileName);

  TListDelegate* delegate_;
  THistoryFilter filter_;
  std::unordered_map<const TSHistoryItem*, QTreeWidgetItem*> rows_;
  std::map<QString, QIcon> icons_;
};
