#pragma once

#include <string>
#include <vector>

// The links of the pages and style sheets saved under `root` that do not lead to a file of the
// copy, each as "file: link": a link still naming `server` ("host:port"), a link from the root
// of a host ("/x"), or a relative link naming no file. Links to other hosts are left alone.
std::vector<std::string> BrokenLocalLinks(const std::string& root, const std::string& server);

struct MimeMessage;
// The same for an MHTML file: each link of a page or style sheet part, resolved against the
// part's Content-Location, must name another part's location; links naming `server` that
// stayed absolute count as broken too.
std::vector<std::string> BrokenMhtmlLinks(const MimeMessage& message, const std::string& server);
