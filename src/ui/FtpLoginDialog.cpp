#include "ui/FtpLoginDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfoFtpLogin::TfoFtpLogin(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("foFtpLogin"));
  setWindowTitle(QStringLiteral("FTP Login"));
  Address = new QLineEdit(this);
  Login = new QLineEdit(this);
  Password = new QLineEdit(this);
  Password->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Address"), Address);
  form->addRow(QStringLiteral("Login"), Login);
  form->addRow(QStringLiteral("Password"), Password);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void TfoFtpLogin::accept() {
  const QString address = Address->text();
  if (!address.contains(QStringLiteral("ftp")) && address.size() < 4) {
    QApplication::beep();
    Address->setFocus();
    return;
  }
  QDialog::accept();
}
