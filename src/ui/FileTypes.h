#pragma once

#include <QIcon>
#include <QString>

#include <map>
#include <string>

// The type description and icon of a remote file name, from the desktop's MIME database; icons
// are cached by type for as long as the object lives (one listing or search).
class TFileTypes {
 public:
  QString TypeName(const std::string& fileName) const;
  QIcon Icon(const std::string& fileName);
  void Clear() { icons_.clear(); }

 private:
  std::map<QString, QIcon> icons_;
};
