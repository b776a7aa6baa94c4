#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// Replaces a file's content so that a crash at any moment leaves either the old or the new
// content: the bytes go to a temporary file beside it, then are renamed over it. With
// `durable` the bytes and the rename are flushed to disk first, so a power cut cannot bring
// back an older or empty file either; that flush waits for every pending write of the file
// system, which is slow while downloads stream data.
// The file gets `mode` (0600 for files holding passwords).
// Throws std::system_error naming the path on failure (the old file is then untouched).
// Files of the Morvex home: options hold the logins of downloads, proxies and mail accounts.
inline constexpr mode_t kPrivateFileMode = 0600;

void WriteFileAtomic(const std::string& path, std::string_view data, bool durable = true,
                     mode_t mode = 0644);

// The same for a file written piece by piece: `path` is replaced only by Commit; a writer
// destroyed before (an error on the way) leaves no trace. Throws as above.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path, mode_t mode = 0644);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(std::string_view data);
  void Commit(bool durable);

 private:
  [[noreturn]] void Abandon(const char* what);

  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

}  // namespace platform
