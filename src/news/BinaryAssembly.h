#pragma once

#include <cstdint>
#include <string>

class TSucker;

// The standalone side of binary assembly over "local.spl": each fetched article is recorded
// with its part marker, and once every part of its binary is there the article files go to an
// extraction thread in part order (main thread).
class TBinaryAssembly {
 public:
  // subject: the article's subject; articleFile: where it was spooled (the other parts of its
  // binary lie beside it, named by their numbers).
  static void HandleBinaries(TSucker& sucker, const std::string& subject, int64_t article,
                             const std::string& url, const std::string& articleFile);
};
