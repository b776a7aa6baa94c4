#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <regex>
#include <thread>

#include "engine/ClassCatSucker.h"
#include "engine/ClassDHttp.h"
#include "history/ClassHistory.h"
#include "history/ClassHistoryItem.h"
#include "support/Bytes.h"
#include "support/FakeServer.h"
#include "support/SuckerFixture.h"

namespace {

// Serves one file with byte ranges; the first `faulty` GET replies misbehave as told.
class RangeServer {
 public:
  // The probe (a HEAD, or the first GET asking for "bytes=0-") is never faulty and not counted.
  // Moved: the faulty replies drop mid-body, every later GET of the file is redirected to
  // another URL serving the same bytes (the probe still answers, as it saw it first).
  // ShortEnd: a faulty reply to a range that reaches the file's end drops its last 5 bytes,
  // the other faulty replies stall.
  enum class Fault { DropMidBody, Stall, IgnoreRange, Moved, ShortEnd };

  RangeServer(std::string data, Fault fault, int faulty)
      : data_(std::move(data)),
        fault_(fault),
        faulty_(faulty),
        server_([this](FakeConnection& c) { Serve(c); }) {}

  std::string Url() const { return server_.Url("/file.bin"); }
  int Gets() const { return gets_; }

 private:
  void Serve(FakeConnection& c) {
    for (;;) {
      const std::string request = c.ReadRequest();
      if (request.empty()) return;
      const bool head = request.rfind("HEAD", 0) == 0;
      const bool probe = head || request.find("\r\nRange: bytes=0-\r\n") != std::string::npos;
      size_t from = 0, to = data_.size() - 1;
      std::smatch m;
      const bool ranged = std::regex_search(request, m, std::regex("Range: bytes=(\\d+)-(\\d*)"));
      if (ranged) {
        from = std::stoul(m[1]);
        if (m[2].length() > 0) to = std::min<size_t>(std::stoul(m[2]), data_.size() - 1);
      }
      const bool faulty = !probe && gets_++ < faulty_;
      if (fault_ == Fault::Moved && !probe && !faulty &&
          request.find(" /file.bin ") != std::string::npos) {
        c.Send("HTTP/1.1 302 Found\r\nLocation: " + server_.Url("/moved.bin") +
               "\r\nContent-Length: 0\r\n\r\n");
        continue;
      }
      const bool partial = ranged && !(faulty && fault_ == Fault::IgnoreRange);
      if (!partial) from = 0, to = data_.size() - 1;
      const std::string body = data_.substr(from, to - from + 1);
      std::string reply = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
      reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
      if (partial) {
        reply += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" +
                 std::to_string(data_.size()) + "\r\n";
      }
      reply += "Accept-Ranges: bytes\r\n\r\n";
      if (head) {
        c.Send(reply);
        continue;
      }
      if (faulty && (fault_ == Fault::DropMidBody || fault_ == Fault::Moved)) {
        c.Send(reply + body.substr(0, body.size() / 2));
        c.Close();
        return;
      }
      if (faulty && fault_ == Fault::ShortEnd && to == data_.size() - 1) {
        c.Send(reply + body.substr(0, body.size() - 5));
        c.Close();
        return;
      }
      if (faulty && (fault_ == Fault::Stall || fault_ == Fault::ShortEnd)) {
        c.Send(reply + body.substr(0, body.size() / 3));
        c.WaitForClose();
        return;
      }
      c.Send(reply + body);
    }
  }

  std::string data_;
  Fault fault_;
  int faulty_;
  std::atomic<int> gets_{0};
  FakeServer server_;
};

class HttpFaultsTest : public SuckerFixture {
 protected:
  void SetUp() override {
    LoadOptions(
        " <HttpSplit>2</HttpSplit>\r\n <HttpMinSplit>1</HttpMinSplit>\r\n"
        " <RetryDownload>5</RetryDownload>\r\n <ErrorWait>0</ErrorWait>\r\n"
        " <HttpTimeOut>500</HttpTimeOut>\r\n");
  }
  std::string Fetch(const std::string& url) {
    return Download(url) == dsDone ? ReadFileText(LastFile()) : "(failed)";
  }
  static std::string Data(size_t size = 300'000) {
    std::mt19937 random(3);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }
};

TEST_F(HttpFaultsTest, BrokenTransfersAreRetriedIntoTheRightBytes) {
  const std::string data = Data();
  for (auto fault : {RangeServer::Fault::DropMidBody, RangeServer::Fault::Stall,
                     RangeServer::Fault::IgnoreRange}) {
    SCOPED_TRACE(static_cast<int>(fault));
    RangeServer server(data, fault, 2);
    EXPECT_TRUE(SameBytes(Fetch(server.Url()), data));
    // Ignored ranges need no retries: the first whole-file reply turns the download into one
    // connection from byte 0, which may take the second faulty reply and be done.
    EXPECT_GE(server.Gets(), fault == RangeServer::Fault::IgnoreRange ? 2 : 3);
  }
}

// A URL that starts redirecting after parts have written several chunks: the new URL is fetched
// from byte 0, with no hole left where the old parts had got to.
TEST_F(HttpFaultsTest, RedirectAfterBytesWereWrittenStartsOver) {
  const std::string data = Data(4'000'000);
  RangeServer server(data, RangeServer::Fault::Moved, 2);
  EXPECT_TRUE(SameBytes(Fetch(server.Url()), data));
}

// A server that always answers a range with the whole file ends in one connection from byte 0,
// not in retries of every part.
TEST_F(HttpFaultsTest, ServerIgnoringRangesGetsOneConnectionFromTheStart) {
  const std::string data = Data();
  RangeServer server(data, RangeServer::Fault::IgnoreRange, 1'000'000);
  EXPECT_TRUE(SameBytes(Fetch(server.Url()), data));
  EXPECT_LE(server.Gets(), 4);
}

// A transfer that fails a few bytes short of its part's end leaves those bytes missing: the
// download fails (while its other part is held up), and resumed it fetches them, so the file
// is whole.
TEST_F(HttpFaultsTest, FailedTransferKeepsItsLastFewBytesMissing) {
  LoadOptions(
      " <HttpSplit>2</HttpSplit>\r\n <HttpMinSplit>1</HttpMinSplit>\r\n"
      " <RetryDownload>1</RetryDownload>\r\n <ErrorWait>0</ErrorWait>\r\n");
  const std::string data = Data();
  RangeServer server(data, RangeServer::Fault::ShortEnd, 2);
  std::string id;
  ASSERT_EQ(Download(server.Url(), [&](TSDownload& d) { id = d.Id; }), dsFailed);
  TCatSucker& list = sucker->WebScheduler;
  const auto listed = [&]() -> TSDownload* {
    for (int i = 0; i < list.Downloads.Count(); ++i) {
      if (list.Downloads.Item(i).Id == id) return &list.Downloads.Item(i);
    }
    return nullptr;
  };
  ASSERT_NE(listed(), nullptr);
  // Done records leave the list. A resumed run that takes a pooled connection the server has
  // closed meanwhile fails once more: it is resumed again.
  for (int run = 0; run < 3 && listed(); ++run) {
    listed()->SetStatus(dsWaiting);
    sucker->KickSchedulers();
    ASSERT_TRUE(loop.pumpUntil(
        [&] {
          return (!listed() || listed()->Status == dsFailed) && TDownThread::LiveCount() == 0;
        },
        std::chrono::seconds(30)));
  }
  ASSERT_EQ(listed(), nullptr) << listed()->ErrorText;
  EXPECT_TRUE(SameBytes(ReadFileText(LastFile()), data));
}

// A server that refuses the first GET's "bytes=0-" (416, as for an empty file) is asked once
// more without a range, and its whole reply is the file.
TEST_F(HttpFaultsTest, RefusedFirstRangeIsAskedAgainWithoutOne) {
  std::atomic<int> ranged{0}, plain{0};
  FakeServer server([&](FakeConnection& c) {
    for (std::string request; !(request = c.ReadRequest()).empty();) {
      if (request.find("\r\nRange: ") != std::string::npos) {
        ++ranged;
        c.Send(
            "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */5\r\n"
            "Content-Length: 0\r\n\r\n");
      } else {
        ++plain;
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello there");
      }
    }
  });
  EXPECT_EQ(Fetch(server.Url("/file.txt")), "hello there");
  EXPECT_EQ(ranged, 1);
  EXPECT_EQ(plain, 1);
}

}  // namespace
