/*
 * Builds an element tree from a page, script or style sheet for the link finder to walk. In page
 * mode, ReadChildren steps through the input, storing trimmed text runs between tags and handing
 * each tag to ReadTag. ReadTag finds where the tag ends, splits its name and attributes, then
 * reads its contents one level deeper up to the matching closing tag, or reads a script body raw.
 * Script and style-sheet modes skip parsing and wrap the whole input as the body of one tag. data_
 * and pos_ hold the input and the read position during Parse only.
 */
#include "project/HtmlParser.h"

#include <algorithm>
#include <array>

#include "core/StrUtils.h"
#include "project/HtmlLinkFinder.h"

namespace {
// Tags read as having no children, so a closing tag such as "</p>" that follows becomes a sibling.
constexpr std::array<std::string_view, 17> kEmptyTags = {
    "meta", "img",    "br",  "link",     "input", "option", "hr", "frame", "tab",
    "spot", "spacer", "wbr", "textflow", "dd",    "p",      "li", "area"};

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool HasNoContents(const std::string& name, int depth) {
  // Closing tags and tags at kMaxDepth get no children either, which caps how deep ReadChildren
  // and ReadTag recurse.
  if (depth >= THtmlParser::kMaxDepth || name.starts_with('/')) return true;
  return std::find(kEmptyTags.begin(), kEmptyTags.end(), name) != kEmptyTags.end();
}

std::string_view TrimmedView(std::string_view text) {
  // Every byte up to and including the space counts as blank, control characters among them.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Cuts a tag's text after its name into attribute texts at spaces and ">" outside quotes.
std::vector<std::string_view> AttributeTexts(std::string_view rest) {
  // A quote of the other kind inside a quoted value is kept, and an unclosed quote holds the rest
  // as one piece. For example, href="a b.htm" alt=x gives two pieces, href="a b.htm" and alt=x.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (IsQuote(c)) {
      if (!quote) {
        quote = c;
      } else if (quote == c) {
        quote = 0;
      }
    }
    if (!quote && (c == ' ' || c == '>')) {
      const std::string_view trimmed = TrimmedView(rest.substr(start, i - start));
      if (!trimmed.empty()) pieces.push_back(trimmed);
      start = i + 1;
    }
  }
  const std::string_view trimmed = TrimmedView(rest.substr(start));
  if (!trimmed.empty()) pieces.push_back(trimmed);
  return pieces;
}

void SplitTag(THtmlElemTag& tag, const std::string& text) {
  size_t space = text.find(' ');
  // The name runs from after "<" to the first blank, or else to ">". "<A HREF=x>" gives "a" and
  // "<br>" gives "br".
  size_t nameEnd = space != std::string::npos ? space : text.find('>');
  tag.Name = LowerCase(Trim(text.substr(1, nameEnd == std::string::npos ? nameEnd : nameEnd - 1)));
  if (space == std::string::npos) return;
  std::string_view rest = TrimmedView(std::string_view(text).substr(space));
  // The ">" is dropped so it does not stick to the last value.
  if (rest.ends_with('>')) rest.remove_suffix(1);
  for (const std::string_view piece : AttributeTexts(rest)) {
    size_t equals = piece.find('=');
    // A piece without "=" is a name with an empty value.
    std::string name = LowerCase(TrimmedView(piece.substr(0, equals)));
    std::string_view value =
        equals == std::string::npos ? std::string_view() : piece.substr(equals + 1);
    if (!value.empty() && IsQuote(value.front())) {
      // The first and last characters are dropped as the quote pair: alt='x' gives x, and a lone
      // quote gives an empty value.
      value = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string_view();
    }
    // Names starting with "on" go to Events, which the link finder scans as script.
    THtmlElemProperties& list = name.starts_with("on") ? tag.Events : tag.Attributes;
    list.Add(std::move(name), std::string(value));
  }
}

// The body of a script or style sheet as CR LF lines.
std::string AsLines(std::string_view data) {
  // Each CR, LF or CR LF becomes one CR LF, so "a", CR, "b", LF turns into "a\r\nb\r\n". A
  // non-empty result always ends in CR LF, and empty input stays empty.
  std::string text;
  text.reserve(data.size() + 2);
  for (size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      text += "\r\n";
    } else {
      text += c;
    }
  }
  if (!text.empty() && !text.ends_with("\r\n")) text += "\r\n";
  return text;
}
}  // namespace

bool THtmlParser::Parse(std::string_view data) {
  // The old tree is cleared before the size check, so a refused input leaves it empty.
  Elements.Clear();
  if (data.size() > kMaxInput) return false;
  data_ = data;
  pos_ = 0;
  switch (Mode) {
    case TMode::Page:
      ReadChildren(Elements, 0, "");
      break;
    case TMode::Script:
      ReadWhole("script");
      break;
    case TMode::StyleSheet:
      ReadWhole("style");
      break;
  }
  // data_ views the caller's buffer and is cleared so no view outlives the call; the tree holds
  // its own strings.
  data_ = {};
  return true;
}

std::vector<std::string> THtmlParser::Links(bool keepMailto) const {
  // A fresh finder walks the current tree on each call. The "mailto:" test below ignores letter
  // case.
  THtmlLinkFinder finder;
  finder.Walk(Elements);
  std::vector<std::string> links = finder.Found();
  if (!keepMailto) {
    std::erase_if(links, [](const std::string& link) { return StartsWithNoCase(link, "mailto:"); });
  }
  return links;
}

bool THtmlParser::TagStartsAt(size_t pos) const {
  // A "<" followed by a blank, "!" or a digit is text, as is a "<" at the very end. So comments,
  // doctype declarations and "a < 3" stay inside text runs.
  if (data_[pos] != '<' || pos + 1 >= data_.size()) return false;
  char next = data_[pos + 1];
  return next != ' ' && next != '!' && !(next >= '0' && next <= '9');
}

void THtmlParser::ReadChildren(THtmlElements& list, int depth, const std::string& closing) {
  // runStart marks the text since the last tag. With an empty `closing`, as at the top level,
  // reading runs to the end of input.
  size_t runStart = pos_;
  while (pos_ < data_.size()) {
    if (!TagStartsAt(pos_)) {
      ++pos_;
      continue;
    }
    std::string run = Trim(data_.substr(runStart, pos_ - runStart));
    if (!run.empty()) list.AddText(std::move(run));
    THtmlElemTag& tag = list.AddTag();
    ReadTag(tag, depth);
    runStart = pos_;
    // The closing tag stays as the last child of the list: the children of <b> end with a "/b"
    // tag. A mismatched closing tag is just another child.
    if (!closing.empty() && tag.Name == closing) return;
  }
  // Text after the last tag is dropped.
}

void THtmlParser::ReadTag(THtmlElemTag& tag, int depth) {
  char quote = 0;
  size_t i = pos_;
  bool ended = false;
  for (; i < data_.size(); ++i) {
    const char c = data_[i];
    if (IsQuote(c)) {
      if (!quote) {
        quote = c;
      } else if (quote == c) {
        quote = 0;
      }
    }
    // Inside quotes a ">" after a letter or digit belongs to the value; any other one ends the
    // tag, which recovers from a missing closing quote.
    if (c == '>' && (!quote || i == pos_ || !IsAlnum(data_[i - 1]))) {
      ended = true;
      break;
    }
  }
  if (!ended) {
    // A tag with no end consumes the rest of the input and is left unsplit.
    pos_ = data_.size();
    return;
  }
  // Line breaks and tabs inside a tag count as blanks.
  std::string text(data_.substr(pos_, i + 1 - pos_));
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  pos_ = i + 1;
  SplitTag(tag, text);
  // Script bodies are read raw, so a "<" in the code is not taken as a tag.
  if (tag.Name == "script" && depth < kMaxDepth) {
    ReadScriptBody(tag, depth);
  } else if (!HasNoContents(tag.Name, depth)) {
    ReadChildren(tag.Children, depth + 1, "/" + tag.Name);
  }
}

// Finds the first "</script>" in any letter case. The trimmed text before it becomes one child,
// and the closing tag is then read as the script's last child. Without a closing tag the body runs
// to the end of input.
void THtmlParser::ReadScriptBody(THtmlElemTag& tag, int depth) {
  size_t end = pos_;
  for (;; ++end) {
    end = data_.find('<', end);
    if (end == std::string_view::npos) break;
    if (StartsWithNoCase(data_.substr(end), "</script>")) break;
  }
  std::string body = Trim(data_.substr(pos_, end == std::string_view::npos ? end : end - pos_));
  if (!body.empty()) tag.Children.AddText(std::move(body));
  if (end == std::string_view::npos) {
    pos_ = data_.size();
    return;
  }
  pos_ = end;
  ReadTag(tag.Children.AddTag(), depth + 1);
}

// Builds the same shape a page's script or style tag gets: the tag, its body as CR LF lines, then
// the closing tag as last child. VisitText then sees the body under a "script" or "style" parent.
void THtmlParser::ReadWhole(const char* name) {
  THtmlElemTag& tag = Elements.AddTag();
  tag.Name = name;
  std::string body = AsLines(data_);
  if (!body.empty()) tag.Children.AddText(std::move(body));
  tag.Children.AddTag().Name = std::string("/") + name;
}
