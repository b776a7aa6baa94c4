#include "project/ClassHLinks.h"

#include <unordered_set>

#include "core/StrUtils.h"
#include "project/HtmlParser.h"
#include "project/PageExtensions.h"

namespace {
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
    size_t pos = lower.find(extension, 1);
    if (pos != std::string::npos) return true;
  }
  return false;
}
}  // namespace

void TSHLinks::AnalyseFile(const std::string& fileName) {
  if (!Download.Http) return;
  std::string extension = LowerExtension(fileName);
  if (IsPageExtension(extension)) {
    Mode = TMode::Page;
  } else if (extension == ".swf") {
    Mode = TMode::Flash;
  } else if (extension == ".css") {
    Mode = TMode::StyleSheet;
  } else if (extension == ".js" || extension == ".vbs") {
    Mode = TMode::Script;
  } else if (!extension.empty() || Download.Size >= static_cast<int64_t>(kSniffLimit)) {
    return;
  } else {
    std::string head = ReadHead(fileName, kSniffLimit);
    if (head.size() >= kSniffLimit || LowerCase(head).find("<html>") == std::string::npos) return;
    Mode = TMode::Page;
  }
  TSHandler::AnalyseFile(fileName);
}

void TSHLinks::Analyse() {
  if (!OnLink) return;
  if (Mode == TMode::Flash) {
    // A movie's links are relative to the page that embedded it.
    for (const std::string& link : FlashLinks()) OnLink(link, Download.Referer);
    return;
  }
  THtmlParser parser;
  parser.Mode = Mode == TMode::Script       ? THtmlParser::TMode::Script
                : Mode == TMode::StyleSheet ? THtmlParser::TMode::StyleSheet
                                            : THtmlParser::TMode::Page;
  if (!parser.Parse(Content)) return;
  for (const std::string& link : parser.Links(false)) OnLink(link, Download.Url);
}

std::vector<std::string> TSHLinks::FlashLinks() const {
  std::vector<std::string> found;
  std::unordered_set<std::string> seen;
  std::string token;
  for (char c : Content) {
    auto byte = static_cast<unsigned char>(c);
    if (IsFlashTextByte(byte)) {
      token += c;
      continue;
    }
    if (byte == 0 && !token.empty()) {
      bool plausible =
          token.find(':') == std::string::npos || token.find("http://") != std::string::npos;
      if (plausible && NamesAFile(token) && seen.insert(LowerCase(token)).second) {
        found.push_back(token);
      }
    }
    token.clear();
  }
  return found;
}
