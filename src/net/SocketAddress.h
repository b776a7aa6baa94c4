#pragma once

#include <string>

// The numeric address ("127.0.0.1", "::1") of either end of a connected socket; empty when the
// socket has none.
std::string LocalAddressOf(int fd);
std::string PeerAddressOf(int fd);
