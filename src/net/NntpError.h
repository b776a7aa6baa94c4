#pragma once

#include <string>

#include "net/NetError.h"

// A news server's reply outside the codes the command accepts. The text is the code and the
// server's own words ("411 No such group"), fit to show as the reason.
class ENntpError : public ENetError {
 public:
  ENntpError(int code, const std::string& text)
      : ENetError(std::to_string(code) + " " + text), Code(code) {}

  int Code;
};

// The server refused this client (502 greeting) or its login (481, 482): asking again cannot
// help, and repeated wrong logins get accounts locked.
class ENntpRefused : public EHopelessError {
 public:
  ENntpRefused(const std::string& text, int code) : EHopelessError(text), Code(code) {}

  int Code;
};
