/*
 * Creates downloads in a TSucker from list files; Load chooses a reader by the file's extension
 * and returns how many downloads were added. Plain lists and GetRight files are read whole and
 * split into lines, XML is parsed into a TXuXml, and NZB files go to TNzbImport. Each reader
 * counts only the downloads that AddDownload returned, so a refused URL adds nothing to the count.
 */
#include "ui/ListImport.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "engine/ClassDHttp.h"
#include "engine/NzbImport.h"
#include "net/HttpUrl.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    // Strips the CR of CR LF files, so lines from both ending styles compare the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The errno of the failed open goes into the exception, with the path as its message.
  if (!in) throw std::system_error(errno, std::generic_category(), path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value after `key` when the line starts with it.
bool Field(const std::string& line, const std::string& key, std::string& value) {
  // Comparing from position 0 never throws, so a line shorter than the key simply fails to match.
  if (line.compare(0, key.size(), key) != 0) return false;
  // The rest of the line is trimmed; e.g. "File:  a.zip " with key "File: " gives "a.zip".
  value = Trim(std::string_view(line).substr(key.size()));
  return true;
}

}  // namespace

int TListImport::Load(TSucker& sucker, const std::string& path) {
  const std::string name = FileNamePart(path);
  const auto dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : UpperCase(name.substr(dot));
  if (extension == ".LST" || extension == ".URL") return FromList(sucker, ReadText(path));
  if (extension == ".GRX") return FromGrx(sucker, ReadText(path));
  if (extension == ".NZB") return TNzbImport::Add(sucker, path);
  if (extension == ".XML") {
    TXuXml doc;
    doc.LoadFromFile(path);
    return FromXml(sucker, doc);
  }
  // A file with any other extension adds nothing and reports 0.
  return 0;
}

int TListImport::FromList(TSucker& sucker, const std::string& text) {
  int created = 0;
  for (const std::string& line : Lines(text)) {
    if (!THttpUrl::IsWeb(line) && !StartsWithNoCase(line, "ftp://")) continue;
    if (sucker.AddDownload(line)) ++created;
  }
  return created;
}

int TListImport::FromGrx(TSucker& sucker, const std::string& text) {
  int created = 0;
  TSDownload* current = nullptr;
  for (const std::string& line : Lines(text)) {
    std::string value;
    // A URL line starts a new record, and the field lines after it apply to the download it
    // created. If AddDownload refused it, current is null and the following fields are dropped
    // until the next URL line.
    if (Field(line, "URL: ", value)) {
      current = sucker.AddDownload(value);
      if (current) ++created;
    } else if (!current) {
      continue;
    } else if (Field(line, "File: ", value)) {
      current->Filename = value;
    } else if (Field(line, "SourcePageURL: ", value)) {
      // Only an HTTP download keeps a source page; for any other download the line is ignored.
      if (auto* http = dynamic_cast<TSDHttp*>(current)) http->Referer = value;
    } else if (Field(line, "User: ", value)) {
      current->Login = value;
    } else if (Field(line, "PassPlain: ", value)) {
      current->Password = value;
    }
  }
  return created;
}

int TListImport::FromXml(TSucker& sucker, const TXuXml& doc) {
  // A document with any other root is not a download list and adds nothing.
  if (doc.Root().Name != "Downloads") return 0;
  int created = 0;
  const TXuXmlElems& children = doc.Root().Elems();
  for (int i = 0; i < children.Count(); ++i) {
    const TXuXmlElem& item = children.Item(i);
    if (item.Name != "Download") continue;
    const TXuXmlElems& fields = item.Elems();
    // A missing Url reads as empty text, and whether that creates a download is left to
    // AddDownload.
    TSDownload* download = sucker.AddDownload(fields.ReadString("Url", ""));
    if (!download) continue;
    ++created;
    download->Filename = fields.ReadString("File", "");
    download->Login = fields.ReadString("User", "");
    download->Password = fields.ReadString("Pass", "");
    if (auto* http = dynamic_cast<TSDHttp*>(download))
      http->Referer = fields.ReadString("Referer", "");
  }
  return created;
}
