#include "net/NntpClient.h"

#include <algorithm>

#include "net/Md5.h"
#include "net/NetLimits.h"
#include "net/NntpError.h"
#include "net/ReplyLines.h"

namespace {

// Large reads, the lines split in the buffer: a body of short lines costs few system calls.
constexpr size_t kReadBufferSize = 64 * 1024;
// "Quit" is a courtesy: it never holds up the caller for long.
constexpr int kCourtesyTimeoutMs = 1000;

bool OneOf(int code, std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

TNntpClient::TNntpClient() : reader_(socket_) {}

TNntpClient::~TNntpClient() = default;

void TNntpClient::ThrowIfAborted() const {
  if (aborted_) throw EConnectionClosed();
}

std::string TNntpClient::PoolKey(const std::string& host, int port, bool tls,
                                 const std::string& user, const std::string& password) {
  // The password only as a digest: the key is kept in memory, never shown.
  return (tls ? "nntps://" : "nntp://") + user + ":" + TMd5::HexDigest(password) + "@" +
         LowerCase(host) + ":" + std::to_string(port);
}

std::string TNntpClient::PoolHost() const {
  return PoolKey(Host, Port, Tls, User, Password);
}

std::string TNntpClient::Address() const {
  return Host + ":" + std::to_string(Port);
}

bool TNntpClient::IsOpen() {
  return !aborted_ && socket_.IsOpen();
}

void TNntpClient::Abort() {
  aborted_ = true;
  socket_.Shutdown();
}

// ---------------------------------------------------------------- lines and replies

void TNntpClient::Send(const std::string& line) {
  SendCommandLine(socket_, line, ReadTimeout, aborted_);
}

std::string TNntpClient::ReadLine() {
  return ReadReplyLine(reader_, socket_, ReadTimeout, aborted_);
}

int TNntpClient::ReadStatus() {
  const std::string line = ReadLine();
  if (line.size() < 3 ||
      !std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
    throw ENetError("invalid reply from " + Host + ": " + line.substr(0, 200));
  lastCode_ = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  lastText_ = line.size() > 4 ? line.substr(4) : std::string();
  return lastCode_;
}

int TNntpClient::Command(const std::string& line, std::initializer_list<int> accepted) {
  Send(line);
  int code = ReadStatus();
  if (code == 480 || code == 450) {
    Authenticate();
    Send(line);
    code = ReadStatus();
  }
  if (!OneOf(code, accepted)) throw ENntpError(code, lastText_);
  return code;
}

void TNntpClient::Authenticate() {
  // One try: a refused login ends the work, it is never repeated.
  const auto expect = [this](int wanted) {
    if (lastCode_ == wanted) return;
    if (lastCode_ == 481 || lastCode_ == 482 || lastCode_ == 502)
      throw ENntpRefused(std::to_string(lastCode_) + " " + lastText_, lastCode_);
    throw ENntpError(lastCode_, lastText_);
  };
  Send("AUTHINFO USER " + User);
  ReadStatus();
  expect(381);
  Send("AUTHINFO PASS " + Password);
  ReadStatus();
  expect(281);
}

void TNntpClient::ReadData(bool unstuff, const std::function<bool(std::string_view)>& onLine) {
  for (;;) {
    const std::string line = ReadLine();
    if (line == ".") return;
    std::string_view text(line);
    if (unstuff && text.size() >= 2 && text[0] == '.' && text[1] == '.') text.remove_prefix(1);
    if (!onLine(text)) return;
  }
}

// ---------------------------------------------------------------- connection

void TNntpClient::Connect() {
  ThrowIfAborted();
  socket_.Close();
  reader_.Reset(kReadBufferSize);
  selected_.clear();  // a new session
  socket_.Connect(Host, Port, ReadTimeout);
  // An Abort while connecting found no socket to cut: the handshake must not wait for it.
  if (aborted_) socket_.Shutdown();
  try {
    if (Tls) socket_.StartTls(Host, ReadTimeout);
    ThrowIfAborted();
    if (ReadStatus() == 502)
      throw ENntpRefused("Connection explicitly refused by NNTP server. (502 " + lastText_ + ")",
                         502);
    // Servers that hand readers to another program want this; the answer does not matter.
    Send("MODE READER");
    ReadStatus();
  } catch (...) {
    Quit();
    throw;
  }
}

void TNntpClient::Quit() {
  if (socket_.IsOpen() && !aborted_) {
    try {
      const std::string text = "Quit\r\n";
      socket_.WriteAll(text.data(), text.size(), kCourtesyTimeoutMs);
    } catch (const ENetError&) {
    }
  }
  socket_.Close();
}

// ---------------------------------------------------------------- commands

void TNntpClient::SelectGroup(const std::string& group) {
  Command("Group " + group, {211});
  Group = TNntpGroupState::Parse(lastText_);
  const auto before = selected_.find(group);
  GroupBefore = before == selected_.end() ? std::nullopt : std::optional(before->second);
  // Only what the next selection is judged by: a session of many groups starts over.
  if (selected_.size() >= kMaxGroupsKept) selected_.clear();
  selected_[group] = Group;
}

bool TNntpClient::CheckArticle(int64_t number) {
  return Command("STAT " + std::to_string(number), {223, 423}) == 223;
}

void TNntpClient::ListOverview(int64_t first, int64_t last, const TLineSink& onLine) {
  Command("XOVER " + std::to_string(first) + "-" + std::to_string(last), {224});
  ReadData(true, [&](std::string_view line) {
    onLine(line);
    return true;
  });
}

void TNntpClient::FetchBody(const TLineSink& onData) {
  Command("BODY", {222});
  size_t bytes = 0;
  std::string withEnd;
  ReadData(true, [&](std::string_view line) {
    bytes += line.size() + 2;
    if (bytes > netlimits::kMaxArticleBytes) {
      // The rest of the body stays on the connection: it cannot serve another command.
      socket_.Close();
      throw ENetError("article too large (over " +
                      std::to_string(netlimits::kMaxArticleBytes >> 20) + " MiB)");
    }
    withEnd.assign(line);
    withEnd += "\r\n";
    onData(withEnd);
    return true;
  });
}

bool TNntpClient::FetchBodyById(const std::string& messageId, const THttpSink& onData) {
  // Some servers answer 220 (the article's reply) to BODY.
  if (Command("BODY <" + messageId + ">", {222, 220, 430}) == 430) return false;
  try {
    reader_.ReadDotBlock(onData, netlimits::kMaxArticleBytes, ReadTimeout);
  } catch (const ENetError&) {
    // The rest of the body may still be on its way: the connection cannot serve another command.
    socket_.Close();
    throw;
  }
  return true;
}

void TNntpClient::ListGroupLines(const std::string& command, int accepted,
                                 const TGroupSink& onGroup) {
  Command(command, {accepted});
  size_t lines = 0;
  bool complete = true;
  ReadData(false, [&](std::string_view line) {
    if (++lines > netlimits::kMaxGroupLines) {
      socket_.Close();
      throw ENetError("group list too long (over " + std::to_string(netlimits::kMaxGroupLines) +
                      " groups)");
    }
    complete = onGroup(TNntpGroupLine::Parse(line));
    return complete;
  });
  // The rest of the listing is still on its way: nothing else can be read here.
  if (!complete) Quit();
}

void TNntpClient::ListGroups(const TGroupSink& onGroup) {
  ListGroupLines("LIST", 215, onGroup);
}

void TNntpClient::ListNewGroups(double since, const TGroupSink& onGroup) {
  ListGroupLines("NEWGROUPS " + NewGroupsDate(since), 231, onGroup);
}
