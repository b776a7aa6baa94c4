/*
 * Turns a list of TExportEntry records, taken from downloads by FromDownload, into one of five
 * formats and writes it to disk. Save picks the format from the path's extension, then hands the
 * text to an atomic file write, or for XML lets the built document save itself. Each formatter
 * walks the entries in order and leaves out empty optional fields, except CSV, which keeps fixed
 * column positions.
 */
#include "ui/ListExport.h"

#include "core/DownloadsTemplate.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "core/XuXml.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassDownload.h"
#include "platform/AtomicFile.h"

namespace {

// Like the options file: exports are read on other systems too.
const char* const kEol = "\r\n";

// The escaped target serves as both the link address and its visible text.
std::string Link(const std::string& target) {
  const std::string escaped = EscapeMarkup(target);
  return "<A HREF=\"" + escaped + "\">" + escaped + "</A>";
}

// Wraps the text in double quotes as it stands.
std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

TExportEntry TExportEntry::FromDownload(const TSDownload& download) {
  TExportEntry entry;
  entry.Url = download.Url;
  entry.File = download.Filename;
  // Only an HTTP download has a referer; for the others the field stays empty and every format
  // leaves it out.
  if (const auto* http = dynamic_cast<const TSDHttp*>(&download)) entry.Referer = http->Referer;
  entry.Login = download.Login;
  entry.Password = download.Password;
  return entry;
}

TListExport::TFormat TListExport::FormatOf(const std::string& path) {
  const std::string name = FileNamePart(path);
  const auto dot = name.rfind('.');
  // Only the last dot of the name part counts, so a dot in a directory name is ignored and
  // "list.tar.grx" is a GetRight file.
  const std::string extension = dot == std::string::npos ? "" : UpperCase(name.substr(dot));
  if (extension == ".HTML" || extension == ".HTM") return TFormat::Html;
  if (extension == ".GRX") return TFormat::Grx;
  if (extension == ".XML") return TFormat::Xml;
  if (extension == ".CSV") return TFormat::Csv;
  // No extension, or one not listed above, falls back to one URL per line.
  return TFormat::List;
}

std::string TListExport::Html(const std::vector<TExportEntry>& entries) {
  std::string downloads;
  for (const TExportEntry& e : entries) {
    downloads += "<B>" + EscapeMarkup(FileNamePart(e.File)) + "</B>" + kEol;
    downloads += std::string("<UL>") + kEol;
    downloads += " <LI>Url: " + Link(e.Url) + kEol;
    downloads += " <LI>File: " + Link(e.File) + kEol;
    if (!e.Referer.empty()) downloads += "<LI>Referer: " + Link(e.Referer) + kEol;
    if (!e.Login.empty()) downloads += "<LI>Login: " + EscapeMarkup(e.Login) + kEol;
    if (!e.Password.empty()) downloads += "<LI>Password: " + EscapeMarkup(e.Password) + kEol;
    downloads += std::string("</UL>") + kEol;
  }
  // The per-download blocks are placed into the HtmlDowns message text by FillDownloadsTemplate.
  return FillDownloadsTemplate(Msg().HtmlDowns, downloads);
}

std::string TListExport::Grx(const std::vector<TExportEntry>& entries) {
  std::string text;
  for (const TExportEntry& e : entries) {
    text += "URL: " + e.Url + kEol;
    text += "File: " + e.File + kEol;
    if (!e.Referer.empty()) text += "SourcePageURL: " + e.Referer + kEol;
    if (!e.Login.empty()) text += "User: " + e.Login + kEol;
    if (!e.Password.empty()) text += "PassPlain: " + e.Password + kEol;
  }
  return text;
}

std::unique_ptr<TXuXml> TListExport::Xml(const std::vector<TExportEntry>& entries) {
  auto doc = std::make_unique<TXuXml>();
  doc->Root().Name = "Downloads";
  for (const TExportEntry& e : entries) {
    // Each entry becomes a Download child of the Downloads root with its fields as named values;
    // TListImport::FromXml reads the same names back.
    TXuXmlElems& fields = doc->Root().Elems().Add("Download").Elems();
    fields.AddValue("Url", e.Url);
    fields.AddValue("File", e.File);
    if (!e.Referer.empty()) fields.AddValue("Referer", e.Referer);
    if (!e.Login.empty()) fields.AddValue("User", e.Login);
    if (!e.Password.empty()) fields.AddValue("Pass", e.Password);
  }
  return doc;
}

std::string TListExport::Csv(const std::vector<TExportEntry>& entries) {
  std::string text;
  for (const TExportEntry& e : entries) {
    // Url, File, Login and Password always take a quoted column each, empty or not, so the columns
    // line up; e.g. an entry with no login, password or referer gives "u";"f";"";""; and then the
    // line end.
    for (const std::string* field : {&e.Url, &e.File, &e.Login, &e.Password}) {
      text += Quoted(*field) + ";";
    }
    if (!e.Referer.empty()) text += Quoted(e.Referer);
    text += kEol;
  }
  return text;
}

std::string TListExport::List(const std::vector<TExportEntry>& entries) {
  std::string text;
  for (const TExportEntry& e : entries) text += e.Url + kEol;
  return text;
}

void TListExport::Save(const std::string& path, const std::vector<TExportEntry>& entries) {
  switch (FormatOf(path)) {
    case TFormat::Html:
      return platform::WriteFileAtomic(path, Html(entries));
    case TFormat::Grx:
      return platform::WriteFileAtomic(path, Grx(entries));
    case TFormat::Xml:
      // XML is written by the document's own SaveToFile rather than by WriteFileAtomic.
      return Xml(entries)->SaveToFile(path);
    case TFormat::Csv:
      return platform::WriteFileAtomic(path, Csv(entries));
    case TFormat::List:
      return platform::WriteFileAtomic(path, List(entries));
  }
}
