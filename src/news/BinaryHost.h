#pragma once

#include <cstdint>
#include <string>

// One file an extraction wrote.
struct TBinaryResult {
  std::string Path;
  std::string Name;  // as the post named it, cleaned
  int64_t Size = 0;
  // Why the file is not whole ("part 2 of 3 missing"); empty when it is.
  std::string Incomplete;
};

// What an extraction asks of the main thread.
class TBinaryHost {
 public:
  virtual ~TBinaryHost() = default;
  // Chooses the output for a cleaned name and creates it empty; throws when it cannot.
  virtual std::string OpenOutput(const std::string& name) = 0;
  // The file is closed: an incomplete one is renamed (its Path updated) and both are recorded.
  virtual void Finished(TBinaryResult& result) = 0;
};
