/*
 * Compares the peer's user id, read through SO_PEERCRED, with our effective user id; a failed
 * query counts as a different user.
 */
#include "platform/SocketPeer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

bool PeerIsSameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == geteuid();
}

}  // namespace platform
