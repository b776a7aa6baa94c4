#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/ClassSucker.h"
#include "engine/ClassDownThread.h"
#include "history/ClassHistory.h"
#include "history/ClassHistoryItem.h"
#include "platform/PlainMainLoop.h"
#include "support/TempDir.h"

// A controller on a fresh home whose download directory is inside the test's temp dir.
class SuckerFixture : public ::testing::Test {
 protected:
  SuckerFixture();
  // Loads an options document whose root holds `body` (plus the download directory).
  void LoadOptions(const std::string& body);
  std::string Log() const { return ReadFileText(home.file("morvex.log")); }
  std::string DownloadDir() const { return home.path() + "/down/"; }
  // Adds the URL, starts it and runs the loop until every download of its list has ended
  // (what a directory or a redirect added included) and no transfer thread is left; the
  // added record's final status (done once it has left the list), its reason in `error`.
  // prepare may change the record before it starts.
  uint8_t Download(const std::string& url,
                   const std::function<void(TSDownload&)>& prepare = nullptr);
  // The local file of the newest history entry.
  std::string LastFile() const;

  std::string error;

  TempDir home;
  platform::PlainMainLoop loop;
  std::unique_ptr<TSucker> sucker;
};
