#pragma once

#include <memory>
#include <string>
#include <vector>

#include "popups/ClassPopupThread.h"

class TSucker;

// The popup killer: closes the advertising popups of the watched browsers on an X11 desktop,
// with or without Morvex's window. Its thread runs while a browser flag is on and an X server
// shows the session's windows; under Wayland the browsers' native windows cannot be seen, so it
// stays off and says so once.
class TSPopup {
 public:
  explicit TSPopup(TSucker& sucker);
  ~TSPopup();
  TSPopup(const TSPopup&) = delete;
  TSPopup& operator=(const TSPopup&) = delete;

  // Follows the options: the flags (PopupExplorer, PopupNetscape, PopupOpera, PopupHeuristic) and
  // the title patterns (PopupTitles); the thread starts, takes them over or ends. A thread that
  // lost its display is started again only when one can be reached.
  void Apply();
  bool Running() const { return thread_ && !thread_->Ended(); }

  // Why windows cannot be watched here ("Wayland session found", "no X11 display"); empty when
  // they can.
  static std::string Unavailable();
  // The lower-cased title patterns of PopupTitles.
  std::vector<std::string> Patterns() const;
  // "Stop closing such windows": the heuristic goes off, or the title pattern leaves the list.
  void StopClosing(const TPopupRule& rule);

 private:
  // Counted, logged, and told with the offer to stop.
  void Closed(const TPopupWindow& window, const TPopupRule& rule);
  static std::string RuleName(const TPopupRule& rule);

  TSucker& sucker_;
  bool saidOff_ = false;
  std::unique_ptr<TSPopupThread> thread_;
};
