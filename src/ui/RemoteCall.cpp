#include "ui/RemoteCall.h"

#include <QMetaObject>

#include <exception>

#include "ui/Guard.h"

TRemoteCall::TRemoteCall(TSucker& sucker) : sucker_(sucker) {}

TRemoteCall::~TRemoteCall() {
  Drop();
  Join();
}

void TRemoteCall::Join() {
  if (thread_.joinable()) thread_.join();
}

void TRemoteCall::Drop() {
  ++generation_;
  busy_ = false;
}

void TRemoteCall::Deliver(uint64_t generation, const std::function<void()>& fn) {
  // Queued to this object: Qt discards what is still pending when it goes.
  QMetaObject::invokeMethod(
      this,
      [this, generation, fn] {
        if (generation == generation_) Guarded(sucker_, fn);
      },
      Qt::QueuedConnection);
}

void TRemoteCall::Run(TJob job, TDone done) {
  Join();
  busy_ = true;
  const uint64_t generation = ++generation_;
  threadGeneration_ = generation;
  thread_ = std::thread([this, generation, job = std::move(job), done = std::move(done)] {
    const TPost post = [this, generation](std::function<void()> fn) { Deliver(generation, fn); };
    std::string error;
    try {
      job(post);
    } catch (const std::exception& e) {
      error = e.what();
      if (error.empty()) error = "failed";
    } catch (...) {
      error = "failed";
    }
    Deliver(generation, [this, done, error] {
      busy_ = false;
      done(error);
    });
    // A worker that has ended is joined at once, dropped or not, even if its window lives on.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
          if (threadGeneration_ == generation) Join();
        },
        Qt::QueuedConnection);
  });
}
