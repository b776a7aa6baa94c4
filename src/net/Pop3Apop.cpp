/*
 * Hashes the greeting from its first "<" through the next ">", brackets included, followed by the
 * password.
 */
#include "net/Pop3Apop.h"

#include "net/Md5.h"
#include "net/NetError.h"

std::string ApopDigest(const std::string& greeting, const std::string& password) {
  const size_t open = greeting.find('<');
  // close stays npos when there is no "<", so one test covers both missing brackets.
  const size_t close = open == std::string::npos ? open : greeting.find('>', open);
  if (close == std::string::npos) throw ENetError("Server do not support APOP (no timestamp)");
  return TMd5::HexDigest(greeting.substr(open, close - open + 1) + password);
}
