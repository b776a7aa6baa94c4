/*
 * Keeps one tree row per download and finds each through rows_, keyed by download id, with the id
 * also stored on the row under kIdRole. Update creates a row or refreshes it, and removes it once
 * its state index is negative or the download is done. Only cells whose text changed are
 * rewritten. The progress column also receives the percent under Qt::UserRole for the
 * TListDelegate, which was given kProgressColumn. Tooltips are built on demand from the download
 * that Find returns.
 */
#include "ui/DownloadList.h"

#include <QEvent>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/TextVars.h"
#include "engine/ClassDownload.h"
#include "engine/DownloadReason.h"
#include "project/ClassProject.h"
#include "ui/ListDelegate.h"
#include "ui/ReportList.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// A cell whose text is unchanged is left alone, so an unchanged row is not rewritten.
void SetCell(QTreeWidgetItem& row, int column, const QString& text) {
  if (row.text(column) == text) return;
  row.setText(column, text);
}

}  // namespace

TDownloadList::TDownloadList(const QString& objectName, const QStringList& titles, QWidget* parent)
    : QTreeWidget(parent), delegate_(new TListDelegate(kProgressColumn, this)) {
  // The empty first header belongs to column 0, which shows only the state icon.
  QStringList headers{QString()};
  headers << titles;
  SetUpReportList(*this, objectName, headers, delegate_);
  icons_ = SetUpStateColumns(*this, kProgressColumn);
}

void TDownloadList::Update(TSDownload& download) {
  const int state = StateIndex(download);
  if (state < 0 || download.Status == dsDone) {
    Remove(download.Id);
    return;
  }
  QTreeWidgetItem* row = Row(download.Id);
  if (!row) {
    row = new QTreeWidgetItem(this);
    row->setData(0, kIdRole, Text(download.Id));
    // Starting at -1 makes the state comparison below differ on the first Update, so a new row
    // always gets its icon.
    row->setData(0, kStateRole, -1);
    rows_[download.Id] = row;
  }
  if (row->data(0, kStateRole).toInt() != state) {
    row->setData(0, kStateRole, state);
    // state is at least 0 here, because negative states returned above.
    row->setIcon(0, icons_[static_cast<size_t>(state)]);
  }
  const int percent = download.GetPercent();
  QStringList cells{
      Text(download.Name),
      Text(TSucker::FormatSize(download.Size)),
      QString::number(percent) + QLatin1Char('%'),
      Text(TSucker::FormatSizeOrZero(download.GetSpeed())),
      Text(download.GetTimeLeft()),
      download.Project ? Text(download.Project->Name) : QString(),
      Text(download.Url),
      Text(DownloadReason(download)),
  };
  // The news list has no URL column.
  if (columnCount() < cells.size() + 1) cells.removeAt(kUrlCell);
  // Cell i goes to column i + 1. A news list has 8 columns, and 8 cells is not fewer than 9, so
  // the full list needs no change; with 8 columns, 8 < 9 removes the URL cell, and the status
  // lands in column 7.
  for (int i = 0; i < static_cast<int>(cells.size()) && i + 1 < columnCount(); ++i) {
    // The delegate's percent is updated only when the progress text changes, because cells[2] is
    // the "N%" text of column 3.
    if (i + 1 == kProgressColumn && row->text(kProgressColumn) != cells[i]) {
      row->setData(kProgressColumn, Qt::UserRole, percent);
    }
    SetCell(*row, i + 1, cells[i]);
  }
}

// Deleting the item also takes it out of the tree. An unknown id is ignored.
void TDownloadList::Remove(const std::string& id) {
  auto it = rows_.find(id);
  if (it == rows_.end()) return;
  delete it->second;
  rows_.erase(it);
}

QTreeWidgetItem* TDownloadList::Row(const std::string& id) const {
  auto it = rows_.find(id);
  return it == rows_.end() ? nullptr : it->second;
}

std::vector<std::string> TDownloadList::SelectedIds() const {
  std::vector<std::string> ids;
  // Walking the top-level rows gives the ids in row order, whatever order they were selected in.
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = topLevelItem(i);
    if (row->isSelected()) ids.push_back(row->data(0, kIdRole).toString().toStdString());
  }
  return ids;
}

void TDownloadList::SetGrid(bool on) {
  delegate_->SetGrid(on);
  // Redrawing the viewport makes the delegate paint with the new grid setting at once.
  viewport()->update();
}

bool TDownloadList::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTreeWidget::viewportEvent(event);
  return ShowRowHint(*this, event, [this](const QTreeWidgetItem& row) { return Hint(row); });
}

QString TDownloadList::Hint(const QTreeWidgetItem& row) const {
  // Without Find, or once the download is gone, the hint is empty.
  TSDownload* download = Find ? Find(row.data(0, kIdRole).toString().toStdString()) : nullptr;
  if (!download) return {};
  std::string text = Msg().HintDownload;
  text = ReplaceVar(text, "%name%", download->Name);
  text = ReplaceVar(text, "%url%", download->Url);
  text = ReplaceVar(text, "%file%", download->Filename);
  // Size and speed come from columns 2 and 4 as shown, so the hint matches the row's own text.
  text = ReplaceVar(text, "%size%", row.text(2).toStdString());
  text = ReplaceVar(text, "%done%", TSucker::FormatSize(download->Progress));
  text = ReplaceVar(text, "%speed%", row.text(4).toStdString());
  // The status column may be out of sight: the hint says why too.
  const std::string reason = DownloadReason(*download);
  if (!reason.empty()) text += "\r\n" + reason;
  // Lines are joined with "\r\n" and then turned into "\n" for the tooltip.
  return Text(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
