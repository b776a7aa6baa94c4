/*
 * Looks up a remote file's MIME type from its name alone and gives back the type's description or
 * a themed icon, caching icons by type name.
 */
#include "ui/FileTypes.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace {

QMimeType TypeOf(const std::string& fileName) {
  return QMimeDatabase().mimeTypeForFile(QString::fromStdString(fileName),
                                         QMimeDatabase::MatchExtension);
}

}  // namespace

QString TFileTypes::TypeName(const std::string& fileName) const {
  return TypeOf(fileName).comment();
}

QIcon TFileTypes::Icon(const std::string& fileName) {
  const QMimeType type = TypeOf(fileName);
  auto it = icons_.find(type.name());
  if (it != icons_.end()) return it->second;
  const QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  QIcon icon =
      QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
  icons_.emplace(type.name(), icon);
  return icon;
}
