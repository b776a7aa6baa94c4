#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The file of one spooled article body, written from its start. One article is never written
// by two jobs at once: a path already open here is refused. Main thread; failures throw
// std::system_error naming the file.
class TSpoolArticleWriter {
 public:
  TSpoolArticleWriter() = default;
  ~TSpoolArticleWriter();
  TSpoolArticleWriter(const TSpoolArticleWriter&) = delete;
  TSpoolArticleWriter& operator=(const TSpoolArticleWriter&) = delete;

  // Creates the file and its directories, or empties it.
  void Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  void Append(std::string_view data);
  // Empties the file: a new attempt sends the body from its start.
  void Restart();
  int64_t Length() const { return length_; }
  // False when the system reported a failure of the last writes at closing.
  bool Close();

 private:
  int fd_ = -1;
  int64_t length_ = 0;
  std::string path_;
};
