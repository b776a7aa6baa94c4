#pragma once

#include <QTreeWidget>

#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/Icons.h"

class TSDownload;
class TListDelegate;

// One protocol's download list: a row per download, kept by the controller's change hook.
// Columns: the state icon, the name, size, progress (drawn as a bar), speed, time left,
// project, except for news the URL, and last the status: why the row failed or which retry it
// waits for (added last, so the widths stored for the earlier columns still fit).
class TDownloadList : public QTreeWidget {
 public:
  static constexpr int kProgressColumn = 3;
  // The URL's place among the cells after the state icon.
  static constexpr int kUrlCell = 6;
  // The state strip index of a row, in column 0.
  static constexpr int kStateRole = Qt::UserRole + 1;
  // The download's identifier, in column 0.
  static constexpr int kIdRole = Qt::UserRole + 2;

  // `titles` are the captions after the state icon's column.
  TDownloadList(const QString& objectName, const QStringList& titles, QWidget* parent);

  // Creates the row, rewrites the cells whose text changed, or drops the row of a download
  // that is done or cancelled.
  void Update(TSDownload& download);
  void Remove(const std::string& id);
  QTreeWidgetItem* Row(const std::string& id) const;
  // In the order of the rows.
  std::vector<std::string> SelectedIds() const;
  void SetGrid(bool on);

  // Finds a listed download for its row hint; null when it is gone.
  std::function<TSDownload*(const std::string& id)> Find;

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  QString Hint(const QTreeWidgetItem& row) const;

  TListDelegate* delegate_;
  std::array<QIcon, kStateCount> icons_;
  std::unordered_map<std::string, QTreeWidgetItem*> rows_;
};
