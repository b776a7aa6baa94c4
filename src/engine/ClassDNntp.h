#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ClassDownload.h"
#include "engine/NewsServer.h"
#include "net/NntpParse.h"
#include "news/SpoolArticleWriter.h"

class TDownThread;
class TNStartPoint;

// A news job: a group scan when the URL ends with "/", else one article's download into the
// spool directory. Its thread (TSDNntpThread) does the network work; what it learns comes back
// through the calls below, on the main thread.
class TSDNntp : public TSDownload {
 public:
  // What a news URL names: "news://group/article".
  struct TTarget {
    std::string Group;
    std::string Article;  // empty for a group scan
  };

  ~TSDNntp() override;

  // Why a job without a server entry fails.
  static constexpr const char* kNoServer = "No news server configured";

  int64_t ArticleNumber = 0;
  std::string Server;
  // The first article a group scan without a news start point reads; 0 reads from the group's
  // lowest.
  int64_t FirstWanted = 0;
  // A file of an NZB: the spool's copy of the NZB and the file's place in it, and the folder it
  // goes to; its Parts are ranges of the numbers of the segments still missing. Filename is
  // empty until the first segment named the file; NzbTarget is where the whole file goes while
  // Filename names it as marked incomplete. Nzb is empty for articles and group scans.
  std::string Nzb;
  int NzbIndex = 0;
  std::string NzbFolder;
  std::string NzbTarget;
  bool IsNzb() const { return !Nzb.empty(); }
  // Each batch of a group scan's overview records, once HandleOverview has had each of them.
  std::function<void(const std::vector<TNntpOverview>& records)> OnHeaders;

  const char* TypeName() const override { return "Nntp"; }
  TCatSucker& Scheduler() const override;
  void Start() override;
  void Stop() override;
  std::string UrlToFile(const std::string& url) override;
  // The article's file lies in the spool directory, also in a project.
  void SetProject(TSProject* project) override;
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& SaveToXml(TXuXmlElems& parent) const override;

  bool IsGroupScan() const { return !Url.empty() && Url.back() == '/'; }
  static TTarget Interpret(const std::string& url);
  // What `url` names for this job: "news:///123" takes its group from the start point.
  TTarget TargetOf(const std::string& url) const;
  // The server entry this job uses (its own, else its start point's, else the first); none
  // without entries.
  std::optional<TNewsServer> ChooseServer() const;
  // Where a group scan begins: after the last article its start point saw.
  int64_t FirstArticle() const;

  // Called by the thread on the main thread.
  // Appends to the article file; a write failure (a full disk) fails the job with its reason.
  void ReceiveData(std::string_view chunk);
  // One overview record of a group scan: to the news project, and its number becomes the
  // start point's last one.
  void HandleOverview(const TNntpOverview& record);
  // A poster's address from a group scan: to the e-mail collector of the job's project.
  void HandleSender(const std::string& address);
  // Empties the article file before a new attempt sends the body again.
  void RestartArticle();
  void ThreadDone(TDownThread& thread);

 protected:
  bool IsNews() const override { return true; }

 private:
  TNStartPoint* NewsStartPoint() const;
  void StartNzb();
  void NzbDone(TDownThread& thread);

  bool stopped_ = false;
  TSpoolArticleWriter article_;
};
