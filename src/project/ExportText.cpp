/*
 * Helpers shared by list exports. They pick the format from the file extension, quote CSV fields,
 * and wrap rows as an HTML or XML document. WriteLines masks URL passwords and writes all lines to
 * the file in one atomic write.
 */
#include "project/ExportText.h"

#include "core/DownloadsTemplate.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/UrlPasswords.h"
#include "platform/AtomicFile.h"
#include "project/PageExtensions.h"

TExportFormat ExportFormatOf(const std::string& fileName) {
  std::string extension = LowerExtension(fileName);
  // Only ".html" is checked, so a ".htm" name falls to Text here.
  if (extension == ".html") return TExportFormat::Html;
  if (extension == ".xml") return TExportFormat::Xml;
  if (extension == ".csv") return TExportFormat::Csv;
  return TExportFormat::Text;
}

std::string CsvField(const std::string& text) {
  // 'a,b' becomes '"a,b"', and 'say "hi"' becomes '"say ""hi"""'.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string TemplatePage(const std::string& title, const std::vector<std::string>& rows) {
  std::string body;
  if (rows.empty()) {
    body = Msg().HtmlEmpty + "\r\n";
  } else {
    body = "<TABLE WIDTH=70%>\r\n";
    for (const std::string& row : rows) body += row + "\r\n";
    body += "</TABLE>\r\n";
  }
  // Only the title is escaped; the rows are inserted as they are, so they must already be markup.
  std::string page = FillDownloadsTemplate(EscapeMarkup(title), body);
  // Dropped because WriteLines adds CR LF after each line, so the file ends in a single one.
  if (page.ends_with("\r\n")) page.resize(page.size() - 2);  // WriteLines ends the last line
  return page;
}

std::vector<std::string> FinishExport(TExportFormat format, std::vector<std::string> rows,
                                      bool templated, const std::string& title,
                                      const std::string& xmlList) {
  if (format == TExportFormat::Html) {
    // The whole page comes back as one line, and title is used only on this path.
    if (templated) return {TemplatePage(title, rows)};
    rows.insert(rows.begin(), {"<HTML>", "<BODY>", "<TABLE>"});
    rows.insert(rows.end(), {"</TABLE>", "</BODY>", "</HTML>"});
  } else if (format == TExportFormat::Xml) {
    // xmlList becomes the element name as given, without escaping.
    rows.insert(rows.begin(), {kXmlDeclaration, "<" + xmlList + ">"});
    rows.push_back("</" + xmlList + ">");
  }
  return rows;
}

void WriteLines(const std::string& fileName, const std::vector<std::string>& lines) {
  std::string text;
  // Exports are passed on: a password written into a URL stays at home.
  for (const std::string& line : lines) text += MaskUrlPasswords(line) + "\r\n";
  platform::WriteFileAtomic(fileName, text, false);
}
