#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <set>

#include "app/ProjectCommandTest.h"
#include "core/XuXml.h"
#include "support/Bytes.h"
#include "support/LocalCopy.h"
#include "support/MimeReader.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/ProjectSite.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A single run both saves the site and writes the link list and the email list, and afterwards
// leaves the project file finished.
TEST_F(ProjectCommandTest, SiteWithExports) {
  WriteFileText(mpf, WebProjectFile(Start(), save));
  const std::string links = dir.file("links.xml");
  const std::string emails = dir.file("emails.csv");
  EXPECT_EQ(Run({"--project", mpf, "--export-links", links, "--export-emails", emails}), 0)
      << ReadFileText(output);
  for (const auto& [name, text] : ProjectSiteFiles()) {
    EXPECT_EQ(ReadFileText(Saved(name)), text) << name;
  }
  TXuXml exported;
  ASSERT_NO_THROW(exported.LoadFromFile(links));
  EXPECT_EQ(exported.Root().Name, "Links");
  std::string linkText = ReadFileText(links);
  for (const auto& [name, text] : ProjectSiteFiles()) {
    // The closing quote in the search makes the match end at the URL itself, so a longer URL that
    // starts the same way cannot pass for it.
    EXPECT_NE(linkText.find(server.Url("/files/site/" + name) + "\""), std::string::npos) << name;
  }
  EXPECT_EQ(linkText.find("mailto"), std::string::npos) << linkText;
  // The mail link of the start page is met first; a.html repeats it in other letters.
  EXPECT_EQ(ReadFileText(emails), "Info@Site.Example," + server.Url("/files/site/index.html") +
                                      "\r\nsales@site.example," + server.Url("/files/site/a.html") +
                                      "\r\n");
  TXuXml doc;
  doc.LoadFromFile(mpf);
  // A default of "" makes a missing Status element fail the check instead of matching.
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  // The History element holds one entry for each file of the site.
  EXPECT_EQ(doc.Root().Elems().Find("History")->Elems().Count(),
            static_cast<int>(ProjectSiteFiles().size()));
  // A one-off run registers nothing with the desktop or the browsers of the user (HOME).
  for (const char* place : {".config", ".local", ".mozilla"}) {
    // SetUp pointed HOME at dir, so these paths sit inside the user's home for this run.
    EXPECT_FALSE(fs::exists(dir.file(place))) << place;
  }
}

TEST_F(ProjectCommandTest, GeneratedSiteBrowsesOfflineAndExportsAsMhtml) {
  const std::string hostPort = "127.0.0.1:" + std::to_string(server.Port());
  const std::vector<std::string> files = WriteGeneratedSite(
      server.WwwDir() + "/files/gen", "http://" + hostPort, "/files/gen", 10, 30);
  // This guard makes sure the generator really produced a large site before its links and parts
  // are counted.
  ASSERT_GT(files.size(), 400u);
  WriteFileText(mpf, WebProjectFile(server.Url("/files/gen/index.html"), save));
  const std::string mhtml = dir.file("site.mhtml");
  ASSERT_EQ(Run({"--project", mpf, "--export-mhtml", mhtml}), 0) << ReadFileText(output);
  EXPECT_NE(ReadFileText(output).find("Creating MHTML file: " + mhtml), std::string::npos)
      << ReadFileText(output);
  const std::string copy = save + "/127.0.0.1_" + std::to_string(server.Port());
  // Saved under its URL's path, escapes kept ("my%20dir"); in links and part locations that
  // name's "%" is escaped in turn.
  auto urlPath = [](std::string name) {
    // The search starts again from the beginning each time, which still ends because "%20"
    // contains no blank.
    for (size_t blank = name.find(' '); blank != std::string::npos; blank = name.find(' ')) {
      name.replace(blank, 1, "%20");
    }
    return name;
  };
  for (const std::string& name : files) {
    EXPECT_TRUE(fs::is_regular_file(copy + "/files/gen/" + urlPath(name))) << name;
  }
  EXPECT_EQ(BrokenLocalLinks(copy, hostPort), std::vector<std::string>{});

  MimeMessage message;
  ASSERT_NO_THROW(message = ReadMultipart(ReadFileText(mhtml)));
  EXPECT_EQ(message.headers["content-type"].value, "multipart/related");
  std::map<std::string, const MimePart*> byLocation;
  for (const MimePart& part : message.parts) {
    for (const char* header : {"content-location", "content-type", "content-transfer-encoding"}) {
      ASSERT_TRUE(part.headers.count(header)) << header;
    }
    const std::string encoding = part.headers.at("content-transfer-encoding").value;
    EXPECT_TRUE(encoding == "base64" || encoding == "quoted-printable") << encoding;
    // emplace returns false on a second part with the same Content-Location, so each location must
    // appear only once.
    EXPECT_TRUE(byLocation.emplace(part.headers.at("content-location").value, &part).second);
  }
  // A part for every file of the site, each holding the file as it was saved.
  for (const std::string& name : files) {
    std::string location = urlPath(name);
    // Escapes each "%" as "%25": "my%20dir" becomes "my%2520dir". The search resumes just past the
    // "%" it has handled, and the inserted "25" holds no "%", so the loop ends.
    for (size_t percent = location.find('%'); percent != std::string::npos;
         percent = location.find('%', percent + 1)) {
      location.insert(percent + 1, "25");
    }
    const auto found = byLocation.find(server.Url("/files/gen/" + location));
    ASSERT_NE(found, byLocation.end()) << name;
    // Bodies are compared byte for byte only for the .png and .woff2 files.
    if (name.ends_with(".png") || name.ends_with(".woff2")) {
      EXPECT_EQ(found->second->body, ReadFileText(server.WwwDir() + "/files/gen/" + name)) << name;
    }
  }
  // The start page has to be the first part of the message.
  EXPECT_EQ(message.parts.front().headers.at("content-location").value,
            server.Url("/files/gen/index.html"));
  EXPECT_EQ(BrokenMhtmlLinks(message, hostPort), std::vector<std::string>{});

  // On the finished project file the run ends at once and exports again; an export that cannot
  // be written fails the run with its reason and leaves nothing.
  server.ClearAccessLog();
  const std::string again = dir.file("again.mhtml");
  // The project is finished, so this run makes no request (Gets is 0) and writes an export the
  // same size as the first.
  EXPECT_EQ(Run({"--project", mpf, "--export-mhtml", again}), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(again).size(), ReadFileText(mhtml).size());
  EXPECT_EQ(Gets(), 0);
  // The parent directory does not exist, so the export fails: status 1, the path is named in the
  // output, and the run does not create the directory.
  const std::string nowhere = dir.file("no such dir/site.mhtml");
  EXPECT_EQ(Run({"--project", mpf, "--export-mhtml", nowhere}), 1);
  EXPECT_NE(ReadFileText(output).find(nowhere), std::string::npos) << ReadFileText(output);
  EXPECT_FALSE(fs::exists(dir.file("no such dir")));
}

TEST_F(ProjectCommandTest, DocsSiteAtTheRootIsAskedForWithoutDoubledSlashes) {
  for (const auto& [name, text] : DocsSiteFiles()) {
    fs::create_directories(fs::path(server.WwwDir() + "/" + name).parent_path());
    WriteFileText(server.WwwDir() + "/" + name, text);
  }
  // The start URL is the server's root, "/", and relative links resolved against it must not
  // produce "//".
  WriteFileText(mpf, WebProjectFile(server.Url("/"), save));
  EXPECT_EQ(Run({"--project", mpf}), 0) << ReadFileText(output);
  const std::string log = server.AccessLog();
  EXPECT_EQ(log.find("\"GET //"), std::string::npos) << log;
  // Each page once, under one URL.
  for (const auto& [name, text] : DocsSiteFiles()) {
    if (name == "index.html") continue;
    // The trailing space matches the path only when it ends there, just before the protocol field
    // of the log line.
    EXPECT_EQ(Occurrences(log, "\"GET /" + name + " "), 1) << name << "\n" << log;
    EXPECT_TRUE(
        fs::is_regular_file(save + "/127.0.0.1_" + std::to_string(server.Port()) + "/" + name))
        << name;
  }
  // index.html was skipped above because it is reached only as "/"; that request appears exactly
  // once.
  EXPECT_EQ(Occurrences(log, "\"GET / "), 1) << log;
}

TEST_F(ProjectCommandTest, ProjectsWithNothingToStartEndAtOnceWithTheirReason) {
  const std::string start = Start();
  std::string known = WebProjectFile(start, save);
  // 8 is the length of "<Links/>". Putting the start URL into Links makes the project already know
  // it.
  known.replace(known.find("<Links/>"), 8, "<Links><Link Value=\"" + start + "\"/></Links>");
  std::string processed = WebProjectFile(start, save);
  // 18 is the length of "<Status>1</Status>". The anchor on the following "<Id>" picks that Status
  // and no other, leaving a finished project with nothing left to retry or update.
  processed.replace(processed.find("<Status>1</Status>\r\n   <Id>"), 18, "<Status>5</Status>");
  struct Case {
    std::string name;
    std::string file;
    std::vector<std::string> options;
    int status;
    std::string said;  // on stdout or stderr
    int gets;
  };
  const Case cases[] = {
      // Read as http://, like an address typed into a browser.
      {"no scheme", WebProjectFile(start.substr(7), save), {}, 0, "", 10},
      {"file",
       WebProjectFile("file:///etc/hostname", save),
       {},
       1,
       "file:///etc/hostname: not a web or FTP address",
       0},
      {"collected before", known, {}, 0, start + ": already collected by this project", 0},
      {"no failed file to retry", processed, {"--retry"}, 0, "", 0},
      {"empty history to update", processed, {"--update"}, 0, "", 0},
  };
  for (const Case& c : cases) {
    fs::remove_all(save);
    WriteFileText(mpf, c.file);
    server.ClearAccessLog();
    std::vector<std::string> args = {"--project", mpf};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Run(args), c.status) << c.name << ": " << ReadFileText(output);
    // Where said is empty, the search finds it at position 0, so the check always passes.
    EXPECT_NE(ReadFileText(output).find(c.said), std::string::npos)
        << c.name << ": " << ReadFileText(output);
    EXPECT_EQ(Gets(), c.gets) << c.name << ": " << server.AccessLog();
    TXuXml doc;
    doc.LoadFromFile(mpf);
    // Every case leaves the project's Status at "5", including the one that was refused.
    EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5") << c.name;
    // Only the cases that fetched anything have the page two links down in the copy.
    if (c.gets > 0) {
      EXPECT_EQ(ReadFileText(Saved("b.html")), "<html>end</html>") << c.name;
    }
  }
}

TEST_F(ProjectCommandTest, NoWebDownloadAllowedRefusesToStart) {
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n<MaxWebFiles>0</MaxWebFiles>\r\n</Options>\r\n");
  const std::string text = WebProjectFile(Start(), save);
  WriteFileText(mpf, text);
  EXPECT_EQ(Run({"--project", mpf}), 1);
  EXPECT_NE(ReadFileText(output).find("MaxWebFiles is 0"), std::string::npos)
      << ReadFileText(output);
  // A refused start rewrites nothing: the project file keeps its exact text and no request is
  // made.
  EXPECT_EQ(ReadFileText(mpf), text);
  EXPECT_EQ(Gets(), 0);
}

TEST_F(ProjectCommandTest, AnUpdateThatFoundNothingLeavesTheNextOneToFetchWhatChanged) {
  const std::string hostPort = "127.0.0.1:" + std::to_string(server.Port());
  const int files = static_cast<int>(ProjectSiteFiles().size());
  WriteFileText(mpf, WebProjectFile(Start(), save));
  ASSERT_EQ(Run({"--project", mpf}), 0) << ReadFileText(output);

  // Nothing changed: every file is asked for, and the copy, whole, is exported.
  server.ClearAccessLog();
  const std::string mhtml = dir.file("site.mhtml");
  ASSERT_EQ(Run({"--project", mpf, "--update", "--export-mhtml", mhtml}), 0)
      << ReadFileText(output);
  // With --update, every file is asked for again even though none of them changed.
  EXPECT_EQ(Gets(), files) << server.AccessLog();
  MimeMessage message;
  EXPECT_NO_THROW(message = ReadMultipart(ReadFileText(mhtml)));
  EXPECT_EQ(message.parts.size(), static_cast<size_t>(files));
  EXPECT_EQ(BrokenMhtmlLinks(message, hostPort), std::vector<std::string>{});

  // Then a page two links down (index.html, a.html, b.html) changes.
  const std::string changed = server.WwwDir() + "/files/site/b.html";
  WriteFileText(changed, "<html>changed</html>");
  // Moves the file's modification time an hour ahead, so the server reports it as newer than the
  // copy made by the first run.
  fs::last_write_time(changed, fs::file_time_type::clock::now() + 1h);
  server.ClearAccessLog();
  ASSERT_EQ(Run({"--project", mpf, "--update"}), 0) << ReadFileText(output);
  EXPECT_NE(server.AccessLog().find("GET /files/site/b.html"), std::string::npos)
      << server.AccessLog();
  EXPECT_EQ(ReadFileText(Saved("b.html")), "<html>changed</html>");
  TXuXml doc;
  doc.LoadFromFile(mpf);
  const TXuXmlElem* history = doc.Root().Elems().Find("History");
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->Elems().Count(), files);
  for (int i = 0; i < files; ++i) {
    const TXuXmlElem& entry = history->Elems().Item(i);
    // The default "4" lets an entry with no Status pass; after the update every entry ends with
    // Status "4" and the count stays the same.
    EXPECT_EQ(entry.Props().ReadString("Status", "4"), "4") << entry.Props().ReadString("Url", "");
  }
}

// A redirection without an extension, a page under two URLs ("./" and "index.html") and a file
// named by Content-Disposition behind a query: each link leads to its file, in the copy and in
// the MHTML file.
TEST_F(ProjectCommandTest, EveryLinkOfTheCopyLeadsToItsFileOfflineAndInTheMhtml) {
  const std::string hostPort = "127.0.0.1:" + std::to_string(server.Port());
  const std::string site = server.WwwDir() + "/files/xsite/";
  fs::create_directories(site + "dl");
  // The start page reaches itself twice ("./" and index.html) and links a redirection ("go") and a
  // file behind a query string.
  WriteFileText(site + "index.html",
                "<html><a href=\"./\">home</a> <a href=index.html>again</a> <a href=go>moved</a>"
                " <a href=\"dl/get?id=7\">report</a></html>");
  WriteFileText(site + "target.html", "<html>target</html>");
  WriteFileText(site + "dl/get", "%PDF-1.4 report");
  WriteFileText(mpf, WebProjectFile(server.Url("/files/xsite/index.html"), save));
  const std::string mhtml = dir.file("site.mhtml");
  ASSERT_EQ(Run({"--project", mpf, "--export-mhtml", mhtml}), 0) << ReadFileText(output);

  const std::string copy = save + "/127.0.0.1_" + std::to_string(server.Port());
  EXPECT_EQ(BrokenLocalLinks(copy, hostPort), std::vector<std::string>{});
  std::vector<std::string> reports;
  for (const auto& entry : fs::directory_iterator(copy + "/files/xsite/dl")) {
    reports.push_back(entry.path().filename().string());
    // Every file saved under dl holds the report's bytes; the count below allows exactly one, so
    // the query yields no second copy.
    EXPECT_EQ(ReadFileText(entry.path().string()), "%PDF-1.4 report");
  }
  EXPECT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);

  MimeMessage message;
  ASSERT_NO_THROW(message = ReadMultipart(ReadFileText(mhtml)));
  std::map<std::string, std::string> types;
  for (const MimePart& part : message.parts) {
    EXPECT_TRUE(types
                    .emplace(part.headers.at("content-location").value,
                             part.headers.at("content-type").value)
                    .second)
        << part.headers.at("content-location").value;
  }
  // Four parts in all, each Content-Location once: the page reached under two URLs gets no second
  // part.
  EXPECT_EQ(types.size(), 4u);
  // A browser follows the redirection's page only when it is typed as a page.
  EXPECT_EQ(types[server.Url("/files/xsite/go")], "text/html");
  EXPECT_EQ(BrokenMhtmlLinks(message, hostPort), std::vector<std::string>{});
}

TEST_F(ProjectCommandTest, MaxFilesThreeGivesThreeGets) {
  // The third argument adds a MaxFiles element to the project, which caps the run at three files.
  WriteFileText(mpf, WebProjectFile(Start(), save, " <MaxFiles>3</MaxFiles>\r\n"));
  EXPECT_EQ(Run({"--project", mpf}), 0) << ReadFileText(output);
  EXPECT_EQ(Gets(), 3) << server.AccessLog();
  int saved = 0;
  for (const auto& entry : fs::recursive_directory_iterator(save)) {
    saved += entry.is_regular_file() ? 1 : 0;
  }
  // Counts only regular files in the copy, so directories do not add to the three.
  EXPECT_EQ(saved, 3);
}

TEST_F(ProjectCommandTest, InterruptedRunContinues) {
  // A slow site with a file that takes seconds: interrupted in the middle, the run is saved and
  // the next one finishes it from where it stopped.
  const std::string big = WriteSlowSite(3'000'000);
  const std::string saved =
      save + "/127.0.0.1_" + std::to_string(server.Port()) + "/slow/site/big.zip";
  {
    ChildProcess morvex(MORVEX_BINARY, {"--home", home, "--project", mpf}, output);
    // The ".part" file shows the slow big.zip has begun. SIGINT then lets the run save its state
    // and exit with status 1.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(saved + ".part"); }, 30s)) << ReadFileText(output);
    morvex.signal(SIGINT);
    EXPECT_EQ(morvex.wait(30s), 1) << ReadFileText(output);
  }
  // The unfinished file is not under the name the saved pages link to.
  EXPECT_FALSE(fs::exists(saved));
  TXuXml interrupted;
  interrupted.LoadFromFile(mpf);
  // The interrupted project keeps Status "1" and lists big.zip under Downloads as still to come.
  EXPECT_EQ(interrupted.Root().Elems().ReadString("Status", ""), "1");
  const TXuXmlElem* pending = interrupted.Root().Elems().Find("Downloads");
  ASSERT_NE(pending, nullptr);
  bool bigPending = false;
  for (int i = 0; i < pending->Elems().Count(); ++i) {
    // ORs over every pending entry, so big.zip may sit at any position.
    bigPending |= pending->Elems().Item(i).Elems().ReadString("Url", "").ends_with("big.zip");
  }
  EXPECT_TRUE(bigPending) << ReadFileText(mpf);

  EXPECT_EQ(Run({"--project", mpf}), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(saved), big);
  EXPECT_FALSE(fs::exists(saved + ".part"));
  TXuXml doc;
  doc.LoadFromFile(mpf);
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  // Three history entries: the start page, b.html and big.zip.
  EXPECT_EQ(doc.Root().Elems().Find("History")->Elems().Count(), 3);
}

TEST_F(ProjectCommandTest, KilledRunContinuesFromItsPeriodicSave) {
  // 10 MB at 200 KB/s: the file is saved (every 30 s) while the big file still comes.
  const std::string big = WriteSlowSite(10'000'000);
  const std::string original = ReadFileText(mpf);
  {
    ChildProcess morvex(MORVEX_BINARY, {"--home", home, "--project", mpf}, output);
    // The project file names big.zip only after a periodic save while the file is still coming.
    // SIGKILL then gives the run no chance to save again.
    ASSERT_TRUE(
        WaitFor([&] { return ReadFileText(mpf).find("big.zip") != std::string::npos; }, 90s))
        << ReadFileText(output);
    morvex.signal(SIGKILL);
    morvex.wait(30s);
  }
  // Confirms the project file was rewritten before the kill, so the next run starts from that
  // save.
  ASSERT_NE(ReadFileText(mpf), original);
  server.ClearAccessLog();
  EXPECT_EQ(Run({"--project", mpf}), 0) << ReadFileText(output);
  const std::string slow = save + "/127.0.0.1_" + std::to_string(server.Port()) + "/slow/site/";
  EXPECT_EQ(ReadFileText(slow + "big.zip"), big);
  EXPECT_EQ(ReadFileText(slow + "b.html"), "<html>end</html>");
  // Nothing fetched twice: the pages were done before the save, the big file resumes.
  const std::string log = server.AccessLog();
  // The pages were already done in the saved state, so they are not requested again. big.zip
  // resumes with a range, and none of its ranges starts at 0.
  EXPECT_EQ(log.find("index.html"), std::string::npos) << log;
  EXPECT_EQ(log.find("b.html"), std::string::npos) << log;
  EXPECT_NE(log.find("range=\"bytes="), std::string::npos) << log;
  EXPECT_EQ(log.find("range=\"bytes=0-"), std::string::npos) << log;
  TXuXml doc;
  doc.LoadFromFile(mpf);
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  const TXuXmlElem* history = doc.Root().Elems().Find("History");
  ASSERT_NE(history, nullptr);
  std::set<std::string> urls;
  for (int i = 0; i < history->Elems().Count(); ++i) {
    urls.insert(history->Elems().Item(i).Props().ReadString("Url", ""));
  }
  EXPECT_EQ(history->Elems().Count(), 3) << ReadFileText(mpf);
  // Three distinct URLs across three entries: the resumed file was not entered twice.
  EXPECT_EQ(urls.size(), 3u);
}

TEST_F(ProjectCommandTest, RetryBrokenLinksFetchesOnlyTheFailedOnes) {
  WriteFileText(server.WwwDir() + "/files/site/index.html",
                "<a href=missing.html>missing</a> <a href=b.html>b</a>");
  WriteFileText(mpf, WebProjectFile(Start(), save));
  // The missing page fails the first run (status 1, with its 404 reported), while the rest of the
  // site is saved.
  EXPECT_EQ(Run({"--project", mpf}), 1) << ReadFileText(output);
  EXPECT_NE(ReadFileText(output).find("missing.html: 404"), std::string::npos)
      << ReadFileText(output);

  WriteFileText(server.WwwDir() + "/files/site/missing.html", "<html>found</html>");
  server.ClearAccessLog();
  EXPECT_EQ(Run({"--project", mpf, "--retry"}), 0) << ReadFileText(output);
  // --retry asks only for the failed entry, so exactly one GET is made.
  EXPECT_EQ(Gets(), 1) << server.AccessLog();
  EXPECT_NE(server.AccessLog().find("missing.html"), std::string::npos);
  EXPECT_EQ(ReadFileText(Saved("missing.html")), "<html>found</html>");
  TXuXml doc;
  doc.LoadFromFile(mpf);
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  // The retried entry is updated in place, not added again.
  EXPECT_EQ(doc.Root().Elems().Find("History")->Elems().Count(), 3) << ReadFileText(mpf);
}

TEST_F(ProjectCommandTest, UnusableFilesAreRefusedAndLeftAlone) {
  struct Case {
    std::string name;
    std::string text;  // empty: no file
    std::string reason;
  };
  std::string noHandlers = WebProjectFile(Start(), save);
  // Cuts everything from Handlers to the end of the file and then closes the root, leaving a
  // project with no Handlers element.
  noHandlers.erase(noHandlers.find(" <Handlers>"));
  noHandlers += "</Project>\r\n";
  std::string badMask = WebProjectFile(Start(), save);
  // 24 is the length of "<Mask Expert=\"0\"></Mask>". The replacement is a mask whose bracket
  // never closes.
  badMask.replace(badMask.find("<Mask Expert=\"0\"></Mask>"), 24, "<Mask Expert=\"-1\">[a</Mask>");
  const Case cases[] = {
      {"missing", "", "No such file"},
      {"no handlers", noHandlers, "no Handlers element"},
      {"bad mask", badMask, "missing terminating ]"},
  };
  for (const Case& c : cases) {
    fs::remove(mpf);
    if (!c.text.empty()) WriteFileText(mpf, c.text);
    EXPECT_EQ(Run({"--project", mpf}), 1) << c.name;
    const std::string said = ReadFileText(output);
    EXPECT_NE(said.find(c.reason), std::string::npos) << c.name << ": " << said;
    // Each refusal prints exactly one line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    if (!c.text.empty()) {
      // A refused file keeps its exact text.
      EXPECT_EQ(ReadFileText(mpf), c.text) << c.name;
    }
  }
  // None of the refused projects made a request.
  EXPECT_EQ(Gets(), 0);
}

}  // namespace
