/*
 * Drives one POP3 conversation over a TTcpSocket, reading lines through a THttpReader built on
 * that same socket. Send and ReadLine hand the shared aborted_ flag to the line helpers, Command
 * turns each status line into text or an exception, and ReadData reads a dot-terminated answer
 * under a deadline and a byte budget. Connect must come first: it reads the greeting whose time
 * stamp Login's APOP digest needs. Abort only sets the flag and shuts the socket down, so the
 * owner thread's blocked call fails and every later call throws EConnectionClosed.
 */
#include "net/Pop3Client.h"

#include <chrono>

#include "net/NetLimits.h"
#include "net/Pop3Apop.h"
#include "net/Pop3Error.h"
#include "net/ReplyLines.h"

namespace {

constexpr size_t kReadBufferSize = 64 * 1024;
// "QUIT" is a courtesy: it never holds up the caller for long.
constexpr int kCourtesyTimeoutMs = 1000;

}  // namespace

// reader_ is built over socket_, which is declared before it and so already exists.
TPop3Client::TPop3Client() : reader_(socket_) {}

TPop3Client::~TPop3Client() = default;

void TPop3Client::ThrowIfAborted() const {
  if (aborted_) throw EConnectionClosed();
}

void TPop3Client::Abort() {
  aborted_ = true;
  socket_.Shutdown();
}

void TPop3Client::Send(const std::string& line) {
  SendCommandLine(socket_, line, ReadTimeout, aborted_);
}

std::string TPop3Client::ReadLine() {
  return ReadReplyLine(reader_, socket_, ReadTimeout, aborted_);
}

std::string TPop3Client::Command(const std::string& line, const std::string& shown) {
  if (!line.empty()) Send(line);
  const std::string reply = ReadLine();
  // A bare "+OK" gives empty text; "+OK 3 120" gives "3 120", the separating blank dropped.
  if (reply.rfind("+OK", 0) == 0) return reply.size() > 4 ? reply.substr(4) : std::string();
  if (reply.rfind("-ERR", 0) == 0) {
    // The reason is cut to 200 characters, and shown stands in for the command, so a PASS line
    // never reaches the message.
    const std::string reason = reply.size() > 5 ? reply.substr(5, 200) : std::string();
    throw EPop3Refused(shown.empty() ? reason : shown + ": " + reason);
  }
  throw ENetError("Unrecognized POP3 Response Header:\n\"" + reply.substr(0, 200) + "\"");
}

void TPop3Client::ReadData(const TLineSink& onLine) {
  // The whole answer must arrive within ReadTimeout scaled by the ratio of the two limits; the
  // deadline is lifted again after the final dot.
  reader_.SetDeadline(THttpReader::HeadDeadline(ReadTimeout * netlimits::kPop3AnswerTimeouts /
                                                netlimits::kHeadTimeoutsPerReply));
  size_t bytes = 0;
  for (;;) {
    const std::string line = ReadLine();
    if (line == ".") break;
    // Each line counts with its CR LF, so the limit is on bytes as they came over the wire.
    bytes += line.size() + 2;
    if (bytes > netlimits::kMaxPop3AnswerBytes) {
      // Closed because the unread rest of the oversized answer would otherwise be taken for the
      // next reply.
      socket_.Close();
      throw ENetError("invalid reply: answer too long");
    }
    std::string_view text(line);
    // Undoes dot-stuffing: "..x" yields ".x"; the lone "." terminator was handled above.
    if (!text.empty() && text[0] == '.') text.remove_prefix(1);
    onLine(text);
  }
  reader_.SetDeadline(platform::Deadline::max());
}

void TPop3Client::Connect() {
  ThrowIfAborted();
  socket_.Close();
  reader_.Reset(kReadBufferSize);
  socket_.Connect(Host, Port, ReadTimeout);
  // socket_.Connect clears the socket's shut-down state, so an Abort that came before it is
  // applied again here.
  if (aborted_) socket_.Shutdown();
  try {
    if (Tls) socket_.StartTls(Host, ReadTimeout);
    greeting_ = Command("", "greeting");
  } catch (...) {
    socket_.Close();
    throw;
  }
}

void TPop3Client::Login(const std::string& user, const std::string& password, bool apop) {
  if (apop) {
    Command("APOP " + user + " " + ApopDigest(greeting_, password), "login refused");
    return;
  }
  Command("USER " + user, "login refused");
  Command("PASS " + password, "login refused");
}

int TPop3Client::Stat() {
  const std::string text = Command("STAT", "STAT");
  try {
    // The message count is the first word of "2 320"; a non-number makes stoi throw, which becomes
    // ENetError.
    return std::stoi(text.substr(0, text.find(' ')));
  } catch (const std::exception&) {
    throw ENetError("invalid reply to STAT: " + text.substr(0, 200));
  }
}

std::map<int, std::string> TPop3Client::Uidls() {
  std::map<int, std::string> ids;
  try {
    Command("UIDL", "UIDL");
  } catch (const EPop3Refused&) {
    return ids;
  }
  size_t listed = 0;
  ReadData([&](std::string_view line) {
    if (++listed > netlimits::kMaxPop3Messages) {
      socket_.Close();
      throw ENetError("invalid reply: UIDL lists more than " +
                      std::to_string(netlimits::kMaxPop3Messages) + " messages");
    }
    const size_t blank = line.find(' ');
    // Lines without a blank are skipped, a non-numeric message number is ignored, and each id is
    // cut to 70 characters.
    if (blank == std::string_view::npos) return;
    try {
      ids[std::stoi(std::string(line.substr(0, blank)))] = std::string(line.substr(blank + 1, 70));
    } catch (const std::exception&) {
    }
  });
  return ids;
}

bool TPop3Client::Top(int n, const TLineSink& onLine) {
  try {
    // "TOP n 0" asks for the header and zero body lines.
    Command("TOP " + std::to_string(n) + " 0", "TOP");
  } catch (const EPop3Refused&) {
    return false;
  }
  ReadData(onLine);
  return true;
}

void TPop3Client::Retr(int n, const TLineSink& onLine) {
  Command("RETR " + std::to_string(n), "RETR");
  ReadData(onLine);
}

void TPop3Client::Dele(int n) {
  Command("DELE " + std::to_string(n), "DELE");
}

void TPop3Client::Quit() {
  // Skipped when aborted or already closed; the short write time-out keeps QUIT from delaying the
  // caller, and network errors are dropped since the socket is closed below anyway.
  if (socket_.IsOpen() && !aborted_) {
    try {
      const std::string text = "QUIT\r\n";
      socket_.WriteAll(text.data(), text.size(), kCourtesyTimeoutMs);
      // The server deletes the marked messages only once it has answered QUIT.
      reader_.ReadLine(ReadTimeout);
    } catch (const ENetError&) {
    }
  }
  socket_.Close();
}
