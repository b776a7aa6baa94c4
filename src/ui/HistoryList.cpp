/*
 * Keeps the history tree in step with a TSHistory. Reload rebuilds every row through the filter,
 * while Added and Removed change single rows. rows_ maps each entry to its row, and each row
 * stores the entry's address under kEntryRole so SelectedEntries can map back. Clock supplies the
 * moment the today, week and month filters compare with.
 */
#include "ui/HistoryList.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QStyle>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "history/ClassHistory.h"
#include "history/ClassHistoryItem.h"
#include "ui/ListDelegate.h"
#include "ui/ReportList.h"

namespace {

// The role under which each row stores its entry's address.
constexpr int kEntryRole = Qt::UserRole + 2;

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

QString DateText(double date) {
  // The date goes through ToTimeT to seconds since the epoch and is shown in the locale's short
  // format.
  const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(ToTimeT(date)));
  return QLocale().toString(time, QLocale::ShortFormat);
}

}  // namespace

THistoryList::THistoryList(QWidget* parent)
    : QTreeWidget(parent), Clock(Now), delegate_(new TListDelegate(-1, this)) {
  SetUpReportList(*this, QStringLiteral("HistoryList"),
                  {QStringLiteral("File"), QStringLiteral("Date"), QStringLiteral("Size"),
                   QStringLiteral("Project"), QStringLiteral("URL")},
                  delegate_);
  setColumnWidth(0, 200);
  setColumnWidth(1, 130);
}

void THistoryList::SetFilter(const THistoryFilter& filter, const TSHistory& history) {
  filter_ = filter;
  Reload(history);
}

void THistoryList::Reload(const TSHistory& history) {
  clear();
  rows_.clear();
  // now is read once, so every row is judged against the same moment.
  const double now = Clock();
  QList<QTreeWidgetItem*> rows;
  const auto& entries = history.Entries();
  // Walking from the back puts the last entry of Entries in the top row.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!filter_.Shows(**it, now)) continue;
    QTreeWidgetItem* row = NewRow(**it);
    rows.append(row);
  }
  // clear() deleted the old rows, which is why rows_ was emptied with them; NewRow filled it
  // again.
  addTopLevelItems(rows);
}

void THistoryList::Added(const TSHistoryItem& entry) {
  QTreeWidgetItem* row = Row(entry);
  // A changed entry that the filter no longer shows loses its row. One that it never showed is
  // ignored.
  if (!filter_.Shows(entry, Clock())) {
    if (row) Removed(entry);
    return;
  }
  if (row) {
    Fill(*row, entry);
  } else {
    // A new entry goes on top, matching Reload's order.
    insertTopLevelItem(0, NewRow(entry));
  }
}

void THistoryList::Removed(const TSHistoryItem& entry) {
  auto it = rows_.find(&entry);
  if (it == rows_.end()) return;
  // Deleting the item also takes it out of the tree.
  delete it->second;
  rows_.erase(it);
}

QTreeWidgetItem* THistoryList::Row(const TSHistoryItem& entry) const {
  auto it = rows_.find(&entry);
  return it == rows_.end() ? nullptr : it->second;
}

std::vector<const TSHistoryItem*> THistoryList::SelectedEntries() const {
  std::vector<const TSHistoryItem*> entries;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = topLevelItem(i);
    if (!row->isSelected()) continue;
    // Reads back the address that NewRow stored, so entries come out top to bottom.
    entries.push_back(static_cast<const TSHistoryItem*>(row->data(0, kEntryRole).value<void*>()));
  }
  return entries;
}

void THistoryList::SetGrid(bool on) {
  delegate_->SetGrid(on);
  viewport()->update();
}

QTreeWidgetItem* THistoryList::NewRow(const TSHistoryItem& entry) {
  auto* row = new QTreeWidgetItem();
  row->setData(0, kEntryRole,
               QVariant::fromValue(const_cast<void*>(static_cast<const void*>(&entry))));
  Fill(*row, entry);
  rows_[&entry] = row;
  return row;
}

void THistoryList::Fill(QTreeWidgetItem& row, const TSHistoryItem& entry) {
  row.setText(0, Text(entry.ShortName()));
  row.setIcon(0, IconFor(entry.ShortName()));
  row.setText(1, DateText(entry.Date));
  // A size of 0 or below shows "0 kb" instead of going through FormatSize.
  row.setText(2, entry.Size > 0 ? Text(TSucker::FormatSize(entry.Size)) : QStringLiteral("0 kb"));
  row.setText(3, Text(entry.Project));
  row.setText(4, Text(entry.Url));
}

QIcon THistoryList::IconFor(const std::string& fileName) {
  // The cache key is the upper-cased extension, so "a.ZIP" and "b.zip" share one icon. A name
  // without an extension uses the empty key.
  const QString suffix = QFileInfo(Text(fileName)).suffix().toUpper();
  auto it = icons_.find(suffix);
  if (it != icons_.end()) return it->second;
  const QMimeType type =
      QMimeDatabase().mimeTypeForFile(Text(fileName), QMimeDatabase::MatchExtension);
  const QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  // Tries the type's own theme icon, then its generic one, then the style's plain file icon.
  QIcon icon =
      QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
  icons_.emplace(suffix, icon);
  return icon;
}
