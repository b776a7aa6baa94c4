#pragma once

#include <string>

#include "news/NzbFetch.h"

class TSucker;
class TSDNntp;

// NZB files as news downloads: each listed file becomes one record of the news list, saved in
// the download directory under a folder named after the NZB.
class TNzbImport {
 public:
  // A local file by its name, not a URL.
  static bool IsNzbName(const std::string& text);
  // Adds a record per file of the NZB at `path` (its copy stays in the spool for them) and
  // returns how many; throws ENzbError (one line) when it is not a usable NZB, adding nothing.
  static int Add(TSucker& sucker, const std::string& path);
  // Add for a file handed over or named at start: a refusal is told in one line (the log, a
  // hint and standard error) and answered false.
  static bool AddOrSay(TSucker& sucker, const std::string& path);
  // The record's file is whole: the NZB's copy goes once no other record of the list needs it.
  static void Finished(TSucker& sucker, const TSDNntp& record);
  // The servers of NntpHosts in order, with their Connections, and the news time-out and retries.
  static TNzbFetch::TSettings Settings(const TSucker& sucker);
};
