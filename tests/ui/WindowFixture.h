#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ClassSucker.h"
#include "support/TempDir.h"
#include "ui/DownloadList.h"
#include "ui/FormMain.h"
#include "ui/QtMainLoop.h"

// A started controller on a fresh home, on the Qt main loop, with its main window. The
// schedulers start nothing unless a test's options allow it, and the window's questions are
// answered by the test.
class WindowFixture : public ::testing::Test {
 protected:
  // `body` goes into the options file before the start.
  void Open(const std::string& body =
                "<MaxWebFiles>0</MaxWebFiles>\r\n"
                "<MaxFtpFiles>0</MaxFtpFiles>\r\n"
                "<MaxNntpFiles>0</MaxNntpFiles>\r\n") {
    WriteFileText(home.file("options.xml"),
                  "<?xml version=\"1.0\"?>\r\n<Options Version=\"1.0\">\r\n <DownloadDir>" +
                      DownloadDir() + "</DownloadDir>\r\n" + body + "</Options>\r\n");
    sucker = std::make_unique<TSucker>(home.path(), loop, nullptr);
    ASSERT_TRUE(sucker->Start());
    OpenWindow();
  }

  void OpenWindow() {
    window = std::make_unique<TfoMain>(*sucker);
    TPrompts& prompts = window->Prompts;
    prompts.Confirm = [this](const QString&, const QString& text) {
      asked.push_back(text.toStdString());
      return answer;
    };
    prompts.ConfirmWithBox = [this](const QString&, const QString& text, const QString& box,
                                    bool ticked) -> std::optional<bool> {
      asked.push_back(text.toStdString());
      boxes.push_back({box.toStdString(), ticked});
      if (!answer) return std::nullopt;
      return tick.value_or(ticked);
    };
    prompts.AskText = [this](const QString&, const QString&) { return typed; };
    prompts.Inform = [this](const QString& text) { informed.push_back(text.toStdString()); };
    prompts.ChooseFile = [this](bool, const QStringList&, const QString&) { return chosen; };
    prompts.AskReopen = [this](const QString& file) {
      reopenAsked.push_back(file.toStdString());
      return reopen;
    };
  }

  std::string DownloadDir() const { return home.path() + "/down/"; }

  // Selects exactly these downloads' rows in their list and shows that list.
  void Select(const std::vector<TSDownload*>& downloads) {
    for (TSDownload* d : downloads) {
      TDownloadList& list = window->ListOf(*d);
      window->ShowPage(&list);
      list.clearSelection();
    }
    for (TSDownload* d : downloads) window->ListOf(*d).Row(d->Id)->setSelected(true);
  }

  TempDir home;
  ui::QtMainLoop loop;
  std::unique_ptr<TSucker> sucker;
  std::unique_ptr<TfoMain> window;

  // The questions asked, the answer they all get, and the messages shown.
  std::vector<std::string> asked;
  bool answer = true;
  // The check boxes of the questions that had one (text, ticked at first), and the state the
  // user leaves them in (nothing: as shown).
  std::vector<std::pair<std::string, bool>> boxes;
  std::optional<bool> tick;
  std::vector<std::string> informed;
  std::optional<QString> typed;
  QString chosen;
  // The project files the reopen dialog was shown for, and what it answers.
  std::vector<std::string> reopenAsked;
  std::optional<TReopenChoice> reopen = TReopenChoice{};
};
