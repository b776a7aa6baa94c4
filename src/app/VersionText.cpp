/*
 * Builds the --version text from the build's version macro and the version strings that the linked
 * OpenSSL, PCRE2 and expat report at run time, with the Qt version passed in.
 */
#include "app/VersionText.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <expat.h>
#include <openssl/crypto.h>
#include <pcre2.h>

namespace {

std::string Pcre2Version() {
  char text[64] = {};
  if (pcre2_config(PCRE2_CONFIG_VERSION, text) < 0) return "unknown";
  return text;
}

}  // namespace

std::string VersionText(const std::string& qtVersion) {
  return std::string("morvex ") + MORVEX_VERSION_TEXT + "\n" +
         "OpenSSL: " + OpenSSL_version(OPENSSL_VERSION) + "\n" + "Qt: " + qtVersion + "\n" +
         "PCRE2: " + Pcre2Version() + "\n" + "expat: " + XML_ExpatVersion() + "\n";
}
