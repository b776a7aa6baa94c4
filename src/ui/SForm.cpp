#include "ui/SForm.h"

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

TSForm::TSForm(std::string className, const QString& componentName, QWidget* parent)
    : QDialog(parent), className_(std::move(className)) {
  setObjectName(componentName);
  openForms.push_back(this);
  LogDetail("Opened Form " + className_);
}

TSForm::~TSForm() {
  std::erase(openForms, this);
  LogDetail("Closed Form " + className_);
}

const std::vector<TSForm*>& TSForm::OpenForms() {
  return openForms;
}

void TSForm::Bring() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TSForm::SetLanguage(const TVnTranslator* translator) {
  language = translator;
}

void TSForm::TranslateForm() {
  if (!language) return;
  if (const TXuXmlElem* elem = language->FormElement(objectName().toStdString())) {
    TWindowTranslator::Translate(*this, *elem);
  }
}
