/*
 * Builds a read-only form for one news download: address, file name, size, the date it was added
 * and the owning project. The size is formatted by TSucker. A Close button ends the dialog, which
 * deletes itself on closing, and TranslateForm runs once every row and button exists.
 */
#include "ui/NewsProperties.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "core/ClassSucker.h"
#include "engine/ClassDNntp.h"
#include "project/ClassProject.h"
#include "ui/ReadOnlyField.h"

TfoNewsProperties::TfoNewsProperties(const TSDNntp& download, QWidget* parent)
    : TSFormOf("TfoNewsProperties", QStringLiteral("foNewsProperties"), parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("News download properties"));
  auto* form = new QFormLayout(this);
  ReadOnlyField(*form, "Url", QStringLiteral("URL"), download.Url);
  ReadOnlyField(*form, "File", QStringLiteral("File"), download.Filename);
  ReadOnlyField(*form, "Size", QStringLiteral("Size"), TSucker::FormatSizeOrZero(download.Size));
  // A news record's date is the moment it was created: no server date replaces it.
  ReadOnlyDate(*form, "Added", QStringLiteral("Added"), download.RemoteDate);
  const bool inProject = download.Project != nullptr;
  // Without a project the row shows empty text and is disabled rather than left out.
  ReadOnlyField(*form, "Project", QStringLiteral("Project"),
                inProject ? download.Project->Name : "")
      ->setEnabled(inProject);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button emits rejected, which is connected to close; with WA_DeleteOnClose that also
  // frees the dialog.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  form->addRow(buttons);
  setMinimumWidth(460);
  TranslateForm();
}
