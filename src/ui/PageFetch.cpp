/*
 * Downloads a page into a string through THttpClient, counting redirections and the received size.
 * It also extracts the distinct file links of a parsed page, resolved against a base address.
 */
#include "ui/PageFetch.h"

#include <unordered_set>

#include "core/StrUtils.h"
#include "engine/ClassUtils.h"
#include "net/HttpClient.h"
#include "net/NetError.h"
#include "project/HtmlParser.h"

std::string TPageFetch::Get(THttpClient& client, const std::string& url, std::string& finalUrl,
                            const TProgress& progress) {
  finalUrl = url;
  int redirects = 0;
  client.FollowRedirects = true;
  // finalUrl follows each redirection; with kMaxRedirects at 5, the sixth throws.
  client.OnRedirect = [&](const std::string& location) {
    if (++redirects > kMaxRedirects) {
      throw ENetError("more than " + std::to_string(kMaxRedirects) + " redirections");
    }
    finalUrl = location;
  };
  std::string body;
  client.Get(url, [&](const char* data, size_t size) {
    // Checked before appending, so the body never exceeds kMaxPage; kMaxPage >> 20 gives the limit
    // in MiB for the message.
    if (body.size() + size > kMaxPage) {
      throw ENetError("page larger than " + std::to_string(kMaxPage >> 20) + " MiB");
    }
    body.append(data, size);
    if (progress) progress(static_cast<int64_t>(body.size()), client.ContentLength());
  });
  return body;
}

bool HasPathAfterHost(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const size_t slash = url.rfind('/');
  return slash != std::string::npos && slash > scheme + 2;
}

std::vector<TPageFile> PageFiles(const std::string& page, const std::string& base) {
  THtmlParser parser;
  parser.Mode = THtmlParser::TMode::Page;
  std::vector<TPageFile> files;
  if (!parser.Parse(page)) return files;
  std::unordered_set<std::string> seen;
  for (const std::string& link : parser.Links(false)) {
    const std::string url = TSUtils::CombineUrl(base, link);
    if (url.empty() || !HasPathAfterHost(url) || !seen.insert(LowerCase(url)).second) continue;
    const std::string name = TSUtils::UrlFileName(url);
    if (!name.empty()) files.push_back({url, name});
  }
  return files;
}
