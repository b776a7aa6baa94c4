#pragma once

#include <string>
#include <vector>

#include "popups/PopupWindow.h"

// The titles the "Add Popup Rule" dialog offers: those of the watched browsers' windows, without
// empty titles, "MTDBOpSink" and titles ending in " Window" (helper windows), each once.
std::vector<std::string> RuleTitles(const std::vector<TPopupWindow>& windows,
                                    const TPopupFlags& flags);
// The same of the desktop's windows now; none without an X11 session.
std::vector<std::string> DesktopRuleTitles(const TPopupFlags& flags);
