#include "support/FtpServer.h"

#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <stdexcept>

FtpServer::FtpServer(const std::string& serversDir, int64_t rate, bool jailed)
    : serversDir_(serversDir), dir_(temp_.path() + "/vsftpd"), rate_(rate), jailed_(jailed) {
  // Sessions of the local user run as that user: the way into the server's directory must be
  // open to it.
  chmod(temp_.path().c_str(), 0755);
  if (std::system(Script("start").c_str()) != 0)
    throw std::runtime_error("vsftpd did not start: " + Script("start"));
  port_ = std::atoi(ReadFileText(dir_ + "/port").c_str());
  user_ = ReadFileText(dir_ + "/user");
  password_ = ReadFileText(dir_ + "/password");
  while (!user_.empty() && user_.back() == '\n') user_.pop_back();
  while (!password_.empty() && password_.back() == '\n') password_.pop_back();
  if (port_ <= 0) {
    std::system(Script("stop").c_str());
    throw std::runtime_error("vsftpd wrote no port into " + dir_);
  }
}

FtpServer::~FtpServer() {
  std::system(Script("stop").c_str());
}

std::string FtpServer::Url(const std::string& path) const {
  return "ftp://127.0.0.1:" + std::to_string(port_) + path;
}

std::string FtpServer::UserUrl(const std::string& path) const {
  return "ftp://" + user_ + ":" + password_ + "@127.0.0.1:" + std::to_string(port_) + path;
}

std::string FtpServer::Log() const {
  return ReadFileText(dir_ + "/vsftpd.log");
}

std::vector<int64_t> FtpServer::RestOffsets() const {
  const std::string log = Log();
  const std::regex rest("FTP command: Client \"[^\"]*\", \"REST ([0-9]+)\"");
  std::vector<int64_t> offsets;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), rest); it != std::sregex_iterator();
       ++it)
    offsets.push_back(std::stoll((*it)[1]));
  return offsets;
}

std::string FtpServer::Script(const std::string& command) const {
  return "RATE=" + std::to_string(rate_) + (jailed_ ? "" : " JAIL=no") + " '" + serversDir_ +
         "/vsftpd.sh' " + command + " '" + dir_ + "'";
}
