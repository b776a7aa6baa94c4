#pragma once

#include <string>

// `--ca-certificate FILE`: CA certificates the run trusts besides the system's, handed to the
// TLS layer as SSL_CERT_FILE.
class TCaCertificate {
 public:
  // Empty when FILE can be used, else why not: missing, unreadable, not a plain file, larger
  // than any bundle of certificates, or holding no PEM certificate.
  static std::string Refusal(const std::string& file);
  // Points SSL_CERT_FILE at FILE (made absolute) for every connection of this process. Called
  // before any thread starts.
  static void Trust(const std::string& file);
};
