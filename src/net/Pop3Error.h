#pragma once

#include "net/NetError.h"

// A POP3 server's "-ERR": the text is the command (without secrets) and the server's reason.
class EPop3Refused : public ENetError {
 public:
  using ENetError::ENetError;
};
