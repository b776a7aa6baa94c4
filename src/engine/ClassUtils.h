#pragma once

#include <string>
#include <vector>

struct THostPort {
  std::string host;
  int port = 21;
};

// Shared text rules for URLs, masks, local file names and stored passwords, plus a few system
// services. Every URL rule is plain text manipulation: none parses a URL into components, so odd
// input gives predictable (if odd) output.
class TSUtils {
 public:
  TSUtils() = delete;

  // Makes a link found on a page absolute; empty when a root-relative link meets a base without
  // a host part.
  static std::string CombineUrl(const std::string& base, const std::string& link);
  // Cuts the query and parameters; a colon beyond the scheme (position above 10) goes too.
  static std::string UrlWithoutQuery(const std::string& url);
  // Last path segment with "%20" turned into blanks; empty for a URL ending in "/".
  static std::string UrlFileName(const std::string& url);
  // Decodes only a fixed list of escapes, in a fixed order (an escaped "%" followed by 2C ends
  // as a comma; "+" is a blank but "%2B" a plus).
  static std::string DecodeUrlText(const std::string& text);
  // Case-sensitive; "*" is the only wildcard.
  static bool MatchMask(const std::string& mask, const std::string& text);
  // "host[:port]"; the port is 21 when missing or not a number.
  static THostPort SplitHostPort(const std::string& text);

  // Keeps only the characters allowed in file names, without the path separator: the result is
  // always a single flat name.
  static std::string StripIllegalChars(const std::string& text);
  // Keeps the allowed characters and "/", folds "//" and turns every ".." into ".", so a path
  // built from remote text never climbs out of the directory it starts in.
  static std::string CleanLocalPath(const std::string& path);

  // Reversible scrambling of passwords written to disk; an obfuscation, not a protection.
  static std::string EncodePassword(const std::string& text);
  static std::string DecodePassword(const std::string& text);

  // Creates a new empty file named ".tmp..." in $TMPDIR (or /tmp) and returns its path.
  // Throws std::system_error when it cannot be created.
  static std::string TempFileName();

  // Runs argv[0] (searched in PATH when it has no "/") without a shell and waits for it; true
  // only when it ran and exited with status 0.
  static bool RunCommand(const std::vector<std::string>& argv);
  // Ask systemd; false when the request fails or is refused (no rights).
  static bool Reboot();
  static bool Shutdown();
  static bool Hibernate();
};
