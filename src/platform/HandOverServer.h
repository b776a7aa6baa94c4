#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/DeadlineIo.h"
#include "platform/MainLoop.h"

namespace platform {

// The running instance's end of the hand-over socket (see HandOverMessage.h). One thread
// accepts connections and serves them one at a time; the handlers run on the main thread.
// Only the holder of the single-instance lock may start one, since start() takes over the
// socket path from whoever left it behind.
class HandOverServer {
 public:
  // onCopyData gets the text up to its terminating zero and returns the reply
  // (kHandOverNotTaken, kHandOverTaken or kHandOverBlocked). ioTimeout bounds the reading of
  // one request, so that a silent client cannot hold up the others.
  HandOverServer(std::string socketPath, MainLoop& loop, std::function<void()> onShow,
                 std::function<int(const std::string& text)> onCopyData,
                 std::chrono::milliseconds ioTimeout = std::chrono::seconds(5));
  ~HandOverServer();
  HandOverServer(const HandOverServer&) = delete;
  HandOverServer& operator=(const HandOverServer&) = delete;

  // Told, on the main thread, the size of each request refused for its size.
  void setRefusalHandler(std::function<void(uint64_t size)> onRefused);
  // Gives, on the main thread, the banner filter list a Filters request is answered with (one
  // pattern a line). Without one the list is empty.
  void setFiltersHandler(std::function<std::string()> onFilters);
  // Gives, on the main thread, the text a MenuTitles request is answered with. Without one it
  // is empty.
  void setMenuTitlesHandler(std::function<std::string()> onMenuTitles);
  // Runs on the main thread for an Options request; true when the dialog could be opened.
  void setOptionsHandler(std::function<bool()> onOptions);
  // Runs on the main thread for a RemotePassword request; true when the password was taken.
  void setRemotePasswordHandler(std::function<bool(const std::string&)> onRemotePassword);

  // Listens and starts serving. Throws std::system_error when the socket cannot be set up.
  void start();
  // Stops serving and removes the socket file. A handler that has already started on the main
  // thread is waited for; one still queued is dropped and its client gets kHandOverNotTaken.
  // Not to be called from inside a handler.
  void stop();

 private:
  void acceptLoop(std::stop_token stop);
  void serve(int client, std::stop_token stop);
  int handle(char kind, const std::string& payload, std::stop_token stop);
  // The text `source` gives on the main thread, after its length.
  void sendText(int client, const std::function<std::string()>& source, std::stop_token stop,
                Deadline deadline);

  std::string socketPath_;
  MainLoop& loop_;
  std::function<void()> onShow_;
  std::function<int(const std::string&)> onCopyData_;
  std::function<void(uint64_t)> onRefused_;
  std::function<std::string()> onFilters_;
  std::function<std::string()> onMenuTitles_;
  std::function<bool()> onOptions_;
  std::function<bool(const std::string&)> onRemotePassword_;
  std::chrono::milliseconds ioTimeout_;
  int listenFd_ = -1;
  dev_t socketDevice_ = 0;
  ino_t socketInode_ = 0;
  std::mutex clientMutex_;
  int clientFd_ = -1;
  std::jthread thread_;
};

}  // namespace platform
