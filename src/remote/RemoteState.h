#pragma once

#include <map>
#include <stop_token>

#include "remote/PageTemplate.h"

class TSucker;
namespace platform {
class MainLoop;
}

namespace remote {

// The live values of one page, read on a connection thread: what belongs to the program's
// state is read on the main thread, one call per value or table; each value is read once per
// page, so rows repeating a counter cost one call.
class TRemoteState : public TTemplateData {
 public:
  TRemoteState(TSucker& sucker, platform::MainLoop& loop, std::stop_token stop);

  // Every plain value's name.
  static constexpr const char* kValueNames[] = {
      "PROJCOUNT", "HTTPCOUNT",      "FTPCOUNT",      "NNTPCOUNT",      "SPEED",
      "COUNTER",   "HTTP_LIMIT_VAL", "FTP_LIMIT_VAL", "NNTP_LIMIT_VAL", "DOWNLOAD_DIR",
      "DATETIME",  "MEM_USAGE",      "MEM_FREE"};

  std::optional<std::string> Value(const std::string& name) override;
  std::vector<TRowList> Table(const std::string& name, int64_t maxCount) override;

  // The value on the main thread.
  static std::optional<std::string> MainThreadValue(TSucker& sucker, const std::string& name);

 private:
  TSucker& sucker_;
  platform::MainLoop& loop_;
  std::stop_token stop_;
  std::map<std::string, std::optional<std::string>> cache_;
};

}  // namespace remote
