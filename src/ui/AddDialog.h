#pragma once

#include <QDialog>

#include <functional>

#include "capture/CaptureDialogs.h"
#include "ui/SForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Add Download": a captured URL with the name to save it as, its referer, login, priority and
// whether it starts at once. It stays above other windows and asks for attention until answered.
class TfoAddDownload : public TSFormOf<QDialog> {
 public:
  explicit TfoAddDownload(const TAddRequest& request, QWidget* parent = nullptr);

  // The answer given (Cancel until a button is pressed); `request` takes the fields on Ok.
  TAddAnswer Answer() const { return answer_; }
  void Apply(TAddRequest& request) const;

  // The file chooser: given the proposed path and its extension, the chosen path or empty.
  std::function<QString(const QString& proposed, const QString& extension)> ChooseFile;

  QLineEdit *Url, *Filename, *Referer, *Login, *Password;
  QComboBox* Priority;
  QCheckBox* AutoStart;
  QPushButton *Ok, *Cancel, *Ignore, *Browse;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Finish(TAddAnswer answer);
  TAddAnswer answer_ = TAddAnswer::Cancel;
};
