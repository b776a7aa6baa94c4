/*
 * Holds one queued URL with its crawl data and classifies it as a file or a page by the extension
 * of its path. Extension and IsFile are worked out on first use and cached until SetUrl replaces
 * the URL. LoadFromXml and ToXml use the same attributes, with empty or zero values left out.
 */
#include "project/ClassQueueItem.h"

#include <algorithm>
#include <cmath>

#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "project/PageExtensions.h"
#include "project/StoredNumber.h"

namespace {
// A port number belongs to the host: it neither starts parameters nor ends a file name.
void DropPort(std::string& text) {
  // Only the first colon followed by digits up to a backslash or the end is removed:
  // "http\host:8080\a.zip" becomes "http\host\a.zip".
  for (size_t colon = text.find(':'); colon != std::string::npos;
       colon = text.find(':', colon + 1)) {
    size_t end = text.find_first_not_of("0123456789", colon + 1);
    if (end != colon + 1 && (end == std::string::npos || text[end] == '\\')) {
      text.erase(colon, (end == std::string::npos ? text.size() : end) - colon);
      return;
    }
  }
}

bool ReadNumber(const TXuXmlElem& elem, const std::string& name, int32_t& out) {
  const TXuXmlProp* prop = elem.Props().Find(name);
  if (!prop) {
    out = 0;
    // A missing attribute reads as 0 without error, matching ToXml leaving zeros out.
    return true;
  }
  std::optional<int32_t> value = ParseInt32(prop->Value);
  out = value.value_or(0);
  return value.has_value();
}
}  // namespace

void TSQueueItem::SetUrl(const std::string& url) {
  url_ = url;
  scheme_ = LowerCase(url.substr(0, url.find(':')));
  extension_.reset();
  isFile_.reset();
}

const std::string& TSQueueItem::Extension() const {
  if (extension_) return *extension_;
  size_t scheme = url_.find("://");
  std::string text =
      scheme == std::string::npos ? url_ : url_.substr(0, scheme) + "/" + url_.substr(scheme + 3);
  std::replace(text.begin(), text.end(), '/', '\\');
  DropPort(text);
  // The first ? ends the path; without one, the first remaining colon does; without either, the
  // first semicolon.
  size_t cut = text.find('?');
  if (cut == std::string::npos) cut = text.find(':');
  if (cut == std::string::npos) cut = text.find(';');
  text = text.substr(0, cut);
  size_t dot = text.rfind('.');
  size_t separator = text.find_last_of("\\:");
  // A dot before the last separator belongs to a folder name, so there is then no extension.
  bool found = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  extension_ = found ? text.substr(dot) : std::string();
  return *extension_;
}

bool TSQueueItem::IsFile() const {
  if (!isFile_) isFile_ = !IsPageExtension(Extension());
  return *isFile_;
}

bool TSQueueItem::LoadFromXml(const TXuXmlElem& elem) {
  const TXuXmlProps& props = elem.Props();
  Referer = props.ReadString("Referer", "");
  SetUrl(props.ReadString("Url", ""));
  StartPoint = props.ReadString("StartPoint", "");
  int32_t minDate = 0;
  // The && stops at the first bad number, leaving the later fields unread.
  bool numbers = ReadNumber(elem, "LevelIn", LevelIn) && ReadNumber(elem, "LevelOut", LevelOut) &&
                 ReadNumber(elem, "MinDate", minDate);
  MinDate = minDate > 0 ? minDate : 0;
  return numbers && !url_.empty();
}

TXuXmlElem& TSQueueItem::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = parent.Add("Item");
  TXuXmlProps& props = elem.Props();
  if (!Referer.empty()) props.Add("Referer", Referer);
  props.Add("Url", url_);
  props.Add("StartPoint", StartPoint);
  if (LevelIn != 0) props.AddInt64("LevelIn", LevelIn);
  if (LevelOut != 0) props.AddInt64("LevelOut", LevelOut);
  // The day itself, never the next one: rounding up would refuse files of that afternoon.
  if (MinDate != 0) props.AddInt64("MinDate", static_cast<int64_t>(std::floor(MinDate)));
  return elem;
}
