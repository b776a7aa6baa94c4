#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

// A small web site for project runs: pages in both letter cases, style sheets with url() and
// @import, srcset, a style attribute, a mail link, a link to another host.
const std::vector<std::pair<std::string, std::string>>& ProjectSiteFiles();
// Writes the site into `dir` (created when missing).
void WriteProjectSite(const std::string& dir);
// A documentation site as Sphinx builds it, to be served at the server's root: relative links
// only ("../", "./", a directory's index), pages in two folders and a jQuery-like script whose
// strings hold "/" and a bare "//". Returns each file's path under the root and its text.
const std::vector<std::pair<std::string, std::string>>& DocsSiteFiles();
// A larger site under `dir` for crawls, served at `prefix` (a server path such as "/files/gen")
// from `origin` ("http://host:port"): sections of pages linking each other by relative, root
// and absolute links with fragments, a query and a parent-directory step; srcset, style
// attributes and elements; style sheets with url() and @import; images and a font. Returns the
// paths of its files under `dir`.
std::vector<std::string> WriteGeneratedSite(const std::string& dir, const std::string& origin,
                                            const std::string& prefix, int sections, int pages);
// A web project file whose start point is `start` (staying on its site), saving under
// `savePath`; `extra` goes into the Project element (limits such as "<MaxFiles>3</MaxFiles>").
std::string WebProjectFile(const std::string& start, const std::string& savePath,
                           const std::string& extra = "");
// A news project file following `group` on the server entry of Id 1 and collecting e-mail
// addresses; `savePath` as given.
std::string NewsProjectFile(const std::string& group, const std::string& savePath, bool cyclic);
// The addresses the e-mail collector of a project file holds.
std::set<std::string> ProjectEmails(const std::string& projectFile);
// An FTP project file listing `start` down to `level` (-1: no limit), keeping a local copy under
// `savePath` unless `saveFiles` is off; `extra` as above.
std::string FtpProjectFile(const std::string& start, const std::string& savePath, int level = -1,
                           bool saveFiles = true, const std::string& extra = "");
