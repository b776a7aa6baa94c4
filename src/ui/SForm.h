#pragma once

#include <QDialog>

#include <string>
#include <vector>

class TVnTranslator;

// The base of the program's dialogs: each one logs "Opened Form" and "Closed Form" with its
// class name (detail lines), is listed among the open forms (the Windows menu) while it exists,
// and takes its texts from the loaded language once its controls are built.
class TSForm : public QDialog {
 public:
  TSForm(std::string className, const QString& componentName, QWidget* parent);
  ~TSForm() override;

  // The language the main window loaded (null while none is: the built-in English texts stay).
  static void SetLanguage(const TVnTranslator* translator);
  // The forms that exist now, the oldest first.
  static const std::vector<TSForm*>& OpenForms();
  // Shows the form, brought to the front.
  void Bring();

 protected:
  // Applies the window's element of the language (the component name up to its first "_").
  void TranslateForm();

 private:
  std::string className_;
};
