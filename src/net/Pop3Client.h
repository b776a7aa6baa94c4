#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "net/HttpReader.h"
#include "net/TcpSocket.h"

// A POP3 client connection (RFC 1939 with APOP, UIDL and TOP), plain or with implicit TLS. Used
// by one thread; Abort() may come from any other. Every reply is read within ReadTimeout, every
// multi-line answer within the limits given; a "-ERR" throws EPop3Refused with the server's text,
// a reply that is neither "+OK" nor "-ERR" throws ENetError.
class TPop3Client {
 public:
  // A line of a multi-line answer, dots unstuffed, without its line end.
  using TLineSink = std::function<void(std::string_view line)>;

  std::string Host;
  int Port = 110;
  bool Tls = false;
  int ReadTimeout = 60000;  // ms, also for connecting

  TPop3Client();
  ~TPop3Client();
  TPop3Client(const TPop3Client&) = delete;
  TPop3Client& operator=(const TPop3Client&) = delete;

  // Connects and reads the greeting.
  void Connect();
  // APOP with the greeting's time stamp, else USER and PASS. Neither the password nor the digest
  // ever appears in an error text.
  void Login(const std::string& user, const std::string& password, bool apop);
  int Stat();
  // Unique ids by message number; empty when the server has no UIDL.
  std::map<int, std::string> Uidls();
  // The header lines of message n; false when the server has no TOP.
  bool Top(int n, const TLineSink& onLine);
  void Retr(int n, const TLineSink& onLine);
  void Dele(int n);
  // "QUIT" when open, then closed.
  void Quit();
  // Any thread: cuts the connection; every later call fails.
  void Abort();

  // The greeting's text after "+OK".
  const std::string& Greeting() const { return greeting_; }

 private:
  void Send(const std::string& line);
  std::string ReadLine();
  // Sends the line and reads its status; the text after "+OK".
  std::string Command(const std::string& line, const std::string& shown);
  // Reads the lines of a multi-line answer up to ".", within the size and line limits.
  void ReadData(const TLineSink& onLine);
  void ThrowIfAborted() const;

  TTcpSocket socket_;
  THttpReader reader_;
  std::atomic<bool> aborted_{false};
  std::string greeting_;
};
