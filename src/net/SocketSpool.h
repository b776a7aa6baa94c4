#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/StrUtils.h"
#include "net/HttpClient.h"
#include "net/PooledConnection.h"
#include "net/PooledFtp.h"

// Idle client connections kept open between transfers, so the next transfer of the same project
// to the same server needs no new connection, greeting or login. Web connections and news
// connections, news connections and FTP logins wait in separate lists. All operations are
// thread-safe.
class TSSocketSpool {
 public:
  // The last open web connection given back with this tag for the URL's host, else a new one.
  std::unique_ptr<THttpClient> TakeWeb(int tag, const std::string& url);
  // Kept when still open, with the settings of its download cleared; freed otherwise.
  void GiveBackWeb(std::unique_ptr<THttpClient> connection);

  // The same for news connections; all of them must be of the one class TNews.
  template <class TNews>
  std::unique_ptr<TNews> TakeNews(int tag, const std::string& host);
  void GiveBackNews(std::unique_ptr<TPooledConnection> connection);

  // An FTP login given back with this tag and key; null when there is none.
  std::unique_ptr<TPooledFtp> TakeFtp(int tag, const std::string& key);
  void GiveBackFtp(std::unique_ptr<TPooledFtp> connection);

 private:
  using TList = std::vector<std::unique_ptr<TPooledConnection>>;

  // Walks from the last entry, freeing closed connections on the way; null when none matches.
  std::unique_ptr<TPooledConnection> Take(TList& list, int tag, const std::string& host);
  void GiveBack(TList& list, std::unique_ptr<TPooledConnection> connection);

  std::mutex SocketSpoolLock;
  TList web_;
  TList news_;
  TList ftp_;
};

// The process-wide pool.
TSSocketSpool& SocketSpool();

template <class TNews>
std::unique_ptr<TNews> TSSocketSpool::TakeNews(int tag, const std::string& host) {
  std::unique_ptr<TPooledConnection> found = Take(news_, tag, LowerCase(host));
  if (found) return std::unique_ptr<TNews>(static_cast<TNews*>(found.release()));
  auto created = std::make_unique<TNews>();
  created->Tag = tag;
  created->Host = host;
  return created;
}
