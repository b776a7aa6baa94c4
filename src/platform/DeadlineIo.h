#pragma once

#include <chrono>
#include <cstddef>

namespace platform {

using Deadline = std::chrono::steady_clock::time_point;

// Waits until fd has one of events (poll flags) or an error or hang-up; false at the deadline.
bool WaitReady(int fd, short events, Deadline deadline);

// Reads exactly size bytes from a socket; false on end of stream, error or the deadline.
bool ReadFully(int fd, void* data, size_t size, Deadline deadline);

// Writes exactly size bytes to a socket; false on error, a closed peer or the deadline.
bool WriteFully(int fd, const void* data, size_t size, Deadline deadline);

}  // namespace platform
