/*
 * Rewrites links in HTML and CSS text in one forward pass, copying everything else byte for byte.
 * Page walks the markup and hands each start tag to Tag, which splits off the attributes and sends
 * each value to Value. Value picks Srcset, StyleSheet, Refresh or a plain lookup by attribute
 * name. Every path ends in Link, the one exact lookup in Replacements.
 */
#include "project/PageRewriter.h"

#include <algorithm>

#include "core/StrUtils.h"
#include "project/SrcsetUrls.h"

namespace {
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where `what` (lower case) next occurs in `text` from `from`, without regard to case.
size_t FindNoCase(std::string_view text, std::string_view what, size_t from) {
  // Stops once fewer than what.size() bytes remain, so a `what` longer than the text gives npos at
  // once.
  for (size_t pos = from; pos + what.size() <= text.size(); ++pos) {
    if (StartsWithNoCase(text.substr(pos), what)) return pos;
  }
  return std::string_view::npos;
}

// Keeps the blanks around a value while its core is replaced.
template <class F>
std::string KeepBlanks(std::string_view text, F replace) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  // For "  a.png " only a.png is replaced and the blanks are put back, so padded values still find
  // their exact entry.
  return std::string(text.substr(0, begin)) + replace(text.substr(begin, end - begin)) +
         std::string(text.substr(end));
}
}  // namespace

std::string TPageRewriter::Link(std::string_view text) const {
  auto found = Replacements.find(std::string(text));
  return found == Replacements.end() ? std::string(text) : found->second;
}

std::string TPageRewriter::Page(std::string_view html) const {
  std::string out;
  out.reserve(html.size());
  size_t pos = 0;
  while (pos < html.size()) {
    const size_t open = html.find('<', pos);
    out.append(html.substr(pos, open == std::string_view::npos ? open : open - pos));
    if (open == std::string_view::npos) break;
    pos = open;
    // A comment runs to its "-->" or, if unclosed, to the end, and is copied whole so links inside
    // it stay as they are.
    if (html.substr(pos).starts_with("<!--")) {
      size_t end = html.find("-->", pos + 4);
      end = end == std::string_view::npos ? html.size() : end + 3;
      out.append(html.substr(pos, end - pos));
      pos = end;
      continue;
    }
    // A '<' not followed by a letter, as in "</a>" or "<!DOCTYPE", is copied alone; the rest of
    // that markup then passes as plain text.
    if (pos + 1 >= html.size() || !IsLetter(html[pos + 1])) {
      out += '<';
      ++pos;
      continue;
    }
    const std::string name = Tag(html, pos, out);
    // pos is now just past the start tag. A script or style body runs to the next "</script" or
    // "</style" in any letter case, or to the end, and its end tag is copied by later turns.
    if (name != "script" && name != "style") continue;
    size_t end = FindNoCase(html, "</" + name, pos);
    if (end == std::string_view::npos) end = html.size();
    std::string_view body = html.substr(pos, end - pos);
    out += name == "style" ? StyleSheet(body) : std::string(body);
    pos = end;
  }
  return out;
}

std::string TPageRewriter::Tag(std::string_view html, size_t& pos, std::string& out) const {
  size_t i = pos + 1;
  while (i < html.size() && !IsSpace(html[i]) && html[i] != '>' && html[i] != '/') ++i;
  const std::string name = LowerCase(html.substr(pos + 1, i - pos - 1));
  out.append(html.substr(pos, i - pos));
  while (i < html.size() && html[i] != '>') {
    size_t nameStart = i;
    while (i < html.size() && (IsSpace(html[i]) || html[i] == '/')) ++i;
    size_t nameBegin = i;
    while (i < html.size() && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>') ++i;
    const std::string attribute = LowerCase(html.substr(nameBegin, i - nameBegin));
    while (i < html.size() && IsSpace(html[i])) ++i;
    if (i >= html.size() || html[i] != '=') {
      out.append(html.substr(nameStart, i - nameStart));
      continue;
    }
    ++i;
    while (i < html.size() && IsSpace(html[i])) ++i;
    out.append(html.substr(nameStart, i - nameStart));
    // A quoted value keeps its quotes; an unclosed quote takes the value to the end of the text
    // and adds none. An unquoted value ends at a blank or '>'.
    if (i < html.size() && IsQuote(html[i])) {
      const char quote = html[i];
      size_t close = html.find(quote, i + 1);
      if (close == std::string_view::npos) close = html.size();
      out += quote;
      out += Value(attribute, html.substr(i + 1, close - i - 1));
      if (close < html.size()) out += quote;
      i = close < html.size() ? close + 1 : close;
    } else {
      size_t end = i;
      while (end < html.size() && !IsSpace(html[end]) && html[end] != '>') ++end;
      out += Value(attribute, html.substr(i, end - i));
      i = end;
    }
  }
  if (i < html.size()) out += html[i++];
  pos = i;
  return name;
}

std::string TPageRewriter::Value(const std::string& attribute, std::string_view value) const {
  // Event handlers are scripts: their strings stay as they are.
  if (attribute.starts_with("on")) return std::string(value);
  if (attribute == "srcset") return Srcset(value);
  if (attribute == "style") return StyleSheet(value);
  if (attribute == "content") return Refresh(value);
  return KeepBlanks(value, [this](std::string_view core) { return Link(core); });
}

std::string TPageRewriter::Srcset(std::string_view value) const {
  std::string out;
  size_t copied = 0;
  // The URLs are views into `value`: the text between them is kept as it is.
  for (std::string_view url : SrcsetUrls(value)) {
    // Each candidate is placed by its offset from value's start, and the gap since the previous
    // one is copied, so the views must lie inside value in text order.
    const size_t at = static_cast<size_t>(url.data() - value.data());
    out.append(value.substr(copied, at - copied));
    out += Link(url);
    copied = at + url.size();
  }
  out.append(value.substr(copied));
  return out;
}

std::string TPageRewriter::Refresh(std::string_view value) const {
  // For "5; URL=page.html" the match is at 3 and begin is 7, so page.html alone is looked up; the
  // address ends at the first blank or quote.
  const size_t url = FindNoCase(value, "url=", 0);
  if (url == std::string_view::npos) return std::string(value);
  size_t begin = url + 4;
  while (begin < value.size() && IsSpace(value[begin])) ++begin;
  size_t end = begin;
  while (end < value.size() && !IsSpace(value[end]) && !IsQuote(value[end])) ++end;
  return std::string(value.substr(0, begin)) + Link(value.substr(begin, end - begin)) +
         std::string(value.substr(end));
}

std::string TPageRewriter::StyleSheet(std::string_view css) const {
  std::string out;
  out.reserve(css.size());
  size_t pos = 0;
  while (pos < css.size()) {
    const size_t url = FindNoCase(css, "url(", pos);
    const size_t import = FindNoCase(css, "@import", pos);
    // npos is the largest size_t, so min gives whichever of url( and @import comes first, and npos
    // only when neither is left.
    const size_t next = std::min(url, import);
    out.append(css.substr(pos, next == std::string_view::npos ? next : next - pos));
    if (next == std::string_view::npos) break;
    if (next == url) {
      const size_t close = css.find(')', url + 4);
      if (close == std::string_view::npos) {
        out.append(css.substr(url));
        break;
      }
      out.append("url(");
      out += KeepBlanks(css.substr(url + 4, close - url - 4), [this](std::string_view inner) {
        // url("a.png") keeps its quotes and looks up a.png; an unquoted value is looked up whole
        // once trimmed.
        if (inner.size() >= 2 && IsQuote(inner.front()) && inner.back() == inner.front()) {
          return inner.front() + Link(inner.substr(1, inner.size() - 2)) + inner.back();
        }
        return Link(inner);
      });
      out += ')';
      pos = close + 1;
      continue;
    }
    size_t open = import + 7;
    while (open < css.size() && IsSpace(css[open])) ++open;
    out.append(css.substr(import, open - import));
    pos = open;
    // Only a quoted @import string is rewritten here. @import url(...) returns to the loop, whose
    // next turn handles its url(, and an unclosed quote leaves the rest to be copied as text.
    if (open >= css.size() || !IsQuote(css[open])) continue;
    const size_t close = css.find(css[open], open + 1);
    if (close == std::string_view::npos) continue;
    out += css[open];
    out += Link(css.substr(open + 1, close - open - 1));
    out += css[close];
    pos = close + 1;
  }
  return out;
}
