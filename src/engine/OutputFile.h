#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// The open output file of a download: written at offsets by the transfer threads, so parts
// that arrive out of order land in place. The main thread opens, resizes and closes it; those
// wait for the writes in flight, and a write never meets a closed or reused descriptor.
class TSOutputFile {
 public:
  TSOutputFile() = default;
  ~TSOutputFile();
  TSOutputFile(const TSOutputFile&) = delete;
  TSOutputFile& operator=(const TSOutputFile&) = delete;

  // Create: a new file, never an existing name. Resume: the existing file as it is. Replace:
  // the existing file, emptied.
  enum class TOpenMode { Create, Resume, Replace };
  // Opens `path` below the user's folder `base` for writing, never through a symbolic link
  // (platform::OpenBelow), and only a regular file. Throws std::system_error naming the path.
  void Open(const std::string& base, const std::string& path, TOpenMode mode);
  bool IsOpen() const { return fd_ >= 0; }
  // Closes the file for writing. Its data may still be on its way to the disk, so a save that
  // claims it flushes first: the descriptor is kept until a flush is over (Unflushed).
  void Close();
  // Closed, and no flush has been over since its last data. Drops the kept descriptor once one
  // is.
  bool Unflushed();
  // A descriptor of the closed file for a flush that sets `done` once over (the caller closes
  // it); -1 when none is kept.
  int DuplicateUnflushed(std::shared_ptr<std::atomic<bool>> done);
  // Any thread. False when the file is closed (nothing written); throws std::system_error.
  bool WriteAt(int64_t offset, std::string_view data);
  int64_t Length() const;
  // Reserves the whole size up front where the file system can, so parts never fragment
  // and a full disk shows at once. Throws std::system_error when the space is not there.
  void Preallocate(int64_t size);
  void Resize(int64_t size);
  // Sets the modification time from a date-time value (days since 1899-12-30).
  bool SetTime(double date);
  const std::string& Path() const { return path_; }
  // A second descriptor of the open file (the caller closes it), or -1.
  int Duplicate() const;
  // Changes with every opening and resize: what was known of the bytes before may not hold.
  uint64_t Opening() const { return openings_; }

 private:
  // ftruncate, without the gate: growing needs no writer to wait.
  void SetLength(int64_t size);

  // Held by each write, and to open, close and resize. One write at a time: the kernel takes
  // the file's lock for each write anyway, and threads that contend for it there spin.
  std::mutex gate_;
  int fd_ = -1;
  int unflushed_ = -1;
  std::shared_ptr<std::atomic<bool>> flushed_;  // of the newest flush of unflushed_
  std::string path_;
  uint64_t openings_ = 0;
};

// Sets a file's modification time by name; false on failure.
bool SetFileTime(const std::string& path, double date);
