/*
 * Integration tests that import an NZB into the news list and download its files. Articles come
 * from a shared INN server, except in one test, which uses a scripted server that counts
 * concurrent BODY commands. Each NzbPosting splits random bytes into segments and posts them as
 * articles. Add writes an NZB naming those files and imports it. RunList kicks the schedulers and
 * pumps the event loop until the list holds only failed records and no transfer thread is alive.
 * Files land in a folder named after the NZB, and the import keeps a copy of the NZB under
 * Spool/nzb while a record still needs it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/XuXml.h"
#include "engine/ClassDNntp.h"
#include "engine/NzbImport.h"
#include "net/NntpFakeServer.h"
#include "support/Bytes.h"
#include "support/InnServer.h"
#include "support/NzbPosting.h"
#include "support/SuckerFixture.h"
#include "support/YencEncoder.h"

namespace {

namespace fs = std::filesystem;

// A function-local static starts one INN server on first use and keeps it for every test in the
// program.
const InnServer& Inn() {
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

class NzbListTest : public SuckerFixture {
 protected:
  void UseInn(const std::string& attributes = "", const std::string& options = "") {
    LoadOptions(" <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" Address=\"127.0.0.1\" Port=\"" +
                std::to_string(Inn().Port()) + "\" " + attributes +
                "/>\r\n </NntpHosts>\r\n <NntpTimeOut>10000</NntpTimeOut>\r\n" + options);
  }
  // Returns the number of records the import added, one per file, as the tests assert.
  int Add(const std::vector<std::string>& files) {
    WriteFileText(nzb, NzbDocument(files));
    return TNzbImport::Add(*sucker, nzb);
  }
  TSDownloads& List() { return sucker->NntpScheduler.Downloads; }
  // Returns null when no record has that name; the cast relies on the news list holding only
  // TSDNntp records.
  TSDNntp* Listed(const std::string& name) {
    for (int i = 0; i < List().Count(); ++i) {
      if (List().Item(i).Name == name) return static_cast<TSDNntp*>(&List().Item(i));
    }
    return nullptr;
  }
  // Runs until every record of the news list has left it or failed and no transfer is left.
  void RunList() {
    sucker->KickSchedulers();
    EXPECT_TRUE(loop.pumpUntil(
        [&] {
          // Records that succeed leave the list, so the condition also holds for an empty list.
          for (int i = 0; i < List().Count(); ++i) {
            if (List().Item(i).Status != dsFailed) return false;
          }
          return TDownThread::LiveCount() == 0;
        },
        std::chrono::seconds(60)));
  }

  // The NZB's name contains a space; `copy` keeps that name under Spool/nzb, and `folder` is the
  // name without ".nzb".
  std::string nzb = home.path() + "/the post.nzb";
  std::string copy = home.path() + "/Spool/nzb/the post.nzb";
  std::string folder = DownloadDir() + "the post/";
};

TEST_F(NzbListTest, EachFileOfAnNzbBecomesANewsDownloadThatEndsByteIdentical) {
  // 1,300,000 bytes in 400,000-byte segments make 4 segments: three full ones and one of 100,000.
  // Hence one missing range, Start 1 Length 4.
  NzbPosting big("big.bin", RandomBytes(1'300'000, 11), 400'000);
  NzbPosting small("small one.bin", RandomBytes(5000, 12), 400'000);
  // 70,000 bytes in 50,000-byte segments make 2 segments. With NzbFile(false) the record is named
  // after the subject, shown below, yet the file is still saved as "from ybegin.bin".
  NzbPosting unnamed("from ybegin.bin", RandomBytes(70'000, 13), 50'000);
  for (NzbPosting* file : {&big, &small, &unnamed}) file->Post(Inn());
  // Under the news speed cap: the workers wait on the main thread for it while it runs.
  UseInn("Connections=\"2\"",
         " <NntpSpeedLimit>-1</NntpSpeedLimit>\r\n <MaxNntpSpeed>4000</MaxNntpSpeed>\r\n");
  // Asserted so that the whole transfer really runs under the speed cap.
  ASSERT_TRUE(sucker->NntpScheduler.CapApplies());
  ASSERT_EQ(Add({big.NzbFile(), small.NzbFile(), unnamed.NzbFile(false)}), 3);
  // Named from the subject's quoted name; the segments missing as ranges of numbers.
  TSDNntp* record = Listed("big.bin");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Parts.size(), 1u);
  EXPECT_EQ(record->Parts.front().Start, 1);
  EXPECT_EQ(record->Parts.front().Length, 4);
  EXPECT_NE(Listed("small one.bin"), nullptr);
  EXPECT_NE(Listed("a post yEnc (1/2)"), nullptr);
  RunList();
  EXPECT_EQ(List().Count(), 0);
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "big.bin"), big.data));
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "small one.bin"), small.data));
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "from ybegin.bin"), unnamed.data));
  // No record needs the NZB's copy any more.
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(NzbListTest, ASegmentNoServerHasLeavesThatFileIncompleteUntilItAppears) {
  // 1,000,000 bytes in 300,000-byte segments make 4 segments, the last one of 100,000.
  NzbPosting holey("holey.bin", RandomBytes(1'000'000, 14), 300'000);
  NzbPosting whole("whole.bin", RandomBytes(10'000, 15), 300'000);
  // A pid-based id keeps the second segment absent from INN on every run, since earlier runs may
  // have posted to the same server.
  holey.ids[1] = "list-later." + std::to_string(getpid()) + "@test.invalid";
  holey.Post(Inn(), {2});
  whole.Post(Inn());
  UseInn();
  ASSERT_EQ(Add({holey.NzbFile(), whole.NzbFile()}), 2);
  RunList();
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "whole.bin"), whole.data));
  TSDNntp* record = Listed("holey.bin");
  ASSERT_NE(record, nullptr);
  // The record stays in the list as failed, keeping the one missing range: segment 2.
  EXPECT_EQ(record->Status, dsFailed);
  EXPECT_EQ(record->ErrorText.rfind("incomplete: 1 of 4 segments missing", 0), 0u)
      << record->ErrorText;
  ASSERT_EQ(record->Parts.size(), 1u);
  EXPECT_EQ(record->Parts.front().Start, 2);
  EXPECT_EQ(record->Parts.front().Length, 1);
  // The partial data is written to a name marked "incomplete", while NzbTarget keeps the final
  // name.
  EXPECT_NE(record->Filename.find("incomplete"), std::string::npos) << record->Filename;
  EXPECT_EQ(record->NzbTarget, folder + "holey.bin");
  const std::string bytes = ReadFileText(record->Filename);
  ASSERT_EQ(bytes.size(), holey.data.size());
  EXPECT_EQ(bytes.substr(0, 300'000), holey.data.substr(0, 300'000));
  // Segment 2 covers bytes 300,000 to 599,999 and is left as zeros; the file still has its full
  // length.
  EXPECT_EQ(bytes.substr(300'000, 300'000), std::string(300'000, '\0'));
  EXPECT_EQ(bytes.substr(600'000), holey.data.substr(600'000));
  // The NZB copy stays because this record still needs it.
  EXPECT_TRUE(fs::exists(copy));

  // The record as the lists store it comes back the same.
  TXuXmlElem saved("Downloads");
  record->SaveToXml(saved.Elems());
  const std::unique_ptr<TSDownload> loaded = TSDownloads::ReadRecord(saved.Elems().Item(0));
  ASSERT_NE(loaded, nullptr);
  const auto& reread = static_cast<const TSDNntp&>(*loaded);
  EXPECT_EQ(reread.Nzb, record->Nzb);
  // 0 because holey was the first file in the NZB.
  EXPECT_EQ(reread.NzbIndex, 0);
  EXPECT_EQ(reread.NzbFolder, folder);
  EXPECT_EQ(reread.NzbTarget, record->NzbTarget);
  EXPECT_EQ(reread.Filename, record->Filename);
  ASSERT_EQ(reread.Parts.size(), 1u);
  EXPECT_EQ(reread.Parts.front().Start, 2);

  // Once a server has it, starting the record again fetches just that segment.
  Inn().Post("test.binaries", "late", holey.articles[1], &holey.ids[1]);
  // Setting the status back to waiting requeues the record. Only the range left in Parts is
  // fetched, and the file is then completed under its target name.
  record->SetStatus(dsWaiting);
  RunList();
  EXPECT_EQ(List().Count(), 0);
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "holey.bin"), holey.data));
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(NzbListTest, FilesRunningAtOnceShareTheServersConnections) {
  NzbPosting first("first.bin", RandomBytes(200'000, 16), 40'000);
  NzbPosting second("second.bin", RandomBytes(200'000, 17), 40'000);
  // Ids starting with "b" let the reply script tell the two files apart.
  second.ids = {"b1@x", "b2@x", "b3@x", "b4@x", "b5@x"};
  std::mutex lock;
  int inBody = 0;
  int most = 0;
  NntpFakeServer server("200 fake\r\n", [&](const std::string& command) -> std::string {
    // Every command except BODY <id> gets a plain success reply.
    if (command.rfind("BODY <", 0) != 0) return "200 ok\r\n";
    // Drops the six characters "BODY <" and the trailing ">".
    const std::string id = command.substr(6, command.size() - 7);
    const NzbPosting& file = id.rfind("b", 0) == 0 ? second : first;
    const auto at = std::find(file.ids.begin(), file.ids.end(), id) - file.ids.begin();
    {
      std::lock_guard<std::mutex> guard(lock);
      // `most` records the peak number of BODY commands being answered at once.
      most = std::max(most, ++inBody);
    }
    // Long enough for the other file's connections to be there too, were they allowed.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    {
      std::lock_guard<std::mutex> guard(lock);
      --inBody;
    }
    // The body is dot-stuffed and followed by the terminating dot line.
    return "222 0 <" + id + ">\r\n" + DotStuffed(file.articles[at]) + ".\r\n";
  });
  LoadOptions(" <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" Address=\"127.0.0.1\" Port=\"" +
              std::to_string(server.Port()) +
              "\" Connections=\"2\"/>\r\n </NntpHosts>\r\n <MaxNntpFiles>2</MaxNntpFiles>\r\n");
  ASSERT_EQ(Add({first.NzbFile(), second.NzbFile()}), 2);
  RunList();
  EXPECT_EQ(List().Count(), 0);
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "first.bin"), first.data));
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "second.bin"), second.data));
  EXPECT_LE(most, 2) << most;
}

TEST_F(NzbListTest, AMalformedNzbAddsNothing) {
  UseInn();
  // Truncated XML: the import throws ENzbError, lists nothing and leaves no copy behind.
  WriteFileText(nzb, "<nzb><file subject=\"x\"><segments>");
  EXPECT_THROW(TNzbImport::Add(*sucker, nzb), ENzbError);
  EXPECT_EQ(List().Count(), 0);
  EXPECT_FALSE(fs::exists(copy));
}

}  // namespace
