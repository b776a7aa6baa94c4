#include "ui/WindowTranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QToolBox>
#include <QTreeWidget>
#include <QWidget>

#include "core/TextVars.h"
#include "core/XuXml.h"

namespace {

QString Caption(const TXuXmlProp& prop) {
  return QString::fromStdString(ExpandLineBreaks(prop.Value))
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Calls set(index, caption) for each entry (Index, Value) of the element.
template <typename Set>
void Entries(const TXuXmlElem& elem, int count, Set set) {
  for (int i = 0; i < elem.Elems().Count(); ++i) {
    const TXuXmlProps& props = elem.Elems().Item(i).Props();
    const int64_t index = props.ReadInt64("Index", -1);
    const TXuXmlProp* value = props.Find("Value");
    if (!value || index < 0 || index >= count) continue;
    set(static_cast<int>(index), Caption(*value));
  }
}

void TranslateComponent(QObject& object, const TXuXmlElem& elem) {
  if (const TXuXmlProp* caption = elem.Props().Find("Caption")) {
    if (auto* action = qobject_cast<QAction*>(&object)) {
      action->setText(Caption(*caption));
    } else if (auto* label = qobject_cast<QLabel*>(&object)) {
      label->setText(Caption(*caption));
    } else if (auto* button = qobject_cast<QAbstractButton*>(&object)) {
      button->setText(Caption(*caption));
    }
  }
  if (auto* list = qobject_cast<QTreeWidget*>(&object)) {
    if (const TXuXmlElem* columns = elem.Elems().Find("Columns")) {
      QTreeWidgetItem* header = list->headerItem();
      Entries(*columns, list->columnCount(),
              [header](int i, const QString& text) { header->setText(i, text); });
    }
  } else if (auto* bar = qobject_cast<QToolBox*>(&object)) {
    Entries(elem, bar->count(), [bar](int i, const QString& text) { bar->setItemText(i, text); });
  }
}

}  // namespace

void TWindowTranslator::Translate(QWidget& window, const TXuXmlElem& elem) {
  if (const TXuXmlProp* caption = elem.Props().Find("Caption")) {
    window.setWindowTitle(Caption(*caption));
  }
  const QList<QObject*> components = window.findChildren<QObject*>();
  for (int i = 0; i < elem.Elems().Count(); ++i) {
    const TXuXmlElem& child = elem.Elems().Item(i);
    const QString name = QString::fromStdString(child.Name);
    for (QObject* component : components) {
      if (component->objectName() != name) continue;
      TranslateComponent(*component, child);
      break;
    }
  }
}
