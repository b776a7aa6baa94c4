#pragma once

#include <chrono>
#include <cstddef>

// Every limit the remote administration puts on what a client sends, and on what it builds in
// answer. The server is reachable from the network: nothing a client does may grow without bound.
namespace remote {

inline constexpr size_t kMaxRequestLine = 8 * 1024;             // else 414
inline constexpr size_t kMaxHeaderBytes = 32 * 1024;            // else 431
inline constexpr size_t kMaxHeaderFields = 100;                 // else 431
inline constexpr size_t kMaxBodyBytes = 64 * 1024;              // else 413
inline constexpr auto kRequestTime = std::chrono::seconds(10);  // whole request, else 408
inline constexpr auto kSendTime = std::chrono::seconds(30);     // whole answer
inline constexpr size_t kMaxConnections = 32;                   // else 503
// One address cannot take every connection, and one that has not sent its whole request head
// within kHeadTime is cut: idle connections cannot lock the others out.
inline constexpr size_t kMaxConnectionsPerPeer = 8;  // else 503
inline constexpr auto kHeadTime = std::chrono::seconds(3);
// Failed logins from one address: the pause before its next check doubles from the first to
// the most; a login that would wait longer than kMaxLoginWait is refused with 429 unchecked.
inline constexpr auto kFailedLoginPause = std::chrono::seconds(1);
inline constexpr auto kMaxFailedLoginPause = std::chrono::seconds(30);
inline constexpr auto kMaxLoginWait = std::chrono::seconds(10);
// Refused logins are logged once per address and kind in this time.
inline constexpr auto kLogInterval = std::chrono::minutes(1);

// Templates: an expanded page, the depth of files included in each other, and the tags one
// page may evaluate (tables inside row templates multiply).
inline constexpr size_t kMaxPageBytes = 16 * 1024 * 1024;
inline constexpr int kMaxIncludeDepth = 16;
inline constexpr size_t kMaxTagsPerPage = 1'000'000;
// A theme file sent as it is.
inline constexpr size_t kMaxStaticFile = 64 * 1024 * 1024;

// PHP: the interpreter's running time and the output kept of it.
inline constexpr auto kPhpTime = std::chrono::seconds(30);
inline constexpr size_t kMaxPhpOutput = 8 * 1024 * 1024;

}  // namespace remote
