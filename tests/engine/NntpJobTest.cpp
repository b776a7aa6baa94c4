/*
 * Unit tests of the news job's pieces that need no server. They cover choosing a host entry,
 * splitting a news URL into group and article, naming spool files, storing and reading job records
 * as XML, and handing senders to a project's email collector. Each test works through the
 * fixture's sucker and home folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/DateTime.h"
#include "core/XuXml.h"
#include "engine/ClassDNntp.h"
#include "engine/NewsServer.h"
#include "net/NntpParse.h"
#include "project/ClassHEmail.h"
#include "project/ClassPWeb.h"
#include "support/SuckerFixture.h"

namespace {

class NntpJobTest : public SuckerFixture {};

// The cases show what Choose does. A matching address wins over the id, an id alone picks its
// host, and an unknown address with no id falls back to the first host. A missing Port gives 119,
// and port 563 without a Tls attribute gives TLS.
TEST_F(NntpJobTest, ServerEntryChoice) {
  TXuXml xml;
  xml.LoadFromString(
      "<NntpHosts MaxId=\"3\">\r\n"
      " <Host Id=\"1\" Address=\"news.one\" Port=\"119\"/>\r\n"
      " <Host Id=\"2\" Address=\"news.two\" Port=\"563\" User=\"me\" Pass=\"pw\"/>\r\n"
      " <Host Id=\"3\" Address=\"news.three\" Port=\"563\" Tls=\"0\"/>\r\n"
      " <Host Id=\"4\" Address=\"news.four\" Tls=\"-1\"/>\r\n"
      "</NntpHosts>\r\n");
  const TXuXmlElem& hosts = xml.Root();
  const struct {
    const char* address;
    const char* id;
    const char* chosen;
    int port;
    bool tls;
  } cases[] = {
      {"news.two", "1", "2", 563, true},  // the job's own server wins over its start point's
      {"", "3", "3", 563, false},         // Tls="0" even on 563
      {"unknown", "", "1", 119, false},   // else the first
      {"news.four", "", "4", 119, true},
  };
  for (const auto& c : cases) {
    // The third and fourth fields of each case are the expected port and TLS flag.
    const std::optional<TNewsServer> server = TNewsServer::Choose(hosts, c.address, c.id);
    ASSERT_TRUE(server) << c.address;
    EXPECT_EQ(server->Id, c.chosen) << c.address;
    EXPECT_EQ(server->Port, c.port) << c.address;
    EXPECT_EQ(server->Tls, c.tls) << c.address;
  }
  // A host list with no entries yields no server.
  TXuXmlElem none("NntpHosts");
  EXPECT_FALSE(TNewsServer::Choose(none, "", ""));
}

// The scheme is matched regardless of case. A URL with no slash after the group gives an empty
// article, and the group may be empty.
TEST_F(NntpJobTest, UrlsNameGroupAndArticle) {
  const struct {
    const char* url;
    const char* group;
    const char* article;
  } cases[] = {
      {"news://alt.test/", "alt.test", ""},
      {"news://alt.test/123", "alt.test", "123"},
      {"NEWS://alt.test", "alt.test", ""},
      {"news:///123", "", "123"},
  };
  for (const auto& c : cases) {
    const TSDNntp::TTarget target = TSDNntp::Interpret(c.url);
    EXPECT_EQ(target.Group, c.group) << c.url;
    EXPECT_EQ(target.Article, c.article) << c.url;
  }
}

// Spool paths are Spool/0/<host Id>/<group>/<number>, so the same number in two groups gives two
// files.
TEST_F(NntpJobTest, ArticleFilesAreNamedByServerGroupAndNumber) {
  LoadOptions(
      " <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"9\" Address=\"127.0.0.1\"/>\r\n </NntpHosts>\r\n");
  TSDownload* a = sucker->AddDownload("news://alt.a/100");
  TSDownload* b = sucker->AddDownload("news://alt.b/100");
  TSDownload* scan = sucker->AddDownload("news://alt.a/");
  ASSERT_TRUE(a && b && scan);
  EXPECT_EQ(a->UrlToFile(a->Url), home.path() + "/Spool/0/9/alt.a/100");
  EXPECT_EQ(b->UrlToFile(b->Url), home.path() + "/Spool/0/9/alt.b/100");
  EXPECT_EQ(scan->UrlToFile(scan->Url), "");  // a scan writes no file
}

// 5000000000 checks that the article number is held in 64 bits; a URL ending in '/' gives 0.
TEST_F(NntpJobTest, StoredJobsTakeTheirArticleNumberFromTheUrl) {
  const struct {
    const char* url;
    int64_t number;
  } cases[] = {
      {"news://ab/77", 0},  // the last "/" is the tenth character
      {"news://abc/77", 77},
      {"news://alt.test/5000000000", 5000000000LL},
      {"news://alt.test/", 0},
  };
  for (const auto& c : cases) {
    TXuXml xml;
    xml.LoadFromString(std::string("<Download Type=\"Nntp\" Status=\"1\">\r\n <Url>") + c.url +
                       "</Url>\r\n</Download>\r\n");
    TSDNntp job;
    ASSERT_TRUE(job.LoadFromXml(xml.Root())) << c.url;
    EXPECT_EQ(job.ArticleNumber, c.number) << c.url;
  }
}

// The date a news record was added is kept across a save, to the second; a record stored
// without it counts as added when read.
TEST_F(NntpJobTest, TheAddedDateIsStored) {
  TSDNntp job;
  job.Url = "news://alt.test/5";
  // 1700000000 seconds must come back unchanged through the save and load.
  job.RemoteDate = FromTimeT(1700000000);
  TXuXmlElem root;
  const TXuXmlElem& stored = job.SaveToXml(root.Elems());
  TSDNntp read;
  ASSERT_TRUE(read.LoadFromXml(stored));
  EXPECT_EQ(ToTimeT(read.RemoteDate), 1700000000);

  TXuXml old;
  old.LoadFromString(
      "<Download Type=\"Nntp\" Status=\"1\">\r\n <Url>news://alt.test/5</Url>\r\n"
      "</Download>\r\n");
  // Taken before loading: a record without a stored date must get a date no earlier than this.
  const double before = Now();
  TSDNntp fresh;
  ASSERT_TRUE(fresh.LoadFromXml(old.Root()));
  EXPECT_GE(fresh.RemoteDate, before);
}

// Only two addresses reach the collector. A job with no project, an empty address, and a call
// after Stop add nothing. Each item's Page is the job's URL.
TEST_F(NntpJobTest, SendersGoToTheProjectsCollectorOnly) {
  TSDownload* scan = sucker->AddDownload("news://alt.a/");
  ASSERT_TRUE(scan);
  auto& job = static_cast<TSDNntp&>(*scan);
  job.HandleSender("alone@x.org");  // a standalone job has no collector
  TPWeb project(1);
  TSHEmail& emails = project.AddHandler<TSHEmail>();
  job.Project = &project;
  // SenderAddress takes the bare address from both the "addr (Name)" and "Name <addr>" forms.
  job.HandleSender(TNntpOverview::SenderAddress("first@x.org (First)"));
  job.HandleSender(TNntpOverview::SenderAddress("Second <second@x.org>"));
  job.HandleSender("");
  job.Stop();
  job.HandleSender("after@x.org");  // nothing is applied once stopped
  // Cleared so the sucker's job no longer points at the local project, which is destroyed when the
  // test ends.
  job.Project = nullptr;
  ASSERT_EQ(emails.Count(), 2);
  EXPECT_EQ(emails.Items(0).Value, "first@x.org");
  EXPECT_EQ(emails.Items(0).Page, "news://alt.a/");
  EXPECT_EQ(emails.Items(1).Value, "second@x.org");
}

}  // namespace
