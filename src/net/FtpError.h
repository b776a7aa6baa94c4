#pragma once

#include <string>

#include "net/NetError.h"

// A reply of an FTP server that ends the operation. The text names what was refused and quotes
// the reply, so it can be shown to the user as it stands.
class EFtpError : public ENetError {
 public:
  EFtpError(const std::string& what, int code) : ENetError(what), Code(code) {}

  int Code;  // the reply code
};
