#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "popups/PopupWindow.h"

struct _XDisplay;

// The top-level windows of an X11 desktop, through a Display connection of the caller's own (one
// thread uses it). Windows that vanish while they are read are skipped: their errors are
// swallowed. A lost connection makes List and Close throw std::runtime_error.
class TX11Windows {
 public:
  // Connects to $DISPLAY; throws std::runtime_error when it cannot.
  TX11Windows();
  ~TX11Windows();
  TX11Windows(const TX11Windows&) = delete;
  TX11Windows& operator=(const TX11Windows&) = delete;

  // The windows the window manager lists (_NET_CLIENT_LIST), else the root's children, each
  // with the client window a reparenting manager put inside its frame. Only WM_CLASS is read of
  // a window whose class `wanted` refuses.
  std::vector<TPopupWindow> List(const std::function<bool(const std::string&)>& wanted);
  int ScreenWidth() const;
  int ScreenHeight() const;
  // Asks the window to close as its close button would (WM_DELETE_WINDOW); false when it is
  // gone or does not take that message. Never destroys it nor ends its program.
  bool Close(uint64_t id);
  // From now on the window's focus changes reach TakeFocused (it or a window inside it).
  void Watch(uint64_t id);
  // The watched windows that took the focus since the last call, and the windows that hold it
  // now (the focused window and its ancestors, the manager's active window). Focus that merely
  // follows the pointer is not counted.
  std::set<uint64_t> TakeFocused();

 private:
  unsigned long Intern(const char* name);
  void ThrowIfLost() const;
  // The client windows: the manager's list, else found from the root's children.
  std::vector<unsigned long> Clients();
  bool Read(unsigned long window, TPopupWindow& out,
            const std::function<bool(const std::string&)>& wanted);

  _XDisplay* display_ = nullptr;
  bool lost_ = false;  // set by Xlib's exit handler when the connection broke
};
