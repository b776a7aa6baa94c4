/*
 * Collects link texts from a parsed element tree. Walk visits elements in order: tags go to
 * VisitTag, which reads the attributes each tag kind may name links in, and text under script or
 * style tags goes to the script and style scanners. Every candidate ends in Add. Add sends
 * "javascript:" texts back into ScanScript, strips backslash escapes, cuts at the first blank,
 * quote or ">", and records the text only when its UrlKey is new, so found_ keeps first-seen order
 * with no repeated key. Offer stands before Add for guessed texts, passing only ones that look
 * like paths or URLs.
 */
#include "project/HtmlLinkFinder.h"

#include <algorithm>

#include "core/StrUtils.h"
#include "project/SrcsetUrls.h"
#include "project/UrlKey.h"

namespace {
// Offer rejects a candidate if its lower-cased text holds any character outside this set, so no
// upper-case letters are needed here. For example, "a b.gif" fails at the blank and "x%20.gif"
// fails at "%".
constexpr std::string_view kUrlCharacters = "abcdefghijklmnopqrstuvwxyz0123456789:/-_&;=#~+.;?";

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The search resumes at the erase point, so text that slides into place is checked again. For
// example, erasing a single backslash from "a" followed by two backslashes and "b" removes both
// and leaves "ab".
void EraseAll(std::string& text, std::string_view what) {
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) {
    text.erase(pos, what.size());
  }
}

// `lower` written in lower case.
bool ContainsNoCase(std::string_view text, std::string_view lower) {
  // Only ASCII A to Z are folded; every other byte must match exactly.
  const auto same = [](char c, char wanted) {
    return (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == wanted;
  };
  return std::search(text.begin(), text.end(), lower.begin(), lower.end(), same) != text.end();
}

// Drops the first `c` and everything after it; a text without `c` stays whole.
void CutBefore(std::string& text, char c) {
  size_t pos = text.find(c);
  if (pos != std::string::npos) text.erase(pos);
}

}  // namespace

// Any element that is not a tag is taken as a text element. Tags recurse through VisitTag into
// their children, so the tree is visited depth first in document order.
void THtmlLinkFinder::Walk(const THtmlElements& elements) {
  for (size_t i = 0; i < elements.Count(); ++i) {
    const THtmlElement& element = elements.Item(i);
    if (const auto* tag = dynamic_cast<const THtmlElemTag*>(&element)) {
      VisitTag(*tag);
    } else {
      VisitText(static_cast<const THtmlElemText&>(element));
    }
  }
}

void THtmlLinkFinder::VisitText(const THtmlElemText& text) {
  // Text with no parent tag is not scanned.
  if (!text.Parent) return;
  if (text.Parent->Name == "script") {
    ScanScript(text.Text);
  } else if (text.Parent->Name == "style") {
    ScanStyleUrls(text.Text);
    ScanImports(text.Text);
  }
}

void THtmlLinkFinder::VisitTag(const THtmlElemTag& tag) {
  const THtmlElemProperties& attributes = tag.Attributes;
  const std::string& name = tag.Name;
  if (name == "a" || name == "area") {
    Add(attributes.Value("href"));
  } else if (name == "option" || name == "param") {
    // Values of option and param are often not links, so they pass Offer's URL checks rather than
    // going straight to Add.
    Offer(attributes.Value("value"));
  } else if (name == "form") {
    Add(attributes.Value("action"));
  } else if (name == "applet") {
    std::string archive = attributes.Value("archive");
    std::string code = attributes.Value("code");
    if (!archive.empty()) {
      Add(archive);
    } else if (!code.empty()) {
      // A code name without a dot gets ".class": code="Main" yields "Main.class", while "pkg.Main"
      // is kept as it is.
      Add(code.find('.') == std::string::npos ? code + ".class" : code);
    }
  } else if (name == "meta") {
    if (LowerCase(attributes.Value("http-equiv")) == "refresh") {
      std::string content = attributes.Value("content");
      // The offset found in the lower-cased copy cuts the original, so the URL keeps its letter
      // case: "5; URL=next.html" finds "url=" at 3 and yields "next.html".
      size_t url = LowerCase(content).find("url=");
      if (url != std::string::npos) Add(std::string_view(content).substr(url + 4));
    }
  } else if (name == "link") {
    std::string href = attributes.Value("href");
    // A style-sheet link whose href has no dot gets ".css": href="main" with type="text/css"
    // becomes "main.css".
    if (LowerCase(attributes.Value("type")) == "text/css" && href.find('.') == std::string::npos) {
      href += ".css";
    }
    Add(href);
  } else if (name == "img" || name == "source") {
    ScanSrcset(attributes.Value("srcset"));
  }
  // These attributes are checked on every tag, whatever its name, after the name-specific cases.
  Add(attributes.Value("background"));
  Add(attributes.Value("src"));
  ScanStyleUrls(attributes.Value("style"));
  // Event attributes, the ones whose names start with "on" as split off by the parser, hold script
  // and are scanned for quoted strings.
  for (const THtmlElemProperty& event : tag.Events.Items()) ScanScript(event.Value);
  Walk(tag.Children);
}

void THtmlLinkFinder::Add(std::string_view text) {
  // Most tags have none of the attributes looked at.
  if (text.empty()) return;
  // A javascript: link is scanned as script, not kept as an address. For example,
  // "javascript:open('pop.htm')" offers "pop.htm".
  if (ContainsNoCase(text, "javascript:")) {
    ScanScript(text);
    return;
  }
  std::string link(text);
  // Escaped quotes are erased as pairs first, then any lone backslash, so "a\'b" becomes "ab".
  EraseAll(link, "\\'");
  EraseAll(link, "\\\"");
  EraseAll(link, "\\");
  // Each cut keeps only what precedes that character, so the result is the text before the first
  // of the four, whatever the order. For example, "x.gif width=3" becomes "x.gif".
  for (char c : {'>', ' ', '"', '\''}) CutBefore(link, c);
  link = Trim(link);
  if (link.empty()) return;
  // The key, not the text, decides duplicates: a later spelling with the same UrlKey is dropped
  // and the first one found stays.
  if (keys_.insert(UrlKey(link)).second) found_.push_back(std::move(link));
}

void THtmlLinkFinder::Offer(std::string_view text) {
  std::string lower = LowerCase(text);
  if (lower.empty() || lower.starts_with("mozilla")) return;
  if (!lower.starts_with('/')) {
    size_t n = lower.size();
    // Only two- or three-letter extensions count. "a.js" and "x.gif" pass, but "page.html", whose
    // dot sits five from the end, does not.
    bool extension = n >= 4 && (lower[n - 3] == '.' || lower[n - 4] == '.');
    bool absolute = lower.starts_with("http://") || lower.starts_with("https://") ||
                    lower.starts_with("ftp://");
    // A relative text passes only if it ends in "/", has a short extension or names one of the
    // three schemes. Texts starting with "/" skip these tests.
    if (!lower.ends_with('/') && !extension && !absolute) return;
  }
  if (lower.find_first_not_of(kUrlCharacters) != std::string::npos) return;
  // The original text goes on to Add, keeping its letter case.
  Add(text);
}

void THtmlLinkFinder::ScanScript(std::string_view text) {
  // `quote` holds the opening quote of the current string, or 0 outside one. A string still open
  // at the end of the text is ignored.
  char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!IsQuote(c)) continue;
    if (!quote) {
      quote = c;
      start = i + 1;
    } else if (c == quote) {
      quote = 0;
      std::string_view string = text.substr(start, i - start);
      // A string holding the other quote may hold strings of its own.
      if (string.find_first_of("\"'") != std::string_view::npos) {
        // The inner text is strictly shorter, so the recursion ends. For example, '<img
        // src="x.gif">' is rescanned and offers "x.gif".
        ScanScript(string);
      } else {
        Offer(string);
      }
    }
  }
}

// Searches a lower-cased copy but copies from the original, so the URL keeps its case. A "url("
// with no later ")" is skipped. For example, "url( 'bg.png' )" loses its quotes and blanks and
// yields "bg.png".
void THtmlLinkFinder::ScanStyleUrls(std::string_view text) {
  std::string lower = LowerCase(text);
  for (size_t pos = lower.find("url("); pos != std::string::npos;
       pos = lower.find("url(", pos + 4)) {
    size_t close = lower.find(')', pos + 4);
    if (close == std::string::npos) continue;
    std::string link(text.substr(pos + 4, close - pos - 4));
    EraseAll(link, "'");
    EraseAll(link, "\"");
    // CSS allows blanks inside the parentheses.
    Add(Trim(link));
  }
}

// Only the quoted form is read: blanks after "@import" are skipped, the next character must be a
// quote, and the text up to the same quote is the link. For example, @import "print.css"; yields
// print.css. The url(...) form is left to ScanStyleUrls, which VisitText runs on the same text.
void THtmlLinkFinder::ScanImports(std::string_view text) {
  std::string lower = LowerCase(text);
  for (size_t pos = lower.find("@import"); pos != std::string::npos;
       pos = lower.find("@import", pos + 7)) {
    size_t open = pos + 7;
    while (open < text.size() && IsSpace(text[open])) ++open;
    if (open >= text.size() || !IsQuote(text[open])) continue;
    size_t close = text.find(text[open], open + 1);
    if (close == std::string_view::npos) continue;
    Add(text.substr(open + 1, close - open - 1));
  }
}

void THtmlLinkFinder::ScanSrcset(std::string_view text) {
  // Each URL of the srcset list goes through Add on its own.
  for (std::string_view url : SrcsetUrls(text)) Add(url);
}
