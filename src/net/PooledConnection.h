#pragma once

#include <string>

#include "core/StrUtils.h"

// A client connection that can wait in the connection pool between transfers.
class TPooledConnection {
 public:
  virtual ~TPooledConnection() = default;

  virtual bool IsOpen() = 0;
  // What the pool compares with the host asked for, in lower case.
  virtual std::string PoolHost() const { return LowerCase(Host); }

  int Tag = 0;  // the project the connection was taken for; 0 for none
  std::string Host;
};
