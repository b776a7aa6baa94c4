#pragma once

#include <atomic>
#include <memory>
#include <string>

struct addrinfo;

// The addresses of a host for TCP, looked up on a thread of its own when the host is a name: a
// stop (cancelled set) or the time-out ends the wait at once, while a slow name server finishes
// alone. Throws ENameNotFound for a name that does not exist (names under "invalid" are not
// asked for), EResolverSilent when no name server answered, EConnectionClosed when cancelled.
std::shared_ptr<const addrinfo> ResolveHost(const std::string& host, int port, int timeoutMs,
                                            const std::atomic<bool>& cancelled);
