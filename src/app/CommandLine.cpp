/*
 * Turns the argument vector into a TCommandLine in three stages. First a scan answers --help or
 * --version alone. Then a loop matches each argument against helpers that share the index `i` and
 * advance it when an option takes its value from the next argument. Last come consistency checks
 * between options, with TMirrorProject::Prepare run among them. Every problem is thrown as
 * std::invalid_argument whose text names the option. Help and Hint return fixed texts.
 */
#include "app/CommandLine.h"

#include <stdexcept>

#include "app/MirrorProject.h"
#include "net/UrlControls.h"

namespace {

// Upper bounds for --tries and --retry-wait in seconds, so 86400 is one day; NumberValue enforces
// them.
constexpr int kMaxTries = 10000;
constexpr int kMaxRetryWait = 86400;

// The value of an option given as "--name VALUE" or "--name=VALUE"; false when `arg` is not it.
bool OptionValue(const std::vector<std::string>& argv, size_t& i, const std::string& name,
                 std::string& value, const char* what = "a directory") {
  // The separate-value form consumes the next argument whatever it looks like. With "--home
  // --once", the home becomes "--once". The "=" form takes the rest of the argument, which may be
  // empty, as in "--home=".
  const std::string& arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argv.size()) throw std::invalid_argument(name + " needs " + what);
    value = argv[++i];
    return true;
  }
  // rfind with position 0 is a prefix test. Requiring the "=" keeps "--homework" from matching
  // "--home".
  if (arg.rfind(name + "=", 0) == 0) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

// A whole number from `low` to `high` given as "--name N" or "--name=N"; false when `arg` is
// not the option.
bool NumberValue(const std::vector<std::string>& argv, size_t& i, const std::string& name, int low,
                 int high, int& number) {
  // `what` only changes the message when the value is missing, for example "--tries needs a
  // number".
  std::string text;
  if (!OptionValue(argv, i, name, text, "a number")) return false;
  const std::string range = name + " needs a number from " + std::to_string(low) + " to " +
                            std::to_string(high) + ", not '" + text + "'";
  // Only plain decimal digits pass, so "-1", "+3" and " 5" are refused. At most 9 digits keeps
  // std::stoi below INT_MAX. Example: "--tries=0" passes this test, then fails the range check
  // with "--tries needs a number from 1 to 10000, not '0'".
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    throw std::invalid_argument(range);
  number = std::stoi(text);
  if (number < low || number > high) throw std::invalid_argument(range);
  return true;
}

// The options of a project run; false when `arg` is none of them.
bool ProjectOption(const std::vector<std::string>& argv, size_t& i, TCommandLine& line) {
  const std::string& arg = argv[i];
  // At most one of `single` and `list` is set for any argument. Repeating --project overwrites the
  // earlier file, while each --export-* may be repeated and every file is kept.
  std::string* single = arg == "--project" ? &line.project : nullptr;
  std::vector<std::string>* list = arg == "--export-links"    ? &line.exportLinks
                                   : arg == "--export-emails" ? &line.exportEmails
                                   : arg == "--export-files"  ? &line.exportFiles
                                   : arg == "--export-mhtml"  ? &line.exportMhtml
                                                              : nullptr;
  // These two flags take no value, so they return before the check for a following argument.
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

// The options of a mirror; false when `arg` is none of them.
bool MirrorOption(const std::vector<std::string>& argv, size_t& i, TCommandLine& line) {
  const std::string& arg = argv[i];
  // --depth is stored as text; this parser does not check that it is a number.
  std::string* value = arg == "--mirror" ? &line.mirror : arg == "--depth" ? &line.depth : nullptr;
  if (!value) return false;
  if (i + 1 >= argv.size()) {
    throw std::invalid_argument(arg + (value == &line.mirror ? " needs a URL" : " needs a number"));
  }
  *value = argv[++i];
  return true;
}

}  // namespace

// The checks below depend on one another's order.
TCommandLine TCommandLine::Parse(const std::vector<std::string>& argv) {
  TCommandLine line;
  // The first pass stops at "--", so a "--help" after it is a plain argument. When it finds help
  // or version, it returns a fresh TCommandLine holding only that flag, and errors anywhere else
  // on the line are not reported.
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-V") {
      TCommandLine answer;
      (arg == "--help" || arg == "-h" ? answer.help : answer.version) = true;
      return answer;
    }
  }
  for (size_t i = 0; i < argv.size(); ++i) {
    // `arg` is bound before the helpers may advance `i`. It is used only when none of them
    // matched, and then `i` has not moved.
    const std::string& arg = argv[i];
    if (OptionValue(argv, i, "--home", line.home) || OptionValue(argv, i, "--dir", line.dir) ||
        OptionValue(argv, i, "--ca-certificate", line.caCertificate, "a file") ||
        NumberValue(argv, i, "--tries", 1, kMaxTries, line.tries) ||
        NumberValue(argv, i, "--retry-wait", 0, kMaxRetryWait, line.retryWait)) {
      continue;
    }
    if (ProjectOption(argv, i, line) || MirrorOption(argv, i, line)) continue;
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
    // The message carries EncodeControlChars' form of the argument, so it holds no raw control
    // byte itself.
    if (!refusal.empty()) throw std::invalid_argument(EncodeControlChars(arg) + ": " + refusal);
  }
  if (!line.once && line.args.size() > 1) {
    throw std::invalid_argument("give one URL or project file at most (or use --once)");
  }
  // This runs before Prepare, on the options as given.
  if (!line.once && line.mirror.empty() && !line.dir.empty()) {
    throw std::invalid_argument("--dir goes with --once or --mirror");
  }
  // The checks below see `line` as Prepare leaves it.
  TMirrorProject::Prepare(line);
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
  // NumberValue only ever stores 1..kMaxTries and 0..kMaxRetryWait. A positive tries value or a
  // non-negative retryWait therefore counts as an option that was given.
  if ((line.tries > 0 || line.retryWait >= 0) && !line.once && line.project.empty()) {
    throw std::invalid_argument("--tries and --retry-wait go with --once, --project or --mirror");
  }
  if (!line.caCertificate.empty() && (line.send || line.setRemotePassword)) {
    throw std::invalid_argument("--ca-certificate goes with a run that downloads");
  }
  if (line.setRemotePassword &&
      (line.once || line.send || line.headless || !line.args.empty() || !line.project.empty())) {
    throw std::invalid_argument("--set-remote-password goes with --home only");
  }
  return line;
}

// Returns a fixed text in static storage; the caller must not free it. It documents the rules that
// Parse enforces, and the exit codes 0, 1 and 2.
const char* TCommandLine::Help() {
  return "Usage: morvex [--home DIR] [--headless] [--options] [URL | PROJECT.mpf | FILE.nzb]\n"
         "  or:  morvex --once [--home DIR] [--dir DIR] [--tries N] [--retry-wait S]\n"
         "                     [--ca-certificate FILE] [URL | FILE.nzb]...\n"
         "  or:  morvex --project PROJECT.mpf [--home DIR] [--update | --retry] [--export-...]\n"
         "  or:  morvex --mirror URL [--dir DIR] [--depth N] [--export-mhtml FILE]\n"
         "  or:  morvex --send [--home DIR] TEXT\n"
         "  or:  morvex --set-remote-password [--home DIR]\n"
         "Downloads files over HTTP, HTTPS, FTP and NNTP, grabs web and FTP sites as projects,\n"
         "reads newsgroups and NZB files, and takes the downloads a browser hands over.\n"
         "\n"
         "Window:\n"
         "  morvex opens its window (without a display it runs as a daemon); a URL, project\n"
         "  file or NZB file given goes to the Morvex already running with the same home.\n"
         "  A URL given here is always added, whatever the monitoring rules say; one without\n"
         "  a scheme (host/path, host:port/path) is read as http://, an ftp.* host as ftp://.\n"
         "      --home DIR        keep the options, lists and log in DIR (default\n"
         "                        $XDG_DATA_HOME/morvex, else ~/.local/share/morvex)\n"
         "      --headless        run without a window, served by remote administration\n"
         "      --options         open the options dialog (needs a display)\n"
         "      --ca-certificate FILE  trust the CA certificates (PEM) in FILE too, as\n"
         "                        SSL_CERT_FILE=FILE would (also with --once, --project)\n"
         "  Example: morvex https://example.org/file.iso\n"
         "\n"
         "Download and exit:\n"
         "      --once            download the URLs and NZB files given, and whatever the\n"
         "                        lists of the home still hold, then exit\n"
         "      --dir DIR         save into DIR instead of the download directory\n"
         "      --tries N         try each download N times at most (RetryDownload; FTP and\n"
         "                        news alike), for this run only\n"
         "      --retry-wait S    wait S seconds between tries (ErrorWait), for this run only\n"
         "                        (--tries and --retry-wait also go with --project)\n"
         "  Without URL or NZB file it finishes what an earlier run left (after Ctrl-C).\n"
         "  Example: morvex --once --dir /tmp/iso https://example.org/file.iso\n"
         "\n"
         "Projects:\n"
         "      --project FILE    run the project file without a window and exit\n"
         "      --update          fetch again only what changed since the last run\n"
         "      --retry           fetch again only what failed in the last run\n"
         "      --export-links FILE, --export-emails FILE, --export-files FILE\n"
         "                        write the links, e-mail addresses or files found\n"
         "      --export-mhtml FILE  write a web project's saved copy as one MHTML file\n"
         "  Example: morvex --project site.mpf --update --export-links links.txt\n"
         "\n"
         "Mirror a web site:\n"
         "      --mirror URL      copy the site below URL for browsing offline (pages, what\n"
         "                        they embed, links pointed at the copy) as a project run\n"
         "                        like --project; a URL without a scheme is read as http\n"
         "      --dir DIR         keep the copy in DIR/SITE and its project file in\n"
         "                        DIR/SITE.mpf (SITE: the host, and _PORT for a port of its\n"
         "                        own; DIR: the current directory by default); later\n"
         "                        morvex --project DIR/SITE.mpf --update refreshes the copy\n"
         "      --depth N         follow links N steps from URL at most (default: no limit)\n"
         "      --export-mhtml FILE  also write the copy as one MHTML file\n"
         "  Example: morvex --mirror https://example.org/docs/ --dir ~/sites\n"
         "\n"
         "Hand-over and remote administration:\n"
         "      --send TEXT       hand TEXT to the running Morvex as a browser would, print\n"
         "                        its answer (0 not taken, 1 taken, 2 blocked)\n"
         "      --set-remote-password  read a password from standard input, switch the\n"
         "                        remote administration on with it and print its address\n"
         "  Example: echo 's3cret' | morvex --set-remote-password\n"
         "\n"
         "Information:\n"
         "  -h, --help            print this help and exit\n"
         "  -V, --version         print the version and the libraries used, and exit\n"
         "\n"
         "Exit status: 0 done, 1 a download or project failed (or Morvex could not start),\n"
         "2 a wrong command line.\n";
}

// A one-line pointer to --help, also static text.
const char* TCommandLine::Hint() {
  return "Try 'morvex --help' for more information.\n";
}
