#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QTreeWidget;
class TSProject;

// A project's properties, read only: name, files, size, save path, start address, and its
// history and queue, each searchable by a text in the URL and shown up to kMaxRows newest
// matches. What it shows is taken when it opens: the project may end meanwhile.
class TfoProjectProperties : public QDialog {
 public:
  static constexpr int kMaxRows = 500;

  TfoProjectProperties(const TSProject& project, QWidget* parent);

  // One searchable list: its rows (URL and state text), newest last.
  struct TPage {
    std::vector<std::pair<std::string, std::string>> Rows;
    QLineEdit* Search = nullptr;
    QTreeWidget* List = nullptr;
    QLabel* Note = nullptr;
  };
  const TPage& History() const { return history_; }
  const TPage& Queue() const { return queue_; }
  // Shows the rows of `page` whose URL holds its search text.
  static void Filter(TPage& page);

 private:
  QWidget* BuildPage(TPage& page, const QString& name, const QString& stateTitle);

  TPage history_;
  TPage queue_;
};
