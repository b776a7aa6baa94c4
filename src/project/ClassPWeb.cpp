/*
 * Judges the links found in the pages of a web project, queues the accepted ones, and rewrites
 * each saved page or style sheet so its links lead to the local copy. AnalyseDownload points each
 * link collector's OnLink at ProcessLink with a TLinkSource built by SourceFor. While the base
 * analysis runs, Judge records every accepted link's text, URL and local file, and
 * RewriteSavedFile then posts one rewrite of the saved file to the rewrites_ queue. Links to URLs
 * not fetched yet wait in pendingLinks_, so that BecameDirectory can re-point them when a redirect
 * shows the URL is a directory. ExportMhtml drains that queue before it packs the history's files.
 */
#include "project/ClassPWeb.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassUtils.h"
#include "net/UrlControls.h"
#include "platform/AtomicFile.h"
#include "platform/MainLoop.h"
#include "project/ClassHEmail.h"
#include "project/CommaText.h"
#include "project/MhtmlWriter.h"
#include "project/ProjectEndBoxes.h"
#include "project/ReadWholeFile.h"
#include "project/RelativeLink.h"

namespace {
// A URL with no file name counts as a page, ".html"; a name without a dot gives an empty
// extension, and "x.tar.gz" gives ".gz".
std::string ExtensionOfUrl(const std::string& url) {
  std::string name = TSUtils::UrlFileName(url);
  if (name.empty()) return ".html";
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}
}  // namespace

// Ignored for blank or meaningless text or a page with no local file; Refused when the format,
// start point, scheme or level limits fail; Known when the collector already had it; Queued
// otherwise. slashAdded makes a known URL count as new.
TLinkVerdict TPWeb::Judge(TSHLinks& collector, const TLinkSource& page, const std::string& found,
                          bool slashAdded) {
  if (Trim(page.PageUrl).empty()) return TLinkVerdict::Ignored;
  std::string pageText = found;
  // The text is cut at its last space or quote, and the URL drops the fragment while pageText
  // keeps it: 'b.html#top"' gives pageText 'b.html#top' and text 'b.html'.
  size_t cut = pageText.find_last_of(" \"");
  if (cut != std::string::npos) pageText.erase(cut);
  const std::string text = Trim(pageText.substr(0, pageText.find('#')));
  if (text.empty() || text == "@" || text == "." || text == "text/html") {
    return TLinkVerdict::Ignored;
  }
  if (page.LocalName.empty()) return TLinkVerdict::Ignored;
  // A page's line break or other control byte stays in the URL, escaped: never on the wire.
  const std::string url = EncodeControlChars(TSUtils::CombineUrl(page.BaseUrl, text));
  if (url.empty()) return TLinkVerdict::Ignored;

  const TStartPoint* start = StartPoints.FindById(page.StartPoint);
  const auto* web = dynamic_cast<const TWStartPoint*>(start);
  TLinkLevels levels;
  // A link from a non-HTTP page gets levels {0, 1}; without a web start point the levels keep
  // their defaults.
  if (web) levels = page.Http ? web->NextLevels(page.Levels, url) : TLinkLevels{0, 1};
  const std::string lower = LowerCase(url);
  std::string localName;
  // Besides judging the levels, this fills localName, the file the URL maps to, which the rewrite
  // reuses; being the last test, it maps only links that passed the others.
  const auto levelsAccepted = [&] {
    if (!web || !page.UrlToFile) return true;
    localName = page.UrlToFile(url);
    return web->LevelsAccepted(levels, localName);
  };
  bool taken = FormatAccepted(ExtensionOfUrl(url)) && start && start->Accepts(url) &&
               (lower.starts_with("http://") || lower.starts_with("https://") ||
                lower.starts_with("ftp://")) &&
               levelsAccepted();
  if (!taken) return TLinkVerdict::Refused;

  const bool isNew = collector.Add(url) || slashAdded;
  // Only while AnalyseDownload runs is each accepted link of a saved page, new or known, recorded
  // in the three parallel lists; Flash content is not.
  if (rewriting_ && SaveFiles && collector.Mode != TSHLinks::TMode::Flash) {
    LinkTexts.push_back(pageText);
    LinkTargets.push_back(url);
    linkFiles_.push_back(std::move(localName));
  }
  if (!isNew) return TLinkVerdict::Known;
  TSQueueItem& item = Queue.Add(url);
  // start is not null here: taken required it.
  item.StartPoint = start->Id;
  if (page.Http) {
    item.Referer = page.PageUrl;
    item.LevelIn = levels.In;
    item.LevelOut = levels.Out;
  }
  ++TotalFiles;
  return TLinkVerdict::Queued;
}

TLinkSource TPWeb::SourceFor(const TSDownload& download, const std::string& page) const {
  TLinkSource source;
  source.PageUrl = page;
  source.BaseUrl =
      page == download.Url ? download.GetBaseUrl() : page.substr(0, page.rfind('/') + 1);
  source.LocalName = download.Filename;
  source.Http = dynamic_cast<const TSDHttp*>(&download) != nullptr;
  const TSDownload::TOrigin origin = download.Origin();
  source.Levels = {origin.LevelIn, origin.LevelOut};
  source.StartPoint = download.StartPoint;
  source.UrlToFile = [this](const std::string& url) { return LocalNameFor(url); };
  return source;
}

void TPWeb::AnalyseDownload(TSDownload& download) {
  // A redirected download's file points at the target: it is no content of the site.
  const auto* http = dynamic_cast<const TSDHttp*>(&download);
  if (http && !http->RedirectTarget.empty()) return;
  // Held through the whole analysis, which uses the project's link lists and rewriting_.
  std::lock_guard<std::recursive_mutex> hold(AnalysisLock());
  // Fetched now: no earlier page link to it stays pending, and RewriteSavedFile no longer records
  // new ones.
  pendingLinks_.erase(download.Url);
  fileUrls_.insert(download.Url);
  std::vector<TSHLinks*> collectors;
  // The links of one page share their source.
  std::optional<TLinkSource> source;
  for (const auto& handler : Handlers) {
    auto* links = dynamic_cast<TSHLinks*>(handler.get());
    if (!links) continue;
    collectors.push_back(links);
    // The callback captures download and source, both local to this call, by reference: it is
    // cleared once the base analysis returns.
    links->OnLink = [this, links, &download, &source](const std::string& link,
                                                      const std::string& page) {
      if (!source || source->PageUrl != page) source = SourceFor(download, page);
      ProcessLink(*links, *source, link);
    };
  }
  LinkTexts.clear();
  LinkTargets.clear();
  linkFiles_.clear();
  rewriting_ = true;
  TSProject::AnalyseDownload(download);
  rewriting_ = false;
  for (TSHLinks* links : collectors) links->OnLink = nullptr;
  // The first collector's mode chooses between page and style-sheet rewriting.
  if (!LinkTexts.empty() && !collectors.empty()) {
    RewriteSavedFile(download.Filename, collectors.front()->Mode);
  }
  LinkTexts.clear();
  LinkTargets.clear();
  linkFiles_.clear();
}

std::string TPWeb::LocalTarget(const std::string& url, std::string judged) const {
  // A URL known to have become a directory maps to its index, the file of URL + "/"; otherwise the
  // name Judge computed is used, or one is computed now.
  if (dirUrls_.count(url)) return LocalNameFor(url + "/");
  return judged.empty() ? LocalNameFor(url) : std::move(judged);
}

void TPWeb::RewriteSavedFile(const std::string& fileName, TSHLinks::TMode mode) {
  // Scripts build their addresses in code: only pages and style sheets are rewritten.
  if (mode != TSHLinks::TMode::Page && mode != TSHLinks::TMode::StyleSheet) return;
  TPageRewriter rewriter;
  for (size_t i = 0; i < LinkTexts.size(); ++i) {
    const std::string& text = LinkTexts[i];
    const size_t hash = text.find('#');
    // The fragment from the page text is kept: 'x.html#s' becomes the local file's relative link
    // followed by '#s'.
    const std::string fragment = hash == std::string::npos ? "" : text.substr(hash);
    const std::string target =
        LocalTarget(LinkTargets[i], i < linkFiles_.size() ? std::move(linkFiles_[i]) : "");
    // Not fetched yet: it may turn out to be a directory (redirected to its URL with "/"). Its
    // file may be there already, as the download writing it, that has not yet been told.
    if (!LinkTargets[i].ends_with('/') && !fileUrls_.count(LinkTargets[i])) {
      // Kept so that BecameDirectory can re-point this page's link if the target turns out to be a
      // directory.
      pendingLinks_[LinkTargets[i]].push_back({fileName, fragment, mode});
    }
    // With the same text twice on a page, emplace keeps the first replacement.
    rewriter.Replacements.emplace(text, RelativeLink(fileName, target) + fragment);
  }
  Rewrite(fileName, mode, std::move(rewriter));
}

void TPWeb::Rewrite(const std::string& fileName, TSHLinks::TMode mode, TPageRewriter rewriter) {
  // The task owns its file name and rewriter, and runs on the rewrites_ queue; a file
  // ReadWholeFile cannot read stays as saved.
  rewrites_.Post([fileName, mode, rewriter = std::move(rewriter)] {
    try {
      std::string content;
      if (!ReadWholeFile(fileName, TSHandler::kMaxContent, content)) return;
      const std::string rewritten =
          mode == TSHLinks::TMode::Page ? rewriter.Page(content) : rewriter.StyleSheet(content);
      // Not flushed: the copy is rebuilt by fetching again, while a flush per page stalls the
      // crawl.
      if (rewritten != content) platform::WriteFileAtomic(fileName, rewritten, false);
    } catch (const std::exception& e) {
      const std::string line = "PWEB not rewritten: " + fileName + ": " + e.what();
      // The error line reaches the log through the current main loop, and is dropped when there is
      // none.
      if (platform::MainLoop* loop = platform::MainLoop::current()) {
        loop->post([line] {
          if (Sucker()) Sucker()->Log(line);
        });
      }
    }
  });
}

// Pages that linked to this URL before it was fetched had the link rewritten to the URL's file;
// each gets that relative link replaced by the one to the directory's index, fragment kept. Later
// links find the URL in dirUrls_ through LocalTarget.
void TPWeb::BecameDirectory(const std::string& url) {
  dirUrls_.insert(url);
  const auto pending = pendingLinks_.find(url);
  if (pending == pendingLinks_.end()) return;
  const std::string file = LocalNameFor(url);
  const std::string index = LocalNameFor(url + "/");
  for (const TPendingLink& link : pending->second) {
    TPageRewriter rewriter;
    rewriter.Replacements.emplace(RelativeLink(link.Page, file) + link.Fragment,
                                  RelativeLink(link.Page, index) + link.Fragment);
    Rewrite(link.Page, link.Mode, std::move(rewriter));
  }
  pendingLinks_.erase(pending);
}

bool TPWeb::TakeRedirect(TSDownload& download, const std::string& location) {
  Sucker()->Log("PWEB Redirect: " + location, true);
  TSHLinks* links = FindHandler<TSHLinks>();
  // Every path returns true; without a link collector or a saved file the redirect is only logged.
  if (!links || download.Filename.empty()) return true;
  const std::string url = TSUtils::CombineUrl(download.GetBaseUrl(), location);
  const bool slashAdded = EqualsNoCase(url, download.Url + "/");
  const TLinkVerdict verdict =
      Judge(*links, SourceFor(download, download.Url), location, slashAdded);
  if (slashAdded) {
    // The target's directory takes the place of this file, and the pages linking to it lead
    // to its index.
    ::unlink(download.Filename.c_str());
    BecameDirectory(download.Url);
    return true;
  }
  // The saved file points to the local copy when files are kept and the target is or will be
  // fetched; otherwise to the live URL.
  const bool local =
      SaveFiles && (verdict == TLinkVerdict::Queued || verdict == TLinkVerdict::Known);
  const std::string target = local ? LocalNameFor(url) : url;
  // A page refreshing to itself would loop in the browser: it says so instead.
  if (target == download.Filename) {
    WritePage(download.Filename, "<html><body>The server redirected " + EscapeMarkup(url) +
                                     " to itself.</body></html>");
    return true;
  }
  WriteRedirectPage(download.Filename, local ? RelativeLink(download.Filename, target) : url);
  return true;
}

void TPWeb::WriteRedirectPage(const std::string& fileName, const std::string& link) const {
  // The link is escaped once and used in the refresh header, the anchor and its text.
  const std::string escaped = EscapeMarkup(link);
  WritePage(
      fileName,
      "<html><head><meta http-equiv=\"refresh\" content=\"0; URL=" + escaped +
          "\"></head><body>Redirected to <a href=\"" + escaped + "\">" + escaped +
          "</a> if you are not redirected in a few seconds, click on the link.</body></html>");
}

void TPWeb::WritePage(const std::string& fileName, const std::string& page) const {
  // A failed write is logged rather than thrown.
  try {
    platform::WriteFileAtomic(fileName, page, false);
  } catch (const std::exception& e) {
    Sucker()->Log("PWEB no redirect page: " + fileName + ": " + e.what());
  }
}

void TPWeb::AddCookies(const std::vector<std::string>& texts) {
  // Trimmed, non-empty texts are added unless an equal one, compared without case, is there: '
  // a=1' after 'A=1' adds nothing.
  for (const std::string& text : texts) {
    std::string cookie = Trim(text);
    if (cookie.empty()) continue;
    auto same = [&cookie](const std::string& kept) { return EqualsNoCase(kept, cookie); };
    if (std::none_of(Cookies.begin(), Cookies.end(), same)) Cookies.push_back(std::move(cookie));
  }
}

std::string TPWeb::PartLocation(const std::string& url, const std::string& file) const {
  // The links of the copy name local files, written as RelativeLink writes them: each part
  // answers the URL its file's path stands for under its host's directory (a directory's
  // index, a query's digest name, a name that kept its escapes).
  std::string root = SavePath;
  if (!root.empty() && !root.ends_with('/')) root += '/';
  const std::string local = LocalNameFor(url);
  // hostEnd ends the host's directory: with root '/s/' and local '/s/h/a/b.html' that directory is
  // '/s/h/'.
  const size_t hostEnd = local.find('/', root.size());
  const size_t scheme = url.find("://");
  if (!local.starts_with(root) || hostEnd == std::string::npos || scheme == std::string::npos) {
    return url;
  }
  const std::string hostDir = local.substr(0, hostEnd + 1);
  if (!file.starts_with(hostDir)) return url;
  const std::string origin = url.substr(0, url.find('/', scheme + 3));
  return origin + "/" + RelativeLink(hostDir, file);
}

void TPWeb::ExportMhtml(const std::string& fileName,
                        const std::function<void(size_t, size_t)>& progress) const {
  // Waits for the posted rewrites, so the parts hold rewritten pages.
  rewrites_.Drain();
  std::vector<TMhtmlPart> parts;
  std::unordered_set<std::string> seen;
  for (int i = 0; i < History.Count(); ++i) {
    const TSHistoryItem& entry = History.Items(i);
    // Whatever the last run did with a file (an update found it unchanged or could not reach
    // it), the copy holds it as long as it is there; only what a limit refused is no part of
    // it. Two URLs of one file ("/" and "/index.html") make one part.
    struct stat st {};
    if (entry.Filename.empty() || (entry.Status == dsCancelled && !HoldsCopy(entry)) ||
        lstat(entry.Filename.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !seen.insert(entry.Filename).second) {
      continue;
    }
    parts.push_back({PartLocation(entry.Url, entry.Filename), entry.Filename});
  }
  TMhtmlWriter::Write(fileName, Name, parts, progress);
}

TProjectEndBoxes TPWeb::EndBoxes() {
  TProjectEndBoxes boxes;
  boxes.push_back(projectend::Export(
      "Export the project as a unique MHTML file (Explorer only)", SaveFiles, false,
      {Msg().SaveMHTML, "Mhtml File (*.mhtml)|*.mhtml|All Files (*.*)|*.*", "mhtml", ""},
      [this](const std::string& file) {
        auto show = [](size_t done, size_t total) {
          const auto& progress = Sucker()->Outputs.ShowProgress;
          if (progress) {
            progress(Msg().ProgressMHTML, static_cast<int64_t>(done), static_cast<int64_t>(total));
          }
        };
        // On failure the progress is set to its end before the error goes on.
        try {
          ExportMhtml(file, show);
        } catch (...) {
          show(1, 1);  // the progress window closes
          throw;
        }
      }));
  boxes.push_back(projectend::Export("Export the list of links", true, false,
                                     {Msg().SaveLinks, projectend::kListFilter, "txt", ""},
                                     [links = FindHandler<TSHLinks>()](const std::string& file) {
                                       if (!links)
                                         throw std::runtime_error("the project collects no links");
                                       links->Export(file);
                                     }));
  TSHEmail* emails = FindHandler<TSHEmail>();
  // Enabled only when the project has an e-mail collector.
  boxes.push_back(projectend::Export("Export emails", emails != nullptr, emails != nullptr,
                                     {Msg().SaveEmails, projectend::kListFilter, "txt", ""},
                                     [emails](const std::string& file) { emails->Export(file); }));
  boxes.push_back(projectend::OpenFolder("Open the project in a browser", SaveFiles, SavePath));
  return boxes;
}

bool TPWeb::LoadFromXml(const TXuXmlElem& elem) {
  if (!TSProject::LoadFromXml(elem)) return false;
  Proxy = elem.Elems().ReadString("Proxy", "");
  // Cookies are stored as one comma text, and an absent element gives none.
  Cookies = FromCommaText(elem.Elems().ReadString("Cookies", ""));
  return true;
}

TXuXmlElem& TPWeb::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = TSProject::ToXml(parent);
  // Proxy is written only when set; Cookies always, even when empty.
  if (!Proxy.empty()) elem.Elems().AddValue("Proxy", Proxy);
  elem.Elems().AddValue("Cookies", ToCommaText(Cookies));
  return elem;
}
