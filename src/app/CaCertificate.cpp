/*
 * Checks a CA file named on the command line and points the TLS layer at it through SSL_CERT_FILE.
 * Refusal returns a reason or an empty string and reads the whole file to find a PEM marker. Trust
 * only sets the environment, so it is the check in Refusal that keeps a missing or wrong file from
 * being used.
 */
#include "app/CaCertificate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The system's whole bundle is about 200 KB.
constexpr std::uintmax_t kMaxBytes = 16 * 1024 * 1024;

}  // namespace

// Each check returns at the first failure, so the message names one reason. The error_code
// overloads turn a missing or inaccessible path into a message instead of an exception.
// std::filesystem::status follows symbolic links, so a link to a regular file passes the "not a
// file" test.
std::string TCaCertificate::Refusal(const std::string& file) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (ec) return file + ": " + ec.message();
  if (!std::filesystem::is_regular_file(status)) return file + ": not a file";
  if (std::filesystem::file_size(file, ec) > kMaxBytes) {
    return file + ": larger than 16 MB, not a list of certificates";
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return file + ": " + std::strerror(errno);
  // Reads the whole file into memory; the size check above caps this at kMaxBytes.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return file + ": cannot be read";
  // Only the marker's presence is tested. A file holding one certificate among other text passes,
  // and the certificate itself is not parsed here.
  if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    return file + ": holds no PEM certificate (-----BEGIN CERTIFICATE-----)";
  }
  return {};
}

// The path is made absolute so that a later change of working directory leaves the setting on the
// same file. If that fails, the name is used as given. The final argument 1 replaces any
// SSL_CERT_FILE the environment already held.
void TCaCertificate::Trust(const std::string& file) {
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(file, ec).string();
  setenv("SSL_CERT_FILE", ec ? file.c_str() : absolute.c_str(), 1);
}
