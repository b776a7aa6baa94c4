/*
 * Keeps an ordered list of unique URLs and exports it. Add trims each URL and takes its key from
 * UrlKey with one trailing "/" removed, recording the entry only when the key is new. keys_ guards
 * against duplicates, and values_ indexes the trimmed texts for Contains. Load and Save move the
 * list to and from "Link" elements with a "Value" property, and Lines formats the selected entries
 * for the export file's format.
 */
#include "project/LinkList.h"

#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "project/ExportText.h"
#include "project/UrlKey.h"

std::string TLinkList::KeyOf(const std::string& url) {
  std::string key = UrlKey(Trim(url));
  // Only one trailing "/" is removed, and only after UrlKey.
  if (key.ends_with('/')) key.pop_back();
  return key;
}

bool TLinkList::Add(const std::string& url) {
  std::string value = Trim(url);
  std::string key = KeyOf(value);
  if (!keys_.insert(key).second) return false;
  // values_ holds the trimmed form, so Contains matches only that exact text.
  values_.insert(value);
  entries_.push_back({std::move(value), std::move(key)});
  return true;
}

void TLinkList::Load(const TXuXmlElem& list) {
  for (int i = 0; i < list.Elems().Count(); ++i) {
    // Loaded links go through Add, so duplicates in the file are dropped.
    Add(list.Elems().Item(i).Props().ReadString("Value", ""));
  }
}

TXuXmlElem& TLinkList::Save(TXuXmlElems& parent, const std::string& listName) const {
  TXuXmlElem& list = parent.Add(listName);
  for (const TLinkEntry& entry : entries_) {
    list.Elems().Add("Link").Props().Add("Value", entry.Value);
  }
  return list;
}

std::vector<std::string> TLinkList::Lines(const std::string& fileName, const TSelected& selected,
                                          bool page, const std::string& title) const {
  TExportFormat format = ExportFormatOf(fileName);
  std::vector<std::string> lines;
  for (const TLinkEntry& entry : entries_) {
    if (!selected(entry)) continue;
    // The escaped value serves the HTML and XML forms; CSV applies its own quoting, and Text takes
    // the raw value.
    const std::string escaped = EscapeMarkup(entry.Value);
    switch (format) {
      case TExportFormat::Html:
        lines.push_back("<TR><TD><A HREF=\"" + escaped + "\" TARGET=_blank>" + escaped +
                        "</A></TD></TR>");
        break;
      case TExportFormat::Xml:
        lines.push_back(" <Link Value=\"" + escaped + "\"/>");
        break;
      case TExportFormat::Csv:
        lines.push_back(CsvField(entry.Value));
        break;
      case TExportFormat::Text:
        lines.push_back(entry.Value);
        break;
    }
  }
  return FinishExport(format, std::move(lines), page, title, "Links");
}

void TLinkList::Export(const std::string& fileName, const std::string& title) const {
  WriteLines(fileName, Lines(
                           fileName, [](const TLinkEntry&) { return true; }, true, title));
}

void TLinkList::ExportSelection(const std::string& fileName, const std::string& filter) const {
  // An empty filter selects nothing.
  auto selected = [&filter](const TLinkEntry& entry) {
    return !filter.empty() && entry.Value.find(filter) != std::string::npos;
  };
  WriteLines(fileName, Lines(fileName, selected, false, ""));
}
