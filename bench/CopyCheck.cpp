// morvex-copy-check DIR HOST:PORT: checks a site saved under DIR as the tests do; prints how
// many links of its pages and style sheets still name the server, then how many other local
// links lead to no file of the copy.
#include <cstdio>
#include <exception>
#include <string>

#include "support/LocalCopy.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: morvex-copy-check DIR HOST:PORT\n");
    return 2;
  }
  try {
    const std::string server = argv[2];
    size_t naming = 0;
    size_t other = 0;
    // Each entry is "file: link"; the file's own path may name the server (wget's folder).
    for (const std::string& entry : BrokenLocalLinks(argv[1], server)) {
      const std::string link = entry.substr(entry.find(": ") + 2);
      (link.find(server) != std::string::npos ? naming : other) += 1;
    }
    std::printf("%zu %zu\n", naming, other);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex-copy-check: %s\n", e.what());
    return 1;
  }
  return 0;
}
