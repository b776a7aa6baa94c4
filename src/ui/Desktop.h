#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class TSucker;
namespace platform {
class MainLoop;
}

namespace ui {

class QtMainLoop;

// A desktop session: Qt's application object and the main loop on its event loop. It exists
// before the controller, which needs the loop, and outlives it.
class TDesktop {
 public:
  TDesktop(int& argc, char** argv);
  ~TDesktop();
  TDesktop(const TDesktop&) = delete;
  TDesktop& operator=(const TDesktop&) = delete;

  platform::MainLoop& Loop();

  // Opens the main window of a started controller, serves hand-overs (the first of `args` is
  // handed over at once), opens the options dialog when asked, and runs until the Exit command,
  // which SIGINT and SIGTERM give too.
  int Run(TSucker& sucker, const std::vector<std::string>& args, bool options);

  // The version of the Qt library loaded, for --version.
  static std::string QtVersion();

  // A message box, for what ends the program before the window opens.
  static void ShowError(const std::string& text);

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QtMainLoop> loop_;
};

}  // namespace ui
