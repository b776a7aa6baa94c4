/*
 * Finds the links in a downloaded file. ModeOf picks a mode from the extension, or from sniffing
 * the head of a small extensionless file for "<html>". THtmlParser then parses pages, scripts and
 * style sheets, while Flash movies are scanned for zero-terminated text tokens that look like file
 * names. Find does the same work without touching a handler, and AnalyseFile reuses its result
 * when Download.Found names the same file. Otherwise the base class reads the file into Content
 * for Analyse. Report hands at most kMaxLinksPerPage links to OnLink.
 */
#include "project/ClassHLinks.h"

#include <algorithm>
#include <unordered_set>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "project/HtmlParser.h"
#include "project/PageExtensions.h"
#include "project/ReadWholeFile.h"

namespace {
// Extensionless files at least this long are never sniffed; no more than this many bytes are read
// from the head.
constexpr size_t kSniffLimit = 32768;

// Characters of the texts a Flash movie stores, in Latin-1 (ç, à, è, é).
bool IsFlashTextByte(unsigned char c) {
  static constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./-+:?=\\%~, ";
  return kPlain.find(static_cast<char>(c)) != std::string_view::npos || c == 0xE7 || c == 0xE0 ||
         c == 0xE8 || c == 0xE9;
}

bool NamesAFile(const std::string& token) {
  static constexpr std::string_view kExtensions[] = {
      ".swf", ".php", ".asp", ".htm",   ".txt", ".avi",   ".zip",  ".mp3", ".asf",
      ".tar", ".pdf", ".gz",  ".bin",   ".png", ".jpg",   ".bmp",  ".tif", ".mpeg",
      ".mpg", ".js",  ".vbs", ".shtml", ".xml", ".xhtml", ".mhtml"};
  std::string lower = LowerCase(token);
  for (std::string_view extension : kExtensions) {
    // The search starts at position 1, so a token that merely begins with an extension (".swf") is
    // not taken. An extension anywhere after that counts, so "a.php?x=1" matches.
    size_t pos = lower.find(extension, 1);
    if (pos != std::string::npos) return true;
  }
  return false;
}
}  // namespace

std::optional<TSHLinks::TMode> TSHLinks::ModeOf(const std::string& fileName, int64_t size) {
  const std::string extension = LowerExtension(fileName);
  if (IsPageExtension(extension)) return TMode::Page;
  if (extension == ".swf") return TMode::Flash;
  if (extension == ".css") return TMode::StyleSheet;
  if (extension == ".js" || extension == ".vbs") return TMode::Script;
  // An unknown extension gives no mode. A file without one is sniffed only below the limit, and a
  // Size of 0 (unknown) passes this check.
  if (!extension.empty() || size >= static_cast<int64_t>(kSniffLimit)) return std::nullopt;
  const std::string head = ReadHead(fileName, kSniffLimit);
  // A head that fills the whole limit means the file is at least that long, so it is refused as
  // well. The "<html>" test ignores letter case.
  if (head.size() >= kSniffLimit || LowerCase(head).find("<html>") == std::string::npos) {
    return std::nullopt;
  }
  return TMode::Page;
}

std::vector<std::string> TSHLinks::LinksIn(const std::string& content, TMode mode) {
  if (mode == TMode::Flash) return FlashLinks(content);
  THtmlParser parser;
  parser.Mode = mode == TMode::Script       ? THtmlParser::TMode::Script
                : mode == TMode::StyleSheet ? THtmlParser::TMode::StyleSheet
                                            : THtmlParser::TMode::Page;
  // A failed parse yields no links rather than partial ones.
  if (!parser.Parse(content)) return {};
  return parser.Links(false);
}

std::shared_ptr<const TFoundLinks> TSHLinks::Find(const std::string& fileName, int64_t size) {
  const std::optional<TMode> mode = ModeOf(fileName, size);
  if (!mode) return nullptr;
  std::string content;
  try {
    if (!ReadWholeFile(fileName, kMaxContent, content)) return nullptr;
    // A file whose length differs from the expected size yields null, so links are never credited
    // from a file of another length.
    if (content.size() != static_cast<size_t>(size)) return nullptr;
    auto found = std::make_shared<TFoundLinks>();
    found->File = fileName;
    found->Mode = *mode;
    found->Links = LinksIn(content, *mode);
    return found;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void TSHLinks::AnalyseFile(const std::string& fileName) {
  // Only HTTP downloads are analysed for links.
  if (!Download.Http) return;
  // The earlier result is matched by file name, so a result for another file is ignored and the
  // file is analysed afresh.
  if (Download.Found && Download.Found->File == fileName) {
    Mode = Download.Found->Mode;
    if (OnLink) Report(Download.Found->Links);
    return;
  }
  // Download.Size is 0 when unknown, which still allows an extensionless file to be sniffed.
  const std::optional<TMode> mode = ModeOf(fileName, Download.Size);
  if (!mode) return;
  Mode = *mode;
  TSHandler::AnalyseFile(fileName);
}

void TSHLinks::Analyse() {
  if (OnLink) Report(LinksIn(Content, Mode));
}

void TSHLinks::Report(const std::vector<std::string>& links) const {
  // A movie's links are relative to the page that embedded it.
  const std::string& page = Mode == TMode::Flash ? Download.Referer : Download.Url;
  // For example, a page with 250000 links passes on the first 100000 and logs that 150000 were
  // dropped.
  const size_t kept = std::min(links.size(), kMaxLinksPerPage);
  if (kept < links.size()) {
    Sucker()->Log("Links of " + page + ": " + std::to_string(links.size() - kept) +
                  " past the first " + std::to_string(kMaxLinksPerPage) + " dropped");
  }
  for (size_t i = 0; i < kept; ++i) OnLink(links[i], page);
}

std::vector<std::string> TSHLinks::FlashLinks(const std::string& content) {
  std::vector<std::string> found;
  std::unordered_set<std::string> seen;
  std::string token;
  for (char c : content) {
    auto byte = static_cast<unsigned char>(c);
    if (IsFlashTextByte(byte)) {
      token += c;
      continue;
    }
    // Any other byte ends the token, but only a zero byte, the terminator of a stored string, lets
    // it be kept.
    if (byte == 0 && !token.empty()) {
      bool plausible =
          token.find(':') == std::string::npos || token.find("http://") != std::string::npos;
      // Duplicates are detected case-insensitively, and the first spelling found is the one kept.
      if (plausible && NamesAFile(token) && seen.insert(LowerCase(token)).second) {
        found.push_back(token);
      }
    }
    token.clear();
  }
  return found;
}
