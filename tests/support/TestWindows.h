#pragma once

#include <map>
#include <set>
#include <string>

struct _XDisplay;

// Windows on an X display made as a browser or another program would make them, for the popup
// killer's tests: each has a WM_CLASS, a title, a size and place and the hints asked for. The
// messages they get are collected by Poll().
class TestWindows {
 public:
  struct Spec {
    std::string Class;
    std::string Title;
    int Left = 0;
    int Top = 0;
    int Width = 800;
    int Height = 600;
    bool OverrideRedirect = false;
    bool Transient = false;      // transient for a window of its own class
    std::string Type;            // "_NET_WM_WINDOW_TYPE_DIALOG" ...; empty: none
    bool AcceptsDelete = true;   // lists WM_DELETE_WINDOW in WM_PROTOCOLS
    bool CloseWhenAsked = true;  // destroys itself on WM_DELETE_WINDOW, as browsers do
    bool TakesFocus = true;      // WM_HINTS input: a window manager focuses it when it appears
  };

  // Connects to `display` (":N").
  explicit TestWindows(const std::string& display);
  ~TestWindows();
  TestWindows(const TestWindows&) = delete;
  TestWindows& operator=(const TestWindows&) = delete;

  // Creates and maps the window; `name` names it in Asked().
  void Create(const std::string& name, const Spec& spec);
  // Asks the window manager to minimise the window; true once it is (else asks again).
  bool Minimise(const std::string& name);
  // Gives the window the keyboard focus, as a click or the window manager would.
  void Focus(const std::string& name);
  // Handles what arrived: WM_DELETE_WINDOW messages are counted (and obeyed by the windows
  // made to close).
  void Poll();
  // How many times the window was asked to close.
  int Asked(const std::string& name) const;
  // Names of the windows asked at least once.
  std::set<std::string> AskedNames() const;
  // A window manager runs (_NET_SUPPORTING_WM_CHECK on the root).
  bool ManagerRuns();
  // The window manager has taken the window in (WM_STATE on it); else asks again to show it: a
  // manager that is still starting drops requests.
  bool Managed(const std::string& name);

 private:
  _XDisplay* display_ = nullptr;
  std::map<std::string, unsigned long> windows_;
  std::map<std::string, Spec> specs_;
  std::map<std::string, int> asked_;
};
