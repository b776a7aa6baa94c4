#include "app/CommandLine.h"

#include <stdexcept>

#include "net/UrlControls.h"

namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE"; false when `arg` is not it.
bool OptionValue(const std::vector<std::string>& argv, size_t& i, const std::string& name,
                 std::string& value) {
  const std::string& arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argv.size()) throw std::invalid_argument(name + " needs a directory");
    value = argv[++i];
    return true;
  }
  if (arg.rfind(name + "=", 0) == 0) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

// The options of a project run; false when `arg` is none of them.
bool ProjectOption(const std::vector<std::string>& argv, size_t& i, TCommandLine& line) {
  const std::string& arg = argv[i];
  std::string* single = arg == "--project" ? &line.project : nullptr;
  std::vector<std::string>* list = arg == "--export-links"    ? &line.exportLinks
                                   : arg == "--export-emails" ? &line.exportEmails
                                   : arg == "--export-files"  ? &line.exportFiles
                                   : arg == "--export-mhtml"  ? &line.exportMhtml
                                                              : nullptr;
  if (arg == "--update" || arg == "--retry") {
    (arg == "--update" ? line.update : line.retry) = true;
    return true;
  }
  if (!single && !list) return false;
  if (i + 1 >= argv.size()) throw std::invalid_argument(arg + " needs a file");
  if (single) *single = argv[++i];
  if (list) list->push_back(argv[++i]);
  return true;
}

}  // namespace

TCommandLine TCommandLine::Parse(const std::vector<std::string>& argv) {
  TCommandLine line;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (OptionValue(argv, i, "--home", line.home) || OptionValue(argv, i, "--dir", line.dir)) {
      continue;
    }
    if (ProjectOption(argv, i, line)) continue;
    if (arg == "--headless") {
      line.headless = true;
    } else if (arg == "--once") {
      line.once = true;
    } else if (arg == "--send") {
      line.send = true;
    } else if (arg == "--options") {
      line.options = true;
    } else if (arg == "--set-remote-password") {
      line.setRemotePassword = true;
    } else if (arg == "--") {
      line.args.insert(line.args.end(), argv.begin() + static_cast<long>(i) + 1, argv.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw std::invalid_argument("unknown option " + arg);
    } else {
      line.args.push_back(arg);
    }
  }
  // A URL or file name is one line; --send hands over capture texts, which may hold several.
  for (const std::string& arg : line.args) {
    const std::string refusal = line.send ? std::string() : ControlCharRefusal(arg);
    if (!refusal.empty()) throw std::invalid_argument(EncodeControlChars(arg) + ": " + refusal);
  }
  if (!line.once && line.args.size() > 1) {
    throw std::invalid_argument("give one URL or project file at most (or use --once)");
  }
  if (!line.once && !line.dir.empty()) throw std::invalid_argument("--dir goes with --once");
  if (line.send && (line.once || line.headless)) {
    throw std::invalid_argument("--send goes with --home only");
  }
  if (line.send && line.args.size() != 1) {
    throw std::invalid_argument("--send needs the text to hand over");
  }
  bool projectOptions = line.update || line.retry || !line.exportLinks.empty() ||
                        !line.exportEmails.empty() || !line.exportFiles.empty() ||
                        !line.exportMhtml.empty();
  if (line.project.empty() && projectOptions) {
    throw std::invalid_argument("--update, --retry and --export-* go with --project");
  }
  if (!line.project.empty() && (line.once || !line.args.empty())) {
    throw std::invalid_argument("--project runs one project file alone");
  }
  if (line.options && (line.once || line.send || line.headless || !line.project.empty())) {
    throw std::invalid_argument(
        "--options opens the window's dialog: not with --once, --send, "
        "--headless or --project");
  }
  if (line.update && line.retry) throw std::invalid_argument("give --update or --retry, not both");
  if (line.setRemotePassword &&
      (line.once || line.send || line.headless || !line.args.empty() || !line.project.empty())) {
    throw std::invalid_argument("--set-remote-password goes with --home only");
  }
  return line;
}

const char* TCommandLine::Usage() {
  return "usage: morvex [--home DIR] [--headless] [--options] [URL | PROJECT.mpf]\n"
         "       morvex --once [--home DIR] [--dir DIR] [URL|FILE.nzb...]\n"
         "       morvex --send [--home DIR] TEXT\n"
         "       morvex --project FILE.mpf [--home DIR] [--update | --retry]\n"
         "              [--export-links FILE] [--export-emails FILE] [--export-files FILE]\n"
         "              [--export-mhtml FILE]\n"
         "       morvex --set-remote-password [--home DIR]\n";
}
