#pragma once

namespace platform {

// Whether the display the environment names can be reached: Qt aborts the whole process when
// it cannot connect, so a stale $DISPLAY (an old ssh session, say) must be caught before.
// True when Qt is told to use a platform that needs no display server (QT_QPA_PLATFORM).
bool DisplayReachable();

}  // namespace platform
