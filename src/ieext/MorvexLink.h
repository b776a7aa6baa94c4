#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The hand-over socket of the Morvex running with one home, as the browser helper uses it. The
// frames are Morvex's: a kind byte, a 4-byte little-endian length, the payload.
class TMorvexLink {
 public:
  explicit TMorvexLink(std::string home);

  // Whether a Morvex accepts connections on the socket now.
  bool Answers() const;
  // Hands text over and returns Morvex's reply (0, 1 or 2), or nothing with the reason in
  // `error`. The reply may wait for the user's answer to a Morvex dialog.
  std::optional<int> HandOver(const std::string& text, std::string& error) const;
  // The banner filters, or nothing with the reason in `error`.
  std::optional<std::vector<std::string>> Filters(std::string& error) const;
  // The extension's menu titles in Morvex's language, as (key, title) pairs, or nothing with the
  // reason in `error`.
  std::optional<std::vector<std::pair<std::string, std::string>>> MenuTitles(
      std::string& error) const;

  // Longest text Morvex takes (its terminating zero excluded), and longest filter list (or
  // list of titles) read.
  static constexpr size_t kMaxText = 4 * 1024 * 1024 - 1;
  static constexpr size_t kMaxFilterList = 256 * 1024;

 private:
  // A connected socket, or -1 with the reason in `error`.
  int Connect(std::string& error) const;
  bool Send(int fd, char kind, const std::string& payload, std::string& error) const;
  // Morvex's length-prefixed answer to an empty request of that kind.
  std::optional<std::string> AskText(char kind, std::string& error) const;
  // Exactly size bytes within timeoutMs.
  bool Receive(int fd, void* reply, size_t size, int timeoutMs, std::string& error) const;

  std::string socketPath_;
};
