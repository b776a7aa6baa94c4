// The line machine over whole article files: the input is split into articles at "\x01\x02";
// outputs go to a scratch directory and are removed after each run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "news/BinaryLineMachine.h"

namespace {

// Test double for the line machine's output side. Every file lives in one per-process scratch
// directory and is named by a running counter rather than by the requested name.
class TScratchHost : public TBinaryHost {
 public:
  TScratchHost() {
    // Including the process id keeps fuzzing processes that run in parallel out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() / ("binary-lines-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  std::string OpenOutput(const std::string& name) override {
    // An empty name or one holding '/' traps, so the fuzzer reports any name that could leave a
    // folder.
    if (name.empty() || name.find('/') != std::string::npos) __builtin_trap();
    const std::string path = dir_ / std::to_string(count_++);
    std::ofstream(path).close();
    return path;
  }
  // Each finished output is deleted at once, which keeps the scratch directory small during a run.
  void Finished(TBinaryResult& result) override { std::filesystem::remove(result.Path); }
  // Called at the start of each input. It empties the directory and restarts the counter at 0, so
  // names repeat across inputs.
  void Reset() {
    count_ = 0;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }

 private:
  std::filesystem::path dir_;
  int count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static: created once per process and reused by every input.
  static TScratchHost host;
  host.Reset();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  TBinaryLineMachine machine(host);
  int part = 0;
  // The condition uses `<=`, so empty input still gives one empty article, and a trailing
  // separator gives a last empty one. Example: "a\x01\x02-" gives Article("a"), then
  // MissingArticle(2, 3).
  for (size_t at = 0; at <= input.size();) {
    const size_t end = std::min(input.find("\x01\x02", at), input.size());
    ++part;
    if (end - at == 1 && input[at] == '-') {
      machine.MissingArticle(part, part + 1);
    } else {
      machine.Article(input.substr(at, end - at));
    }
    // When no separator remains, `end` is the input size and `at` goes past it, which ends the
    // loop.
    at = end + 2;
  }
  machine.End();
  return 0;
}
