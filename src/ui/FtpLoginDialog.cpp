/*
 * Builds the FTP login form. OK will not close it while the address is too short to use, and
 * Cancel closes it as it is.
 */
#include "ui/FtpLoginDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Named.h"

TfoFtpLogin::TfoFtpLogin(QWidget* parent)
    : TSFormOf("TfoFtpLogin", QStringLiteral("foFtpLogin"), parent) {
  setWindowTitle(QStringLiteral("FTP Login"));
  Address = new QLineEdit(this);
  Login = new QLineEdit(this);
  Password = new QLineEdit(this);
  // The password is masked while it is typed.
  Password->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout;
  form->addRow(Named(new QLabel(QStringLiteral("Address"), this), "lbAddress"), Address);
  form->addRow(Named(new QLabel(QStringLiteral("Login"), this), "lbLogin"), Login);
  form->addRow(Named(new QLabel(QStringLiteral("Password"), this), "lbPassword"), Password);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole)
      ->setObjectName(QStringLiteral("btOk"));
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("btCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  TranslateForm();
}

void TfoFtpLogin::accept() {
  const QString address = Address->text();
  // The address is refused only when it lacks "ftp" and has fewer than 4 characters, so "a.b"
  // beeps but "ftp" passes. On refusal the dialog stays open with focus on the address.
  if (!address.contains(QStringLiteral("ftp")) && address.size() < 4) {
    QApplication::beep();
    Address->setFocus();
    return;
  }
  QDialog::accept();
}
