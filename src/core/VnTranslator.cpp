#include "core/VnTranslator.h"

#include <exception>

#include "core/VnVarClass.h"

TVnTranslator::TVnTranslator() : document_(std::make_unique<TXuXml>()) {}

bool TVnTranslator::LoadLanguage(const std::string& fileName, TVnVarClass& messages) {
  try {
    // Parsed aside first: a damaged file must not leave half a document behind.
    auto loaded = std::make_unique<TXuXml>();
    loaded->LoadFromFile(fileName);
    document_ = std::move(loaded);
    if (const TXuXmlElem* main = FormElement("foMain"))
      if (const TXuXmlElem* table = main->Elems().Find("VarMessages")) messages.Apply(*table);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

const TXuXmlElem* TVnTranslator::FormElement(const std::string& componentName) const {
  return document_->Root().Elems().Find(componentName.substr(0, componentName.find('_')));
}

std::string TVnTranslator::LanguageFile(const std::string& languagesDir, const std::string& name) {
  return languagesDir + "/" + name + ".xml";
}
