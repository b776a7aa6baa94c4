#pragma once

#include <ctime>
#include <exception>
#include <string_view>

// What a failed attempt means for the next one: the one rule the retries of every protocol
// follow. A failure that asking again cannot mend (a name that does not exist, a refused
// certificate or login, a file the server says is not there) ends the download at once; the
// others wait and try again within the user's retry settings.
struct TFailureVerdict {
  // Asking again cannot mend it.
  bool Permanent = false;
  // No name server answered: a few quick tries only.
  bool ResolverSilent = false;
  // The wait the server asked for (Retry-After), capped; -1 when it asked for none.
  int WaitSeconds = -1;

  static TFailureVerdict Judge(const std::exception& failure, time_t now);
  // A Retry-After value (seconds, or an HTTP date) as seconds from `now`, capped at
  // kMaxServerWait; -1 when empty or unreadable.
  static int RetryAfterSeconds(std::string_view header, time_t now);

  // A silent resolver gets this many attempts in all, this many seconds apart.
  static constexpr int kResolverTries = 3;
  static constexpr int kResolverWait = 1;
  // A server asking for longer is asked again after this many seconds.
  static constexpr int kMaxServerWait = 900;
};
