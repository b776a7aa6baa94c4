/*
 * Builds one page of the options dialog from a snapshot of the settings. Each factory method makes
 * a control and gives it an object name for a language file. It fills the control from the
 * TSOptions member that a pointer-to-member picks, and usually places it in a horizontal Row
 * inside the page's vertical layout. Most factories also push a store closure onto the shared
 * stores_ vector. Nothing reaches a TSOptions until a caller runs those closures, so the widgets
 * they capture by raw pointer must still exist then. Spin and Field do the shared construction;
 * the public factories each add one kind of row.
 */
#include "ui/OptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Turns a setting's std::string into a QString for display; the stores go back the other way with
// toStdString.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Prefixes the name with "lbl" so a language file can find the label. For example, "LimitHistory"
// gives "lblLimitHistory", and the unit label that Number makes becomes "lblLimitHistoryUnit".
QLabel* Caption(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("lbl") + name);
  return label;
}

}  // namespace

// Wraps the field in a new container beside a Show check box, and returns the container for the
// caller to place. The field itself keeps its object name and its store.
QWidget* WithShowBox(QLineEdit* field, const QString& name) {
  // The container is created under the field's current parent before the field is moved into it,
  // so it takes the field's old place in the ownership tree.
  auto* box = new QWidget(field->parentWidget());
  field->setParent(box);
  field->setEchoMode(QLineEdit::Password);
  auto* show = new QCheckBox(QStringLiteral("Show"), box);
  show->setObjectName(name + QStringLiteral("Show"));
  // The field is the connection's context object, so the connection ends when the field is
  // destroyed.
  QObject::connect(show, &QCheckBox::toggled, field, [field](bool on) {
    field->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
  });
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field, 1);
  layout->addWidget(show);
  return box;
}

// values_ and stores_ are references, so both the settings snapshot and the store vector must
// outlive the page. layout_ is installed on the page itself, which is why Add needs no parent.
TOptionsPage::TOptionsPage(const QString& name, const TSOptions& values,
                           std::vector<TStore>& stores, QWidget* parent)
    : QWidget(parent), values_(values), stores_(stores), layout_(new QVBoxLayout(this)) {
  setObjectName(name);
}

void TOptionsPage::Add(QWidget* widget) {
  layout_->addWidget(widget);
}

void TOptionsPage::AddStretch() {
  layout_->addStretch();
}

// The caption label is optional. When stretch is null, a trailing stretch keeps every widget at
// its natural width and packs them to the left.
QWidget* TOptionsPage::Row(const QString& name, const QString& caption,
                           const std::vector<QWidget*>& widgets, QWidget* stretch) {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  if (!caption.isEmpty()) {
    QLabel* label = Caption(name, caption, row);
    // Without a buddy the label would show its mnemonic's ampersand.
    if (!widgets.empty()) label->setBuddy(widgets.front());
    layout->addWidget(label);
  }
  for (QWidget* widget : widgets) {
    // Widgets made with the page as parent move into the row, so they are laid out and deleted
    // with it.
    widget->setParent(row);
    layout->addWidget(widget, widget == stretch ? 1 : 0);
  }
  // Only one widget may take the spare room. Without one, the padding goes to the right end
  // instead.
  if (!stretch) layout->addStretch();
  Add(row);
  return row;
}

QLabel* TOptionsPage::Note(const QString& name, const QString& text) {
  QLabel* label = Caption(name, text, this);
  label->setWordWrap(true);
  Add(label);
  return label;
}

// The note is always created but stays hidden unless the facility is missing. The note is disabled
// so it shows greyed. The controls' stores are untouched, so a disabled control's value is still
// written back.
void TOptionsPage::Facility(const std::vector<QWidget*>& controls, const QString& name,
                            const QString& why, bool missing) {
  for (QWidget* control : controls) control->setEnabled(!missing);
  QLabel* note = Note(name, why);
  note->setEnabled(false);
  note->setVisible(missing);
}

// Reads the initial state from values_ through the member pointer, and pushes a store that writes
// isChecked() back to the same member.
QCheckBox* TOptionsPage::Check(const QString& name, const QString& caption,
                               bool TSOptions::*setting) {
  auto* box = new QCheckBox(caption, this);
  box->setObjectName(name);
  box->setChecked(values_.*setting);
  stores_.push_back([box, setting](TSOptions& o) { o.*setting = box->isChecked(); });
  Add(box);
  return box;
}

// Makes a spin box without a store or a place in a layout; Number, Pair and Switched supply both.
// The 64-bit setting is clamped into [min, max] before it is narrowed to int. For example, a
// stored 5000000 with a max of 1000000 shows 1000000, and Ok then stores 1000000.
QSpinBox* TOptionsPage::Spin(const QString& name, int min, int max, int64_t value) {
  auto* spin = new QSpinBox(this);
  spin->setObjectName(name);
  spin->setRange(min, max);
  spin->setValue(static_cast<int>(std::clamp<int64_t>(value, min, max)));
  return spin;
}

QSpinBox* TOptionsPage::Number(const QString& name, const QString& caption, const QString& unit,
                               int64_t TSOptions::*setting, int min, int max) {
  QSpinBox* spin = Spin(name, min, max, values_.*setting);
  stores_.push_back([spin, setting](TSOptions& o) { o.*setting = spin->value(); });
  // The row has no stretch widget, so the spin box and its unit stay compact on the left.
  Row(name, caption, {spin, Caption(name + QStringLiteral("Unit"), unit, this)});
  return spin;
}

// Any value of 0 or below counts as off. A setting of 0 with initial 30 shows an unchecked box and
// a disabled spin box reading 30, and Ok stores 0. A setting of 45 shows checked with 45.
QCheckBox* TOptionsPage::Pair(const QString& name, const QString& caption, const QString& unit,
                              int64_t TSOptions::*setting, int min, int max, int initial) {
  const int64_t value = values_.*setting;
  auto* box = new QCheckBox(caption, this);
  // The "cb" prefix is needed because the spin box already carries the bare name.
  box->setObjectName(QStringLiteral("cb") + name);
  box->setChecked(value > 0);
  QSpinBox* spin = Spin(name, min, max, value > 0 ? value : initial);
  spin->setEnabled(box->isChecked());
  // Keeps the spin box's enabled state in step with the box after the initial state was set one
  // line earlier.
  connect(box, &QCheckBox::toggled, spin, &QWidget::setEnabled);
  // The off state stores 0, which is exactly what the value > 0 test reads as unchecked the next
  // time the page is built.
  stores_.push_back(
      [box, spin, setting](TSOptions& o) { o.*setting = box->isChecked() ? spin->value() : 0; });
  Row(name, {}, {box, spin, Caption(name + QStringLiteral("Unit"), unit, this)});
  return box;
}

// Unlike Pair, the number keeps its own member, so it is stored whatever the box, and the spin box
// is never disabled.
QCheckBox* TOptionsPage::Switched(const QString& name, const QString& caption, const QString& unit,
                                  bool TSOptions::*on, int64_t TSOptions::*number, int min,
                                  int max) {
  auto* box = new QCheckBox(caption, this);
  box->setObjectName(QStringLiteral("cb") + name);
  box->setChecked(values_.*on);
  QSpinBox* spin = Spin(name, min, max, values_.*number);
  stores_.push_back([box, spin, on, number](TSOptions& o) {
    o.*on = box->isChecked();
    o.*number = spin->value();
  });
  Row(name, {}, {box, spin, Caption(name + QStringLiteral("Unit"), unit, this)});
  return box;
}

// Shared by Text, Password and Path. It pushes the store but leaves placing the field to the
// caller.
QLineEdit* TOptionsPage::Field(const QString& name, std::string TSOptions::*setting) {
  auto* field = new QLineEdit(Q(values_.*setting), this);
  field->setObjectName(name);
  stores_.push_back([field, setting](TSOptions& o) { o.*setting = field->text().toStdString(); });
  return field;
}

QLineEdit* TOptionsPage::Text(const QString& name, const QString& caption,
                              std::string TSOptions::*setting) {
  QLineEdit* field = Field(name, setting);
  // The field is the stretch widget, so it fills the row after its caption.
  Row(name, caption, {field}, field);
  return field;
}

QLineEdit* TOptionsPage::Password(const QString& name, const QString& caption,
                                  std::string TSOptions::*setting) {
  QLineEdit* field = Field(name, setting);
  // Row receives the container, not the field, and reparents it. The field is still returned so
  // callers get the line edit.
  QWidget* box = WithShowBox(field, name);
  Row(name, caption, {box}, box);
  return field;
}

QLineEdit* TOptionsPage::Path(const QString& name, const QString& caption,
                              std::string TSOptions::*setting,
                              std::function<QString(const QString&)> choose) {
  QLineEdit* field = Field(name, setting);
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  browse->setObjectName(name + QStringLiteral("Browse"));
  // choose is moved into the lambda, which owns it for as long as the connection lives. It
  // receives the current text.
  connect(browse, &QPushButton::clicked, field, [field, choose = std::move(choose)] {
    const QString chosen = choose(field->text());
    // An empty result means the chooser was cancelled, so the existing text is kept.
    if (!chosen.isEmpty()) field->setText(chosen);
  });
  Row(name, caption, {field, browse}, field);
  return field;
}

// items and values match by index. For values {1, 10, 100, 1000, 10000}, a setting of 100 selects
// index 2. A setting of 50 matches nothing and shows index 0, and Ok then stores 1.
QComboBox* TOptionsPage::Choice(const QString& name, const QString& caption,
                                const QStringList& items, const std::vector<int64_t>& values,
                                int64_t TSOptions::*setting) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(name);
  combo->addItems(items);
  const auto found = std::find(values.begin(), values.end(), values_.*setting);
  combo->setCurrentIndex(found == values.end() ? 0 : static_cast<int>(found - values.begin()));
  // values is captured by copy, so the closure does not depend on the caller's vector once Choice
  // returns.
  stores_.push_back([combo, values, setting](TSOptions& o) {
    // currentIndex() is -1 when no item is selected, and std::max maps that to 0. at() throws
    // std::out_of_range when the index is past the end of values.
    o.*setting = values.at(static_cast<size_t>(std::max(0, combo->currentIndex())));
  });
  Row(name, caption, {combo});
  return combo;
}

// The combo is editable, so the stored string may be any typed text, not only one of the items.
QComboBox* TOptionsPage::Editable(const QString& name, const QString& caption,
                                  const QStringList& items, std::string TSOptions::*setting) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(name);
  combo->setEditable(true);
  combo->addItems(items);
  // On an editable combo this sets the edit text even when the stored string is not among the
  // items.
  combo->setCurrentText(Q(values_.*setting));
  stores_.push_back(
      [combo, setting](TSOptions& o) { o.*setting = combo->currentText().toStdString(); });
  Row(name, caption, {combo}, combo);
  return combo;
}
