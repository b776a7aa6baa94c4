/*
 * Writes an FTP project's file list as CSV, XML or an HTML listing page. Entries are first
 * stable-sorted by lower-cased URL, so each directory's contents follow it. ListingRows walks that
 * order while keeping the open directory path and an indent depth, and emits rows for directories
 * not yet shown, then one row per entry. ExportFileList builds every line in memory, putting the
 * rows and host into the template, and writes only at the end through WriteLines.
 */
#include "project/FtpFileList.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "history/DateText.h"
#include "platform/MorvexHome.h"
#include "project/ClassHFiles.h"
#include "project/ExportText.h"

namespace {

std::vector<TFileEntry> Sorted(std::vector<TFileEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const TFileEntry& a, const TFileEntry& b) {
    // Stable, so URLs that differ only in case keep their input order.
    return LowerCase(a.Url) < LowerCase(b.Url);
  });
  return entries;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::vector<std::string> CsvLines(const std::vector<TFileEntry>& entries) {
  std::vector<std::string> lines;
  for (const TFileEntry& entry : entries) {
    // The URL is always quoted, unlike CsvField, which quotes only when needed; date and size go
    // out bare.
    lines.push_back(Quoted(entry.Url) + "," + DateTimeToText(entry.Date) + "," +
                    std::to_string(entry.Size));
  }
  return lines;
}

std::vector<std::string> XmlLines(const std::vector<TFileEntry>& entries) {
  std::vector<std::string> lines{kXmlDeclaration, "<Files>"};
  for (const TFileEntry& entry : entries) {
    lines.push_back("<File Url=\"" + EscapeMarkup(entry.Url) + "\" Date=\"" +
                    EscapeMarkup(DateTimeToText(entry.Date)) + "\" Size=\"" +
                    std::to_string(entry.Size) + "\"/>");
  }
  lines.push_back("</Files>");
  return lines;
}

// "host/" and the path after it, from a URL without its scheme.
struct TSplitUrl {
  std::string Host;
  std::string Path;
};

TSplitUrl SplitListed(const std::string& url) {
  std::string rest = url;
  if (StartsWithNoCase(rest, "ftp://")) rest.erase(0, 6);
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return {rest, ""};
  return {rest.substr(0, slash + 1), rest.substr(slash + 1)};
}

std::string LinkStart(int depth, const std::string& link, const std::string& text) {
  // A negative depth is written as 0em.
  return "<TR><TD STYLE=\"PADDING-LEFT: " + std::to_string(std::max(depth, 0)) +
         "em;\"><A HREF=\"" + EscapeMarkup(PercentEncodeUrl(link)) + "\">" + EscapeMarkup(text);
}

std::string LastComponent(const std::string& path) {
  std::string text = path;
  if (text.ends_with('/')) text.pop_back();
  // "pub/dir/" gives "dir"; with no slash, npos + 1 wraps to 0 and the whole text is kept.
  return text.substr(text.rfind('/') + 1);
}

std::string ReadTemplate() {
  const std::string path = platform::MorvexHome::ResourcesDir() + "/FtpLister.html";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the listing page template " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string PercentEncodeUrl(const std::string& url) {
  static constexpr std::string_view kKept =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/:@!$&'()*+,;=";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : url) {
    // '%' is not kept, so an encoded URL is encoded again: "a b" becomes "a%20b", and "%20"
    // becomes "%2520".
    if (kKept.find(c) != std::string_view::npos) {
      encoded += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    encoded += '%';
    encoded += kHex[byte >> 4];
    encoded += kHex[byte & 15];
  }
  return encoded;
}

std::vector<std::string> ListingRows(std::vector<TFileEntry> entries) {
  std::vector<std::string> rows;
  std::string open;  // the directory path the rows are in
  int depth = 0;
  for (const TFileEntry& entry : Sorted(std::move(entries))) {
    const TSplitUrl split = SplitListed(entry.Url);
    const std::string& path = split.Path;
    std::string rest;
    // Each directory of `rest` not yet shown; `linked` gives it a row of its own.
    auto openDirectories = [&](size_t restStart, bool linked) {
      // A trailing '/' means the entry is itself a directory: it becomes the open one, and depth
      // steps in for the entries listed after it.
      if (rest.ends_with('/')) {
        open = path;
        rest.pop_back();
        ++depth;
      }
      // Each component before a slash gets a row and one more level of depth.
      for (size_t begin = 0, slash; (slash = rest.find('/', begin)) != std::string::npos;
           begin = slash + 1) {
        const std::string component = rest.substr(begin, slash - begin);
        if (linked) {
          // restStart + slash + 1 indexes path, since rest began at restStart within it.
          const std::string link = "ftp://" + split.Host + path.substr(0, restStart + slash + 1);
          rows.push_back(LinkStart(depth, link, component) +
                         "/</A></TD><TD CLASS=CDate ALIGN=CENTER>&nbsp;</TD>"
                         "<TD ALIGN=CENTER></TD></TR>");
        } else {
          rows.push_back("<TR><TD>" + EscapeMarkup(component) + "</TD></TR>");
        }
        ++depth;
      }
    };
    // Either nothing is open yet or the entry lies inside the open directory. For "pub/" then
    // "pub/a.txt", the directory row is indented 1em and the file row 2em.
    if (open.empty() || path.starts_with(open)) {
      rest = path.substr(open.size());
      const size_t restStart = open.size();
      if (rest.empty()) {
        // The entry's path equals the open directory, so no new rows are needed.
        open = path;
      } else {
        openDirectories(restStart, true);
      }
    } else {
      // Where the two paths part, their last characters not counted.
      const size_t limit = std::min(open.size() - 1, path.empty() ? 0 : path.size() - 1);
      size_t common = 0;
      while (common < limit && open[common] == path[common]) ++common;
      depth -=
          static_cast<int>(std::count(open.begin() + static_cast<long>(common), open.end(), '/'));
      open = path.substr(0, common);
      rest = path.substr(common);
      // Rows opened here carry only the escaped name, without link or date.
      openDirectories(common, false);
    }
    const std::string date = EscapeMarkup(DateTimeToText(entry.Date));
    // A directory entry sits at the current depth with its date; a file sits one step deeper with
    // its size.
    if (entry.Url.ends_with('/')) {
      rows.push_back(LinkStart(depth, entry.Url, LastComponent(path)) +
                     "/</A></TD><TD CLASS=CDate ALIGN=CENTER>" + date + "</TD>" +
                     "<TD ALIGN=CENTER></TD></TR>");
    } else {
      rows.push_back(LinkStart(depth + 1, entry.Url, LastComponent(path)) +
                     "</A></TD><TD CLASS=CDate ALIGN=CENTER>" + date + "</TD>" +
                     "<TD ALIGN=CENTER>" + EscapeMarkup(TSucker::FormatSize(entry.Size)) +
                     "</TD></TR>");
    }
  }
  return rows;
}

namespace {
std::string UpperExtension(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a directory, so "a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return {};
  return UpperCase(fileName.substr(dot));
}
}  // namespace

bool IsFileListFormat(const std::string& fileName) {
  const std::string extension = UpperExtension(fileName);
  return extension == ".CSV" || extension == ".XML" || extension == ".HTM" || extension == ".HTML";
}

void ExportFileList(const std::vector<TFileEntry>& entries, const std::string& fileName) {
  const std::string extension = UpperExtension(fileName);
  std::vector<std::string> lines;
  if (extension == ".CSV") {
    lines = CsvLines(Sorted(entries));
  } else if (extension == ".XML") {
    lines = XmlLines(Sorted(entries));
  } else if (extension == ".HTM" || extension == ".HTML") {
    std::string rows;
    // Rows are joined with CR LF between them.
    for (const std::string& row : ListingRows(entries)) rows += (rows.empty() ? "" : "\r\n") + row;
    std::string page = ReadTemplate();
    const size_t items = page.find("%items%");
    if (items == std::string::npos)
      throw std::runtime_error("the listing page template has no %items%");
    // Only the first %items% is replaced; 7 is its length.
    page.replace(items, 7, rows);
    const std::string host =
        entries.empty() ? std::string() : SplitListed(Sorted(entries).back().Url).Host;
    const size_t hostAt = page.find("%host%");
    // %host% is optional, and only its first occurrence is replaced.
    if (hostAt != std::string::npos) page.replace(hostAt, 6, EscapeMarkup(host));
    // A trailing line break is dropped because WriteLines ends the page with CR LF.
    if (page.ends_with("\r\n"))
      page.resize(page.size() - 2);
    else if (page.ends_with('\n'))
      page.pop_back();
    lines = {page};
  } else {
    // Thrown before WriteLines, so no file is written.
    throw std::invalid_argument(fileName + ": export formats are .csv, .xml, .htm and .html");
  }
  WriteLines(fileName, lines);
}
