#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "popups/PopupWindow.h"

// The popup killer's thread: twice a second it lists the desktop's windows through a display
// connection of its own and asks each popup to close. A window the user has worked with (it had
// the focus at any time since the thread first saw it) is never closed: the user's own small
// windows look like popups. A popup counts once: one still there is asked again at most every
// kAskAgain, and never reported twice. The flags and patterns are its own copies, replaced whole
// by the main thread.
class TSPopupThread {
 public:
  static constexpr std::chrono::milliseconds kPass{500};
  static constexpr std::chrono::seconds kAskAgain{5};

  // Runs on the main thread for each popup closed the first time.
  using TOnClosed = std::function<void(const TPopupWindow& window, const TPopupRule& rule)>;
  // Runs on the main thread when the thread ends on its own, with the reason.
  using TOnEnded = std::function<void(const std::string& reason)>;

  TSPopupThread(TPopupFlags flags, std::vector<std::string> patterns, TOnClosed onClosed,
                TOnEnded onEnded);
  ~TSPopupThread();
  TSPopupThread(const TSPopupThread&) = delete;
  TSPopupThread& operator=(const TSPopupThread&) = delete;

  void SetFlags(const TPopupFlags& flags);
  // Lower-cased patterns.
  void SetPatterns(std::vector<std::string> patterns);
  // The thread ended on its own (the display could not be opened or went away).
  bool Ended() const { return ended_; }

 private:
  void Run(std::stop_token stop);

  std::mutex lock_;  // guards flags_ and patterns_
  std::condition_variable_any wake_;
  TPopupFlags flags_;
  std::vector<std::string> patterns_;
  TOnClosed onClosed_;
  TOnEnded onEnded_;
  std::atomic<bool> ended_ = false;
  // Windows asked to close, and when they were asked last.
  std::map<uint64_t, std::chrono::steady_clock::time_point> asked_;
  // Windows seen at an earlier pass, and those that had the focus since.
  std::set<uint64_t> seen_;
  std::set<uint64_t> touched_;
  std::jthread thread_;
};
