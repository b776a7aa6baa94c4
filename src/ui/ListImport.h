#pragma once

#include <string>

class TSucker;
class TXuXml;

// Adds the downloads named by a GetRight file, an XML document or a plain list of URLs; the
// format follows the file's extension. Each returns how many downloads it created; the caller
// kicks the schedulers afterwards.
class TListImport {
 public:
  // By the extension in upper case: .LST and .URL, .GRX, .XML, .NZB (its files to the news
  // list); other files are ignored. Throws std::system_error when the file cannot be read,
  // ENzbError for an NZB that cannot be used.
  static int Load(TSucker& sucker, const std::string& path);

  static int FromList(TSucker& sucker, const std::string& text);
  static int FromGrx(TSucker& sucker, const std::string& text);
  static int FromXml(TSucker& sucker, const TXuXml& doc);
};
