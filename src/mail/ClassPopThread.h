#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mail/PopAccount.h"

class TPop3Client;

// The mail checker's thread: it only talks POP3 and sleeps; every decision runs on the main
// thread through the call-backs, each a synchronous call. A check is: check start, each account,
// check end, then the sleep of the interval check start gave. Stop() ends the sleep or the
// check at once and waits for the thread.
class TSPopThread {
 public:
  struct TCallbacks {
    // The accounts to check and the minutes to sleep afterwards.
    std::function<std::vector<TSPopAccount>(int& delayMinutes)> CheckStart;
    std::function<TSPopVerdict(size_t account, const TSPopMessage& message)> Judge;
    // The text lines of a body command's message.
    std::function<void(size_t account, const std::vector<std::string>& lines)> BodyLines;
    // An account's check ended: an empty failure when it went well, with the unique ids the
    // server listed.
    std::function<void(size_t account, const std::string& failure,
                       const std::set<std::string>& uidls)>
        AccountDone;
    std::function<void()> CheckEnd;
  };

  explicit TSPopThread(TCallbacks callbacks);
  ~TSPopThread();
  TSPopThread(const TSPopThread&) = delete;
  TSPopThread& operator=(const TSPopThread&) = delete;

  // Main thread; afterwards no call-back runs any more.
  void Stop();

 private:
  void Run(std::stop_token stop);
  // Throws on a connection, login or protocol failure.
  void CheckAccount(std::stop_token stop, size_t index, const TSPopAccount& account,
                    TPop3Client& client, std::set<std::string>& uidls);
  template <typename T>
  T OnMain(std::stop_token stop, const std::function<T()>& fn);

  TCallbacks callbacks_;
  std::mutex lock_;
  std::condition_variable_any wake_;
  TPop3Client* client_ = nullptr;  // under lock_: the connection Stop() cuts
  std::jthread thread_;
};
