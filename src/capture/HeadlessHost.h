#pragma once

#include <functional>
#include <memory>
#include <string>

class TSucker;
class TSCapture;
namespace platform {
class HandOverServer;
}

// Receives what other instances and the browser helper hand over, and lets the capture rules
// decide. Without a display it stands in for the main window and subscribes to nothing; the
// window gives it its own handlers.
class THeadlessHost {
 public:
  struct THandlers {
    // Another instance asked to be shown; without a handler the request is only logged.
    std::function<void()> Show;
    // A handed-over http(s) or ftp URL or NZB file was taken: the window shows the list it
    // went to.
    std::function<void(const std::string& url)> Taken;
    // A project file was handed over: the window asks how to reopen it; without a handler it
    // is reopened as Terminate Capture, started.
    std::function<void(const std::string& path)> OpenProject;
    // Another instance asked for the options dialog; without a handler it is refused.
    std::function<void()> Options;
  };

  THeadlessHost(TSucker& sucker, TSCapture& capture, THandlers handlers = {});
  ~THeadlessHost();
  void Start();
  void Stop();
  // The hand-over receiver: answers 0 (not taken), 1 (taken) or 2 (blocked). A project file
  // is reopened and answered 0.
  int Receive(const std::string& text);

 private:
  TSucker& sucker_;
  TSCapture& capture_;
  THandlers handlers_;
  std::unique_ptr<platform::HandOverServer> server_;
};
