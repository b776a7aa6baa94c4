#pragma once

#include <QDialog>

#include "ui/SForm.h"

class TSDNntp;

// "News download properties": the address, local file, size, when it was added and the owning
// project (disabled outside a project), shown without letting them change.
class TfoNewsProperties : public TSFormOf<QDialog> {
 public:
  TfoNewsProperties(const TSDNntp& download, QWidget* parent);
};
