#include "ui/SForm.h"

#include "core/ClassSucker.h"
#include "core/VnTranslator.h"
#include "ui/WindowTranslator.h"

namespace {

const TVnTranslator* language = nullptr;

void LogDetail(const std::string& text) {
  if (TSucker* sucker = Sucker()) sucker->Log(text, true);
}

}  // namespace

TSForm::TSForm(std::string className, const QString& componentName, QWidget* parent)
    : QDialog(parent), className_(std::move(className)) {
  setObjectName(componentName);
  LogDetail("Opened Form " + className_);
}

TSForm::~TSForm() {
  LogDetail("Closed Form " + className_);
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
