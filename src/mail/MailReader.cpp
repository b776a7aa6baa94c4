#include "mail/MailReader.h"

#include <cstdlib>
#include <fstream>

#include "core/StrUtils.h"

namespace {

std::string Env(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // Relative values are ignored, as the XDG base directory rules say.
  return value && *value == '/' ? value : fallback;
}

std::vector<std::string> SplitDirs(const std::string& list) {
  std::vector<std::string> dirs;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start && list[start] == '/') dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

// The value of key in the group of an ini-style file (mimeapps.list, .desktop); empty when
// missing.
std::string IniValue(const std::string& path, const std::string& group, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  bool inGroup = false;
  // Such files are a few kilobytes; a huge one is not one of them.
  for (int count = 0; count < 10000 && std::getline(in, line); ++count) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inGroup = line == "[" + group + "]";
      continue;
    }
    const size_t equals = line.find('=');
    if (inGroup && equals != std::string::npos && Trim(line.substr(0, equals)) == key)
      return Trim(line.substr(equals + 1));
  }
  return {};
}

std::vector<std::string> DataDirs() {
  const std::string home = Env("HOME", "");
  std::vector<std::string> dirs{Env("XDG_DATA_HOME", home + "/.local/share")};
  for (const std::string& dir : SplitDirs(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
    dirs.push_back(dir);
  return dirs;
}

// The desktop entry names registered for mailto links, in the order the XDG rules give.
std::vector<std::string> Handlers() {
  const std::string home = Env("HOME", "");
  std::vector<std::string> lists{Env("XDG_CONFIG_HOME", home + "/.config") + "/mimeapps.list"};
  for (const std::string& dir : SplitDirs(Env("XDG_CONFIG_DIRS", "/etc/xdg")))
    lists.push_back(dir + "/mimeapps.list");
  for (const std::string& dir : DataDirs()) lists.push_back(dir + "/applications/mimeapps.list");
  std::vector<std::string> names;
  for (const std::string& list : lists) {
    const std::string value = IniValue(list, "Default Applications", "x-scheme-handler/mailto");
    size_t start = 0;
    while (start < value.size()) {
      const size_t end = std::min(value.find(';', start), value.size());
      if (end > start) names.push_back(value.substr(start, end - start));
      start = end + 1;
    }
  }
  return names;
}

}  // namespace

std::vector<std::string> TMailReader::ExecArguments(const std::string& exec) {
  std::vector<std::string> args;
  std::string arg;
  bool quoted = false, any = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted && c == '\\' && i + 1 < exec.size()) {
      arg += exec[++i];
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) args.push_back(arg);
      arg.clear();
      any = false;
    } else if (c == '%' && i + 1 < exec.size()) {
      // "%%" is a percent sign; every other code stands for something not given here.
      if (exec[++i] == '%') arg += '%';
      any = any || !arg.empty();
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) args.push_back(arg);
  return args;
}

std::vector<std::string> TMailReader::Command() {
  for (const std::string& name : Handlers()) {
    if (name.find('/') != std::string::npos) continue;
    for (const std::string& dir : DataDirs()) {
      const std::string exec = IniValue(dir + "/applications/" + name, "Desktop Entry", "Exec");
      if (!exec.empty()) return ExecArguments(exec);
    }
  }
  return {};
}
