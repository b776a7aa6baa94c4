/*
 * Tests TSQueue and TSQueueItem. It checks the order Take hands items out for a scheme, with and
 * without binary-first, against a small list model over random adds and takes. It checks the
 * scheme, extension and file flag an item derives from its URL. It also checks the XML form the
 * queue writes and reads back: which attributes it omits, that MinDate keeps only its day, and
 * that unreadable items are skipped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/DateTime.h"
#include "core/XuXml.h"
#include "project/ClassQueue.h"

namespace {

const std::string kHeader = "<?xml version=\"1.0\"?>\r\n";

void Fill(TSQueue& queue, const std::vector<std::string>& urls) {
  for (const std::string& url : urls) queue.Add(url);
}

// Take returns null once no item of the scheme is left. The guard of 100 stops a queue that never
// empties.
std::vector<std::string> TakeAll(TSQueue& queue, const std::string& scheme, bool binaryFirst) {
  std::vector<std::string> taken;
  for (int guard = 0; guard < 100; ++guard) {
    std::unique_ptr<TSQueueItem> item = queue.Take(scheme, binaryFirst);
    if (!item) break;
    taken.push_back(item->Url());
  }
  return taken;
}

TEST(QueueTest, TakeOrders) {
  struct Case {
    std::vector<std::string> queued;
    std::string scheme;
    bool binaryFirst;
    std::vector<std::string> taken;
  };
  const Case cases[] = {
      {{"http://a/1.html", "http://a/f.zip", "http://a/2.html", "http://a/i.gif"},
       "http",
       true,
       {"http://a/f.zip", "http://a/i.gif", "http://a/1.html", "http://a/2.html"}},
      {{"http://a/A.htm", "http://a/B.bin", "http://a/C.bin", "http://a/D.htm"},
       "http",
       true,
       {"http://a/B.bin", "http://a/A.htm", "http://a/C.bin", "http://a/D.htm"}},
      {{"http://a/1.html", "http://a/f.zip", "http://a/2.html"},
       "http",
       false,
       {"http://a/1.html", "http://a/f.zip", "http://a/2.html"}},
      {{"ftp://a/f.zip", "http://a/1.html", "HTTP://a/g.zip"},
       "http",
       true,
       {"HTTP://a/g.zip", "http://a/1.html"}},
      {{"ftp://a/f.zip", "http://a/1.html"}, "ftp", false, {"ftp://a/f.zip"}},
      {{}, "http", true, {}},
  };
  for (const Case& c : cases) {
    TSQueue queue;
    Fill(queue, c.queued);
    EXPECT_EQ(TakeAll(queue, c.scheme, c.binaryFirst), c.taken) << c.queued.size();
  }
}

// The order the queue gives, as a plain list scanned from a cursor position: the queue keeps
// it whatever the mix of adds, takes and schemes.
class TListQueue {
 public:
  // Models the order the queue is expected to give. The random test compares the two take by take.
  void Add(const std::string& url) {
    items_.emplace_back();
    items_.back().SetUrl(url);
  }
  std::string Take(const std::string& scheme, bool binaryFirst) {
    // Scans for a file from the cursor. For A.htm B.bin C.bin D.htm: B.bin is found at 1 and the
    // cursor set to 2. No file lies from 2 on, so the cursor moves to the end and A.htm is taken.
    // The cursor then wraps to 0 and finds C.bin.
    if (binaryFirst) {
      if (cursor_ >= items_.size()) cursor_ = 0;
      for (size_t i = cursor_; i < items_.size(); ++i) {
        if (items_[i].Scheme() == scheme && items_[i].IsFile()) {
          cursor_ = i + 1;
          return Remove(i);
        }
      }
      // With no file past the cursor, the cursor is parked at the end so the next binary-first
      // take starts again from 0.
      cursor_ = items_.size();
    }
    // Falls back to the first item of the scheme, in the order added.
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].Scheme() == scheme) return Remove(i);
    }
    return "";
  }

 private:
  std::string Remove(size_t i) {
    std::string url = items_[i].Url();
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    return url;
  }
  std::vector<TSQueueItem> items_;
  size_t cursor_ = 0;
};

TEST(QueueTest, MixedAddsAndTakesKeepTheListOrder) {
  const char* const urls[] = {"http://a/p.html", "http://a/f.zip", "ftp://a/g.bin",
                              "https://a/q.htm", "http://a/d/",    "ftp://a/list/"};
  const char* const schemes[] = {"http", "ftp", "https"};
  // A fixed seed makes every run follow the same steps.
  std::mt19937 random(7);
  for (const bool binaryFirst : {true, false}) {
    TSQueue queue;
    TListQueue list;
    for (int step = 0; step < 20000; ++step) {
      // About three steps in five add a URL. The others take one for a random scheme.
      if (random() % 5 < 3) {
        const std::string url =
            std::string(urls[random() % std::size(urls)]) + "?" + std::to_string(step);
        queue.Add(url);
        list.Add(url);
        continue;
      }
      const std::string scheme = schemes[random() % std::size(schemes)];
      const std::unique_ptr<TSQueueItem> taken = queue.Take(scheme, binaryFirst);
      // Stops at the first step where the queue and the model differ, and reports that step.
      ASSERT_EQ(taken ? taken->Url() : "", list.Take(scheme, binaryFirst)) << step;
    }
    // Spot-checks every 97th remaining item, to confirm it still holds a URL.
    for (int i = 0; i < queue.Count(); i += 97) EXPECT_FALSE(queue.Items(i).Url().empty());
  }
}

TEST(QueueTest, ExtensionAndFileFlag) {
  struct Case {
    std::string url;
    std::string extension;
    bool isFile;
  };
  // The extension comes from the last dot of the path, or of the host when there is no path. A dot
  // in a folder name does not count, and a query or a ;parameter is cut off. Case is kept. Page
  // types such as .html, .php, .asp and .xml are not files. Anything else, including no extension,
  // is.
  const Case cases[] = {
      {"http://www.example.com", ".com", true},
      {"http://example.com/", "", true},
      {"http://example.com/dir/Page.HTML", ".HTML", false},
      {"http://example.com/run.php?file=x.zip", ".php", false},
      {"http://example.com/a.b/file", "", true},
      {"http://example.com:8080/a.tar.gz", ".gz", true},
      {"http://example.com:8080/a.html", ".html", false},
      {"http://example.com:8080", ".com", true},
      {"http://example.com/x.asp;jsessionid=1", ".asp", false},
      {"http://example.com/feed.xml", ".xml", false},
      {"nothing", "", true},
  };
  for (const Case& c : cases) {
    TSQueueItem item;
    item.SetUrl(c.url);
    EXPECT_EQ(item.Extension(), c.extension) << c.url;
    EXPECT_EQ(item.IsFile(), c.isFile) << c.url;
  }
}

TEST(QueueTest, SchemeFollowsUrl) {
  TSQueueItem item;
  // The scheme is lowercased. Without a colon, the whole text is taken as the scheme.
  item.SetUrl("HTTPS://a.com/x.html");
  EXPECT_EQ(item.Scheme(), "https");
  EXPECT_FALSE(item.IsFile());
  item.SetUrl("no-colon");
  EXPECT_EQ(item.Scheme(), "no-colon");
  EXPECT_TRUE(item.IsFile());
}

// Checks that the queue survives a trip through XML, with defaults left out of the text.
TEST(QueueTest, StoredFormRoundTrip) {
  TSQueue queue;
  TSQueueItem& first = queue.Add("http://a.com/x?a=1&b=\"2\"");
  first.StartPoint = "5";
  TSQueueItem& second = queue.Add("http://a.com/y.zip");
  second.Referer = "http://a.com/";
  second.StartPoint = "5";
  second.LevelIn = 2;
  second.LevelOut = 1;
  second.MinDate = EncodeDate(2024, 3, 5) + 15.0 / 24;

  TXuXml doc;
  doc.Root().Name = "Project";
  queue.ToXml(doc.Root().Elems());
  std::string text = doc.SaveToString();
  // An empty Referer, a zero LevelIn and a zero MinDate are not written at all.
  EXPECT_EQ(text.find("Referer=\"\""), std::string::npos) << text;
  EXPECT_EQ(text.find("LevelIn=\"0\""), std::string::npos) << text;
  EXPECT_EQ(text.find("MinDate=\"0\""), std::string::npos) << text;

  TXuXml back;
  back.LoadFromString(text);
  TSQueue read;
  ASSERT_TRUE(read.LoadFromXml(back.Root().Elems().Find("Queue")));
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Items(0).Url(), first.Url());
  EXPECT_EQ(read.Items(0).Referer, "");
  EXPECT_EQ(read.Items(0).MinDate, 0);
  EXPECT_EQ(read.Items(1).Referer, "http://a.com/");
  EXPECT_EQ(read.Items(1).StartPoint, "5");
  EXPECT_EQ(read.Items(1).LevelIn, 2);
  EXPECT_EQ(read.Items(1).LevelOut, 1);
  // Reads back as the bare day: the 15 hours added above are lost.
  EXPECT_EQ(read.Items(1).MinDate, EncodeDate(2024, 3, 5));
}

TEST(QueueTest, MinDateKeepsItsDay) {
  struct Case {
    double date;
    std::string stored;
  };
  // The day is cut, not rounded: 45000.5 is stored as 45000, and 45001.99 as 45001.
  const Case cases[] = {{45000.0, "45000"}, {45000.5, "45000"}, {45001.99, "45001"}};
  for (const Case& c : cases) {
    TSQueue queue;
    TSQueueItem& item = queue.Add("http://a/");
    item.MinDate = c.date;
    TXuXmlElem root("Project");
    queue.ToXml(root.Elems());
    // The first child is the Queue element, and its first child is the item.
    EXPECT_EQ(root.Elems().Item(0).Elems().Item(0).Props().ReadString("MinDate", ""), c.stored)
        << c.date;
  }
}

// Items with an unreadable level, no Url, or a level too large to fit are skipped, while the rest
// load.
TEST(QueueTest, UnreadableItemsAreDropped) {
  TXuXml doc;
  doc.LoadFromString(kHeader +
                     "<Queue>"
                     "<Item Url=\"http://a/1\" StartPoint=\"1\"/>"
                     "<Item Url=\"http://a/2\" LevelIn=\"x\"/>"
                     "<Item StartPoint=\"1\"/>"
                     "<Item Url=\"http://a/3\" LevelOut=\"99999999999\"/>"
                     "<Item Url=\"http://a/4\" LevelIn=\"-2\" MinDate=\"45000\"/>"
                     "</Queue>");
  TSQueue queue;
  // This item must be gone after loading: loading replaces the queue's contents.
  queue.Add("http://old/");
  ASSERT_TRUE(queue.LoadFromXml(&doc.Root()));
  ASSERT_EQ(queue.Count(), 2);
  EXPECT_EQ(queue.Items(0).Url(), "http://a/1");
  EXPECT_EQ(queue.Items(0).StartPoint, "1");
  EXPECT_EQ(queue.Items(1).Url(), "http://a/4");
  // A negative level is read as is, not rejected.
  EXPECT_EQ(queue.Items(1).LevelIn, -2);
  EXPECT_EQ(queue.Items(1).MinDate, 45000);
  // A null element gives false.
  EXPECT_FALSE(queue.LoadFromXml(nullptr));
}

}  // namespace
