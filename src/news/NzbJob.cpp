/*
 * Keeps one NZB download resumable across runs. Create parses the NZB, copies it under a free name
 * into the spool's nzb/ folder and writes a state file beside it with every segment marked
 * missing; Pending rebuilds jobs from the state files found there. While a job runs, its TNzbFetch
 * reports progress through the callback set in the constructor. SaveState then rewrites the state
 * file, or removes it once the fetch has ended with nothing missing. The state file is
 * tab-separated text: a dir line with the output folder, then one file line per entry with its
 * missing ranges and two saved strings.
 */
#include "news/NzbJob.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/StrUtils.h"
#include "engine/ClassDownload.h"
#include "news/BinaryOutputPath.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStateSuffix = ".state";

// "1-3,5": the numbers of the segments not had.
std::string RangesText(const std::vector<TNzbRange>& ranges) {
  std::string out;
  for (const TNzbRange& range : ranges) {
    if (!out.empty()) out += ',';
    out += std::to_string(range.First);
    // Ranges {1,3} and {5,5} give "1-3,5"; a range of a single number is written without a dash.
    if (range.Last > range.First) out += "-" + std::to_string(range.Last);
  }
  return out;
}

std::vector<TNzbRange> ParseRanges(const std::string& text) {
  std::vector<TNzbRange> ranges;
  std::stringstream list(text);
  std::string range;
  while (std::getline(list, range, ',')) {
    const size_t dash = range.find('-');
    // atoi stops at the dash, so "1-3" gives First 1 and the text after the dash gives Last 3,
    // while "5" gives 5 to 5. An empty text yields no ranges.
    const int first = std::atoi(range.c_str());
    ranges.push_back(
        {first, dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1)});
  }
  return ranges;
}

}  // namespace

TNzbJob::TNzbJob(std::string statePath, std::string nzbPath, std::string outputDir, TNzbFile nzb)
    : statePath_(std::move(statePath)), name_(FileNamePart(nzbPath)) {
  // The callback captures this; the constructor is private and both factories hand jobs out inside
  // a unique_ptr, so the job never moves from under it.
  fetch_ = std::make_unique<TNzbFetch>(
      std::move(nzb.Files), std::move(outputDir),
      [this](const std::vector<TNzbFetch::TKept>& files, bool ended) { SaveState(files, ended); });
}

std::string TNzbJob::CopyToSpool(const std::string& nzbPath, const std::string& spoolDir,
                                 std::string& base) {
  base = FileNamePart(nzbPath);
  // The extension is matched without regard to case: "Show.NZB" gives "Show".
  if (base.size() > 4 && LowerCase(base.substr(base.size() - 4)) == ".nzb")
    base.resize(base.size() - 4);
  base = TBinaryOutputPath::CleanName(base);
  const std::string dir = spoolDir + "nzb/";
  std::error_code error;
  // An error here is ignored; copy_file reports the failure if the folder is missing.
  fs::create_directories(dir, error);
  std::string copy = dir + base + ".nzb";
  // A name is free only when neither a copy nor a state file of that name exists: a.nzb, then a
  // (1).nzb, a (2).nzb, and so on.
  for (int n = 1; fs::exists(copy) || fs::exists(copy + kStateSuffix); ++n)
    copy = dir + base + " (" + std::to_string(n) + ").nzb";
  fs::copy_file(nzbPath, copy, error);
  if (error) throw ENzbError("cannot copy " + nzbPath + " into the spool: " + error.message());
  return copy;
}

std::unique_ptr<TNzbJob> TNzbJob::Create(const std::string& nzbPath, const std::string& spoolDir,
                                         const std::string& downloadDir) {
  // Loaded before copying, so an NZB that does not parse leaves nothing in the spool.
  TNzbFile nzb = TNzbFile::Load(nzbPath);
  std::string base;
  const std::string copy = CopyToSpool(nzbPath, spoolDir, base);
  std::string output = downloadDir;
  if (output.empty() || output.back() != '/') output += '/';
  std::unique_ptr<TNzbJob> job(
      new TNzbJob(copy + kStateSuffix, copy, output + base + "/", std::move(nzb)));
  std::vector<TNzbFetch::TKept> files;
  // Every segment of every entry starts as missing, so the state file exists before the fetch
  // first runs.
  for (const TNzbEntry& entry : job->fetch_->Entries())
    files.push_back(
        {TNzbFetch::MissingRanges(entry, std::vector<bool>(entry.Segments.size())), "", ""});
  job->SaveState(files, false);
  return job;
}

std::vector<std::unique_ptr<TNzbJob>> TNzbJob::Pending(const std::string& spoolDir) {
  std::vector<std::unique_ptr<TNzbJob>> jobs;
  std::error_code error;
  std::vector<std::string> states;
  // A missing nzb/ folder sets error and yields no entries, so no jobs come back.
  for (const auto& item : fs::directory_iterator(spoolDir + "nzb/", error)) {
    const std::string path = item.path().string();
    if (path.ends_with(std::string(".nzb") + kStateSuffix)) states.push_back(path);
  }
  // Sorting the paths fixes the order in which jobs resume.
  std::sort(states.begin(), states.end());
  for (const std::string& state : states) {
    const std::string copy = state.substr(0, state.size() - std::string(kStateSuffix).size());
    std::string outputDir;
    std::vector<std::pair<size_t, TNzbFetch::TKept>> files;
    std::ifstream in(state, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::stringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
      if (fields.size() == 2 && fields[0] == "dir") outputDir = fields[1];
      // A file line has the index and the missing ranges after its tag, then optionally the two
      // saved strings.
      if (fields.size() < 3 || fields[0] != "file") continue;
      TNzbFetch::TKept kept{ParseRanges(fields[2]), fields.size() > 3 ? fields[3] : "",
                            fields.size() > 4 ? fields[4] : ""};
      files.emplace_back(static_cast<size_t>(std::atoi(fields[1].c_str())), kept);
    }
    // A state file without a dir line is not resumed.
    if (outputDir.empty()) continue;
    try {
      std::unique_ptr<TNzbJob> job(new TNzbJob(state, copy, outputDir, TNzbFile::Load(copy)));
      // Each saved entry is handed back by its index, so the fetch learns what is still missing.
      for (const auto& [index, kept] : files) job->fetch_->Resume(index, kept);
      jobs.push_back(std::move(job));
    } catch (const ENzbError&) {
      // A copy that no longer reads cannot be resumed; it stays for the user to see.
    }
  }
  return jobs;
}

void TNzbJob::SaveState(const std::vector<TNzbFetch::TKept>& files, bool ended) {
  const bool whole = std::all_of(files.begin(), files.end(),
                                 [](const TNzbFetch::TKept& file) { return file.Missing.empty(); });
  // A fetch that ended whole needs no state; one that ended with gaps keeps its file for a later
  // run.
  if (ended && whole) {
    std::remove(statePath_.c_str());
    return;
  }
  std::string text = "dir\t" + fetch_->OutputDir() + "\n";
  for (size_t i = 0; i < files.size(); ++i) {
    text += "file\t" + std::to_string(i) + "\t" + RangesText(files[i].Missing) + "\t" +
            files[i].Intended + "\t" + files[i].Path + "\n";
  }
  // Whole or not at all: a run killed while writing keeps the state before.
  const std::string temporary = statePath_ + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // If the temporary file cannot be written, the existing state file is left as it was.
    if (!out.flush()) return;
  }
  // rename puts the new state in place in one step.
  std::rename(temporary.c_str(), statePath_.c_str());
}
