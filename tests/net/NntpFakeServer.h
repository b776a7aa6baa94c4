#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/FakeServer.h"

// A scripted news server for replies real servers never give. It greets, then answers each
// command line with what the script returns: lines with their CR LF, then kDrop to end the
// connection, or kStall alone to answer nothing until the client goes. "QUIT"/"Quit" end it.
class NntpFakeServer {
 public:
  using Script = std::function<std::string(const std::string& command)>;
  static constexpr const char* kDrop = "<drop>";
  static constexpr const char* kStall = "<stall>";

  NntpFakeServer(std::string greeting, Script script)
      : greeting_(std::move(greeting)),
        script_(std::move(script)),
        server_([this](FakeConnection& c) { Serve(c); }) {}

  int Port() const { return server_.Port(); }
  int Accepted() const { return server_.Accepted(); }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> guard(lock_);
    return commands_;
  }

 private:
  void Serve(FakeConnection& client) {
    if (!client.Send(greeting_)) return;
    std::string line;
    while (client.ReadLine(line)) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        commands_.push_back(line);
      }
      if (line == "QUIT" || line == "Quit") return;
      std::string reply = script_(line);
      if (reply == kStall) {
        client.WaitForClose();
        return;
      }
      const bool drop = reply.ends_with(kDrop);
      if (drop) reply.resize(reply.size() - std::string(kDrop).size());
      if (!client.Send(reply) || drop) return;
    }
  }

  std::string greeting_;
  Script script_;
  std::mutex lock_;
  std::vector<std::string> commands_;
  FakeServer server_;  // last: its threads stop before the rest goes
};
