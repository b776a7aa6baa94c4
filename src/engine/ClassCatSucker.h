#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "core/RateWindow.h"
#include "engine/ClassDownloads.h"

// The scheduler of one protocol: starts waiting downloads within its limit and keeps the
// byte account the transfers consult before each chunk.
class TCatSucker {
 public:
  TCatSucker() = default;

  // Read by the transfer threads without a crossing, to skip the cap's bookkeeping when
  // there is no cap; written on the main thread.
  std::atomic<int64_t> MaxSpeed{0};  // KB per second
  int32_t MaxFiles = 3;
  TSDownloads Downloads;
  int32_t ActiveCount = 0;
  int64_t Transferred = 0;
  std::atomic<bool> SpeedLimit{false};

  bool CapApplies() const { return SpeedLimit && MaxSpeed > 0; }

  std::unique_ptr<TSDownload> RemoveById(const std::string& id);
  void SetActiveCount(int32_t count) { ActiveCount = count < 0 ? 0 : count; }
  // A running record stopped or left: it no longer takes a slot.
  void Uncount(TSDownload& record);
  void Account(int64_t bytes);
  int64_t ProjectedRate(int64_t bytes) const;
  struct TDelay {
    int milliseconds = 0;
    bool again = false;  // held back: sleep, then ask again before handing the chunk over
  };
  // How long a transfer waits around handing over a chunk of `bytes`: nothing without a cap;
  // otherwise held back while the window's rate is over the cap, then a pause as long as the
  // chunk takes at the cap, so the achieved rate tracks the cap.
  TDelay ComputeDelay(int64_t bytes);
  void StartNext(bool dynamic, std::mt19937& random);
  // The slots a project may still fill: MaxFiles less its records that wait or run here.
  int FreeSlots(int projectId) const;

  static int BufferSize(int64_t cap, int threads);
  // What a transfer of this protocol reads at once: small reads under a cap keep its pauses
  // short; without one, large reads spare system calls (a read and a write per 8 KB).
  int ReceiveBufferSize(int threads) const;
  static constexpr int kUncappedBufferSize = 256 * 1024;

 private:
  TRateWindow window_{20, 10};
};
