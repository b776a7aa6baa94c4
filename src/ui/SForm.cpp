/*
 * Keeps a registry of live forms and the current language. Each TSForm adds itself when
 * constructed and removes itself when destroyed, logging both as detail lines. TranslateForm looks
 * up the window's object name in the language that SetLanguage last stored.
 */
#include "ui/SForm.h"

#include <QWidget>

#include <algorithm>

#include "core/ClassSucker.h"
#include "core/VnTranslator.h"
#include "ui/WindowTranslator.h"

namespace {

const TVnTranslator* language = nullptr;
std::vector<TSForm*> openForms;

void LogDetail(const std::string& text) {
  if (TSucker* sucker = Sucker()) sucker->Log(text, true);
}

}  // namespace

TSForm::TSForm(std::string className, QWidget& window)
    : className_(std::move(className)), window_(window) {
  openForms.push_back(this);
  LogDetail("Opened Form " + className_);
}

TSForm::~TSForm() {
  // std::erase drops every entry equal to this and leaves the remaining forms in their order.
  std::erase(openForms, this);
  LogDetail("Closed Form " + className_);
}

const std::vector<TSForm*>& TSForm::OpenForms() {
  return openForms;
}

void TSForm::Bring() {
  if (window_.isMinimized()) window_.showNormal();
  window_.show();
  window_.raise();
  window_.activateWindow();
}

void TSForm::SetLanguage(const TVnTranslator* translator) {
  language = translator;
}

void TSForm::TranslateForm() {
  if (!language) return;
  const std::string name = window_.objectName().toStdString();
  if (const TXuXmlElem* elem = language->FormElement(name)) {
    TWindowTranslator::Translate(window_, *elem);
  }
}
