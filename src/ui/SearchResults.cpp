/*
 * Turns one search on one service into result URLs. The constructor fixes the address prefix from
 * the host, the query, the encoded text and Middle. NextPageUrl adds the current page number to
 * that prefix and then advances it. AddPage should read a page's links only after NextPageUrl has
 * moved past that page, because its next-page marker uses the advanced number.
 */
#include "ui/SearchResults.h"

#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "engine/ClassUtils.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
  // An empty part never matches, so unset service fields such as Skip or CutAfter have no effect.
  return !part.empty() && text.find(part) != std::string::npos;
}

// The extension of a URL's last segment with its dot, in upper case; empty without one.
std::string Extension(const std::string& url) {
  const size_t slash = url.rfind('/');
  const size_t dot = url.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return UpperCase(url.substr(dot));
}

bool ListHas(const std::string& commaList, const std::string& extension) {
  if (extension.empty()) return false;
  size_t begin = 0;
  // The loop runs once past the last comma, so ".JPG,.GIF" tests ".JPG" and then ".GIF".
  while (begin <= commaList.size()) {
    const size_t comma = std::min(commaList.find(',', begin), commaList.size());
    if (UpperCase(Trim(commaList.substr(begin, comma - begin))) == extension) return true;
    begin = comma + 1;
  }
  return false;
}

}  // namespace

TSearchResults::TSearchResults(TSearchService service, const std::string& text, size_t limit)
    : service_(std::move(service)), page_(service_.First), limit_(limit) {
  base_ = service_.Host + service_.Query + EncodeQuery(text) +
          ReplaceVar(service_.Middle, "%home%", service_.Host);
}

std::string TSearchResults::EncodeQuery(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

std::string TSearchResults::NextPageUrl() {
  const std::string url = base_ + std::to_string(page_);
  // The returned URL keeps the old number: with First 0 and Step 10, the calls give ...0, ...10,
  // ...20.
  page_ += service_.Step;
  return url;
}

std::string TSearchResults::Clean(std::string link) const {
  if (Contains(link, service_.CutAfter)) {
    link = link.substr(link.find(service_.CutAfter) + service_.CutAfter.size());
  }
  if (Contains(link, service_.CutBefore)) link.resize(link.find(service_.CutBefore));
  // %25 is folded to % before DecodeUrlText, so "%2520" reaches it as "%20".
  link = TSUtils::DecodeUrlText(ReplaceVar(link, "%25", "%"));
  if (service_.CleanUp == "Rambler") {
    // Links to the service's own pages have no path of their own.
    const size_t slash = link.rfind('/');
    if (slash == std::string::npos || slash < 10) return "";
  } else if (service_.CleanUp == "Sunet") {
    std::string bareHost = service_.Host.substr(service_.Host.find("://") + 3);
    if (link == bareHost + "/") return "";
    link = "ftp://" + link;
  }
  if (Contains(LowerCase(link), service_.Skip)) return "";
  if (!service_.Extensions.empty() && !ListHas(service_.Extensions, Extension(link))) return "";
  return link;
}

bool TSearchResults::Add(std::string url) {
  if (LimitReached() || url.empty() || url[0] == '/') return false;
  const std::string lower = LowerCase(url);
  if (lower.find("http://") == std::string::npos && lower.find("https://") == std::string::npos &&
      lower.find("ftp://") == std::string::npos) {
    url = "http://" + url;
  }
  if (url.back() == '/' || url.back() == '\\') return false;
  if (!known_.insert(url).second) return false;
  urls_.push_back(url);
  return true;
}

std::vector<std::string> TSearchResults::AddPage(const std::vector<std::string>& links,
                                                 bool& more) {
  more = false;
  std::vector<std::string> added;
  // page_ has already moved past the page being read, so this marker names the number of the page
  // after it.
  const std::string nextMarker = service_.NextPage + std::to_string(page_);
  for (const std::string& link : links) {
    if (Contains(link, service_.Result)) {
      const std::string url = Clean(link);
      if (!url.empty() && Add(url)) added.push_back(urls_.back());
    } else if (Contains(link, nextMarker)) {
      more = true;
    }
  }
  return added;
}
