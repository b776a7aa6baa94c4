#pragma once

#include <atomic>
#include <memory>
#include <string>

struct addrinfo;

// The addresses of a host for TCP, looked up on a thread of its own when the host is a name: a
// stop (cancelled set) or the time-out ends the wait at once, while a slow name server finishes
// alone. Throws ENetError when nothing is found, EConnectionClosed when cancelled.
std::shared_ptr<const addrinfo> ResolveHost(const std::string& host, int port, int timeoutMs,
                                            const std::atomic<bool>& cancelled);
