/*
 * Runs an FTP session over a control socket and a data socket opened for each transfer. Every
 * command goes through Send, which checks the abort flag and writes under controlLock_. ReadReply
 * reads the answer and records its code and text. A transfer runs StartTransfer, ReadData into the
 * sink and FinishTransfer for the closing reply, in that order. Abort and Disconnect may come from
 * another thread: they set or leave the atomic flag, try a short write only if the lock is free,
 * and shut the sockets down so blocked reads fail.
 */
#include "net/FtpClient.h"

#include <algorithm>
#include <charconv>

#include "core/DateTime.h"
#include "net/FtpDataAddress.h"
#include "net/FtpError.h"
#include "net/FtpListParser.h"
#include "net/NetError.h"
#include "net/NetLimits.h"
#include "net/OneLine.h"

namespace {

constexpr int kControlBufferSize = 4096;
// ABOR and QUIT are courtesies: they never hold up the caller for long.
constexpr int kCourtesyTimeoutMs = 1000;
// A 426 or 450 is followed by 226 or 225 only after an ABOR: a server that closed the data
// connection on its own may send nothing more.
constexpr int kSecondReplyTimeoutMs = 1000;

// Accepts three digits followed by nothing, a blank or "-". "220-" opens a multi-line reply, and
// "220 " or a bare "220" is a last line.
bool ReplyCode(const std::string& line, int& code) {
  if (line.size() < 3) return false;
  for (int i = 0; i < 3; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  return line.size() == 3 || line[3] == ' ' || line[3] == '-';
}

bool OneOf(int code, std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

TFtpClient::TFtpClient() : controlReader_(control_), dataReader_(data_) {}

TFtpClient::~TFtpClient() {
  CloseAll();
}

// ---------------------------------------------------------------- replies and commands

void TFtpClient::Send(const std::string& command) {
  ThrowIfAborted();
  RequireOneCommand(command);
  const std::string line = command + "\r\n";
  // The lock is held only for the write, so SendFromAnyThread skips its courtesy command instead
  // of mixing it into this line.
  std::lock_guard<std::mutex> guard(controlLock_);
  control_.WriteAll(line.data(), line.size(), ReadTimeout);
}

TFtpClient::TReply TFtpClient::ReadReply(int timeoutMs) {
  std::string line = controlReader_.ReadLine(timeoutMs);
  TReply reply;
  if (!ReplyCode(line, reply.code)) throw ENetError("invalid reply from " + Host + ": " + line);
  // The text starts after "NNN " or "NNN-".
  reply.text = line.size() > 4 ? line.substr(4) : std::string();
  reply.full = reply.text;
  // A multi-line reply ends with the line that starts with its code and a blank.
  if (line.size() > 3 && line[3] == '-') {
    const std::string code = line.substr(0, 3);
    size_t lines = 1;
    do {
      line = controlReader_.ReadLine(timeoutMs);
      // Counting lines and bytes ends a reply that never sends its closing line.
      if (++lines > netlimits::kMaxFtpReplyLines ||
          reply.full.size() + line.size() > netlimits::kMaxFtpReplyBytes)
        throw ENetError("invalid reply from " + Host + ": reply too long");
      // Continuation lines that start with the same code lose it; any other line is kept whole.
      // Only "NNN " or a bare "NNN" ends the loop.
      const bool coded =
          line.compare(0, 3, code) == 0 && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
      reply.full += "\n" + (coded ? line.substr(std::min<size_t>(4, line.size())) : line);
    } while (line.compare(0, 4, code + " ") != 0 && line != code);
  }
  lastCode_ = reply.code;
  lastText_ = reply.text;
  // Checked after the read, so a reply that arrives after Abort is not returned.
  ThrowIfAborted();
  return reply;
}

TFtpClient::TReply TFtpClient::Command(const std::string& command) {
  Send(command);
  return ReadReply(ReadTimeout);
}

void TFtpClient::Expect(const TReply& reply, std::initializer_list<int> codes,
                        const std::string& what) {
  if (!OneOf(reply.code, codes))
    throw EFtpError(what + ": " + std::to_string(reply.code) + " " + reply.text, reply.code);
}

void TFtpClient::ThrowIfAborted() {
  if (aborted_) throw ENetError("aborted");
}

// ---------------------------------------------------------------- connection and login

void TFtpClient::Connect(bool login) {
  ThrowIfAborted();
  CloseAll();
  // The resume test is asked again on each new connection.
  resumable_ = -1;
  greeting_.clear();
  const bool proxied = Proxy.type >= 0 && Proxy.type <= 4 && !Proxy.host.empty();
  endpointHost_ = proxied ? Proxy.host : Host;
  // A proxy without a port is reached on 21.
  const int port = proxied ? (Proxy.port > 0 ? Proxy.port : 21) : Port;
  {
    std::lock_guard<std::mutex> guard(controlLock_);
    control_.Connect(endpointHost_, port, ReadTimeout);
  }
  controlReader_.Reset(kControlBufferSize);
  ThrowIfAborted();
  const TReply greeting = ReadReply(ReadTimeout);
  greeting_ = greeting.full;
  Expect(greeting, {220}, "connection refused by " + endpointHost_);
  if (!login) return;
  Login();
  // Sends the type chosen before connecting, because SetTransferType only stores it while the
  // control socket is closed.
  SetTransferType(ascii_);
  // Only asked for the log's sake: every answer but a broken connection will do.
  Command("SYST");
}

void TFtpClient::Login() {
  const bool proxied = Proxy.type >= 0 && Proxy.type <= 4 && !Proxy.host.empty();
  // -1 means no proxy, which takes the default branch.
  const int method = proxied ? Proxy.type : -1;
  const auto proxyLogin = [&] {
    if (!Proxy.user.empty()) LoginAs(Proxy.user, Proxy.pass, "proxy login refused");
  };
  switch (method) {
    case 0:  // USER user@hostname
      proxyLogin();
      LoginAs(User + "@" + Host, Password, "login refused");
      break;
    case 1:  // SITE with logon
      proxyLogin();
      Expect(Command("SITE " + Host), {200, 220, 230, 250}, "proxy refused SITE " + Host);
      LoginAs(User, Password, "login refused");
      break;
    case 2:  // OPEN
      proxyLogin();
      Expect(Command("OPEN " + Host), {200, 220, 230, 250}, "proxy refused OPEN " + Host);
      LoginAs(User, Password, "login refused");
      break;
    case 3:  // USER@FIREWALLUSER@HOSTNAME
      // The proxy's password is joined to the user's password with "@" only when it is set.
      LoginAs(User + "@" + Proxy.user + "@" + Host,
              Proxy.pass.empty() ? Password : Password + "@" + Proxy.pass, "login refused");
      break;
    case 4:  // USER PASS USER PASS
      proxyLogin();
      LoginAs(User, Password, "login refused");
      break;
    default:
      LoginAs(User, Password, "login refused");
  }
}

void TFtpClient::LoginAs(const std::string& user, const std::string& password,
                         const std::string& refused) {
  TReply reply = Command("USER " + user);
  // A 230 straight after USER is accepted without PASS; any other code fails in Expect.
  if (reply.code == 331) reply = Command("PASS " + password);
  Expect(reply, {230}, refused);
}

void TFtpClient::SetTransferType(bool ascii) {
  ascii_ = ascii;
  if (!control_.IsOpen()) return;
  Expect(Command(ascii ? "TYPE A" : "TYPE I"), {200}, ascii ? "TYPE A refused" : "TYPE I refused");
}

bool TFtpClient::CanResume() {
  if (resumable_ < 0) {
    // The test sends "REST 1" and then "REST 0" so that no offset stays pending for the next
    // transfer. The reply to "REST 0" is not checked.
    resumable_ = Command("REST 1").code == 350 ? 1 : 0;
    Command("REST 0");
  }
  return resumable_ == 1;
}

int64_t TFtpClient::Size(const std::string& path) {
  const TReply reply = Command("SIZE " + path);
  if (reply.code != 213) return -1;
  int64_t size = -1;
  const char* begin = reply.text.data();
  const char* end = begin + reply.text.size();
  // Reads the leading digits of the text; anything after them is ignored.
  auto [ptr, ec] = std::from_chars(begin, end, size);
  return ec == std::errc() && size >= 0 ? size : -1;
}

void TFtpClient::ChangeDir(const std::string& path) {
  Expect(Command("CWD " + path), {200, 250}, "CWD " + path);
}

void TFtpClient::ChangeDirUp() {
  Expect(Command("CDUP"), {200, 250}, "CDUP");
}

std::string TFtpClient::CurrentDir() {
  const TReply reply = Command("PWD");
  Expect(reply, {257}, "PWD");
  // 257 "name" comment, a quote inside the name doubled.
  const size_t open = reply.text.find('"');
  if (open == std::string::npos) throw ENetError("PWD: no directory in " + reply.text);
  std::string dir;
  for (size_t i = open + 1; i < reply.text.size(); ++i) {
    if (reply.text[i] != '"') {
      dir += reply.text[i];
    } else if (i + 1 < reply.text.size() && reply.text[i + 1] == '"') {
      dir += '"';
      ++i;
    } else {
      return dir;
    }
  }
  throw ENetError("PWD: no directory in " + reply.text);
}

// ---------------------------------------------------------------- transfers

void TFtpClient::OpenData() {
  const std::string local = control_.LocalAddress();
  // A ":" in the control socket's local address selects the IPv6 forms.
  const bool v6 = local.find(':') != std::string::npos;
  if (!Passive) {
    // In active mode the listener uses the control connection's local address.
    const int port = listener_.Listen(local);
    const std::string command = TFtpDataAddress::PortCommand(local, port);
    Expect(Command(command), {200}, command.substr(0, 4) + " refused");
    return;
  }
  std::string host;
  int port = 0;
  // PASV replies carry an IPv4 address only: over IPv6 the extended form names just the port.
  const TReply reply = Command(v6 ? "EPSV" : "PASV");
  Expect(reply, {v6 ? 229 : 227}, v6 ? "EPSV refused" : "PASV refused");
  const bool parsed = v6 ? TFtpDataAddress::ParseEpsv(reply.text, port)
                         : TFtpDataAddress::ParsePasv(reply.text, host, port);
  if (!parsed) throw ENetError("invalid passive reply: " + reply.text);
  // Only the port is taken from the reply: the address it names could send the connection to
  // any host or port of the user's network.
  host = control_.PeerAddress();
  try {
    data_.Connect(host, port, ReadTimeout);
  } catch (const ENetError& e) {
    // When Abort caused the failure, "aborted" is reported instead of the connect error.
    ThrowIfAborted();
    throw ENetError("data connection to " + host + ":" + std::to_string(port) + ": " + e.what());
  }
  ThrowIfAborted();
}

void TFtpClient::StartTransfer(const std::string& command, int64_t restartAt) {
  try {
    OpenData();
    // REST goes after the data connection is set up and right before the transfer command.
    if (restartAt > 0)
      Expect(Command("REST " + std::to_string(restartAt)), {350}, "restart refused");
    Expect(Command(command), {125, 150, 154}, command);
    if (!Passive) {
      // Only the server may deliver the data.
      data_.Adopt(listener_.Accept(ReadTimeout, control_.PeerAddress()));
      ThrowIfAborted();
    }
  } catch (...) {
    data_.Close();
    listener_.Close();
    throw;
  }
}

void TFtpClient::ReadData(const TSink& sink) {
  try {
    // A RecvBufferSize below 1 is treated as 1.
    dataReader_.Reset(static_cast<size_t>(std::max(RecvBufferSize, 1)));
    dataReader_.ReadToEnd(sink, ReadTimeout);
  } catch (...) {
    data_.Close();
    throw;
  }
  // The data socket is closed before the closing reply is read.
  data_.Close();
  ThrowIfAborted();
}

void TFtpClient::FinishTransfer() {
  const TReply reply = ReadReply(ReadTimeout);
  // 225, 226 and 250 count as success.
  if (OneOf(reply.code, {225, 226, 250})) return;
  if (OneOf(reply.code, {426, 450})) {
    try {
      // After a 426 or 450 a second reply may follow; it is read with a short wait, and its errors
      // are ignored unless the client was aborted. The error thrown carries the first reply's
      // code.
      ReadReply(kSecondReplyTimeoutMs);
    } catch (const ENetError&) {
      ThrowIfAborted();
    }
  }
  throw EFtpError("transfer failed: " + std::to_string(reply.code) + " " + reply.text, reply.code);
}

void TFtpClient::Get(const std::string& path, const TSink& sink, int64_t restartAt) {
  ThrowIfAborted();
  // The resume test runs before any data connection is opened.
  if (restartAt > 0 && !CanResume())
    throw ENetError("the server cannot resume " + path + " at " + std::to_string(restartAt));
  StartTransfer("RETR " + path, restartAt);
  ReadData(sink);
  FinishTransfer();
}

void TFtpClient::List(const std::string& mask, bool details) {
  std::string command = details ? "LIST" : "NLST";
  if (!mask.empty()) command += " " + mask;
  TFtpListParser parser(details, Now());
  StartTransfer(command, 0);
  ReadData([&parser](const char* data, size_t size) { parser.Add({data, size}); });
  FinishTransfer();
  // Assigned only after the closing reply, so a failed listing leaves the earlier entries in
  // place.
  entries_ = parser.Finish();
}

// ---------------------------------------------------------------- ending

void TFtpClient::SendFromAnyThread(const char* command) {
  // If the owner thread holds the lock because it is writing or connecting, the command is skipped
  // rather than waited for.
  std::unique_lock<std::mutex> lock(controlLock_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  try {
    const std::string line = std::string(command) + "\r\n";
    // Errors are swallowed, and the short timeout bounds the wait.
    control_.WriteAll(line.data(), line.size(), kCourtesyTimeoutMs);
  } catch (const ENetError&) {
  }
}

void TFtpClient::Abort() {
  // The flag is set first, so any call that wakes up on a shut-down socket throws "aborted".
  aborted_ = true;
  SendFromAnyThread("ABOR");
  // The sockets are only shut down here; closing them is left to CloseAll on the owner's side.
  data_.Shutdown();
  listener_.Shutdown();
  control_.Shutdown();
}

void TFtpClient::Disconnect() {
  // aborted_ stays clear, so Connect can open the connections again.
  SendFromAnyThread("QUIT");
  data_.Shutdown();
  listener_.Shutdown();
  control_.Shutdown();
}

bool TFtpClient::IsConnected() {
  return control_.IsOpen();
}

void TFtpClient::CloseAll() {
  // The lock keeps SendFromAnyThread from writing while the control socket is closed or replaced.
  std::lock_guard<std::mutex> guard(controlLock_);
  control_.Close();
  data_.Close();
  listener_.Close();
}
