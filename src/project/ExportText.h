#pragma once

#include <string>
#include <vector>

// The formats a handler's list is exported in, chosen by the file name's extension.
enum class TExportFormat { Html, Xml, Csv, Text };

TExportFormat ExportFormatOf(const std::string& fileName);
// Quoted, with quotes doubled, when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);
// The declaration line every XML export begins with.
inline const std::string kXmlDeclaration = "<?xml version=\"1.0\"?>";
// Table rows in the downloads page, or its "No item found" text when there are none.
std::string TemplatePage(const std::string& title, const std::vector<std::string>& rows);
// The rows of an export completed: HTML in the downloads page (`templated`, titled) or a bare
// page, XML under its declaration in an element named `xmlList`; other formats as they are.
std::vector<std::string> FinishExport(TExportFormat format, std::vector<std::string> rows,
                                      bool templated, const std::string& title,
                                      const std::string& xmlList);
// Lines each ended by CR LF, written over the file, passwords in URLs masked. Throws
// std::system_error.
void WriteLines(const std::string& fileName, const std::vector<std::string>& lines);
