#pragma once

#include <QRadioButton>

#include <memory>
#include <string>
#include <vector>

#include "ui/NewJobWizard.h"
#include "ui/WindowFixture.h"

// The main window's fixture with New Job wizards.
class NewJobFixture : public WindowFixture {
 protected:
  // A wizard whose warnings and file chooser the test answers.
  std::unique_ptr<TfoNewJob> Wizard(const QString& clipboard = {}) {
    auto wizard = std::make_unique<TfoNewJob>(*sucker, clipboard, window.get());
    wizard->Warn = [this](const QString& text) { warned.push_back(text.toStdString()); };
    wizard->ChooseProjectFile = [this](const QString& proposed) {
      proposedFiles.push_back(proposed.toStdString());
      return projectFile;
    };
    return wizard;
  }
  // Walks from the first page to `page` of the job, with the defaults.
  static void GoTo(TfoNewJob& wizard, QRadioButton* job, TfoNewJob::TPage page) {
    job->setChecked(true);
    for (int steps = 0; wizard.Page() != page && steps < 10; ++steps) wizard.GoNext();
    ASSERT_EQ(wizard.Page(), page);
  }

  std::vector<std::string> warned;
  std::vector<std::string> proposedFiles;
  QString projectFile;
};
