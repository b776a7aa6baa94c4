#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QListWidget;
class QPushButton;
class TXuXmlElem;
class TXuXmlProps;

// Writes the attribute, adding it when the element has none of that name.
void SetAttribute(TXuXmlProps& props, const std::string& name, const std::string& value);

// An attribute of the entries that the list edits through one field.
struct TEntryField {
  // Count: a number of connections, 1 to 50.
  enum TKind { Text, Port, Count, Password, Scrambled, Check, Choice };
  TEntryField(std::string attribute, QString caption, TKind kind = Text, QStringList choices = {})
      : Attribute(std::move(attribute)),
        Caption(std::move(caption)),
        Kind(kind),
        Choices(std::move(choices)) {}
  TEntryField(std::string attribute, QString caption, TKind kind,
              std::function<int64_t(const TXuXmlProps&)> implied)
      : Attribute(std::move(attribute)),
        Caption(std::move(caption)),
        Kind(kind),
        Implied(std::move(implied)) {}
  std::string Attribute;
  QString Caption;
  TKind Kind;
  QStringList Choices;  // Choice: the stored value is the index
  // Port, Count and Check: what an entry without the attribute stands for (its reader's default).
  std::function<int64_t(const TXuXmlProps&)> Implied;
};

// The entries of an options section (proxies, news servers, mail accounts) and the fields of
// the selected one. Every change of a field is written into the entry at once; the entries are
// the section's own children, so the section holds the edits as they are made. With a direct
// entry the list begins with an empty entry that stands for no proxy and has no fields.
class TOptionsEntryList : public QWidget {
 public:
  // `entry`: the children's element name; `key`: the attribute that names an entry in the list;
  // `create` fills a new entry.
  TOptionsEntryList(const QString& name, const QString& caption, TXuXmlElem& section,
                    std::string entry, std::string key, bool directEntry,
                    std::vector<TEntryField> fields, std::function<void(TXuXmlElem&)> create,
                    QWidget* parent);

  QListWidget* List;
  QPushButton *Add, *Remove;
  // One editor a field, in the order given (a line edit, spin box, check box or combo box).
  std::vector<QWidget*> Fields;

  // Selects the entry whose key is `key` (the direct entry, or the first, when none is).
  void Select(const std::string& key);
  // The key of the selected entry; empty for the direct entry or none.
  std::string CurrentKey() const;
  // The editor of an attribute.
  QWidget* Field(const std::string& attribute) const;

 private:
  TXuXmlElem* Selected() const;
  void Show();
  void Write(size_t field);
  void AddEntry();
  void RemoveEntry();
  int Offset() const { return direct_ ? 1 : 0; }

  TXuXmlElem& section_;
  std::string entry_, key_;
  bool direct_;
  std::vector<TEntryField> specs_;
  std::function<void(TXuXmlElem&)> create_;
  bool filling_ = false;
};
