#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "news/SpoolFile.h"

class TSucker;
struct TPartMarker;

// Binary assembly over a spool file. The standalone side works on "local.spl": each fetched
// article is recorded with its part marker, and once every part of its binary is there the
// article files go to an extraction thread in part order (main thread). News projects share the
// search for a whole binary and the marking of its records.
class TBinaryAssembly {
 public:
  // subject: the article's subject; articleFile: where it was spooled (the other parts of its
  // binary lie beside it, named by their numbers).
  static void HandleBinaries(TSucker& sucker, const std::string& subject, int64_t article,
                             const std::string& url, const std::string& articleFile);
  // The fetched records of the binary `marker` names, in part order, once every part is there
  // (the earliest record of a part wins); empty while one is missing. A single article is the
  // first fetched record of its name or of `article`. Throws std::length_error for a binary of
  // more parts than extraction takes.
  static std::vector<TSpoolRecord*> FindWhole(std::vector<TSpoolRecord>& records,
                                              const TPartMarker& marker, int64_t article);
  // Marks the binary's records used: the parts found and every later fetched copy of one;
  // `rewrite` writes each changed record back.
  static void MarkUsed(std::vector<TSpoolRecord>& records, const std::vector<TSpoolRecord*>& parts,
                       const std::function<void(const TSpoolRecord&)>& rewrite);
};
