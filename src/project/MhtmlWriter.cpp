/*
 * Writes saved files as one MIME multipart/related document. Write emits the message headers with
 * a random boundary and the first part's location as the start, then one part per file in order,
 * then the closing boundary. PartType gives each part's type. Text parts that read whole within
 * kMaxTextPart go out quoted-printable; all others stream from disk in base64 pieces. Output goes
 * through an atomic writer, and any exception is rethrown with the file name in front.
 */
#include "project/MhtmlWriter.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>

#include "core/StrUtils.h"
#include "core/UrlPasswords.h"
#include "net/Base64.h"
#include "net/MediaType.h"
#include "net/QuotedPrintable.h"
#include "platform/AtomicFile.h"
#include "project/PageExtensions.h"
#include "project/ReadWholeFile.h"

namespace {

// Text parts larger than this are written in base64, read piece by piece.
constexpr size_t kMaxTextPart = 64u * 1024 * 1024;
// A multiple of 3 bytes: the pieces of a base64 body join without padding.
constexpr size_t kBase64Piece = 3 * 20 * 1024;
// Base64 output lines are cut at the MIME limit of 76 characters.
constexpr size_t kBase64Line = 76;

bool IsTextPart(const std::string& extension) {
  return extension == ".css" || extension == ".js" || extension == ".vbs" ||
         IsPageExtension(extension);
}

// How a page begins (the HTML sniffing rule of the WHATWG MIME Sniffing standard): blanks,
// then one of these, then a blank or ">".
bool StartsAsPage(const std::string& file) {
  static constexpr std::string_view kOpenings[] = {
      "<!doctype html", "<html", "<head",  "<script", "<iframe", "<h1",   "<div", "<font",
      "<table",         "<a",    "<style", "<title",  "<b",      "<body", "<br",  "<p",
      "<!--",
  };
  std::ifstream in(file, std::ios::binary);
  // Only the first 512 bytes are read; a shorter or unreadable file gives a shorter or empty head.
  std::string head(512, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  // A UTF-8 byte order mark is skipped before the blanks.
  size_t at = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  at = head.find_first_not_of(" \t\n\f\r", at);
  if (at == std::string::npos) return false;
  const std::string_view rest = std::string_view(head).substr(at);
  for (const std::string_view word : kOpenings) {
    // One more character must follow the opening and be a blank or ">". So "<p>" matches "<p", but
    // "<pre>" does not, since "r" follows.
    if (rest.size() > word.size() && StartsWithNoCase(rest, word) &&
        (rest[word.size()] == ' ' || rest[word.size()] == '>')) {
      return true;
    }
  }
  return false;
}

std::string Boundary() {
  // The marker ends in a fresh random 64-bit value written as 16 hex digits.
  std::random_device seed;
  std::mt19937_64 random(seed());
  char text[40];
  std::snprintf(text, sizeof text, "----=_morvex_%016llx",
                static_cast<unsigned long long>(random()));
  return text;
}

std::string MailDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX reentrant form; the zone comes from %z as +hhmm or -hhmm.
  localtime_r(&now, &local);
  char text[64];
  // English names whatever the locale: the header is for programs.
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char zone[8];
  std::strftime(zone, sizeof zone, "%z", &local);
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %s", kDays[local.tm_wday],
                local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, zone);
  return text;
}

// A subject of plain ASCII as it is, anything else as an encoded word (RFC 2047).
std::string HeaderText(const std::string& text) {
  for (unsigned char c : text) {
    // Any byte outside printable ASCII sends the whole subject as base64, labelled UTF-8.
    if (c < 32 || c > 126) return "=?UTF-8?B?" + Base64Encode(text) + "?=";
  }
  return text;
}

void WriteBase64File(platform::AtomicFileWriter& out, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file);
  // Every piece is kBase64Piece bytes except the last, so only the final line can carry padding.
  // Each piece's lines end with CR LF.
  std::string piece(kBase64Piece, '\0');
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<size_t>(in.gcount());
    // A short last read sets eof with a nonzero gcount and is still written; bad() marks a real
    // read error.
    if (in.bad()) throw std::runtime_error("cannot read " + file);
    if (got == 0) break;
    out.Write(Base64EncodeLines(std::string_view(piece.data(), got), kBase64Line));
    out.Write("\r\n");
  }
}

void WritePart(platform::AtomicFileWriter& out, const std::string& boundary,
               const TMhtmlPart& part) {
  const std::string type = TMhtmlWriter::PartType(part.File);
  std::string text;
  // `quoted` also turns false when the file cannot be read whole. WriteBase64File then re-reads it
  // and throws if it still cannot be opened.
  const bool quoted = (IsTextPart(LowerExtension(part.File)) || type == "text/html") &&
                      ReadWholeFile(part.File, kMaxTextPart, text);
  out.Write("--" + boundary + "\r\nContent-Type: " + type +
            "\r\nContent-Transfer-Encoding: " + (quoted ? "quoted-printable" : "base64") +
            "\r\nContent-Location: " + TMhtmlWriter::HeaderLocation(part.Location) + "\r\n\r\n");
  if (quoted) {
    out.Write(QuotedPrintableEncode(text));
    out.Write("\r\n");
  } else {
    WriteBase64File(out, part.File);
  }
}

}  // namespace

std::string TMhtmlWriter::PartType(const std::string& file) {
  const std::string extension = LowerExtension(file);
  // Known script, style and page extensions come first; the media-type table and page sniffing are
  // used only after them.
  if (extension == ".css") return "text/css";
  if (extension == ".js") return "application/javascript";
  if (extension == ".vbs") return "text/vbscript";
  if (extension == ".xml" || extension == ".xsl") return "application/xml";
  if (IsPageExtension(extension)) return "text/html";
  const std::string type = MediaTypeOfExtension(extension);
  // A page saved under a name that tells nothing, such as a redirection's page: a browser
  // follows its links only when it is typed as one.
  if (type == "application/octet-stream" && StartsAsPage(file)) return "text/html";
  return type;
}

std::string TMhtmlWriter::HeaderLocation(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Every part is masked alike, so references between parts still meet.
  for (unsigned char c : MaskUrlPasswords(url)) {
    if (c > 32 && c < 127 && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void TMhtmlWriter::Write(const std::string& fileName, const std::string& subject,
                         const std::vector<TMhtmlPart>& parts, const TProgress& progress) {
  try {
    platform::AtomicFileWriter out(fileName);
    const std::string boundary = Boundary();
    // The start parameter names the first part, the one shown; with no parts it is empty.
    const std::string start = parts.empty() ? "" : HeaderLocation(parts.front().Location);
    out.Write("From: <Saved with Morvex>\r\nSubject: " + HeaderText(subject) +
              "\r\nDate: " + MailDateNow() +
              "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n"
              "\ttype=\"text/html\";\r\n\tstart=\"" +
              start + "\";\r\n\tboundary=\"" + boundary +
              "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n");
    // Progress is reported once with 0 before any part is written.
    if (progress) progress(0, parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      WritePart(out, boundary, parts[i]);
      if (progress) progress(i + 1, parts.size());
    }
    out.Write("--" + boundary + "--\r\n");
    out.Commit(false);
  } catch (const std::exception& e) {
    // Errors from the writer itself are caught here too, so every failure reaches the caller
    // prefixed with fileName.
    throw std::runtime_error(fileName + ": " + e.what());
  }
}
