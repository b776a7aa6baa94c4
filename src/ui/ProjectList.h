#pragma once

#include <QTreeWidget>

#include <array>
#include <unordered_map>
#include <vector>

#include "ui/Icons.h"

class TSProject;
class TListDelegate;

// The open projects: a row per project, kept by the controller's project hooks. Columns: the
// state icon, the name, the bytes received, progress (drawn as a bar), speed, files done of
// files found.
class TProjectList : public QTreeWidget {
 public:
  static constexpr int kProgressColumn = 3;
  // The project's identifier, in column 0.
  static constexpr int kIdRole = Qt::UserRole + 2;

  explicit TProjectList(QWidget* parent);

  // Creates the row or rewrites the cells whose text changed; a project that ended loses it.
  void Update(TSProject& project);
  void Remove(int id);
  QTreeWidgetItem* Row(int id) const;
  // In the order of the rows.
  std::vector<int> SelectedIds() const;
  void SetGrid(bool on);

  // The project of a row, for its hint; null when it is gone.
  std::function<TSProject*(int id)> Find;

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  QString Hint(const QTreeWidgetItem& row) const;

  TListDelegate* delegate_;
  std::array<QIcon, kStateCount> icons_;
  std::unordered_map<int, QTreeWidgetItem*> rows_;
};
