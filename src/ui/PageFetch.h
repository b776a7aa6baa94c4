#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class THttpClient;

// A web page fetched into memory for the explorer and the search, following at most
// kMaxRedirects redirections, and refused beyond kMaxPage bytes.
struct TPageFetch {
  static constexpr size_t kMaxPage = 8u << 20;
  static constexpr int kMaxRedirects = 5;

  // Called as bytes arrive: received so far, expected in all (-1 when unknown).
  using TProgress = std::function<void(int64_t received, int64_t expected)>;

  // The body; `finalUrl` gets the address the page came from. Throws ENetError/EHttpError.
  static std::string Get(THttpClient& client, const std::string& url, std::string& finalUrl,
                         const TProgress& progress = nullptr);
};

// The file links of an explorer's page: absolute, each once (letter case ignored), with a path
// after the host and a file name; "mailto:" links are left out.
struct TPageFile {
  std::string Url;
  std::string FileName;
};
std::vector<TPageFile> PageFiles(const std::string& page, const std::string& base);

// Whether a "/" follows the host of an absolute URL ("http://host/..." but not "http://host").
bool HasPathAfterHost(const std::string& url);
