#pragma once

namespace platform {

// Whether the process at the other end of a connected local socket runs as our user. Abstract
// sockets have no file permissions, so both ends of the hand-over check this.
bool PeerIsSameUser(int fd);

}  // namespace platform
