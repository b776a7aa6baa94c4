/*
 * Builds and reads a grid of limit rows, each a check box beside a spin box or date editor, filled
 * from a newjob::TLimits. Build must run first, because it sets the member pointers that Read
 * later dereferences. Read copies every check state and value back into a fresh TLimits. Dates
 * travel between the double and the editor as text in one shared format, and counts and sizes are
 * fitted into the spin boxes' int ranges.
 */
#include "ui/LimitsPage.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QSpinBox>
#include <QWidget>

#include <climits>
#include <utility>

#include "history/DateText.h"
#include "ui/Named.h"

namespace {
// Upper bound for the kilobyte spin boxes, kept within int because QSpinBox holds an int.
constexpr int kMaxKb = 2000000000;

QSpinBox* Spin(QWidget* parent, int maximum, int64_t value) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(0, maximum);
  // Taking the minimum first keeps the int cast from overflowing; e.g. a stored 3000000000 kbytes
  // shows as 2000000000.
  spin->setValue(static_cast<int>(std::min<int64_t>(value, maximum)));
  return spin;
}

// The editor starts at the current time, and only a limit that is switched on shows its stored
// date, so an unset limit offers today rather than its stored value.
QDateTimeEdit* DateEdit(QWidget* parent, bool set, double value) {
  auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
  if (set) {
    edit->setDateTime(QDateTime::fromString(QString::fromStdString(DateTimeToText(value)),
                                            QStringLiteral("yyyy-MM-dd hh:mm:ss")));
  }
  return edit;
}

// The reverse of DateEdit: the editor's time goes out as text in the same format and
// TextToDateTime fills the double.
double DateOf(const QDateTimeEdit* edit) {
  double value = 0;
  TextToDateTime(edit->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString(),
                 value);
  return value;
}
}  // namespace

QWidget* TLimitsPage::Build(QWidget* parent, const newjob::TLimits& limits) {
  auto* page = new QWidget(parent);
  auto* grid = new QGridLayout(page);
  // Each check box gets its object name so the language files can find it; the & in a caption
  // marks its keyboard accelerator.
  auto check = [page](const char* name, const char* caption, bool on) {
    auto* box = Named(new QCheckBox(QString::fromUtf8(caption), page), name);
    box->setChecked(on);
    return box;
  };
  Files = check("cbFiles", "Limit n&umber of files to", limits.Files);
  MaxFiles = Spin(page, INT_MAX, limits.MaxFiles);
  After = check("cbAfter", "Files must be modified &after", limits.After);
  MinDate = DateEdit(page, limits.After, limits.MinDate);
  Before = check("cbBefore", "Files must be modified &before", limits.Before);
  MaxDate = DateEdit(page, limits.Before, limits.MaxDate);
  MinSize = check("cbMinSize", "Minimum file &size (kbytes)", limits.MinSize);
  MinSizeKb = Spin(page, kMaxKb, limits.MinSizeKb);
  MaxSize = check("cbMaxSize", "Maximum file siz&e (kbytes)", limits.MaxSize);
  MaxSizeKb = Spin(page, kMaxKb, limits.MaxSizeKb);
  Total = check("cbTotal", "Do not downl&oad more than (kbytes)", limits.Total);
  TotalKb = Spin(page, kMaxKb, limits.TotalKb);
  // Pairs each check box with its value editor; the order of this array is the row order of the
  // grid.
  const std::pair<QCheckBox*, QWidget*> rows[] = {{Files, MaxFiles},    {After, MinDate},
                                                  {Before, MaxDate},    {MinSize, MinSizeKb},
                                                  {MaxSize, MaxSizeKb}, {Total, TotalKb}};
  int row = 0;
  for (const auto& [box, value] : rows) {
    grid->addWidget(box, row, 0);
    grid->addWidget(value, row++, 1);
  }
  // The empty row after the last pair takes the spare height, so the rows stay packed at the top.
  grid->setRowStretch(row, 1);
  return page;
}

// Values are read even when their box is unchecked, so a value survives being switched off and on
// again.
newjob::TLimits TLimitsPage::Read() const {
  newjob::TLimits limits;
  limits.Files = Files->isChecked();
  limits.MaxFiles = MaxFiles->value();
  limits.After = After->isChecked();
  limits.MinDate = DateOf(MinDate);
  limits.Before = Before->isChecked();
  limits.MaxDate = DateOf(MaxDate);
  limits.MinSize = MinSize->isChecked();
  limits.MinSizeKb = MinSizeKb->value();
  limits.MaxSize = MaxSize->isChecked();
  limits.MaxSizeKb = MaxSizeKb->value();
  limits.Total = Total->isChecked();
  limits.TotalKb = TotalKb->value();
  return limits;
}
