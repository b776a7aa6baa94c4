#include "engine/ClassDownThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/PlainMainLoop.h"

using namespace std::chrono_literals;

namespace {

// A transfer whose attempts end as the script says (the last entry repeats), with no record:
// what the shared retry loop does with each ending, whatever the protocol.
class TScriptedThread : public TDownThread {
 public:
  using TDownThread::TAttemptEnd;
  struct TStep {
    TAttemptEnd end;
    // What a protocol does when the answer says retrying is useless (an FTP 550, say).
    bool hopeless = false;
  };

  TScriptedThread(std::vector<TStep> script, int retries)
      : TDownThread(1, nullptr, nullptr), script_(std::move(script)) {
    retriesLeft_ = retries;
  }

  int Attempts = 0;

 protected:
  void Execute() override { RunAttempts("file.bin"); }
  void CutConnection() override {}
  TAttemptEnd Attempt() override {
    const TStep& step =
        script_[std::min<size_t>(static_cast<size_t>(Attempts), script_.size() - 1)];
    ++Attempts;
    if (step.hopeless) retriesLeft_ = 0;
    return step.end;
  }

 private:
  std::vector<TStep> script_;
};

struct RetryCase {
  std::string name;
  std::vector<TScriptedThread::TStep> script;
  int retries;
  int attempts;
  bool failed;
};

TEST(DownThreadTest, RetryLoopEndsAsEachAttemptEndingSays) {
  using End = TScriptedThread::TAttemptEnd;
  const std::vector<RetryCase> cases = {
      {"first attempt completes", {{End::Complete}}, 3, 1, false},
      {"second attempt completes", {{End::Retry}, {End::Complete}}, 3, 2, false},
      {"every retry used, then failed", {{End::Retry}}, 2, 3, true},
      {"no retries: one attempt", {{End::Retry}}, 0, 1, true},
      {"the record decides: neither retried nor failed", {{End::RecordDecides}}, 3, 1, false},
      {"hopeless answer: no more attempts", {{End::Retry, true}}, 5, 1, true},
  };
  platform::PlainMainLoop loop;
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* thread = new TScriptedThread(c.script, c.retries);
    bool ended = false;
    int attempts = -1;
    bool failed = false;
    thread->OnDone = [&](TDownThread& done) {
      ended = true;
      attempts = static_cast<TScriptedThread&>(done).Attempts;
      failed = done.Failed;
    };
    thread->Launch(3);
    ASSERT_TRUE(loop.pumpUntil([&] { return ended && TDownThread::LiveCount() == 0; }, 10s));
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(failed, c.failed);
  }
}

}  // namespace
