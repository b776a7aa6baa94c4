#pragma once

class QObject;
class QWidget;
class TXuXmlElem;

// Applies a window's element of a language file.
// - An attribute names a property of the object: Caption is its title or text (a window's or a
//   group's title, a menu's title, an action's, button's or label's text), Hint its tooltip; any
//   other name is a Qt property, set from the value read as an integer (integers, enumerations by
//   ordinal, switches) or as text ("\n" becoming a line break). Names that match nothing, or
//   properties of another kind, are ignored.
// - A child names a component of the object (the first descendant of that object name, which
//   is translated the same way), or else one of its lists, whose children carry Index and Value:
//   "Items" of a combo box or list widget (the items), of a tree (its nodes in display order, or
//   the column Column of a list's row), "Lines" of a text editor, "Columns" of a tree or table
//   (the header captions). The side bar takes the captions of its sections straight from its
//   children. Entries whose Index or Column is missing or out of range are skipped.
struct TWindowTranslator {
  static void Translate(QWidget& window, const TXuXmlElem& elem);
  static void TranslateObject(QObject& object, const TXuXmlElem& elem);
};
