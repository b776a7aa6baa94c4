#include "support/DovecotServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

DovecotServer::DovecotServer(const std::string& serversDir, bool apop)
    : serversDir_(serversDir), dir_(temp_.path() + "/dovecot") {
  // Dovecot's login and mail processes run unprivileged: the way to its files must be open.
  chmod(temp_.path().c_str(), 0755);
  const std::string start = Script("start") + (apop ? "" : " noapop");
  if (std::system(start.c_str()) != 0) throw std::runtime_error("Dovecot did not start: " + start);
  port_ = std::atoi(ReadFileText(dir_ + "/port").c_str());
  tlsPort_ = std::atoi(ReadFileText(dir_ + "/tls_port").c_str());
  if (port_ <= 0 || tlsPort_ <= 0) {
    std::system(Script("stop").c_str());
    throw std::runtime_error("Dovecot wrote no ports into " + dir_);
  }
}

DovecotServer::~DovecotServer() {
  std::system(Script("stop").c_str());
}

std::string DovecotServer::Script(const std::string& command) const {
  return "'" + serversDir_ + "/dovecot.sh' " + command + " '" + dir_ + "'";
}

void DovecotServer::Deliver(const std::string& user, const std::string& message) {
  // Maildir names order the mailbox: the time part grows with each delivery.
  const int serial = ++delivered_;
  const std::string name = std::to_string(1000000000 + serial) + ".M" + std::to_string(serial) +
                           "P" + std::to_string(getpid()) + ".test";
  const std::string box = dir_ + "/mail/" + user;
  const std::string temporary = box + "/tmp/" + name;
  WriteFileText(temporary, message);
  if (chown(temporary.c_str(), 65534, 65534) != 0)
    throw std::runtime_error("cannot hand " + temporary + " to the mail user");
  std::filesystem::rename(temporary, box + "/new/" + name);
}

int DovecotServer::Count(const std::string& user) const {
  int count = 0;
  for (const char* sub : {"/new", "/cur"})
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(dir_ + "/mail/" + user + sub))
      ++count;
  return count;
}
