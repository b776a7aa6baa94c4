/*
 * Reads the vendor's page addresses from the search-engine file and builds query URLs from them.
 * Load finds the file through TSearchEngines::FilePath, parses it and hands its root to Read.
 * NewsUrl and SupportUrl append percent-encoded keys to those addresses with WithKey.
 */
#include "ui/VendorPages.h"

#include <QByteArray>
#include <QUrl>

#include <sstream>
#include <vector>

#include "core/XuXml.h"
#include "ui/SearchEngines.h"

namespace {

// Everything but unreserved characters is percent-encoded, so a value such as "1 & 2" cannot split
// the query into extra keys.
std::string Encoded(const std::string& value) {
  return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

// The address with one more query key: after "?" when it has no query yet, else after "&".
std::string WithKey(const std::string& address, const std::string& key, const std::string& value) {
  const char joint = address.find('?') == std::string::npos ? '?' : '&';
  return address + joint + key + "=" + Encoded(value);
}

}  // namespace

TVendorPages TVendorPages::Load(const std::string& home, const std::string& resources) {
  TXuXml document;
  document.LoadFromFile(TSearchEngines::FilePath(home, resources));
  return Read(document.Root());
}

TVendorPages TVendorPages::Read(const TXuXmlElem& root) {
  TVendorPages pages;
  for (int i = 0; i < root.Elems().Count(); ++i) {
    const TXuXmlElem& elem = root.Elems().Item(i);
    // Each Vendor element overwrites all three addresses, so the last one wins, and an attribute
    // it lacks becomes empty even if an earlier element set it.
    if (elem.Name != "Vendor") continue;
    pages.News = elem.Props().ReadString("News", "");
    pages.Support = elem.Props().ReadString("Support", "");
    pages.Home = elem.Props().ReadString("Home", "");
  }
  return pages;
}

std::string TVendorPages::NewsUrl(const std::string& language, const std::string& version) const {
  if (News.empty()) return {};
  // "major.minor.release.build"; a missing number is sent as 0.
  std::vector<std::string> numbers;
  std::istringstream parts(version);
  for (std::string part; std::getline(parts, part, '.');)
    numbers.push_back(part.empty() ? "0" : part);
  numbers.resize(4, "0");
  std::string url = WithKey(News, "lang", language);
  const char* keys[4] = {"major", "minor", "release", "build"};
  for (int i = 0; i < 4; ++i) url = WithKey(url, keys[i], numbers[i]);
  return url;
}

std::string TVendorPages::SupportUrl(const std::string& language) const {
  return Support.empty() ? std::string() : WithKey(Support, "lang", language);
}
