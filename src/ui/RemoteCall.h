#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <thread>

class TSucker;

// Runs a window's blocking network call on a worker thread, so the window keeps answering, and
// hands its outcome back to the window's thread. One call at a time; the owner interrupts a
// running call by cutting its client's connection, and Drop() forgets its outcome.
class TRemoteCall : public QObject {
 public:
  // Runs `fn` on the window's thread unless the call was dropped by then.
  using TPost = std::function<void(std::function<void()> fn)>;
  // Worker thread; throws on failure.
  using TJob = std::function<void(const TPost& post)>;
  // Window thread; `error` is empty on success.
  using TDone = std::function<void(const std::string& error)>;

  explicit TRemoteCall(TSucker& sucker);
  // Waits for the worker: its client must have been cut first.
  ~TRemoteCall() override;
  TRemoteCall(const TRemoteCall&) = delete;
  TRemoteCall& operator=(const TRemoteCall&) = delete;

  // Waits for an earlier (interrupted) call's worker before starting this one.
  void Run(TJob job, TDone done);
  bool Busy() const { return busy_; }
  // The running call's posts and outcome are ignored from now on.
  void Drop();

 private:
  void Join();
  void Deliver(uint64_t generation, const std::function<void()>& fn);

  TSucker& sucker_;
  std::thread thread_;
  // The generation of the call thread_ runs.
  uint64_t threadGeneration_ = 0;
  bool busy_ = false;
  uint64_t generation_ = 0;
};
