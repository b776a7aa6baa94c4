#include "support/NginxServer.h"

#include <cstdlib>
#include <stdexcept>

NginxServer::NginxServer(const std::string& serversDir)
    : serversDir_(serversDir), dir_(temp_.path() + "/nginx") {
  if (std::system(Script("start").c_str()) != 0)
    throw std::runtime_error("nginx did not start: " + Script("start"));
  port_ = std::atoi(ReadFileText(dir_ + "/port").c_str());
  tlsPort_ = std::atoi(ReadFileText(dir_ + "/tls_port").c_str());
  selfSignedPort_ = std::atoi(ReadFileText(dir_ + "/self_signed_port").c_str());
  // Stops nginx before throwing, because the destructor does not run for a constructor that
  // throws; atoi gives 0 for text without a number.
  if (port_ <= 0 || tlsPort_ <= 0 || selfSignedPort_ <= 0) {
    std::system(Script("stop").c_str());
    throw std::runtime_error("nginx wrote no port into " + dir_);
  }
}

NginxServer::~NginxServer() {
  std::system(Script("stop").c_str());
}

std::string NginxServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string NginxServer::SecureUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(tlsPort_) + path;
}

std::string NginxServer::SelfSignedUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(selfSignedPort_) + path;
}

std::string NginxServer::AccessLog() const {
  return ReadFileText(dir_ + "/access.log");
}

void NginxServer::ClearAccessLog() const {
  // Writing empty text truncates the file that nginx keeps appending to.
  WriteFileText(dir_ + "/access.log", "");
}

std::string NginxServer::Script(const std::string& command) const {
  // Single-quotes the script path and the directory so that spaces survive the shell.
  return "'" + serversDir_ + "/nginx.sh' " + command + " '" + dir_ + "'";
}
