/*
 * Keeps idle connections in three lists under one mutex. Take removes and returns the newest open
 * entry matching tag and host, dropping closed entries it passes on the way; GiveBack drops closed
 * entries, evicts the oldest when the list is full and appends the new one. The typed front ends
 * downcast the base pointers they get back, which holds only because each list receives
 * connections of its own class alone.
 */
#include "net/SocketSpool.h"

#include "net/HttpUrl.h"
#include "net/NetLimits.h"

std::unique_ptr<TPooledConnection> TSSocketSpool::Take(TList& list, int tag,
                                                       const std::string& host) {
  std::lock_guard<std::mutex> guard(SocketSpoolLock);
  // Searching from the back returns the most recently given-back match.
  for (size_t i = list.size(); i-- > 0;) {
    if (!list[i]->IsOpen()) {
      list.erase(list.begin() + static_cast<ptrdiff_t>(i));
      continue;
    }
    if (list[i]->Tag == tag && list[i]->PoolHost() == host) {
      std::unique_ptr<TPooledConnection> found = std::move(list[i]);
      list.erase(list.begin() + static_cast<ptrdiff_t>(i));
      return found;
    }
  }
  return nullptr;
}

void TSSocketSpool::GiveBack(TList& list, std::unique_ptr<TPooledConnection> connection) {
  if (!connection) return;
  std::lock_guard<std::mutex> guard(SocketSpoolLock);
  // A connection that closed while in use is simply destroyed on return.
  if (!connection->IsOpen()) return;
  std::erase_if(list,
                [](const std::unique_ptr<TPooledConnection>& kept) { return !kept->IsOpen(); });
  // The oldest idle one makes room: each holds a descriptor.
  if (list.size() >= netlimits::kMaxPooledConnections) list.erase(list.begin());
  list.push_back(std::move(connection));
}

std::unique_ptr<THttpClient> TSSocketSpool::TakeWeb(int tag, const std::string& url) {
  THttpUrl target = THttpUrl::Parse(url);
  // Keyed by scheme too: a TLS connection never serves a plain request, nor the reverse.
  std::unique_ptr<TPooledConnection> found = Take(web_, tag, target.Origin());
  // This cast holds because web_ is filled only through GiveBackWeb, which takes THttpClient
  // objects.
  if (found) return std::unique_ptr<THttpClient>(static_cast<THttpClient*>(found.release()));
  auto created = std::make_unique<THttpClient>();
  created->Tag = tag;
  created->Scheme = target.Scheme;
  created->Host = target.Host;
  created->Port = target.Port;
  return created;
}

void TSSocketSpool::GiveBackWeb(std::unique_ptr<THttpClient> connection) {
  if (!connection) return;
  // Logins, proxy and notices belong to the download that gives the connection back.
  connection->ResetSettings();
  GiveBack(web_, std::move(connection));
}

void TSSocketSpool::GiveBackNews(std::unique_ptr<TPooledConnection> connection) {
  GiveBack(news_, std::move(connection));
}

std::unique_ptr<TPooledFtp> TSSocketSpool::TakeFtp(int tag, const std::string& key) {
  std::unique_ptr<TPooledConnection> found = Take(ftp_, tag, key);
  // An empty result stays empty: releasing a null pointer yields nullptr.
  return std::unique_ptr<TPooledFtp>(static_cast<TPooledFtp*>(found.release()));
}

void TSSocketSpool::GiveBackFtp(std::unique_ptr<TPooledFtp> connection) {
  GiveBack(ftp_, std::move(connection));
}

TSSocketSpool& SocketSpool() {
  // A function-local static is created on first use, and since C++11 that creation is thread-safe.
  static TSSocketSpool spool;
  return spool;
}
