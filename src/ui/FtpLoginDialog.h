#pragma once

#include <QDialog>

#include "ui/SForm.h"

class QLineEdit;

// "FTP Login": an address with the login and password to use there. Takes any address that
// holds "ftp" or has at least 4 characters.
class TfoFtpLogin : public TSFormOf<QDialog> {
 public:
  explicit TfoFtpLogin(QWidget* parent);
  QLineEdit *Address, *Login, *Password;
  void accept() override;
};
