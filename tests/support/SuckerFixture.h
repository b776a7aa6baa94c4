#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ClassSucker.h"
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

  TempDir home;
  platform::PlainMainLoop loop;
  std::unique_ptr<TSucker> sucker;
};
