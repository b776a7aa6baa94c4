/*
 * Applies a language file's element to a live Qt window. TranslateObject sets each attribute
 * through SetProperty, then walks the child elements. A child naming a descendant object recurses
 * into it; otherwise TranslateList reads it as indexed entries of the current object. Every text
 * goes through Caption first.
 */
#include "ui/WindowTranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include "core/TextVars.h"
#include "core/XuXml.h"

namespace {

// Any CRLF pair, whether in the value or produced by ExpandLineBreaks, ends as a single "\n", the
// line break Qt widgets show.
QString Caption(const std::string& value) {
  return QString::fromStdString(ExpandLineBreaks(value))
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Calls set(index, column, caption) for each entry (Index, Column, Value) of the element whose
// Index is below `count`; Column defaults to 0.
template <typename Set>
void Entries(const TXuXmlElem& elem, int count, Set set) {
  for (int i = 0; i < elem.Elems().Count(); ++i) {
    const TXuXmlProps& props = elem.Elems().Item(i).Props();
    // Index defaults to -1 so that an entry without one fails the range check. With count 3, Index
    // 3 or a negative Column is skipped, while Index 2 Column 1 calls set(2, 1, caption).
    const int64_t index = props.ReadInt64("Index", -1);
    const int64_t column = props.ReadInt64("Column", 0);
    const TXuXmlProp* value = props.Find("Value");
    if (!value || index < 0 || index >= count || column < 0) continue;
    set(static_cast<int>(index), static_cast<int>(column), Caption(value->Value));
  }
}

void SetCaption(QObject& object, const QString& text) {
  // A QMenu is itself a window, so it is tested first and gets its menu title rather than a window
  // title. Top-level windows take a title even when they also have a text property.
  auto* widget = qobject_cast<QWidget*>(&object);
  if (auto* menu = qobject_cast<QMenu*>(&object)) {
    menu->setTitle(text);
  } else if (widget && widget->isWindow()) {
    widget->setWindowTitle(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(&object)) {
    group->setTitle(text);
  } else if (object.metaObject()->indexOfProperty("text") >= 0) {
    object.setProperty("text", text);
  } else if (widget) {
    widget->setWindowTitle(text);
  }
}

void SetProperty(QObject& object, const TXuXmlProp& attribute) {
  if (attribute.Name == "Caption") return SetCaption(object, Caption(attribute.Value));
  if (attribute.Name == "Hint") {
    object.setProperty("toolTip", Caption(attribute.Value));
    return;
  }
  // Qt's property names begin in lower case, the files' as the components' own ("Checked").
  const QMetaObject& meta = *object.metaObject();
  // The exact name is tried first, then the first property matching without regard to case, so
  // "Checked" finds "checked".
  int index = meta.indexOfProperty(attribute.Name.c_str());
  for (int i = 0; index < 0 && i < meta.propertyCount(); ++i) {
    if (QString::fromLatin1(meta.property(i).name())
            .compare(QString::fromStdString(attribute.Name), Qt::CaseInsensitive) == 0)
      index = i;
  }
  if (index < 0) return;
  const QMetaProperty property = meta.property(index);
  if (!property.isWritable()) return;
  const int64_t number = xuxml::TextToInt64(attribute.Value);
  switch (property.typeId()) {
    case QMetaType::QString:
      property.write(&object, Caption(attribute.Value));
      return;
    case QMetaType::Bool:
      property.write(&object, number != 0);
      return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
      // The number goes in as a 64-bit QVariant, which the property write converts to the
      // property's own integer type.
      property.write(&object, QVariant::fromValue(number));
      return;
    default:
      // Enumerations take the number as their value. Doubles, colours and other kinds stay
      // unchanged.
      if (property.isEnumType()) property.write(&object, static_cast<int>(number));
      return;
  }
}

// The tree's nodes in display order (each parent before its children).
QList<QTreeWidgetItem*> Nodes(QTreeWidget& tree) {
  QList<QTreeWidgetItem*> nodes;
  // The iterator goes depth first and includes collapsed items, so Index 0 is the first top-level
  // node and Index 1 its first child, if it has one.
  for (QTreeWidgetItemIterator it(&tree); *it; ++it) nodes.append(*it);
  return nodes;
}

// A list of the object named like the element; false when it has none of that name.
bool TranslateList(QObject& object, const TXuXmlElem& list) {
  const std::string& name = list.Name;
  if (name == "Items") {
    if (auto* combo = qobject_cast<QComboBox*>(&object)) {
      // Combo boxes and list widgets have one column, so entries with a Column above 0 are
      // dropped.
      Entries(list, combo->count(), [combo](int i, int column, const QString& text) {
        if (column == 0) combo->setItemText(i, text);
      });
      return true;
    }
    if (auto* items = qobject_cast<QListWidget*>(&object)) {
      Entries(list, items->count(), [items](int i, int column, const QString& text) {
        if (column == 0) items->item(i)->setText(text);
      });
      return true;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(&object)) {
      const QList<QTreeWidgetItem*> nodes = Nodes(*tree);
      Entries(list, static_cast<int>(nodes.size()),
              [&nodes, tree](int i, int column, const QString& text) {
                // Index was already checked against the node count. For example, Index 4 Column 1
                // sets the second column of the fifth node in display order.
                if (column < tree->columnCount()) nodes[i]->setText(column, text);
              });
      return true;
    }
  } else if (name == "Lines") {
    auto* plain = qobject_cast<QPlainTextEdit*>(&object);
    auto* rich = qobject_cast<QTextEdit*>(&object);
    if (plain || rich) {
      // The text is split at "\n", the entries replace single lines, and the joined lines are set
      // back as plain text. Lines without an entry keep their text.
      QStringList lines = (plain ? plain->toPlainText() : rich->toPlainText()).split('\n');
      Entries(list, static_cast<int>(lines.size()),
              [&lines](int i, int column, const QString& text) {
                if (column == 0) lines[i] = text;
              });
      plain ? plain->setPlainText(lines.join('\n')) : rich->setPlainText(lines.join('\n'));
      return true;
    }
  } else if (name == "Columns") {
    if (auto* tree = qobject_cast<QTreeWidget*>(&object)) {
      QTreeWidgetItem* header = tree->headerItem();
      Entries(list, tree->columnCount(),
              [header](int i, int, const QString& text) { header->setText(i, text); });
      return true;
    }
    if (auto* table = qobject_cast<QTableWidget*>(&object)) {
      Entries(list, table->columnCount(), [table](int i, int, const QString& text) {
        // A column may have no header item yet; one is created then, and the table takes ownership
        // of it.
        if (QTableWidgetItem* item = table->horizontalHeaderItem(i)) {
          item->setText(text);
        } else {
          table->setHorizontalHeaderItem(i, new QTableWidgetItem(text));
        }
      });
      return true;
    }
  }
  return false;
}

}  // namespace

void TWindowTranslator::Translate(QWidget& window, const TXuXmlElem& elem) {
  TranslateObject(window, elem);
}

void TWindowTranslator::TranslateObject(QObject& object, const TXuXmlElem& elem) {
  // A tool box's children are read only as its section captions by Index; its attributes and named
  // descendants are not applied.
  if (auto* bar = qobject_cast<QToolBox*>(&object)) {
    Entries(elem, bar->count(),
            [bar](int i, int, const QString& text) { bar->setItemText(i, text); });
    return;
  }
  for (int i = 0; i < elem.Props().Count(); ++i) SetProperty(object, elem.Props().Item(i));
  for (int i = 0; i < elem.Elems().Count(); ++i) {
    const TXuXmlElem& child = elem.Elems().Item(i);
    const QString name = QString::fromStdString(child.Name);
    // Menus carry their name on their action; the action's text is the menu's title.
    if (QObject* component = object.findChild<QObject*>(name)) {
      TranslateObject(*component, child);
    } else {
      TranslateList(object, child);
    }
  }
}
