#pragma once

#include <memory>
#include <string>
#include <vector>

#include "news/ProjectSpool.h"
#include "project/ClassProject.h"

class TSDNntp;
class TNStartPoint;
struct TExtractionTie;
struct TSpoolRecord;

// A news project: a group scan per start point feeds the articles that pass the limits into the
// project spool; each pass claims waiting ones as article downloads, and whole binaries are
// extracted into SavePath. A cyclic project scans its groups again whenever it runs out of work.
class TPNntp : public TSProject {
 public:
  using TSProject::TSProject;
  ~TPNntp() override;

  std::string LocalSpool;  // the spool file as stored; empty: the project file's name, ".spl"
  bool Binaries = true;
  bool Cyclic = true;

  const char* TypeName() const override { return "Nntp"; }
  void Execute() override;
  void SetStatus(int32_t status) override;
  void DownloadStatusChanged(TSDownload& download, uint8_t oldStatus) override;
  // A group scan's size counts overview lines: never judged.
  bool SizeAccepted(int64_t size, const TSDownload* download = nullptr) const override;
  // Export the links, export the e-mail addresses, open the save directory.
  TProjectEndBoxes EndBoxes() override;
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& ToXml(TXuXmlElems& parent) const override;

  // An article a group scan reported: into the spool when it passes the size and date limits.
  void NewMessage(const TSDNntp& scan, double date, int64_t bytes, int64_t article,
                  const std::string& subject);
  // The spool file: the stored path when that file exists, else its name in the project file's
  // directory.
  std::string SpoolPath() const;
  // The directory of the spool directory that holds this project's articles.
  std::string SpoolOwner() const;
  // Where the article of a record lies in the spool directory.
  std::string ArticleFile(const TSpoolRecord& record) const;
  bool SpoolOpen() const { return spool_.IsOpen(); }
  // Extractions still running for the project.
  int RunningExtractions() const;
  // Start points not scanned yet, or articles the spool holds that no download took yet.
  bool HasWorkLeft() const override;

  static bool IsScan(const TSDownload& download);

 protected:
  void AnalyseDownload(TSDownload& download) override;
  bool IsNews() const override { return true; }

 private:
  void OpenSpool();
  void CreateScan(TStartPoint& point);
  void CreateArticle(const TSpoolRecord& record);
  // Scans for the start points that have none running: the next round of a cyclic project.
  void Cycle();
  TStartPoint* StartPointOf(const TSpoolRecord& record) const;
  static std::string ArticleUrl(const TStartPoint& point, int32_t article);
  bool HasDownload(const std::string& url) const;
  // The article download's record state follows its status.
  void RecordStatus(const TSDownload& download);
  // Hands a fetched article's binary to extraction once all its parts are there.
  void Extract(const TSDownload& download);
  // An extraction ended: a project that waited for it may end now.
  void ExtractionEnded();

  TProjectSpool spool_;
  std::vector<std::shared_ptr<TExtractionTie>> extractions_;
  // Done, once the running extractions have written their files.
  bool endPending_ = false;
};
