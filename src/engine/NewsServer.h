#pragma once

#include <optional>
#include <string>

class TXuXmlElem;

// One news server entry of the option NntpHosts (a "Host" element).
struct TNewsServer {
  std::string Id;
  std::string Address;
  int Port = 119;
  std::string User;
  std::string Pass;
  // Implicit TLS: the attribute Tls ("-1"/"0"); without it, on for port 563.
  bool Tls = false;
  std::string File;  // the group list's file
  double Date = 0;   // of the last complete group-list download; 0: never

  static TNewsServer FromElem(const TXuXmlElem& host);
  // The entry whose Address is `address` (when given), else the one whose Id is `id` (when
  // given), else the first; none without entries.
  static std::optional<TNewsServer> Choose(const TXuXmlElem& hosts, const std::string& address,
                                           const std::string& id);
};
