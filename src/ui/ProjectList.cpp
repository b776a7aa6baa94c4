/*
 * Keeps one tree widget row per running project, keyed by project id in rows_, with tooltips that
 * look the project up again. The controller calls Update for each change. A project whose state
 * has no picture loses its row; the others get their state icon, the progress value and the cells
 * whose text changed. Hints read the project through Find and reuse the already formatted size and
 * speed cells.
 */
#include "ui/ProjectList.h"

#include <QEvent>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/TextVars.h"
#include "project/ClassHEmail.h"
#include "project/ClassHLinks.h"
#include "project/ClassProject.h"
#include "ui/ListDelegate.h"
#include "ui/ReportList.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// The download states' pictures: available waits, active runs, paused; none once it ended.
int ProjectStateIndex(const TSProject& project) {
  // The returned value indexes icons_; -1 makes Update remove the row.
  switch (project.Status) {
    case psAvailable:
      return 3;
    case psActive:
      return 0;
    case psPaused:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

TProjectList::TProjectList(QWidget* parent)
    : QTreeWidget(parent), delegate_(new TListDelegate(kProgressColumn, this)) {
  SetUpReportList(*this, QStringLiteral("ProjectList"),
                  {QString(), QStringLiteral("Project"), QStringLiteral("Downloaded"),
                   QStringLiteral("Progress"), QStringLiteral("Speed"), QStringLiteral("Files")},
                  delegate_);
  icons_ = SetUpStateColumns(*this, kProgressColumn);
}

void TProjectList::Update(TSProject& project) {
  const int state = ProjectStateIndex(project);
  if (state < 0) {
    Remove(project.Id);
    return;
  }
  QTreeWidgetItem* row = Row(project.Id);
  if (!row) {
    row = new QTreeWidgetItem(this);
    // The id stored under kIdRole lets SelectedIds and Hint map a row back to its project.
    row->setData(0, kIdRole, project.Id);
    rows_[project.Id] = row;
  }
  row->setIcon(0, icons_[static_cast<size_t>(state)]);
  const int percent = project.Progress();
  // The bare percentage is kept under Qt::UserRole of the progress column, next to the "%" text
  // set among the cells below.
  row->setData(kProgressColumn, Qt::UserRole, percent);
  const QStringList cells{
      Text(project.Name),
      Text(TSucker::FormatSizeOrZero(project.CurrentSize)),
      QString::number(percent) + QLatin1Char('%'),
      Text(TSucker::FormatSizeOrZero(project.CurrentSpeed())),
      QStringLiteral("%1/%2").arg(project.CurrentFiles).arg(project.TotalFiles),
  };
  // Cell i goes to column i + 1, since column 0 holds the icon; only texts that differ are set.
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    if (row->text(i + 1) != cells[i]) row->setText(i + 1, cells[i]);
  }
}

void TProjectList::Remove(int id) {
  auto it = rows_.find(id);
  if (it == rows_.end()) return;
  // Deleting a QTreeWidgetItem also takes it out of the tree.
  delete it->second;
  rows_.erase(it);
}

QTreeWidgetItem* TProjectList::Row(int id) const {
  auto it = rows_.find(id);
  return it == rows_.end() ? nullptr : it->second;
}

std::vector<int> TProjectList::SelectedIds() const {
  std::vector<int> ids;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = topLevelItem(i);
    if (row->isSelected()) ids.push_back(row->data(0, kIdRole).toInt());
  }
  return ids;
}

void TProjectList::SetGrid(bool on) {
  delegate_->SetGrid(on);
  // The viewport is repainted so rows already drawn pick up the grid setting.
  viewport()->update();
}

bool TProjectList::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTreeWidget::viewportEvent(event);
  return ShowRowHint(*this, event, [this](const QTreeWidgetItem& row) { return Hint(row); });
}

QString TProjectList::Hint(const QTreeWidgetItem& row) const {
  // No hint when Find is unset or the project is gone.
  TSProject* project = Find ? Find(row.data(0, kIdRole).toInt()) : nullptr;
  if (!project) return {};
  std::string text = Msg().HintProject;
  text = ReplaceVar(text, "%name%", project->Name);
  // Size and speed come from the row's cells, columns 2 and 4, already formatted.
  text = ReplaceVar(text, "%size%", row.text(2).toStdString());
  text = ReplaceVar(text, "%files%", std::to_string(project->TotalFiles));
  text = ReplaceVar(text, "%filesdone%", std::to_string(project->CurrentFiles));
  text = ReplaceVar(text, "%speed%", row.text(4).toStdString());
  if (const TSHEmail* emails = project->FindHandler<TSHEmail>()) {
    text += ReplaceVar(Msg().HintProjectEmail, "%emails%", std::to_string(emails->Count()));
  }
  if (const TSHLinks* links = project->FindHandler<TSHLinks>()) {
    text += ReplaceVar(Msg().HintProjectLinks, "%links%", std::to_string(links->Count()));
  }
  // Message texts may hold "\r\n" line breaks; these are turned into "\n" for the tooltip.
  return Text(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
