#include "app/MirrorProject.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "app/CommandLine.h"
#include "engine/ClassUtils.h"
#include "net/HttpUrl.h"
#include "project/ClassPWeb.h"
#include "project/NewJob.h"
#include "project/StoredNumber.h"

namespace {

// How many links deep the copy goes; -1 without --depth, nothing when the text is no depth.
std::optional<int32_t> Depth(const std::string& text) {
  if (text.empty()) return -1;
  const std::optional<int32_t> depth = ParseInt32(text);
  if (!depth || *depth < 0) return std::nullopt;
  return depth;
}

// The address the crawl starts from: "host/path" and "host:port/path" are read as http.
std::string StartUrl(const std::string& text) {
  const std::string url = THttpUrl::NamesScheme(text) ? text : "http://" + text;
  const THttpUrl parts = THttpUrl::Parse(url);
  if (!THttpUrl::IsWeb(url)) {
    throw std::invalid_argument("--mirror copies a web site: " + text + " is no http or https URL");
  }
  if (parts.Host.empty()) throw std::invalid_argument("--mirror: " + text + " names no host");
  if (parts.Port < 0) throw std::invalid_argument("--mirror: " + text + " has no valid port");
  return url;
}

// The site's folder name, as the copy's own folder is named: the host, and the port unless
// it is the scheme's.
std::string SiteName(const std::string& url) {
  const THttpUrl parts = THttpUrl::Parse(url);
  std::string name = parts.Host;
  if (parts.Port != THttpUrl::DefaultPort(parts.Scheme)) name += "_" + std::to_string(parts.Port);
  return TSUtils::StripIllegalChars(name);
}

}  // namespace

void TMirrorProject::Prepare(TCommandLine& line) {
  if (line.mirror.empty()) {
    if (!line.depth.empty()) throw std::invalid_argument("--depth goes with --mirror");
    return;
  }
  const bool others = line.once || line.send || line.headless || line.options ||
                      line.setRemotePassword || line.update || line.retry ||
                      !line.project.empty() || !line.args.empty() || !line.exportLinks.empty() ||
                      !line.exportEmails.empty() || !line.exportFiles.empty();
  if (others) {
    throw std::invalid_argument(
        "--mirror runs one site alone: it takes --home, --dir, --depth and --export-mhtml");
  }
  if (!Depth(line.depth)) {
    throw std::invalid_argument("--depth needs a number of links, 0 or more: " + line.depth);
  }
  line.mirror = StartUrl(line.mirror);
  const std::string name = SiteName(line.mirror);
  if (name.empty()) throw std::invalid_argument("--mirror: " + line.mirror + " names no host");
  // Absolute: the project saves its copy there whatever directory it is run from later.
  std::error_code ec;
  const std::filesystem::path dir =
      std::filesystem::absolute(line.dir.empty() ? "." : line.dir, ec).lexically_normal();
  if (ec) throw std::invalid_argument("--dir " + line.dir + ": " + ec.message());
  line.dir = dir.string();
  line.project = (dir / (name + ".mpf")).string();
}

void TMirrorProject::Write(const TCommandLine& line) {
  std::error_code ec;
  std::filesystem::create_directories(line.dir, ec);
  if (ec) throw std::runtime_error(line.dir + ": " + ec.message());
  // A project file already there holds a copy of its own, whatever its settings.
  if (std::filesystem::exists(std::filesystem::symlink_status(line.project, ec))) {
    throw std::runtime_error(line.project +
                             " exists already: refresh its copy with morvex --project " +
                             line.project + " --update");
  }
  newjob::TWebAnswers answers;
  answers.Url = line.mirror;
  answers.Name = std::filesystem::path(line.project).stem().string();
  answers.SavePath = line.dir;
  answers.SaveFiles = true;
  answers.LimitLevel = !line.depth.empty();
  answers.Level = Depth(line.depth).value_or(-1);
  // Links leading out of the start address are not followed: neither other sites nor parents.
  answers.LimitLevelOut = true;
  answers.LevelOut = 0;
  newjob::MakeWebProject(answers, 0)->SaveToFile(line.project);
}
