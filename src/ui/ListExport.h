#pragma once

#include <memory>
#include <string>
#include <vector>

class TSDownload;
class TXuXml;

// One download as the export formats see it.
struct TExportEntry {
  std::string Url;
  std::string File;
  // Only HTTP downloads have one.
  std::string Referer;
  std::string Login;
  std::string Password;

  static TExportEntry FromDownload(const TSDownload& download);
};

// Writes selected downloads as an HTML page, a GetRight file, an XML document, CSV lines or a
// plain list of URLs; the format follows the file's extension.
class TListExport {
 public:
  enum class TFormat { Html, Grx, Xml, Csv, List };

  // By the extension in upper case: .HTML and .HTM, .GRX, .XML, .CSV; anything else is a list.
  static TFormat FormatOf(const std::string& path);

  static std::string Html(const std::vector<TExportEntry>& entries);
  static std::string Grx(const std::vector<TExportEntry>& entries);
  static std::unique_ptr<TXuXml> Xml(const std::vector<TExportEntry>& entries);
  static std::string Csv(const std::vector<TExportEntry>& entries);
  static std::string List(const std::vector<TExportEntry>& entries);

  // Throws std::system_error when the file cannot be written.
  static void Save(const std::string& path, const std::vector<TExportEntry>& entries);
};
