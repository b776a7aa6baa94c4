#pragma once

#include <QDialog>

#include "ui/SForm.h"

class TSDownload;

// "Download  properties": what is known of one download, shown without letting it change. The
// project fields stay disabled for a download outside a project.
class TfoDownloadProperties : public TSFormOf<QDialog> {
 public:
  TfoDownloadProperties(const TSDownload& download, QWidget* parent);
};
