#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QProgressDialog;
class QWidget;

// The window of a long job that runs on the main thread ("Creating MHTML file"): it appears
// with the first step, follows the count and closes when the job is done. It is a form ("Opened
// Form TfoProgress"), titled with the job's message text.
class TProgressWindow {
 public:
  explicit TProgressWindow(QWidget* parent);
  ~TProgressWindow();

  void Show(const std::string& title, int64_t done, int64_t total);
  // Null while no job runs.
  QProgressDialog* Dialog() const { return dialog_.get(); }

 private:
  QWidget* parent_;
  std::unique_ptr<QProgressDialog> dialog_;
};
