#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/ProjectEndBox.h"

class TSDownload;
class TSProject;
class TSHistoryItem;

// The controller's notification hooks, each with one subscriber (the main window).
struct TSuckerHooks {
  std::function<void(TSDownload&)> OnDownloadChanged;
  std::function<void(TSDownload&)> OnDownloadRemoved;
  std::function<void(TSProject&)> OnProjectChanged;
  std::function<void(TSProject&)> OnProjectRemoved;
  std::function<void(TSHistoryItem&)> OnHistoryAdded;
  std::function<void(TSHistoryItem&)> OnHistoryRemoved;
  std::function<void(const std::string&)> OnHint;
  std::function<void()> OnSpeedChanged;
  std::function<void()> OnBeforeSave;
  std::function<void()> OnOptionsChanged;
  // A file decoded from news articles; incomplete: why it is not whole, empty when it is.
  std::function<void(const std::string& path, int64_t size, const std::string& incomplete)>
      OnBinaryDecoded;
};

// What the desktop shows on the controller's behalf; headless mode leaves these empty.
struct TSuckerOutputs {
  std::function<void(const std::string& title, const std::string& text, int ms)> ShowBalloon;
  std::function<void(const std::string& title, const std::string& text)> ShowHintWindow;
  // A notice that offers one action (a button captioned `action`, running `act`).
  std::function<void(const std::string& title, const std::string& text, const std::string& action,
                     std::function<void()> act)>
      ShowNotice;
  std::function<void(const std::string& path)> PlaySoundFile;
  std::function<void(bool on)> SetTrayIcon;
  std::function<void()> Minimize;
  // Brings the window back from the tray or the task bar (AutoRestore after a capture).
  std::function<void()> Restore;
  // Opens a file or folder with the desktop's default handler; when empty, xdg-open does.
  std::function<bool(const std::string& path)> OpenFile;
  // Modal: what to do now that a project ended; the checked boxes are acted on once confirmed.
  std::function<void(const std::string& projectName, TProjectEndBoxes& boxes)> AskProjectEnd;
  // How far a long job of the main thread is (`done` of `total`); done == total closes it.
  std::function<void(const std::string& title, int64_t done, int64_t total)> ShowProgress;
};
