/*
 * Runs a HandOverServer on a Unix socket in a temporary directory and talks to it with
 * HandOverClient::send, which returns the server's reply or -1 when nothing listens. The server
 * hands Show, CopyData, Options and refusal events to handlers that run on the PostCountingLoop,
 * so the test thread must pump the loop while a client waits on another thread. The fixture's
 * handlers count calls, record CopyData texts and note any call that runs off the loop's main
 * thread.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/HandOverAddress.h"
#include "platform/HandOverClient.h"
#include "platform/HandOverServer.h"
#include "platform/PostCountingLoop.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using platform::HandOverClient;
using platform::HandOverMessage;
using platform::HandOverServer;

namespace {

// Upper limit on every wait, so a broken server fails a test instead of hanging it.
constexpr auto kBound = 10s;

class HandOverTest : public ::testing::Test {
 protected:
  HandOverTest() : socketPath_(dir_.file("morvex.sock")) {}

  std::unique_ptr<HandOverServer> makeServer(const std::string& path,
                                             std::chrono::milliseconds ioTimeout = 5s) {
    // The CopyData handler chooses its answer from the text: taken gives 1, banner gives 2, odd
    // gives 7, and throw raises std::length_error; anything else gives 0.
    return std::make_unique<HandOverServer>(
        path, loop_,
        [this] {
          ++shows_;
          // Every handler increments offMain_ when it runs off the loop's main thread; the tests
          // expect it to stay at zero.
          if (!loop_.isMainThread()) ++offMain_;
        },
        [this](const std::string& text) {
          received_.push_back(text);
          if (!loop_.isMainThread()) ++offMain_;
          if (text == "throw") throw std::length_error("bad url");
          if (text.find("taken") != std::string::npos) return 1;
          if (text.find("banner") != std::string::npos) return 2;
          if (text == "odd") return 7;
          return 0;
        },
        ioTimeout);
  }

  // Sends from another thread while this one serves the handlers.
  int send(const std::string& path, HandOverMessage kind, const std::string& text) {
    // The client runs on another thread because its answer depends on handler calls that only this
    // thread, by pumping, can run.
    auto reply = std::async(std::launch::async,
                            [&] { return HandOverClient::send(path, kind, text, kBound); });
    // Allows five seconds more than the client's own bound, so a client that times out still
    // returns before pumping gives up.
    bool answered = loop_.pumpUntil([&] { return reply.wait_for(0s) == std::future_status::ready; },
                                    kBound + 5s);
    EXPECT_TRUE(answered);
    // -2 marks a reply that never came and differs from the client's own -1.
    return answered ? reply.get() : -2;
  }

  TempDir dir_;
  std::string socketPath_;
  PostCountingLoop loop_;
  int shows_ = 0;
  int offMain_ = 0;
  std::vector<std::string> received_;
};

TEST_F(HandOverTest, RepliesCarryTheHandlersAnswer) {
  struct Case {
    HandOverMessage kind;
    std::string text;
    int reply;
  };
  // Show answers 1 whatever its text. The handler's 7 for odd arrives as 0, and empty text still
  // reaches the handler.
  const std::vector<Case> cases = {
      {HandOverMessage::Show, "ignored", 1},
      {HandOverMessage::CopyData, "http://example.test/file.zip?taken", 1},
      {HandOverMessage::CopyData, "http://ads.test/banner.gif", 2},
      {HandOverMessage::CopyData, "http://example.test/declined", 0},
      {HandOverMessage::CopyData, "", 0},
      {HandOverMessage::CopyData, "odd", 0},  // out of the protocol's range
  };
  auto server = makeServer(socketPath_);
  server->start();
  int copies = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(send(socketPath_, c.kind, c.text), c.reply);
    if (c.kind == HandOverMessage::CopyData) {
      ++copies;
      // Each CopyData reaches the handler exactly once, and Show never does.
      ASSERT_EQ(received_.size(), static_cast<size_t>(copies));
      EXPECT_EQ(received_.back(), c.text) << "the terminating zero must not reach the handler";
    }
  }
  EXPECT_EQ(shows_, 1);
  EXPECT_EQ(offMain_, 0);
}

TEST_F(HandOverTest, OptionsAreTakenOnlyWhereTheDialogOpens) {
  auto server = makeServer(socketPath_);
  server->start();
  // Without a window (no handler) the request is refused.
  EXPECT_EQ(send(socketPath_, HandOverMessage::Options, ""), 0);
  int opened = 0;
  bool canOpen = false;
  // The handler runs on the main thread, and its boolean result becomes the reply: false gives 0
  // and true gives 1.
  server->setOptionsHandler([&] {
    ++opened;
    EXPECT_TRUE(loop_.isMainThread());
    return canOpen;
  });
  EXPECT_EQ(send(socketPath_, HandOverMessage::Options, ""), 0);
  canOpen = true;
  EXPECT_EQ(send(socketPath_, HandOverMessage::Options, ""), 1);
  // Both requests made after the handler was set reached it; the first request, made before it was
  // set, did not.
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(shows_, 0);
  EXPECT_TRUE(received_.empty());
}

TEST_F(HandOverTest, NobodyListeningGivesMinusOne) {
  // A socket file left behind by a process that is gone.
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  platform::HandOverAddress address(socketPath_);
  ASSERT_EQ(bind(stale, address.get(), address.size()), 0);
  close(stale);
  for (const std::string& path : {socketPath_, dir_.file("missing.sock")}) {
    SCOPED_TRACE(path);
    // A stale socket file and a missing one both give -1 within the one-second bound.
    EXPECT_EQ(HandOverClient::send(path, HandOverMessage::Show, "", 1s), -1);
  }
  auto server = makeServer(socketPath_);
  ASSERT_NO_THROW(server->start()) << "a stale socket file must be taken over";
  EXPECT_EQ(send(socketPath_, HandOverMessage::Show, ""), 1);
}

TEST_F(HandOverTest, PayloadLimitIs4MiBIncludingTheZeroAndARefusalTellsItsSize) {
  auto server = makeServer(socketPath_);
  std::vector<uint64_t> refused;
  server->setRefusalHandler([&](uint64_t size) {
    refused.push_back(size);
    if (!loop_.isMainThread()) ++offMain_;
  });
  server->start();
  // 4 MiB minus one characters plus the terminating zero is exactly kHandOverMaxPayload, the
  // largest request allowed.
  std::string fits(platform::kHandOverMaxPayload - 1, 'x');
  // The taken prefix makes the handler answer 1, so a 1 shows that the text arrived whole.
  fits.replace(0, 5, "taken");
  EXPECT_EQ(send(socketPath_, HandOverMessage::CopyData, fits), 1);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0], fits);
  // Both sizes exceed the limit once the zero is added: the limit itself and 16 MiB.
  for (size_t size : {platform::kHandOverMaxPayload, size_t{16} << 20}) {
    std::string tooLong(size, 'x');
    tooLong.replace(0, 5, "taken");
    EXPECT_EQ(send(socketPath_, HandOverMessage::CopyData, tooLong), 0) << size;
  }
  EXPECT_EQ(received_.size(), 1u) << "an oversized request reached the handler";
  EXPECT_EQ(send(socketPath_, HandOverMessage::Show, ""), 1) << "server stuck after refusing";
  // The refusals were posted before the last answer, so they have run by now.
  loop_.pumpUntil([&] { return refused.size() == 2; }, kBound);
  // Each refusal reports the text length plus its terminating zero, for example (16 << 20) + 1 for
  // the 16 MiB text.
  EXPECT_EQ(refused, (std::vector<uint64_t>{platform::kHandOverMaxPayload + 1, (16u << 20) + 1}));
  EXPECT_EQ(offMain_, 0);
}

TEST_F(HandOverTest, OverlongPathUsesAnAbstractSocketOfItsOwn) {
  // A 120-character directory name makes both paths too long for a socket file name, so
  // HandOverAddress switches to an abstract socket.
  std::string deep = dir_.path() + "/" + std::string(120, 'd');
  std::string pathA = deep + "/a/morvex.sock";
  std::string pathB = deep + "/b/morvex.sock";
  ASSERT_TRUE(platform::HandOverAddress(pathA).isAbstract());
  EXPECT_FALSE(platform::HandOverAddress(socketPath_).isAbstract());
  auto server = makeServer(pathA);
  server->start();
  EXPECT_EQ(send(pathA, HandOverMessage::CopyData, "taken"), 1);
  // pathB shares the long prefix with pathA, so it reaches nobody only if the abstract name tells
  // the two full paths apart.
  EXPECT_EQ(HandOverClient::send(pathB, HandOverMessage::Show, "", 1s), -1);
  EXPECT_EQ(received_, std::vector<std::string>{"taken"});
}

TEST_F(HandOverTest, HandlerFailureAnswersZeroAndIsReported) {
  std::vector<std::string> reported;
  // The loop reports exceptions escaping a posted call by class name and message; the server's own
  // answer for that request is 0.
  loop_.setExceptionHandler([&](const std::string& cls, const std::string& message) {
    reported.push_back(cls + ": " + message);
  });
  auto server = makeServer(socketPath_);
  server->start();
  EXPECT_EQ(send(socketPath_, HandOverMessage::CopyData, "throw"), 0);
  ASSERT_TRUE(loop_.pumpUntil([&] { return !reported.empty(); }, kBound));
  EXPECT_EQ(reported[0], "std::length_error: bad url");
  // The server keeps serving after a handler has thrown.
  EXPECT_EQ(send(socketPath_, HandOverMessage::CopyData, "taken"), 1);
}

TEST_F(HandOverTest, SilentClientsDelayNeitherOthersNorStop) {
  // With 100 ms the silent clients time out, and a request sent behind them must still be
  // answered; with a one-minute timeout only stop is checked.
  for (auto ioTimeout : {100ms, 60000ms}) {
    SCOPED_TRACE(ioTimeout.count());
    auto server = makeServer(socketPath_, ioTimeout);
    server->start();
    platform::HandOverAddress address(socketPath_);
    int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(silent, address.get(), address.size()), 0);
    int partial = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(partial, address.get(), address.size()), 0);
    // Sends the first two bytes of a request and then nothing more, so the server is left waiting
    // for the rest.
    ASSERT_EQ(::send(partial, "C\x10", 2, MSG_NOSIGNAL), 2);
    if (ioTimeout < 1s) {
      EXPECT_EQ(send(socketPath_, HandOverMessage::CopyData, "taken"), 1);
    }
    // A server that would wait a minute for them must still stop at once.
    auto stopped = std::async(std::launch::async, [&] { server->stop(); });
    EXPECT_EQ(stopped.wait_for(kBound), std::future_status::ready);
    // Waits for the stop to finish even after a failed check, so the server is not destroyed while
    // stop is still running.
    stopped.wait();
    close(silent);
    close(partial);
  }
}

TEST_F(HandOverTest, StopOnTheMainThreadDropsAQueuedRequest) {
  auto server = makeServer(socketPath_);
  server->start();
  auto reply = std::async(std::launch::async, [&] {
    return HandOverClient::send(socketPath_, HandOverMessage::CopyData, "taken", kBound);
  });
  // One post means the server has queued the handler call on the loop, which nobody pumps yet.
  ASSERT_TRUE(loop_.waitForPosts(1));
  server->stop();  // the handler call waits in the queue: stopping must not wait for it
  ASSERT_EQ(reply.wait_for(kBound), std::future_status::ready);
  // The dropped request is answered 0.
  EXPECT_EQ(reply.get(), 0);
  // Pumps briefly, so any call still queued would run now and show up in received_.
  loop_.pumpUntil([] { return false; }, 20ms);
  EXPECT_TRUE(received_.empty()) << "a dropped request reached the handler after stop";
  // Stop removes the socket file, so later clients get -1 at once.
  EXPECT_EQ(access(socketPath_.c_str(), F_OK), -1) << "socket file left behind";
  EXPECT_EQ(HandOverClient::send(socketPath_, HandOverMessage::Show, "", 1s), -1);
}

}  // namespace
