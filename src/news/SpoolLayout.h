#pragma once

#include <cstdint>
#include <string>

// Where spooled articles lie. Article numbers count per group and per server, and two projects
// may fetch one article: each article file is named by project, server, group and number, so
// different articles never share a file.
class TSpoolLayout {
 public:
  // spoolDir + "<owner>/<server id>/<group>/<number>" (owner "0" for standalone jobs, a news
  // project's own name otherwise); each name is made one safe path segment.
  static std::string ArticlePath(const std::string& spoolDir, const std::string& owner,
                                 const std::string& serverId, const std::string& group,
                                 int64_t number);
  // The spool file of the standalone jobs, beside their articles.
  static std::string LocalSpool(const std::string& spoolDir);
  // A name from a URL or the options as one directory entry: no "/", no control characters,
  // never "." or ".."; a long one is cut and told apart by its digest.
  static std::string Segment(const std::string& name);
};
