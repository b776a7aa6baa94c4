/*
 * Collects e-mail addresses by running one pattern over each analysed page's text, and also takes
 * addresses handed in from article headers through AddFound. Add keeps only the first spelling and
 * page of each address: keys_ holds the lowercased forms already seen, and entries_ keeps the
 * findings in the order they were made. Lines formats the entries by the target file's extension
 * for Export and ExportSelection. LoadFromXml and ToXml round-trip the entries as Email elements
 * with Value and Page attributes.
 */
#include "project/ClassHEmail.h"

#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "project/ExportText.h"
#include "project/PageExtensions.h"
#include "project/PerlRegex.h"

TSHEmail::TSHEmail()
    : expression_(
          std::make_unique<TPerlRegex>(R"([_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+)")) {}

TSHEmail::~TSHEmail() = default;

void TSHEmail::AnalyseFile(const std::string& fileName) {
  // Cleared so that a file analysed without a download URL credits no page rather than the page of
  // an earlier AddFound.
  CurrentPage.clear();
  if (!Download.NewsProject) {
    std::string extension = LowerExtension(fileName);
    // The extension is searched for inside kPageExtensions, so any extension found there is
    // analysed. Other files are skipped unless the project is a news project.
    if (extension.empty() || kPageExtensions.find(extension) == std::string_view::npos) return;
  }
  TSHandler::AnalyseFile(fileName);
}

void TSHEmail::Analyse() {
  // The download URL wins; CurrentPage is used only when there is none, as for an article whose
  // page AddFound set.
  const std::string page = Download.Url.empty() ? CurrentPage : Download.Url;
  expression_->ForEachMatch(
      Content, [this, &page](std::string_view match) { Add(std::string(match), page); });
}

void TSHEmail::AddFound(const std::string& address, const std::string& page) {
  // Kept so that a following analysis of the same article with no download URL credits this page.
  CurrentPage = page;
  // Credited to where it was read, not to whatever download was analysed last.
  if (address.find('@') != std::string::npos) Add(address, page);
}

void TSHEmail::Add(const std::string& address, const std::string& page) {
  std::string key = LowerCase(address);
  if (!keys_.insert(key).second) return;
  entries_.push_back({address, page, std::move(key)});
}

std::vector<std::string> TSHEmail::Lines(const std::string& fileName, const std::string& filter,
                                         bool page) const {
  TExportFormat format = ExportFormatOf(fileName);
  std::vector<std::string> lines;
  for (const TEmail& entry : entries_) {
    // This is a case-sensitive match on the stored spelling. An empty filter matches every entry,
    // since find("") returns 0.
    if (entry.Value.find(filter) == std::string::npos) continue;
    // The HTML and XML formats use escaped text, CSV quotes the raw fields through CsvField, and
    // plain text writes them raw, separated by a tab.
    const std::string address = EscapeMarkup(entry.Value);
    const std::string source = EscapeMarkup(entry.Page);
    switch (format) {
      case TExportFormat::Html:
        lines.push_back("<TR><TD><A HREF=\"mailto:" + address + "\">" + address +
                        "</A></TD><TD><A HREF=\"" + source + "\" TARGET=_blank>" + source +
                        "</A></TD></TR>");
        break;
      case TExportFormat::Xml:
        lines.push_back(" <Email Value=\"" + address + "\" Page=\"" + source + "\"/>");
        break;
      case TExportFormat::Csv:
        lines.push_back(CsvField(entry.Value) + "," + CsvField(entry.Page));
        break;
      case TExportFormat::Text:
        lines.push_back(entry.Value + "\t" + entry.Page);
        break;
    }
  }
  return FinishExport(format, std::move(lines), page, Msg().HtmlEmails, "Emails");
}

void TSHEmail::Export(const std::string& fileName) const {
  WriteLines(fileName, Lines(fileName, "", true));
}

void TSHEmail::ExportSelection(const std::string& fileName, const std::string& filter) const {
  // Only an unfiltered selection passes true for the page flag, the same value Export passes.
  WriteLines(fileName, Lines(fileName, filter, filter.empty()));
}

bool TSHEmail::LoadFromXml(const TXuXmlElem& elem) {
  for (int i = 0; i < elem.Elems().Count(); ++i) {
    const TXuXmlProps& props = elem.Elems().Item(i).Props();
    const TXuXmlProp* value = props.Find("Value");
    const TXuXmlProp* page = props.Find("Page");
    // The first element missing either attribute ends the load with false. Entries added before it
    // stay.
    if (!value || !page) return false;
    // Add drops case-insensitive duplicates, so loading into a handler that already holds entries
    // merges the two.
    Add(value->Value, page->Value);
  }
  return true;
}

TXuXmlElem& TSHEmail::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& list = parent.Add("Emails");
  for (const TEmail& entry : entries_) {
    TXuXmlProps& props = list.Elems().Add("Email").Props();
    props.Add("Value", entry.Value);
    props.Add("Page", entry.Page);
  }
  return list;
}
