#include "ui/ShippedPages.h"

#include <expat.h>
#include <openssl/crypto.h>

#include <QFile>
#include <QtGlobal>

#include <filesystem>

#include "core/ClassSucker.h"
#include "core/TextVars.h"
#include "ui/ProgramVersion.h"

namespace {

// resources/<before><language><after>, or the English one when the language has none (a
// language name is a file name, never a path).
std::string InLanguage(const std::string& resources, const std::string& language,
                       const std::string& before, const std::string& after) {
  const std::string own = resources + "/" + before + language + after;
  std::error_code ignored;
  if (language.find('/') == std::string::npos && std::filesystem::is_regular_file(own, ignored)) {
    return own;
  }
  return resources + "/" + before + "English" + after;
}

}  // namespace

std::string TShippedPages::Manual(const std::string& resources, const std::string& language) {
  return InLanguage(resources, language, "Help/", "/index.html");
}

std::string TShippedPages::About(const std::string& resources, const std::string& language) {
  const std::string path = InLanguage(resources, language, "About/", ".html");
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // A page, not a book: anything longer was not shipped by us.
  std::string page = file.read(1 << 20).toStdString();
  page = ReplaceVar(page, "%version%", ProgramVersion());
  page = ReplaceVar(page, "%build%", TSucker::BuildText());
  page = ReplaceVar(page, "%qt%", qVersion());
  page = ReplaceVar(page, "%openssl%", OpenSSL_version(OPENSSL_VERSION_STRING));
  const XML_Expat_Version expat = XML_ExpatVersionInfo();
  return ReplaceVar(page, "%expat%",
                    std::to_string(expat.major) + "." + std::to_string(expat.minor) + "." +
                        std::to_string(expat.micro));
}
