#pragma once

#include <QString>

#include <string>
#include <vector>

class QWidget;
class TVnTranslator;

// The base of the program's windows: each one logs "Opened Form" and "Closed Form" with its
// class name (detail lines), is listed among the open forms (the Windows menu) while it exists,
// and takes its texts from the loaded language once its controls are built. Its font is the
// desktop's, as Qt gives it to every widget.
class TSForm {
 public:
  TSForm(const TSForm&) = delete;
  TSForm& operator=(const TSForm&) = delete;

  // The language the main window loaded (null while none is: the built-in English texts stay).
  static void SetLanguage(const TVnTranslator* translator);
  // The forms that exist now, the oldest first.
  static const std::vector<TSForm*>& OpenForms();

  QWidget& Window() const { return window_; }
  // Shows the form, brought to the front.
  void Bring();

 protected:
  TSForm(std::string className, QWidget& window);
  virtual ~TSForm();

  // Applies the window's element of the language (the component name up to its first "_").
  void TranslateForm();

 private:
  std::string className_;
  QWidget& window_;
};

// A form on one of Qt's window classes (a dialog, a main window with menus, a plain window).
template <class TWindow>
class TSFormOf : public TWindow, public TSForm {
 public:
  TSFormOf(std::string className, const QString& componentName, QWidget* parent,
           Qt::WindowFlags flags = {})
      : TWindow(parent, flags), TSForm(std::move(className), *this) {
    this->setObjectName(componentName);
  }
};
