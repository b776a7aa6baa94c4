#pragma once

#include <memory>
#include <string>

#include "core/XuXml.h"

class TVnVarClass;

// Holds the loaded language file. The message texts are applied on loading; windows look up
// their own element when they are created.
class TVnTranslator {
 public:
  TVnTranslator();

  // Reads the file and applies root/"foMain"/"VarMessages" to messages. A file that cannot be
  // read or parsed changes nothing (the previous document stays) and gives false.
  bool LoadLanguage(const std::string& fileName, TVnVarClass& messages);
  // The first child of the root named like the component up to its first "_", so that a second
  // "foOptions_1" is translated as "foOptions"; nullptr when there is none.
  const TXuXmlElem* FormElement(const std::string& componentName) const;

  static std::string LanguageFile(const std::string& languagesDir, const std::string& name);

 private:
  std::unique_ptr<TXuXml> document_;
};
