/*
 * Tests the download schedulers: which waiting web records start and in what order, hold-back
 * during a bulk change, the weighted random pick, slot accounting on cancel, and TCatSucker's
 * buffer and speed-cap arithmetic. WaitingRecords writes Http records aimed at port 1 on
 * localhost, and Started reads the start lines back from the log in the order they were written.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/ClassCatSucker.h"
#include "engine/ClassDHttp.h"
#include "support/SuckerFixture.h"

namespace {

class SchedulerTest : public SuckerFixture {
 protected:
  // Records are named f1, f2, … in the order the priorities are given.
  std::string WaitingRecords(std::initializer_list<int> priorities) {
    std::string xml = " <DownloadsWeb>\r\n";
    int n = 0;
    for (int priority : priorities) {
      ++n;
      xml += "  <Download Type=\"Http\" Priority=\"" + std::to_string(priority) +
             "\" Status=\"1\">\r\n   <Filename>" + DownloadDir() + "f" + std::to_string(n) +
             ".bin</Filename>\r\n   <Url>http://127.0.0.1:1/f" + std::to_string(n) +
             ".bin</Url>\r\n  </Download>\r\n";
    }
    return xml + " </DownloadsWeb>\r\n";
  }
  // The URLs in the order their starts were logged.
  std::vector<std::string> Started() const {
    std::vector<std::string> urls;
    const std::string log = Log();
    const std::string mark = "DOWNLOAD: Downloading ";
    for (auto at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
      // Each URL runs from the end of the mark to the next '\r'.
      urls.push_back(log.substr(at + mark.size(), log.find('\r', at) - at - mark.size()));
    }
    return urls;
  }
};

TEST_F(SchedulerTest, StaticRuleStartsTheHighestPrioritiesFirstInListOrder) {
  // With 3 slots, the two records of priority 1000 start first in list order (f2 then f5),
  // followed by the first of the two 100s (f1), not f3.
  LoadOptions(" <MaxWebFiles>3</MaxWebFiles>\r\n" + WaitingRecords({100, 1000, 100, 10, 1000}));
  sucker->KickSchedulers();
  EXPECT_EQ(Started(),
            (std::vector<std::string>{"http://127.0.0.1:1/f2.bin", "http://127.0.0.1:1/f5.bin",
                                      "http://127.0.0.1:1/f1.bin"}));
  EXPECT_EQ(sucker->WebScheduler.ActiveCount, 3);
  EXPECT_EQ(sucker->ActiveCount(), 3);

  // Kicking again starts nothing more while the slots are full.
  sucker->KickSchedulers();
  EXPECT_EQ(Started().size(), 3u);
}

TEST_F(SchedulerTest, NoSlotsStartNothing) {
  LoadOptions(" <MaxWebFiles>0</MaxWebFiles>\r\n" + WaitingRecords({100, 1000}));
  sucker->KickSchedulers();
  EXPECT_TRUE(Started().empty());
}

TEST_F(SchedulerTest, BulkChangeHoldsTheSchedulersBack) {
  sucker->SetBulkChange(true);  // loading may kick the schedulers itself
  LoadOptions(WaitingRecords({100}));
  sucker->KickSchedulers();
  EXPECT_TRUE(Started().empty());
  sucker->SetBulkChange(false);
  sucker->KickSchedulers();
  EXPECT_EQ(Started().size(), 1u);
}

// Seed 42 makes the 11000 picks repeatable. Priorities 1000 and 100 should give high about ten
// times as many picks, checked between 8 and 12 times. The paused record is never picked despite
// its highest priority.
TEST_F(SchedulerTest, WeightedLotFavoursHigherPriorities) {
  TSDownloads list;
  TSDownload& low = list.AddUrl("http://127.0.0.1:1/low");
  TSDownload& high = list.AddUrl("http://127.0.0.1:1/high");
  TSDownload& paused = list.AddUrl("http://127.0.0.1:1/paused");
  low.Priority = 100;
  high.Priority = 1000;
  paused.Priority = 10000;
  paused.Status = dsPaused;
  std::mt19937 random(42);
  std::map<TSDownload*, int> picks;
  for (int i = 0; i < 11000; ++i) ++picks[list.Pick(true, random)];
  EXPECT_EQ(picks.count(&paused), 0u);
  EXPECT_GT(picks[&high], 8 * picks[&low]);
  EXPECT_LT(picks[&high], 12 * picks[&low]);
  EXPECT_EQ(low.RoundRobin, 1);
}

// Item 3 is still waiting and item 0 is running. Cancelling the running one frees a slot that the
// remaining waiting record takes, so two records stay active and two remain listed.
TEST_F(SchedulerTest, CancellingGivesBackExactlyOneSlot) {
  LoadOptions(" <MaxWebFiles>2</MaxWebFiles>\r\n" + WaitingRecords({100, 100, 100, 100}));
  sucker->KickSchedulers();
  ASSERT_EQ(sucker->ActiveCount(), 2);
  // Cancelling a waiting record frees no slot; cancelling a running one frees one.
  sucker->CancelDownloads({&sucker->WebScheduler.Downloads.Item(3)});
  EXPECT_EQ(sucker->ActiveCount(), 2);
  sucker->CancelDownloads({&sucker->WebScheduler.Downloads.Item(0)});
  EXPECT_EQ(sucker->ActiveCount(), 2);
  EXPECT_EQ(sucker->WebScheduler.ActiveCount, 2);
  EXPECT_EQ(sucker->WebScheduler.Downloads.Count(), 2);
}

TEST(CatSucker, BufferSize) {
  struct Case {
    int64_t cap;
    int threads;
    int size;
  };
  // The cases fit cap × 1024 / threads bounded to 1024…8192. For example, cap 10 with 3 threads
  // gives 3413, cap 1 gives 1024 after being raised, and a cap of 0 or less gives 8192.
  for (const Case& c : {Case{0, 3, 8192}, Case{-5, 1, 8192}, Case{10, 3, 3413}, Case{1, 3, 1024},
                        Case{100, 1, 8192}}) {
    EXPECT_EQ(TCatSucker::BufferSize(c.cap, c.threads), c.size) << c.cap << "/" << c.threads;
  }
}

TEST(CatSucker, SpeedCapHoldsChunksBackWhileTheWindowIsOverTheCap) {
  TCatSucker scheduler;
  EXPECT_EQ(scheduler.ComputeDelay(8192).milliseconds, 0);  // no cap switched on
  scheduler.SpeedLimit = true;
  scheduler.MaxSpeed = 10;
  const TCatSucker::TDelay first = scheduler.ComputeDelay(8192);
  EXPECT_FALSE(first.again);
  // The pause is what the chunk takes at the cap: 8192 bytes at 10000 bytes/s.
  EXPECT_EQ(first.milliseconds, 819);
  EXPECT_EQ(scheduler.Transferred, 8192);
  // A second chunk inside the same window is refused: again is set, a 100 ms wait is asked for,
  // and Transferred is left unchanged.
  const TCatSucker::TDelay second = scheduler.ComputeDelay(8192);
  EXPECT_TRUE(second.again);
  EXPECT_EQ(second.milliseconds, 100);
  EXPECT_EQ(scheduler.Transferred, 8192);
  // A cap of 0 would stall every transfer: it means no cap.
  scheduler.MaxSpeed = 0;
  EXPECT_EQ(scheduler.ComputeDelay(8192).milliseconds, 0);
}

}  // namespace
