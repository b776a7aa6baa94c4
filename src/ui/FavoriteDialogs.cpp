/*
 * Provides two modal favourite dialogs. TfoAddFavorite edits a proposed name and refuses to close
 * on Ok while the name is blank. TfoOrganizeFavorites lists what favorites.List() returned, kept
 * in shown_, and shows the details of a single selected favourite. Remove only deletes list items
 * and collects their ids in removed_. The favourites themselves change when Apply runs.
 */
#include "ui/FavoriteDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Named.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// Ok calls the dialog's accept, which TfoAddFavorite overrides, so its check runs before the
// dialog closes.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole)
      ->setObjectName(QStringLiteral("btOk"));
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("btCancel"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

TfoAddFavorite::TfoAddFavorite(const QString& proposal, QWidget* parent)
    : TSFormOf("TfoAddFavorite", QStringLiteral("foAddFavorite"), parent) {
  setWindowTitle(QStringLiteral("Add Favorite"));
  Name = new QLineEdit(proposal, this);
  Name->setObjectName(QStringLiteral("edName"));
  auto* form = new QFormLayout;
  form->addRow(Named(new QLabel(QStringLiteral("Name"), this), "lbName"), Name);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancel(this));
  TranslateForm();
}

void TfoAddFavorite::accept() {
  // A name of only spaces counts as empty: the program beeps, the focus returns to the field, and
  // the dialog stays open.
  if (Name->text().trimmed().isEmpty()) {
    QApplication::beep();
    Name->setFocus();
    return;
  }
  QDialog::accept();
}

TfoOrganizeFavorites::TfoOrganizeFavorites(TFavorites& favorites, bool withLogin, QWidget* parent)
    : TSFormOf("TfoOrganizeFavorites", QStringLiteral("foOrganizeFavorites"), parent),
      favorites_(favorites),
      shown_(favorites.List()),
      withLogin_(withLogin) {
  setWindowTitle(QStringLiteral("Organize Favorites"));
  auto* select = Named(new QGroupBox(QStringLiteral("Select Favorite "), this), "gbSelect");
  List = new QListWidget(select);
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const TFavorite& favorite : shown_) {
    auto* item = new QListWidgetItem(Text(favorite.Name), List);
    // The id under Qt::UserRole is how ShowSelected and Remove find a favourite, never its name.
    item->setData(Qt::UserRole, QVariant::fromValue<qint64>(favorite.Id));
  }
  Remove = Named(new QPushButton(QStringLiteral("&Remove"), select), "btRemove");
  auto* selectLayout = new QVBoxLayout(select);
  selectLayout->addWidget(List);
  selectLayout->addWidget(Remove);
  auto* info = Named(new QGroupBox(QStringLiteral("Favorite Informations "), this), "gbInfo");
  Info = new QLabel(info);
  Info->setTextInteractionFlags(Qt::TextSelectableByMouse);
  (new QVBoxLayout(info))->addWidget(Info);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(select);
  layout->addWidget(info);
  layout->addWidget(OkCancel(this));
  TranslateForm();

  connect(List, &QListWidget::itemSelectionChanged, this, &TfoOrganizeFavorites::ShowSelected);
  connect(Remove, &QPushButton::clicked, this, [this] {
    for (QListWidgetItem* item : List->selectedItems()) {
      // Only the ids are recorded here; the favourites stay untouched until Apply.
      removed_.push_back(item->data(Qt::UserRole).toLongLong());
      delete item;
    }
  });
}

void TfoOrganizeFavorites::ShowSelected() {
  const QList<QListWidgetItem*> selected = List->selectedItems();
  // Details appear for exactly one selected favourite; none or several clear the text.
  if (selected.size() != 1) {
    Info->clear();
    return;
  }
  const int64_t id = selected.front()->data(Qt::UserRole).toLongLong();
  for (const TFavorite& favorite : shown_) {
    if (favorite.Id != id) continue;
    QString text = QStringLiteral("Id: %1\nURL: %2\nName: %3")
                       .arg(id)
                       .arg(Text(favorite.Url), Text(favorite.Name));
    if (withLogin_) {
      // A favourite without a username is shown as "anonymous".
      text += QStringLiteral("\nLogin: ") + Text(favorite.Username.value_or("anonymous"));
      // Shown masked, like every password field of the program.
      text += QStringLiteral("\nPassword: ") +
              (favorite.Password ? QString(8, QChar(0x2022)) : QString());
    }
    Info->setText(text);
  }
}

// Removes every collected id in one call, then clears the ids, so a second Apply removes nothing
// more.
void TfoOrganizeFavorites::Apply() {
  favorites_.Remove(removed_);
  removed_.clear();
}
