#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/SerialQueue.h"
#include "project/ClassHLinks.h"
#include "project/ClassProject.h"
#include "project/PageRewriter.h"

// The page a link was found on, as the crawl judges the link.
struct TLinkSource {
  std::string PageUrl;
  std::string BaseUrl;    // what relative links are joined to
  std::string LocalName;  // the page's own file; empty: not saved
  bool Http = true;
  TLinkLevels Levels;
  std::string StartPoint;  // Id of the start point the page descends from
  // The local file a download of that URL would get.
  std::function<std::string(const std::string& url)> UrlToFile;
};

enum class TLinkVerdict { Ignored, Refused, Queued, Known };

// A web site project: judges the links its pages give and queues the new ones.
class TPWeb : public TSProject {
 public:
  using TSProject::TSProject;

  std::vector<std::string> Cookies;
  std::string Proxy;
  // While one saved file is analysed: the link texts taken from it and, at the same index, the
  // absolute URL each stands for; the file's links are then pointed at the local copy.
  std::vector<std::string> LinkTexts;
  std::vector<std::string> LinkTargets;

  const char* TypeName() const override { return "Web"; }
  bool HasProxy() const override { return true; }
  std::string ProxyName() const override { return Proxy; }
  std::vector<std::string> CookieTexts() const override { return Cookies; }
  // Each text, trimmed, once (letter case aside).
  void AddCookies(const std::vector<std::string>& texts) override;
  // One URL text found on a page or received as a redirection's target: made absolute, held
  // against the extension, mask and depth limits and the URLs already seen, and queued when it
  // passes and is new. Targets are recorded like links, so a redirect loop ends.
  TLinkVerdict ProcessLink(TSHLinks& collector, const TLinkSource& page, const std::string& text) {
    return Judge(collector, page, text, false);
  }
  // Queues the target and turns the download's file into a page pointing at the target's copy;
  // a redirect to the same URL with "/" added leaves no file (the directory takes its place).
  bool TakeRedirect(TSDownload& download, const std::string& location) override;

  // The saved copy as one MHTML file: every file of the history that is still there, once
  // each, the first one shown. Throws std::runtime_error with the reason, leaving no file.
  void ExportMhtml(const std::string& fileName,
                   const std::function<void(size_t done, size_t total)>& progress = nullptr) const;
  // Export as MHTML, export the links, export the e-mail addresses, open the copy.
  TProjectEndBoxes EndBoxes() override;

  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& ToXml(TXuXmlElems& parent) const override;
  void Settle() override { rewrites_.Drain(); }

 protected:
  // The links of each fetched page go through ProcessLink.
  void AnalyseDownload(TSDownload& download) override;

 private:
  // `slashAdded`: the text is a redirection to the page's URL with "/" added, which the
  // collector holds as the same URL although it was never fetched.
  TLinkVerdict Judge(TSHLinks& collector, const TLinkSource& page, const std::string& text,
                     bool slashAdded);
  TLinkSource SourceFor(const TSDownload& download, const std::string& page) const;
  // Points the links of the saved page or style sheet at the files of the copy; a file that
  // cannot be read or written stays as it was (logged).
  void RewriteSavedFile(const std::string& fileName, TSHLinks::TMode mode);
  // Queued on rewrites_: the crawl goes on meanwhile.
  void Rewrite(const std::string& fileName, TSHLinks::TMode mode, TPageRewriter rewriter);
  // The local file a link to `url` leads to; `judged` is its file as judging found it, if any.
  std::string LocalTarget(const std::string& url, std::string judged = {}) const;
  // `url` redirected to itself with "/" added: the pages already pointing at its file are
  // pointed at the directory's index instead, and so are the later ones.
  void BecameDirectory(const std::string& url);
  // The Content-Location of the saved `file` of `url` in an MHTML export.
  std::string PartLocation(const std::string& url, const std::string& file) const;
  void WriteRedirectPage(const std::string& fileName, const std::string& link) const;
  // A page the project writes in place of a redirect's file; a failure is logged.
  void WritePage(const std::string& fileName, const std::string& page) const;

  bool rewriting_ = false;  // LinkTexts and LinkTargets are being filled
  // At the same index as LinkTargets: the file judging found for it, empty when not worked out.
  std::vector<std::string> linkFiles_;
  // A saved page's link to a URL not yet fetched as a file when the page was rewritten.
  struct TPendingLink {
    std::string Page;
    std::string Fragment;
    TSHLinks::TMode Mode;
  };
  std::unordered_map<std::string, std::vector<TPendingLink>> pendingLinks_;
  std::unordered_set<std::string> dirUrls_;
  // Fetched in this run as files: a link to one of them can no longer turn into a directory.
  std::unordered_set<std::string> fileUrls_;
  // Rewrites of saved files, in the order asked: a page's later fixes follow its first rewrite.
  mutable platform::SerialQueue rewrites_;
};
