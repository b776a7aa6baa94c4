#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "net/HttpReader.h"
#include "net/NntpParse.h"
#include "net/PooledConnection.h"
#include "net/TcpSocket.h"

// A news reader's connection (RFC 977 with XOVER and AUTHINFO of RFC 2980), plain or with
// implicit TLS. Used by one thread; Abort() may come from any other and makes a blocked call
// fail at once. A reply outside a command's accepted codes throws ENntpError; a refused greeting
// or login ENntpRefused; a read past the time-out "Read Timeout"; a connection the server ended
// "Connection Closed Gracefully.".
class TNntpClient : public TPooledConnection {
 public:
  // A line's bytes live only for the call.
  using TLineSink = std::function<void(std::string_view line)>;
  // Answers false to stop the listing.
  using TGroupSink = std::function<bool(const TNntpGroupLine& group)>;

  int Port = 119;
  std::string User;
  std::string Password;
  bool Tls = false;
  int ReadTimeout = 20000;  // ms, also for connecting; 0 waits without limit

  // Of the group selected last.
  TNntpGroupState Group;
  // What this connection answered the time before for the group selected last; none the first
  // time. A reader session may keep the view of a group it had when it began (INN's does for a
  // group created later): callers judge from this whether a pooled connection is stale.
  std::optional<TNntpGroupState> GroupBefore;

  TNntpClient();
  ~TNntpClient() override;
  TNntpClient(const TNntpClient&) = delete;
  TNntpClient& operator=(const TNntpClient&) = delete;

  // Opens the connection (TLS from the first byte with Tls), reads the greeting and sends
  // "MODE READER". A failure closes the connection politely.
  void Connect();
  void SelectGroup(const std::string& group);
  // True when the article exists (223), false on 423.
  bool CheckArticle(int64_t number);
  // The overview lines of first-last, each as it arrives, dots unstuffed.
  void ListOverview(int64_t first, int64_t last, const TLineSink& onLine);
  // The body of the article checked last: each line, unstuffed, with CR LF.
  void FetchBody(const TLineSink& onData);
  // "BODY <id>", no group needed (RFC 3977): the body as it stands on the wire (dot-stuffing
  // left in place) in pieces as large as the reads. False when the server lacks it (430).
  bool FetchBodyById(const std::string& messageId, const THttpSink& onData);
  // "LIST", or "NEWGROUPS" since a local date-time (sent as Greenwich time). A listing stopped
  // by the sink leaves the rest unread: the connection is then closed.
  void ListGroups(const TGroupSink& onGroup);
  void ListNewGroups(double since, const TGroupSink& onGroup);
  // "Quit" when open, then closed.
  void Quit();
  // Any thread: closes at once, without a command; every later call fails.
  void Abort();

  bool IsOpen() override;
  // Host, port, TLS and login: a connection serves only an entry that names them all alike.
  std::string PoolHost() const override;
  // What PoolHost() gives for these settings: the key to take a pooled connection by.
  static std::string PoolKey(const std::string& host, int port, bool tls, const std::string& user,
                             const std::string& password);
  // "host:port", for the log.
  std::string Address() const;
  const std::string& LastReplyText() const { return lastText_; }
  int LastReplyCode() const { return lastCode_; }

 private:
  void Send(const std::string& line);
  std::string ReadLine();
  // Reads a status line; its code.
  int ReadStatus();
  // Sends the command, logs in on demand (480, 450) and sends it again; throws unless the final
  // code is one of the accepted.
  int Command(const std::string& line, std::initializer_list<int> accepted);
  void Authenticate();
  // The lines up to ".", the first of two leading dots removed when unstuff is set; false from
  // onLine stops the reading.
  void ReadData(bool unstuff, const std::function<bool(std::string_view)>& onLine);
  void ListGroupLines(const std::string& command, int accepted, const TGroupSink& onGroup);
  void ThrowIfAborted() const;

  TTcpSocket socket_;
  THttpReader reader_;
  std::atomic<bool> aborted_{false};
  // The last answer for each group selected, at most kMaxGroupsKept of them.
  static constexpr size_t kMaxGroupsKept = 1024;
  std::unordered_map<std::string, TNntpGroupState> selected_;
  int lastCode_ = 0;
  std::string lastText_;
};
