/*
 * Builds the notice as a parentless window: a word-wrapped label, then a row with the action
 * button and "&Ok". The action callback is moved into the button's handler, which runs it and then
 * closes the notice.
 */
#include "ui/NoticeWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Named.h"

TfoNotice::TfoNotice(const QString& title, const QString& text, const QString& action,
                     std::function<void()> act)
    : TSFormOf("TfoNotice", QStringLiteral("foNotice"), nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(title);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* body = new QLabel(text, this);
  body->setWordWrap(true);
  layout->addWidget(body);
  auto* buttons = new QHBoxLayout;
  Action = new QPushButton(action, this);
  // act runs before close(), so the notice and its Action button still exist while the callback
  // works.
  connect(Action, &QPushButton::clicked, this, [this, act = std::move(act)] {
    act();
    close();
  });
  buttons->addWidget(Action);
  auto* ok = Named(new QPushButton(QStringLiteral("&Ok"), this), "btnOk");
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  TranslateForm();
}
