#pragma once

#include <functional>

#include "ui/CategoryEdits.h"
#include "ui/Prompts.h"
#include "ui/SForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TSucker;

// "Categories": edits copies of the controller's categories (name, edited in place in the list,
// extensions, directory, icons, opening at once). Ok hands them to the controller, saves and calls
// Applied; Cancel changes nothing.
class TfoCategories : public TSForm {
 public:
  TfoCategories(TSucker& sucker, QWidget* parent);

  // What the dialog asks (the new category's name, icon files); tests answer.
  TPrompts Prompts;
  // After Ok changed the list (the side bar follows).
  std::function<void()> Applied;

  QListWidget* List;
  QPushButton *AddButton, *RemoveButton, *Ok, *Cancel;
  QLineEdit *Extensions, *Dir, *LargeIcon, *SmallIcon;
  QLabel *LargePicture, *SmallPicture;
  QCheckBox* AutoOpen;

  void AddCategory();
  void RemoveCategory();
  void Apply();

 private:
  void AddRow(const QString& name);
  // The selected copy; null when none is.
  TSHistoryCategory* Selected();
  void ShowSelected();
  void ShowPictures(const TSHistoryCategory& copy);
  void ShowPicture(QLabel& picture, const std::string& path);
  void ChooseIcon(QLineEdit& field);
  void ChooseDir();

  TSucker& sucker_;
  TCategoryEdits edits_;
  // Filling the fields from a copy is not an edit.
  bool showing_ = false;
};
