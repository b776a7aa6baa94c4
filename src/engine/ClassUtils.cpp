/*
 * Provides the string and system helpers of the download engine. URL helpers combine a page's
 * links with its address, cut queries and derive file names, sharing ReplaceAll and the origin and
 * base helpers here. File-name helpers drop bytes that Linux or removable file systems refuse and
 * cap names at 250 bytes. Proxy settings are filled from the stored proxy elements, passwords are
 * turned into letter pairs and back, and external commands run through posix_spawnp, reporting
 * their exit status or their output as a reason.
 */
#include "engine/ClassUtils.h"

#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "net/HttpUrl.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

constexpr auto npos = std::string::npos;

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameAt(const std::string& text, size_t pos, std::string_view pattern, bool ignoreCase) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    char a = text[pos + i];
    char b = pattern[i];
    if (ignoreCase ? LowerAscii(a) != LowerAscii(b) : a != b) return false;
  }
  return true;
}

// Left to right, non-overlapping, replaced text is not scanned again.
std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to,
                       bool ignoreCase = false) {
  std::string result;
  size_t copied = 0;  // text before this is in result
  if (!ignoreCase) {
    // Each search starts at copied, after the last replacement. Example: "aaa" with "aa" replaced
    // by "b" gives "ba".
    for (size_t i = text.find(from); i != npos; i = text.find(from, copied)) {
      result.append(text, copied, i - copied).append(to);
      copied = i + from.size();
    }
    return result.append(text, copied);
  }
  // The case-insensitive path has no library find: every position is tried with SameAt, jumping
  // past each match.
  for (size_t i = 0; i + from.size() <= text.size();) {
    if (SameAt(text, i, from, ignoreCase)) {
      result.append(text, copied, i - copied).append(to);
      i += from.size();
      copied = i;
    } else {
      ++i;
    }
  }
  return result.append(text, copied);
}

void CutBefore(std::string& text, char c) {
  size_t pos = text.find(c);
  if (pos != npos) text.erase(pos);
}

// The base of a link always ends as a directory ("/"): a last segment with a dot (or a query)
// is a file, one without is taken as a directory.
std::string LinkBase(std::string base) {
  if (base.empty() || base.back() == '/') return base;
  // Query and parameters go first, so their dots and colons cannot mark the last segment as a
  // file.
  CutBefore(base, '?');
  CutBefore(base, ';');
  // A base that is only a scheme and host gets its root, whatever dots the host holds.
  const size_t slash = base.rfind('/');
  if (TSUtils::IsSchemeAndHostOnly(base)) {
    base += '/';
  } else if (slash == npos || slash + 1 < 8) {
    base += '/';
  } else if (base.find_first_of(".:;?", slash) != npos) {
    base.erase(slash + 1);
  } else if (base.back() != '/') {  // a query cut after a "/" leaves the directory as it is
    base += '/';
  }
  return base;
}

// "scheme://authority" of an absolute URL; empty when it has none.
std::string OriginOf(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == npos) return {};
  return url.substr(0, std::min(url.find_first_of("/?#", scheme + 3), url.size()));
}

// The dot segments of the path of an absolute URL resolved; its query and fragment untouched.
std::string WithoutDotSegments(const std::string& url) {
  const std::string origin = OriginOf(url);
  if (origin.empty() || url.size() == origin.size() || url[origin.size()] != '/') return url;
  const size_t pathEnd = std::min(url.find_first_of("?#", origin.size()), url.size());
  // Most links of a crawl hold no "." or ".." segment: they skip the split into segments.
  const size_t dot = url.find("/.", origin.size());
  if (dot == npos || dot >= pathEnd) return url;
  // Only the path goes through RemoveDotSegments; origin, query and fragment are joined back as
  // they were.
  return origin + THttpUrl::RemoveDotSegments(url.substr(origin.size(), pathEnd - origin.size())) +
         url.substr(pathEnd);
}

// Unsafe on Linux (separator, NUL, controls) or refused by the file systems of USB sticks and
// network shares.
bool IsUnsafeAscii(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
         std::string_view("/\\:*?\"<>|").find(c) != npos;
}

// Longest name most Linux file systems accept (255 bytes), less room for the ".part" an
// unfinished download's file is named with.
constexpr size_t kMaxNameBytes = 250;

// Most names are plain ASCII with nothing to take out: such a name is kept as it stands.
bool KeptAsItStands(std::string_view name) {
  const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || IsUnsafeAscii(c);
  });
  return plain && name.size() <= kMaxNameBytes && name != "." && name != "..";
}
// An extension longer than this is part of the name when a name has to be cut.
constexpr size_t kMaxKeptExtension = 32;

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// A stored port beyond the range of int cannot be used: the entry counts as unreadable.
std::optional<int> ReadPort(const TXuXmlProps& props) {
  // A missing Port reads as -1, which is in range; only an out-of-range value is refused.
  int64_t value = props.ReadInt64("Port", -1);
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::string CurrentProxy(const TXuXmlElem& proxies, const std::string& group) {
  const TXuXmlElem* elem = proxies.Elems().Find(group);
  return elem == nullptr ? std::string() : elem->Props().ReadString("Current", "");
}

}  // namespace

std::string TSUtils::CombineUrl(const std::string& base, const std::string& link) {
  std::string result;
  if (link.starts_with("//")) {
    // A network-path reference names a host of its own, in the base's scheme; a script's bare
    // "//" names none.
    const size_t scheme = base.find("://");
    if (std::min(link.find_first_of("/?#", 2), link.size()) == 2) return {};
    result = (scheme == npos ? std::string("http") : base.substr(0, scheme)) + ":" + link;
  } else if (link.starts_with('/')) {
    const std::string origin = OriginOf(base);
    if (origin.empty()) return {};
    result = origin + link;
  } else if (const size_t colon = link.find(':'); colon != npos && colon < 10) {
    result = link;
  } else if (link.size() >= 4 && SameAt(link, 0, "www.", true)) {
    result = "http://" + link;
  } else {
    result = LinkBase(base) + link;
  }
  // Merged as RFC 3986 (5.2) merges: "." and ".." resolved in the path alone, never above its
  // root.
  return WithoutDotSegments(result);
}

bool TSUtils::IsSchemeAndHostOnly(const std::string& url) {
  const size_t scheme = url.find("://");
  return scheme != npos && url.find('/', scheme + 3) == npos;
}

std::string TSUtils::UrlWithoutQuery(const std::string& url) {
  std::string result = url;
  CutBefore(result, '?');
  CutBefore(result, ';');
  size_t colon = result.find(':');
  if (colon != npos && colon + 1 > 10) result.erase(colon);
  return result;
}

std::string TSUtils::UrlFileName(const std::string& url) {
  std::string result = url;
  size_t scheme = result.find("://");
  if (scheme != npos) result.erase(0, scheme + 3);
  CutBefore(result, '?');
  size_t colon = result.find(':');
  // A colon after the first slash, or one in a string with no slash at all, is cut along with
  // everything after it; a colon before the first slash, such as a host's port, stays, since the
  // last segment is taken below.
  if (colon != npos) {
    size_t slash = result.find('/');
    if (slash == npos || slash < colon) result.erase(colon);
  }
  CutBefore(result, ';');
  CutBefore(result, '#');
  size_t last = result.rfind('/');
  if (last != npos) result.erase(0, last + 1);
  return ReplaceAll(result, "%20", " ");
}

std::string TSUtils::DecodeUrlText(const std::string& text) {
  // The order matters: see the header.
  static constexpr std::pair<std::string_view, std::string_view> kSteps[] = {
      {"%3A", ":"},  {"%2F", "/"}, {"%3D", "="}, {"%26", "&"},  {"%3B", ";"}, {"%28", "("},
      {"%29", ")"},  {"+", " "},   {"%2B", "+"}, {"%22", "\""}, {"%27", "'"}, {"%24", "$"},
      {"%5C", "\\"}, {"%23", "#"}, {"%21", "!"}, {"%25", "%"},  {"%3B", ";"}, {"%2C", ","},
      {"%7E", "~"},  {"%3C", "<"}, {"%3E", ">"}};
  std::string result = text;
  // Each step is a case-insensitive pass over the whole text, in table order: "+" becomes a space
  // before "%2B" becomes "+", so "a+b%2B" gives "a b+"; and "%252F" stops at "%2F" because the
  // "%2F" step ran earlier.
  for (const auto& [from, to] : kSteps) result = ReplaceAll(result, from, to, true);
  return result;
}

bool TSUtils::MatchMask(const std::string& mask, const std::string& text) {
  if (mask.find('*') == npos) return mask == text;
  std::vector<std::string> pieces;
  size_t start = 0;
  // pieces holds the text before each star, and last the text after the final one: "a*b*c" gives
  // "a" and "b", with last "c".
  for (size_t star = mask.find('*'); star != npos; star = mask.find('*', start)) {
    pieces.push_back(mask.substr(start, star - start));
    start = star + 1;
  }
  std::string last = mask.substr(start);

  std::string rest = text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    if (piece.empty()) continue;
    size_t pos = rest.find(piece);
    // Each piece is taken at its leftmost place in what is left; the first, when not empty, must
    // start the text.
    if (pos == npos || (i == 0 && pos != 0)) return false;
    rest.erase(0, pos + piece.size());
  }
  if (last.empty()) return true;
  size_t pos = rest.find(last);
  // Example: "*.zip" against "a.zip" leaves rest "a.zip"; ".zip" is found at 1 and ends it, so
  // they match.
  return pos != npos && pos + last.size() == rest.size();
}

THostPort TSUtils::SplitHostPort(const std::string& text) {
  THostPort result;
  size_t colon = text.find(':');
  result.host = text.substr(0, colon);
  if (colon == npos) return result;
  const char* first = text.data() + colon + 1;
  const char* end = text.data() + text.size();
  int port = 0;
  auto [ptr, ec] = std::from_chars(first, end, port);
  // The port is set only when all of the rest parses as a decimal int; "h:80x" or "h:" leave it as
  // THostPort has it.
  if (ec == std::errc() && ptr == end) result.port = port;
  return result;
}

std::string TSUtils::StripIllegalChars(const std::string& text) {
  if (KeptAsItStands(text)) return text;
  std::string result;
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    // C1 controls U+0080 to U+009F, encoded C2 80 to C2 9F, are dropped along with unsafe ASCII.
    const bool c1Control = length == 2 && static_cast<unsigned char>(text[i]) == 0xC2 &&
                           static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (!(length == 1 && IsUnsafeAscii(text[i])) && !c1Control) result.append(text, i, length);
    i += length;
  }
  if (result == "." || result == "..") return {};
  if (result.size() <= kMaxNameBytes) return result;
  const auto dot = result.rfind('.');
  const size_t extension = dot == npos || dot == 0 ? 0 : result.size() - dot;
  if (extension == 0 || extension > kMaxKeptExtension) return CutUtf8(result, kMaxNameBytes);
  // The extension counts its dot. Example: a 300-byte ASCII stem with ".mp4" keeps 246 bytes of
  // stem plus ".mp4", 250 in all.
  return CutUtf8(result.substr(0, dot), kMaxNameBytes - extension) + result.substr(dot);
}

std::string TSUtils::CleanLocalPath(const std::string& path) {
  std::string result = !path.empty() && path.front() == '/' ? "/" : "";
  result.reserve(path.size() + 1);
  // Segments are split on "/", and each is kept or cleaned; empty ones and those cleaned to
  // nothing, ".." included, are dropped, so "/home//u/../a:b.txt" gives "/home/u/ab.txt".
  for (size_t begin = 0; begin < path.size();) {
    const size_t slash = std::min(path.find('/', begin), path.size());
    const std::string_view name = std::string_view(path).substr(begin, slash - begin);
    if (KeptAsItStands(name)) {
      if (!name.empty()) result.append(name).append(1, '/');
    } else {
      const std::string segment = StripIllegalChars(std::string(name));
      if (!segment.empty()) result.append(segment).append(1, '/');
    }
    begin = slash + 1;
  }
  // Each kept segment got a "/"; the last one is removed unless the input ended in "/", and a lone
  // "/" stays.
  if (result.size() > 1 && result.back() == '/' && path.back() != '/') result.pop_back();
  return result;
}

void TSUtils::ApplyHttpProxy(THttpProxySettings& settings, const TXuXmlElem& proxies,
                             const std::string& name) {
  if (name.empty()) {
    settings.sendAuth = false;
    return;
  }
  const TXuXmlElem* http = proxies.Elems().Find("Http");
  if (http == nullptr) return;
  // Every entry whose Host matches is applied, so a later duplicate overrides an earlier one.
  for (int i = 0; i < http->Elems().Count(); ++i) {
    const TXuXmlProps& props = http->Elems().Item(i).Props();
    if (props.ReadString("Host", "") != name) continue;
    std::optional<int> port = ReadPort(props);
    if (!port) {
      settings.sendAuth = false;
      return;
    }
    settings.host = name;
    settings.port = *port;
    settings.user = props.ReadString("User", "");
    settings.pass = props.ReadString("Pass", "");
    settings.sendAuth = true;
  }
}

void TSUtils::ApplyDefaultHttpProxy(THttpProxySettings& settings, const TXuXmlElem& proxies) {
  ApplyHttpProxy(settings, proxies, CurrentProxy(proxies, "Http"));
}

void TSUtils::ApplyFtpProxy(TFtpProxySettings& settings, const TXuXmlElem& proxies,
                            const std::string& name) {
  if (name.empty()) {
    settings.type = -1;
    return;
  }
  const TXuXmlElem* ftp = proxies.Elems().Find("Ftp");
  if (ftp == nullptr) return;
  for (int i = 0; i < ftp->Elems().Count(); ++i) {
    const TXuXmlProps& props = ftp->Elems().Item(i).Props();
    if (props.ReadString("Host", "") != name) continue;
    std::optional<int> port = ReadPort(props);
    // Unlike HTTP, an FTP entry with an unreadable port is skipped and the search goes on.
    if (!port) continue;
    settings.host = name;
    settings.port = *port;
    settings.user = props.ReadString("User", "");
    settings.pass = props.ReadString("Pass", "");
    int64_t type = props.ReadInt64("Type", -1);
    // A Type outside 0 to 4 becomes -1, the value an empty name sets.
    settings.type = type >= 0 && type <= 4 ? static_cast<int>(type) : -1;
  }
}

void TSUtils::ApplyDefaultFtpProxy(TFtpProxySettings& settings, const TXuXmlElem& proxies) {
  ApplyFtpProxy(settings, proxies, CurrentProxy(proxies, "Ftp"));
}

std::string TSUtils::EncodePassword(const std::string& text) {
  std::string result;
  result.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    // Each byte is XORed with its position plus one, modulo 256, so the same character encodes
    // differently in each place.
    auto b = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^ ((i + 1) & 0xFF));
    // The low nibble is written as 'C' to 'R' and the high nibble as 'd' to 's': "a" (0x61) at
    // position 0 becomes 0x60, written "Cj".
    result += static_cast<char>(67 + (b & 0x0F));
    result += static_cast<char>(100 + (b >> 4));
  }
  return result;
}

std::string TSUtils::DecodePassword(const std::string& text) {
  std::string result;
  result.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int low = static_cast<unsigned char>(text[i]) - 67;
    int high = static_cast<unsigned char>(text[i + 1]) - 100;
    auto b = static_cast<unsigned char>(low + 16 * high);
    result += static_cast<char>(b ^ ((i / 2 + 1) & 0xFF));
  }
  return result;
}

std::string TSUtils::TempFileName() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  std::string path = dir + ".tmpXXXXXX";
  // mkstemp replaces the XXXXXX and creates the file exclusively; it stays on disk, empty, for the
  // caller to use and remove.
  int fd = mkstemp(path.data());
  if (fd < 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot create a temporary file in " + dir);
  }
  close(fd);
  return path;
}

bool TSUtils::RunCommand(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other failure reports false.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string TSUtils::RunForReason(const std::vector<std::string>& argv) {
  if (argv.empty()) return "nothing to run";
  int fds[2];
  // Both pipe ends close on exec; the child keeps only the copies that dup2 makes as its stdout
  // and stderr.
  if (pipe2(fds, O_CLOEXEC) != 0) return std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must close before reading, or read never sees end of file.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return "cannot run " + argv[0] + ": " + std::strerror(spawned);
  }
  std::string output;
  char buffer[4096];
  ssize_t n = 0;
  // The pipe is read to the end so the child is not left blocked on a full pipe; appending stops
  // once 4096 bytes are held.
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0 && output.size() < 4096) output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  // The first 4096 bytes of output, trimmed, are the reason; without any output, the exit status
  // or signal number is reported.
  output = Trim(output.substr(0, 4096));
  if (!output.empty()) return output;
  if (WIFEXITED(status))
    return argv[0] + " exited with status " + std::to_string(WEXITSTATUS(status));
  return argv[0] + " ended by signal " + std::to_string(WTERMSIG(status));
}

// --no-ask-password: a background program must be refused, not left waiting at a password prompt.
std::string TSUtils::Reboot() {
  return RunForReason({"systemctl", "--no-ask-password", "reboot"});
}

std::string TSUtils::Shutdown() {
  return RunForReason({"systemctl", "--no-ask-password", "poweroff"});
}

std::string TSUtils::Hibernate() {
  return RunForReason({"systemctl", "--no-ask-password", "hibernate"});
}
