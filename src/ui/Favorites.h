#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TXuXmlElem;

struct TFavorite {
  int64_t Id = 0;
  std::string Url;
  std::string Name;
  std::optional<std::string> Username;  // FTP only; absent: anonymous
  std::optional<std::string> Password;  // FTP only; absent: the option AnonEmail
};

// The favourites of an explorer in its live options section ("FtpBrowser" or "HttpBrowser"):
// one "Favorites" child with MaxId, one "Favorite" per entry.
class TFavorites {
 public:
  explicit TFavorites(TXuXmlElem& section) : section_(section) {}

  std::vector<TFavorite> List() const;
  // The last one with that identifier.
  std::optional<TFavorite> Find(int64_t id) const;
  // Appends with Id = MaxId + 1; empty Username and Password are not written.
  int64_t Add(const std::string& url, const std::string& name, const std::string& username = "",
              const std::string& password = "");
  // One entry per identifier, the last that has it.
  void Remove(const std::vector<int64_t>& ids);

  // A name from an address: without "<scheme>://" and the path, without the "<prefix>", cut
  // before the last ".", lower case with a capital initial ("ftp://ftp.gnu.org/x" -> "Gnu").
  static std::string ProposeName(const std::string& address, const std::string& scheme,
                                 const std::string& prefix);

 private:
  TXuXmlElem& section_;
};
