#pragma once

class QWidget;
class TXuXmlElem;

// Applies a window's element of a language file. The attribute Caption sets the window's
// title; each child names a component of the window by its object name: an action, menu
// entry, label or button takes its Caption; a list takes the column captions of its
// "Columns" child (Index, Value); the side bar takes the captions of its sections (Index,
// Value). Names that match nothing and entries out of range are ignored.
struct TWindowTranslator {
  static void Translate(QWidget& window, const TXuXmlElem& elem);
};
