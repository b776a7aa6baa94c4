#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "net/FtpDataListener.h"
#include "net/FtpListEntry.h"
#include "net/HttpReader.h"
#include "net/ProxySettings.h"
#include "net/TcpSocket.h"

// An FTP client connection (RFC 959) for downloads and listings. Used by one thread; only
// Abort() and Disconnect() may come from another. Failures throw ENetError; a reply that ends
// an operation throws EFtpError, whose text names the step and quotes the reply.
class TFtpClient {
 public:
  using TSink = std::function<void(const char* data, size_t size)>;

  std::string Host;
  int Port = 21;
  std::string User;
  std::string Password;
  int ReadTimeout = 20000;  // ms, also for connecting; 0 waits forever
  int RecvBufferSize = 8192;
  bool Passive = true;
  // A login method from 0 to 4 with a host sends the control connection through that proxy.
  TFtpProxySettings Proxy;

  TFtpClient();
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  // Opens the control connection and reads the greeting; with login, also logs in, sends the
  // transfer type and asks SYST.
  void Connect(bool login);
  // Sent at once when connected, else with the next login.
  void SetTransferType(bool ascii);
  // Whether the server takes restart offsets; asked once per connection.
  bool CanResume();
  // The size SIZE reports, or -1.
  int64_t Size(const std::string& path);
  void ChangeDir(const std::string& path);
  void ChangeDirUp();
  // The server's working directory (PWD, RFC 959's quoted form with quotes doubled).
  std::string CurrentDir();
  // LIST (details) or NLST of the current directory, or of the mask, into Entries().
  void List(const std::string& mask, bool details);
  const std::vector<TFtpListEntry>& Entries() const { return entries_; }
  // The file from restartAt on into the sink. restartAt above 0 needs a server that can resume.
  void Get(const std::string& path, const TSink& sink, int64_t restartAt);

  // Any thread: sends ABOR and cuts the connections. The client stays unusable: every later
  // call fails at once, however it is timed against this one.
  void Abort();
  // Any thread: sends QUIT and cuts the connections; Connect() may open them again.
  void Disconnect();
  bool IsConnected();

  int LastReplyCode() const { return lastCode_; }
  const std::string& LastReplyText() const { return lastText_; }
  const std::string& Greeting() const { return greeting_; }

 private:
  struct TReply {
    int code = 0;
    std::string text;  // the first line, without the code
    std::string full;  // every line, without the codes
  };

  void Send(const std::string& command);
  TReply ReadReply(int timeoutMs);
  TReply Command(const std::string& command);
  // Throws EFtpError "<what>: <code> <text>" unless the reply has one of the codes.
  void Expect(const TReply& reply, std::initializer_list<int> codes, const std::string& what);
  void Login();
  // USER, then PASS when the server asks for it; `refused` starts the error text.
  void LoginAs(const std::string& user, const std::string& password, const std::string& refused);
  // Opens the data connection for the next transfer command (passive) or waits for it
  // (active): PASV/EPSV, or PORT/EPRT.
  void OpenData();
  // REST when restartAt is above 0, the command, then the data connection.
  void StartTransfer(const std::string& command, int64_t restartAt);
  void ReadData(const TSink& sink);
  // The reply that ends a transfer.
  void FinishTransfer();
  void ThrowIfAborted();
  void CloseAll();
  // Best effort, bounded, and never while the owner writes or replaces the socket.
  void SendFromAnyThread(const char* command);

  TTcpSocket control_;
  THttpReader controlReader_;
  TTcpSocket data_;
  THttpReader dataReader_;
  TFtpDataListener listener_;
  std::mutex controlLock_;  // writes to the control socket, and replacing it
  std::atomic<bool> aborted_{false};
  std::string endpointHost_;  // where the control connection goes: the server or the proxy
  bool ascii_ = false;
  int resumable_ = -1;  // the answer of the resume test: -1 not asked yet, 0 no, 1 yes
  int lastCode_ = 0;
  std::string lastText_;
  std::string greeting_;
  std::vector<TFtpListEntry> entries_;
};
