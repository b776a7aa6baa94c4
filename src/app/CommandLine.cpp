#include "app/CommandLine.h"

#include <stdexcept>

TCommandLine TCommandLine::Parse(const std::vector<std::string>& argv) {
  TCommandLine line;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (arg == "--home") {
      if (i + 1 >= argv.size()) throw std::invalid_argument("--home needs a directory");
      line.home = argv[++i];
    } else if (arg.rfind("--home=", 0) == 0) {
      line.home = arg.substr(7);
    } else if (arg == "--headless") {
      line.headless = true;
    } else if (arg == "--") {
      line.args.insert(line.args.end(), argv.begin() + static_cast<long>(i) + 1, argv.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw std::invalid_argument("unknown option " + arg);
    } else {
      line.args.push_back(arg);
    }
  }
  if (line.args.size() > 1) {
    throw std::invalid_argument("give one URL or project file at most");
  }
  return line;
}

const char* TCommandLine::Usage() {
  return "usage: morvex [--home DIR] [--headless] [URL | PROJECT.mpf]\n";
}
