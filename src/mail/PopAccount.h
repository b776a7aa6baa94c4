#pragma once

#include <string>

// What the mail thread needs to reach one mailbox, copied at the start of each check.
struct TSPopAccount {
  std::string Host;
  int Port = 110;
  std::string User;
  std::string Password;
  bool APop = false;
  bool Tls = false;

  // "user@host:port", for the log.
  std::string Address() const { return User + "@" + Host + ":" + std::to_string(Port); }
};

// The headers of one message as the thread hands them over to be judged.
struct TSPopMessage {
  std::string Sender;
  std::string Subject;
  bool HasDate = false;
  double Date = 0;
  std::string Uidl;  // empty when the server gives none
};

// What the main thread decided about a message.
struct TSPopVerdict {
  bool FetchBody = false;
  bool Delete = false;
};
