/*
 * Parses the data-connection addresses that an FTP server gives in its PASV and EPSV replies, and
 * builds the PORT or EPRT command for a local address. ParsePasv scans the reply for six
 * comma-separated numbers. ParseEpsv reads the port found after "|||". PortCommand goes the other
 * way and turns a host and port into command text.
 */
#include "net/FtpDataAddress.h"

#include <vector>

namespace {

// The decimal number starting at `at`; -1 when there is no digit there.
int NumberAt(const std::string& text, size_t& at) {
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return -1;
  int value = 0;
  // Digit reading stops once the value reaches 100000, so a long digit run cannot overflow int.
  // The digits left unread then fail the caller's next check.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 100000)
    value = value * 10 + (text[at++] - '0');
  return value;
}

}  // namespace

bool TFtpDataAddress::ParsePasv(const std::string& text, std::string& host, int& port) {
  // Each offset is tried in turn, so text before the numbers is skipped. In "227 Entering Passive
  // Mode (192,168,1,2,19,137)", "227" yields a single number followed by a blank and is passed
  // over.
  for (size_t start = 0; start < text.size(); ++start) {
    std::vector<int> numbers;
    size_t at = start;
    while (numbers.size() < 6) {
      const int value = NumberAt(text, at);
      if (value < 0 || value > 255) break;
      numbers.push_back(value);
      if (numbers.size() < 6) {
        if (at >= text.size() || text[at] != ',') break;
        ++at;
      }
    }
    if (numbers.size() != 6) continue;
    host = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
           std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
    // The high byte comes first, so 19,137 gives 19*256+137 = 5001.
    port = numbers[4] * 256 + numbers[5];
    // The first complete group of six decides the result; a port of 0 fails without searching
    // further.
    return port > 0;
  }
  return false;
}

bool TFtpDataAddress::ParseEpsv(const std::string& text, int& port) {
  const size_t open = text.find("|||");
  if (open == std::string::npos) return false;
  size_t at = open + 3;
  const int value = NumberAt(text, at);
  // The closing '|' must follow the digits directly, and the port must lie in 1..65535.
  if (value <= 0 || value > 65535 || at >= text.size() || text[at] != '|') return false;
  port = value;
  return true;
}

std::string TFtpDataAddress::PortCommand(const std::string& address, int port) {
  // A colon marks an IPv6 address; 2 is EPRT's protocol number for it.
  if (address.find(':') != std::string::npos)
    return "EPRT |2|" + address + "|" + std::to_string(port) + "|";
  std::string command = "PORT ";
  for (char c : address) command += c == '.' ? ',' : c;
  return command + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}
