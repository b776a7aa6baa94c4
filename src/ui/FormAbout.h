#pragma once

#include <functional>
#include <string>

#include "ui/SForm.h"

class QTextBrowser;
class TSucker;

// "About Morvex": the shipped page of the user's language with the version, the build and the
// licences of what Morvex is built with. Its links open in the user's browser.
class TfoAbout : public TSForm {
 public:
  TfoAbout(const TSucker& sucker, std::function<void(const std::string& url)> openLink,
           QWidget* parent);

  QTextBrowser* Page;
};
