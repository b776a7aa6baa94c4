/*
 * Edits a list of XML entries that are children of one options section. The list rows mirror the
 * children in document order, shifted by one row when a direct entry leads the list. Selecting a
 * row calls Show, which loads every field editor from the selected entry's attributes. Each
 * editor's change signal calls Write with its field index, and Write stores the value straight
 * into the entry, so the section always holds the current edits. Add and Remove change the
 * section's children and the rows together, which keeps the row-to-child mapping by position
 * intact.
 */
#include "ui/OptionsEntryList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/XuXml.h"
#include "engine/ClassUtils.h"
#include "ui/OptionsPage.h"

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Pointers to the matching children, in the section's order; rows of List are matched to these by
// position.
std::vector<TXuXmlElem*> Children(const TXuXmlElem& section, const std::string& name) {
  std::vector<TXuXmlElem*> found;
  for (int i = 0; i < section.Elems().Count(); ++i) {
    TXuXmlElem& child = section.Elems().Item(i);
    if (child.Name == name) found.push_back(&child);
  }
  return found;
}

}  // namespace

void SetAttribute(TXuXmlProps& props, const std::string& name, const std::string& value) {
  if (TXuXmlProp* prop = props.Find(name)) {
    prop->Value = value;
  } else {
    props.Add(name, value);
  }
}

TOptionsEntryList::TOptionsEntryList(const QString& name, const QString& caption,
                                     TXuXmlElem& section, std::string entry, std::string key,
                                     bool directEntry, std::vector<TEntryField> fields,
                                     std::function<void(TXuXmlElem&)> create, QWidget* parent)
    : QWidget(parent),
      section_(section),
      entry_(std::move(entry)),
      key_(std::move(key)),
      direct_(directEntry),
      specs_(std::move(fields)),
      create_(std::move(create)) {
  setObjectName(name);
  auto* title = new QLabel(caption, this);
  title->setObjectName(QStringLiteral("lbl") + name);
  List = new QListWidget(this);
  List->setObjectName(QStringLiteral("lst") + name);
  Add = new QPushButton(QStringLiteral("&Add"), this);
  Add->setObjectName(QStringLiteral("btn") + name + QStringLiteral("Add"));
  Remove = new QPushButton(QStringLiteral("&Remove"), this);
  Remove->setObjectName(QStringLiteral("btn") + name + QStringLiteral("Remove"));
  auto* form = new QFormLayout;
  // Field i, editor Fields[i] and the i captured in each signal lambda share one index, which is
  // how Write and Field find the spec of an editor.
  for (size_t i = 0; i < specs_.size(); ++i) {
    const TEntryField& spec = specs_[i];
    const QString fieldName = name + Q(spec.Attribute);
    QWidget* editor = nullptr;
    QWidget* shown = nullptr;
    switch (spec.Kind) {
      case TEntryField::Port:
      case TEntryField::Count: {
        auto* spin = new QSpinBox(this);
        // Ports take 1 to 65535 and counts 1 to 50; 0 is never accepted, so the spin box minimum
        // is also Show's fallback when no Implied is given.
        spin->setRange(1, spec.Kind == TEntryField::Port ? 65535 : 50);
        connect(spin, &QSpinBox::valueChanged, this, [this, i] { Write(i); });
        editor = spin;
        break;
      }
      case TEntryField::Check: {
        auto* box = new QCheckBox(spec.Caption, this);
        connect(box, &QCheckBox::toggled, this, [this, i] { Write(i); });
        editor = box;
        break;
      }
      case TEntryField::Choice: {
        auto* combo = new QComboBox(this);
        combo->addItems(spec.Choices);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i] { Write(i); });
        editor = combo;
        break;
      }
      default: {
        auto* line = new QLineEdit(this);
        connect(line, &QLineEdit::textChanged, this, [this, i] { Write(i); });
        editor = line;
        // Password and Scrambled fields reach this branch and get a show box wrapped around the
        // line edit; that wrapper, not the bare editor, goes into the form row.
        if (spec.Kind != TEntryField::Text) shown = WithShowBox(line, fieldName);
        break;
      }
    }
    editor->setObjectName(fieldName);
    Fields.push_back(editor);
    // A check box carries its own caption, so it takes a whole row without a separate label.
    if (spec.Kind == TEntryField::Check) {
      form->addRow(editor);
    } else {
      auto* label = new QLabel(spec.Caption, this);
      label->setObjectName(QStringLiteral("lbl") + fieldName);
      label->setBuddy(editor);
      form->addRow(label, shown ? shown : editor);
    }
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Add);
  buttons->addWidget(Remove);
  buttons->addStretch();
  auto* left = new QVBoxLayout;
  left->addWidget(title);
  left->addWidget(List);
  left->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(left, 1);
  layout->addLayout(form, 1);

  // The direct entry is a blank row 0 with no child behind it, which is why Offset subtracts one
  // from every row.
  if (direct_) List->addItem(QString());
  for (TXuXmlElem* child : Children(section_, entry_)) {
    List->addItem(Q(child->Props().ReadString(key_, "")));
  }
  connect(List, &QListWidget::currentRowChanged, this, [this] { Show(); });
  connect(Add, &QPushButton::clicked, this, [this] { AddEntry(); });
  connect(Remove, &QPushButton::clicked, this, [this] { RemoveEntry(); });
  // On a list with rows this moves the selection from -1 to 0 and fires Show; the explicit Show
  // below also covers an empty list, where the row stays at -1.
  List->setCurrentRow(0);
  Show();
}

// Maps the current row to a child: with a direct entry and rows [blank, A, B], row 2 gives index
// 1, entry B; row 0 gives -1 and so nullptr, as does row -1 on an empty list.
TXuXmlElem* TOptionsEntryList::Selected() const {
  const int index = List->currentRow() - Offset();
  const std::vector<TXuXmlElem*> entries = Children(section_, entry_);
  return index >= 0 && index < static_cast<int>(entries.size()) ? entries[index] : nullptr;
}

// The first entry whose key matches wins when keys repeat. If none matches, row 0 stays, which is
// the direct entry or else the first entry.
void TOptionsEntryList::Select(const std::string& key) {
  const std::vector<TXuXmlElem*> entries = Children(section_, entry_);
  int row = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]->Props().ReadString(key_, "") == key) {
      row = static_cast<int>(i) + Offset();
      break;
    }
  }
  List->setCurrentRow(row);
}

std::string TOptionsEntryList::CurrentKey() const {
  const TXuXmlElem* entry = Selected();
  return entry ? entry->Props().ReadString(key_, "") : std::string();
}

// Returns the editor whose spec has this attribute, the first such one; unknown attributes give
// nullptr.
QWidget* TOptionsEntryList::Field(const std::string& attribute) const {
  for (size_t i = 0; i < specs_.size(); ++i) {
    if (specs_[i].Attribute == attribute) return Fields[i];
  }
  return nullptr;
}

// Fills every editor from the selected entry. With none selected, such as the direct entry, the
// editors are disabled and show defaults read from an empty property set.
void TOptionsEntryList::Show() {
  const TXuXmlElem* entry = Selected();
  Remove->setEnabled(entry != nullptr);
  // While filling_ is set, the change signals that setValue, setChecked and setText emit reach
  // Write and return at once, so loading an entry never writes it back.
  filling_ = true;
  for (size_t i = 0; i < specs_.size(); ++i) {
    const TEntryField& spec = specs_[i];
    QWidget* editor = Fields[i];
    editor->setEnabled(entry != nullptr);
    const TXuXmlProps empty;
    const TXuXmlProps& props = entry ? entry->Props() : empty;
    // The fallback for a missing attribute. A spin box without Implied falls back to 1, and a
    // check box without Implied falls back to unchecked, since implied is then 0.
    const int64_t implied = spec.Implied ? spec.Implied(props) : 0;
    switch (spec.Kind) {
      case TEntryField::Port:
      case TEntryField::Count:
        static_cast<QSpinBox*>(editor)->setValue(
            static_cast<int>(props.ReadInt64(spec.Attribute, spec.Implied ? implied : 1)));
        break;
      case TEntryField::Check:
        static_cast<QCheckBox*>(editor)->setChecked(props.ReadBool(spec.Attribute, implied != 0));
        break;
      case TEntryField::Choice: {
        const int64_t index = props.ReadInt64(spec.Attribute, 0);
        // A stored index outside the choices shows the first one; with three choices, a stored 5
        // or -1 shows choice 0.
        static_cast<QComboBox*>(editor)->setCurrentIndex(
            index >= 0 && index < spec.Choices.size() ? static_cast<int>(index) : 0);
        break;
      }
      // Scrambled values are kept encoded in the entry and shown decoded; Write encodes them again
      // on every keystroke.
      case TEntryField::Scrambled:
        static_cast<QLineEdit*>(editor)->setText(
            Q(TSUtils::DecodePassword(props.ReadString(spec.Attribute, ""))));
        break;
      default:
        static_cast<QLineEdit*>(editor)->setText(Q(props.ReadString(spec.Attribute, "")));
        break;
    }
  }
  filling_ = false;
}

// Reads the editor back as text: spin boxes as decimal, check boxes through BoolToText, choices as
// their index and scrambled fields encoded.
void TOptionsEntryList::Write(size_t field) {
  TXuXmlElem* entry = Selected();
  // Edits are ignored during Show and when no real entry is selected, which includes the direct
  // entry.
  if (filling_ || !entry) return;
  const TEntryField& spec = specs_[field];
  QWidget* editor = Fields[field];
  std::string value;
  switch (spec.Kind) {
    case TEntryField::Port:
    case TEntryField::Count:
      value = std::to_string(static_cast<QSpinBox*>(editor)->value());
      break;
    case TEntryField::Check:
      value = xuxml::BoolToText(static_cast<QCheckBox*>(editor)->isChecked());
      break;
    case TEntryField::Choice:
      value = std::to_string(static_cast<QComboBox*>(editor)->currentIndex());
      break;
    case TEntryField::Scrambled:
      value = TSUtils::EncodePassword(static_cast<QLineEdit*>(editor)->text().toStdString());
      break;
    default:
      value = static_cast<QLineEdit*>(editor)->text().toStdString();
      break;
  }
  SetAttribute(entry->Props(), spec.Attribute, value);
  // Editing the key attribute renames the list row as the user types, keeping the row text equal
  // to the stored key.
  if (spec.Attribute == key_) List->currentItem()->setText(Q(value));
}

// The new child is appended last and its row appended last, so row order still matches Children.
// create_ runs first so the row can show the key it sets, and selecting the row fires Show.
void TOptionsEntryList::AddEntry() {
  TXuXmlElem& entry = section_.Elems().Add(entry_);
  create_(entry);
  List->addItem(Q(entry.Props().ReadString(key_, "")));
  List->setCurrentRow(List->count() - 1);
}

// Finds the selected child by address, deletes it from the section, then removes its row; takeItem
// hands the item over, so it is deleted here.
void TOptionsEntryList::RemoveEntry() {
  const TXuXmlElem* entry = Selected();
  if (!entry) return;
  TXuXmlElems& elems = section_.Elems();
  for (int i = 0; i < elems.Count(); ++i) {
    if (&elems.Item(i) != entry) continue;
    elems.Delete(i);
    break;
  }
  delete List->takeItem(List->currentRow());
  // After the removal the selection returns to row 0. Show is called directly because
  // setCurrentRow does not signal when the row is already 0.
  List->setCurrentRow(0);
  Show();
}
