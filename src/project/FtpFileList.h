#pragma once

#include <string>
#include <vector>

struct TFileEntry;

// The file list of an FTP project written out, sorted by URL without regard to case: CSV, XML
// or the listing page (the FtpLister.html template), chosen by the name's extension.
// Throws std::invalid_argument for any other extension and std::runtime_error or
// std::system_error when the page cannot be built or the file written; nothing is written then.
void ExportFileList(const std::vector<TFileEntry>& entries, const std::string& fileName);

// Whether the name ends in .csv, .xml, .htm or .html (any case).
bool IsFileListFormat(const std::string& fileName);

// The rows of the listing page, one per line: each directory indented below its parent, files
// one step further in.
std::vector<std::string> ListingRows(std::vector<TFileEntry> entries);
// The URL with every byte outside the unreserved and path characters as "%XX".
std::string PercentEncodeUrl(const std::string& url);
