#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ClassOptions.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// One page of the options dialog. Each control is filled from the settings when it is made and
// leaves a store that writes it back into the settings on Ok. Controls bear the object names a
// language file uses for them.
class TOptionsPage : public QWidget {
 public:
  using TStore = std::function<void(TSOptions&)>;

  TOptionsPage(const QString& name, const TSOptions& values, std::vector<TStore>& stores,
               QWidget* parent);

  QCheckBox* Check(const QString& name, const QString& caption, bool TSOptions::*setting);
  QSpinBox* Number(const QString& name, const QString& caption, const QString& unit,
                   int64_t TSOptions::*setting, int min, int max);
  // Checked while the setting is above 0; the number is enabled only while checked and is
  // stored when checked, 0 otherwise. Off, the number shows `initial`.
  QCheckBox* Pair(const QString& name, const QString& caption, const QString& unit,
                  int64_t TSOptions::*setting, int min, int max, int initial);
  // A switch with its own number (a speed limit, a delay): both are stored whatever the box.
  QCheckBox* Switched(const QString& name, const QString& caption, const QString& unit,
                      bool TSOptions::*on, int64_t TSOptions::*number, int min, int max);
  QLineEdit* Text(const QString& name, const QString& caption, std::string TSOptions::*setting);
  // Echoed as dots, with a Show box beside it.
  QLineEdit* Password(const QString& name, const QString& caption, std::string TSOptions::*setting);
  // A text with a Browse button that asks `choose` (given the current text; empty: cancelled).
  QLineEdit* Path(const QString& name, const QString& caption, std::string TSOptions::*setting,
                  std::function<QString(const QString&)> choose);
  // Items shown for the values, in order; a stored value not among them shows the first.
  QComboBox* Choice(const QString& name, const QString& caption, const QStringList& items,
                    const std::vector<int64_t>& values, int64_t TSOptions::*setting);
  QComboBox* Editable(const QString& name, const QString& caption, const QStringList& items,
                      std::string TSOptions::*setting);
  // Controls of a facility the desktop may lack: disabled while it is `missing`, with the
  // reason beside them (always made, so that a language file finds it).
  void Facility(const std::vector<QWidget*>& controls, const QString& name, const QString& why,
                bool missing);
  // A line of explanation (word-wrapped).
  QLabel* Note(const QString& name, const QString& text);
  void Add(QWidget* widget);
  void AddStretch();

  // A labelled row: caption, then the widgets; `stretch` takes the room left.
  QWidget* Row(const QString& name, const QString& caption, const std::vector<QWidget*>& widgets,
               QWidget* stretch = nullptr);

  const TSOptions& Values() const { return values_; }

 private:
  QSpinBox* Spin(const QString& name, int min, int max, int64_t value);
  QLineEdit* Field(const QString& name, std::string TSOptions::*setting);

  const TSOptions& values_;
  std::vector<TStore>& stores_;
  QBoxLayout* layout_;
};

// A password field echoed as dots and the box that shows it in plain.
QWidget* WithShowBox(QLineEdit* field, const QString& name);
