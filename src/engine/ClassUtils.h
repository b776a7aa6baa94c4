#pragma once

#include <string>
#include <vector>

#include "net/ProxySettings.h"

class TXuXmlElem;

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
  // Whether the URL is only a scheme and host ("https://www.x.com"), without even the root's "/".
  static bool IsSchemeAndHostOnly(const std::string& url);
  // Last path segment with "%20" turned into blanks; empty for a URL ending in "/".
  static std::string UrlFileName(const std::string& url);
  // Decodes only a fixed list of escapes, in a fixed order (an escaped "%" followed by 2C ends
  // as a comma; "+" is a blank but "%2B" a plus).
  static std::string DecodeUrlText(const std::string& text);
  // Case-sensitive; "*" is the only wildcard.
  static bool MatchMask(const std::string& mask, const std::string& text);
  // "host[:port]"; the port is 21 when missing or not a number.
  static THostPort SplitHostPort(const std::string& text);

  // Makes remote text a single flat file name: keeps valid UTF-8 letters, drops "/", NUL,
  // control characters and the characters Windows file systems refuse (\ : * ? " < > |), gives
  // "" for "." and "..", and cuts a name past 255 bytes without splitting a letter, keeping
  // its extension.
  static std::string StripIllegalChars(const std::string& text);
  // Cleans each "/"-separated segment as above and drops empty, "." and ".." segments, so a
  // path built from remote text never climbs out of the directory it starts in.
  static std::string CleanLocalPath(const std::string& path);

  // "proxies" is the options' "Proxies" element: children "Http" and "Ftp", each with the
  // attribute "Current" and one child per proxy (attributes Host, Port, User, Pass, Type).
  // An empty name switches the credentials off; entries are matched on "Host", the last match
  // wins, and an entry whose port cannot be read switches the credentials off and ends the scan.
  static void ApplyHttpProxy(THttpProxySettings& settings, const TXuXmlElem& proxies,
                             const std::string& name);
  static void ApplyDefaultHttpProxy(THttpProxySettings& settings, const TXuXmlElem& proxies);
  // An empty name means no proxy; an entry whose port cannot be read is skipped; a "Type" outside
  // 0 to 4 means no proxy.
  static void ApplyFtpProxy(TFtpProxySettings& settings, const TXuXmlElem& proxies,
                            const std::string& name);
  static void ApplyDefaultFtpProxy(TFtpProxySettings& settings, const TXuXmlElem& proxies);

  // Reversible scrambling of passwords written to disk; an obfuscation, not a protection.
  static std::string EncodePassword(const std::string& text);
  static std::string DecodePassword(const std::string& text);

  // Creates a new empty file named ".tmp..." in $TMPDIR (or /tmp) and returns its path.
  // Throws std::system_error when it cannot be created.
  static std::string TempFileName();

  // Runs argv[0] (searched in PATH when it has no "/") without a shell and waits for it; true
  // only when it ran and exited with status 0.
  static bool RunCommand(const std::vector<std::string>& argv);
  // The same, with the program's own words when it fails: empty when it exited with status 0,
  // else what it printed (its first 4 KiB, trimmed), else why it did not run or how it ended.
  static std::string RunForReason(const std::vector<std::string>& argv);
  // Ask systemd (found on PATH); empty when it accepted, else its reason (no rights, refused).
  static std::string Reboot();
  static std::string Shutdown();
  static std::string Hibernate();
};
