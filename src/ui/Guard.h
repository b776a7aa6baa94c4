#pragma once

#include <functional>

class TSucker;

// Runs a command of the window: an escaping error is logged as the main loop logs its own
// ("EXCEPTION: " class " => " message) and swallowed, since it must never unwind through Qt.
void Guarded(TSucker& sucker, const std::function<void()>& fn) noexcept;
