/*
 * Decides which links a web crawl follows, by two things: link depth counted inside and outside
 * the start directory, and a URL mask that is either a wildcard pattern or, when expert, a
 * compiled regular expression. NextLevels derives a link's levels from its page's levels,
 * LevelsAccepted checks them against the three limits, and Accepts checks the mask. ReadFields and
 * WriteFields store the limits and the mask with its Expert flag.
 */
#include "project/ClassWStartPoint.h"

#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "engine/ClassUtils.h"
#include "project/PageExtensions.h"
#include "project/PerlRegex.h"

namespace {
// An extension is looked up as a substring of this one text.
constexpr std::string_view kAnyDepth =
    ".gif,.jpg,.png,.swf,.bmp,.tif,.jpeg,.mng,.js,.ico,.pcx,.art";

void EraseFirst(std::string& text, std::string_view what) {
  size_t pos = text.find(what);
  if (pos != std::string::npos) text.erase(pos, what.size());
}

// The form the inside test compares: no "www.", no scheme of the web or FTP.
std::string SiteForm(const std::string& url) {
  std::string text = LowerCase(url);
  for (std::string_view part : {"www.", "https://", "http://", "ftp://"}) EraseFirst(text, part);
  return text;
}
}  // namespace

TWStartPoint::TWStartPoint(std::string id) : TStartPoint(std::move(id)) {}

TWStartPoint::~TWStartPoint() = default;

void TWStartPoint::SetMask(const std::string& mask, bool expert) {
  mask_ = mask;
  expert_ = expert;
  compiled_.reset();
  // A blank expert mask is not compiled, so MaskMatches falls back to wildcard matching for it.
  if (expert_ && !Trim(mask_).empty()) compiled_ = std::make_unique<TPerlRegex>(mask_);
}

std::string TWStartPoint::MaskError() const {
  return compiled_ ? compiled_->Error() : std::string();
}

std::string TWStartPoint::BaseUrl() const {
  bool marked = false;
  size_t slash = std::string::npos;
  // Scans back to the last '/' or '\', noting whether the last component holds '.', ':', ';' or
  // '?'.
  for (size_t i = Address.size(); i-- > 0;) {
    char c = Address[i];
    if (c == '/' || c == '\\') {
      slash = i;
      break;
    }
    if (c == '.' || c == ':' || c == ';' || c == '?') marked = true;
  }
  if (!marked) return Address.ends_with('/') ? Address : Address + "/";
  if (slash == std::string::npos) return {};
  // The slash of "ftp://", "http://" or "https://": the address is a bare host.
  if (slash >= 2 && Address.compare(slash - 2, 3, "://") == 0) return Address + "/";
  return Address.substr(0, slash + 1);
}

TLinkLevels TWStartPoint::NextLevels(const TLinkLevels& page, const std::string& link) const {
  std::string base = SiteForm(BaseUrl());
  TLinkLevels next = page;
  // An empty base counts every link as outside.
  if (!base.empty() && SiteForm(link).starts_with(base)) {
    ++next.In;
  } else {
    ++next.Out;
  }
  return next;
}

bool TWStartPoint::LevelsAccepted(const TLinkLevels& link, const std::string& localName) const {
  std::string extension = LowerExtension(localName);
  // Whatever a page embeds is fetched at any depth.
  if (!extension.empty() && kAnyDepth.find(extension) != std::string_view::npos) return true;
  // A limit of -1 means no limit, for each of the three.
  if (LevelIn >= 0 && LevelIn < link.In) return false;
  if (LevelOut >= 0 && LevelOut < link.Out) return false;
  // Level bounds the sum, taken in 64 bits so two int32 values cannot overflow: with Level 3, In 2
  // and Out 1 pass, but In 2 and Out 2 do not.
  return Level < 0 || static_cast<int64_t>(Level) >= static_cast<int64_t>(link.In) + link.Out;
}

bool TWStartPoint::Accepts(const std::string& url) const {
  if (Trim(mask_).empty()) return true;
  if (MaskMatches(url)) return true;
  return url.starts_with("https:") && MaskMatches("http:" + url.substr(6));
}

bool TWStartPoint::MaskMatches(const std::string& url) const {
  if (compiled_) return compiled_->Matches(url);
  return TSUtils::MatchMask(mask_, url);
}

bool TWStartPoint::ReadFields(const TXuXmlElem& elem) {
  LevelIn = ReadInt32OrNone(elem, "LevelIn");
  LevelOut = ReadInt32OrNone(elem, "LevelOut");
  Level = ReadInt32OrNone(elem, "Level");
  const TXuXmlElem* mask = elem.Elems().Find("Mask");
  // Without a Mask the previous mask stays as it was, though the limits above were already
  // replaced.
  if (!mask) return false;
  const TXuXmlProp* expert = mask->Props().Find("Expert");
  // A mask without the Expert attribute is kept as a wildcard mask, but the load reports failure.
  if (!expert) {
    SetMask(mask->Value, false);
    return false;
  }
  try {
    SetMask(mask->Value, expert->AsBool());
  } catch (const EXuXmlConvert&) {
    SetMask(mask->Value, false);
    return false;
  }
  return true;
}

void TWStartPoint::WriteFields(TXuXmlElem& elem) const {
  elem.Elems().AddInt64("LevelIn", LevelIn);
  elem.Elems().AddInt64("LevelOut", LevelOut);
  elem.Elems().AddInt64("Level", Level);
  elem.Elems().AddValue("Mask", mask_).Props().AddBool("Expert", expert_);
}
