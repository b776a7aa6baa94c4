#pragma once

// The most memory a Morvex process may hold while it refuses a hostile input, in KiB.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' shadow memory (and ASan's quarantine of freed blocks) add a few hundred MB;
// an unbounded input still goes far past this.
constexpr long kMaxRssKb = 1024 * 1024;
#else
constexpr long kMaxRssKb = 100 * 1024;
#endif
