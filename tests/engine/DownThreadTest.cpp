#include "engine/ClassDownThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ClassDownload.h"
#include "engine/OutputFile.h"
#include "platform/PlainMainLoop.h"
#include "support/SuckerFixture.h"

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

// Writes a chunk, waits until the test has shut its way into the file, then keeps trying to
// write: every later chunk must be refused.
class TGatedWriter : public TDownThread {
 public:
  TGatedWriter(TSDownload* record, TSPart* part) : TDownThread(2, record, part) {}

  std::atomic<bool> Wrote{false};
  std::atomic<bool> Shut{false};

 protected:
  void Execute() override {
    const std::string chunk(64 * 1024, 'x');
    Wrote = WriteData(chunk.data(), chunk.size());
    for (int i = 0; i < 60000 && !Shut; ++i) std::this_thread::sleep_for(1ms);
    for (int i = 0; i < 5; ++i) WriteData(chunk.data(), chunk.size());
  }
  void CutConnection() override {}
  TAttemptEnd Attempt() override { return TAttemptEnd::Complete; }
};

class WriteGateTest : public SuckerFixture {
 protected:
  // The records here are written by the test's own threads: the scheduler never starts them.
  void SetUp() override { LoadOptions(" <MaxWebFiles>0</MaxWebFiles>\r\n"); }
};

// Once the main thread has let a transfer go, or closed its file, nothing more reaches the file,
// and the part counts exactly the bytes that did.
TEST_F(WriteGateTest, NoWriteAfterTheGateCloses) {
  struct Case {
    std::string name;
    std::function<void(TSDownload&, TDownThread&)> shut;
  };
  const Case cases[] = {
      {"let-go.bin", [](TSDownload&, TDownThread& thread) { thread.Detach(); }},
      {"closed.bin", [](TSDownload& record, TDownThread&) { record.Output->Close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& name = c.name;
    TSDownload* record = sucker->AddDownload("http://127.0.0.1:1/" + name);
    ASSERT_NE(record, nullptr);
    std::filesystem::create_directories(DownloadDir());
    record->Filename = DownloadDir() + name;
    record->OpenOutput();
    record->Parts.push_back({0, 0, true});
    TSPart& part = record->Parts.back();
    auto* thread = new TGatedWriter(record, &part);
    thread->Launch(3);
    ASSERT_TRUE(loop.pumpUntil([&] { return thread->Wrote.load(); }, 10s));
    c.shut(*record, *thread);
    const auto shutAt = std::filesystem::file_size(record->PartPath());
    thread->Shut = true;
    // The thread frees itself when it ends: from here on it is awaited through the live count.
    ASSERT_TRUE(loop.pumpUntil([] { return TDownThread::LiveCount() == 0; }, 10s));
    EXPECT_EQ(std::filesystem::file_size(record->PartPath()), shutAt);
    EXPECT_EQ(shutAt, 64u * 1024);
    EXPECT_EQ(part.Start, static_cast<int64_t>(shutAt));
    EXPECT_EQ(record->Progress, static_cast<int64_t>(shutAt));
  }
}

}  // namespace
