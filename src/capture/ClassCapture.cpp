/*
 * Decides what a text from the browser helper, a hand-over, the clipboard or a pasted list does.
 * HandleCapture sorts a text by its first character and runs browser clicks through MonitorRules.
 * It then asks the repeat and add dialogs through TCaptureDialogs and queues the download through
 * Take. Its result is 0 to leave the link to the browser, 1 when it is handled here, and 2 when it
 * is swallowed, such as an empty text, a repeat, a refused character or an ad filter match. The
 * sucker's LastCapturedUrl and LastCaptureTime are shared by HandleCapture, MonitorRules, Take,
 * OpenInBrowser and ClipboardChanged to keep one URL from being captured twice.
 */
#include "capture/ClassCapture.h"

#include <chrono>
#include <optional>
#include <sstream>

#include "capture/FilterPattern.h"
#include "capture/MonitoredExtensions.h"
#include "core/ClassSucker.h"
#include "core/CommaText.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassUtils.h"
#include "history/ClassHistoryItem.h"
#include "net/UrlControls.h"
#include "platform/DesktopOpen.h"
#include "platform/MainLoop.h"
#include "project/CommaText.h"

namespace {

constexpr auto kRepeatWindow = std::chrono::seconds(5);

bool IsWebOrFtp(const std::string& url, bool ignoreCase) {
  const std::string text = ignoreCase ? LowerCase(url.substr(0, 8)) : url.substr(0, 8);
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0 ||
         text.rfind("ftp://", 0) == 0;
}

// Every "%url%", in any case.
std::string ReplaceUrlVar(const std::string& text, const std::string& value) {
  const std::string lower = LowerCase(text);
  std::string result;
  size_t from = 0;
  // Matches are found in the lowercased copy and cut from the original, so "Saved %URL%" with
  // a.zip gives "Saved a.zip".
  for (size_t at = lower.find("%url%"); at != std::string::npos; at = lower.find("%url%", from)) {
    result += text.substr(from, at - from) + value;
    from = at + 5;
  }
  return result + text.substr(from);
}

// What the add dialog proposes: without a file name given, the download directory and the
// URL's name (a name without a file part is a page).
TAddRequest Proposal(TSucker& sucker, const std::string& url, const std::string& referer,
                     const std::string& filename) {
  TAddRequest request;
  request.Url = url;
  request.Referer = referer;
  request.Filename = filename;
  if (filename.empty()) {
    std::string name = TSUtils::UrlFileName(url);
    // A URL ending in "/" has no file name, so it is proposed as index.htm in the download
    // directory.
    if (name.empty()) name = "index.htm";
    request.Filename = sucker.DownloadDir() + name;
  }
  request.Priority = static_cast<uint16_t>(sucker.Options.DownloadPriority);
  return request;
}

// What the user chose in the add dialog, given to the record it made.
void ApplyAnswer(TSDownload& record, const TAddRequest& answer) {
  record.Filename = answer.Filename;
  record.FileClaimed = true;
  record.Login = answer.Login;
  record.Password = answer.Password;
  record.SetPriority(answer.Priority);
  // With AutoStart off, the new download is left paused.
  if (!answer.AutoStart) record.SetStatus(dsPaused);
}

}  // namespace

TSDownload* TSCapture::ListedDownload(const std::string& url) const {
  TSDownload* listed = sucker_.WebScheduler.Downloads.FindByUrl(url);
  return listed ? listed : sucker_.FtpScheduler.Downloads.FindByUrl(url);
}

TSCapture::TSCapture(TSucker& sucker, TCaptureDialogs& dialogs)
    : sucker_(sucker), dialogs_(&dialogs) {}

bool TSCapture::IsCapturable(const std::string& url) {
  return IsWebOrFtp(url, true);
}

bool TSCapture::RecentlyCaptured(const std::string& text) const {
  // The same text within five seconds counts as a repeat, and HandleCapture swallows it with 2.
  return text == sucker_.LastCapturedUrl &&
         std::chrono::steady_clock::now() - sucker_.LastCaptureTime < kRepeatWindow;
}

void TSCapture::RememberCapture(const std::string& url) {
  sucker_.LastCapturedUrl = url;
  sucker_.LastCaptureTime = std::chrono::steady_clock::now();
}

int TSCapture::HandleCapture(const std::string& text) {
  sucker_.Log("Intercepted " + EncodeControlChars(text), true);
  if (text.empty() || RecentlyCaptured(text)) return 2;

  int result = 0;
  std::string url = text;
  std::string referer;
  // Why a click is left to the browser; logged when it is.
  std::string leftBecause;
  // A link without a page comes from the command line: the browser helper always sends one.
  TUrlOrigin origin = TUrlOrigin::Click;
  // '!' offers a filter and '$' the links window, and neither queues anything. '#' is a direct
  // request that skips MonitorRules, and anything else is a browser click judged by those rules.
  switch (text[0]) {
    case '!':
      url = text.substr(1);
      dialogs_->OfferFilter(url, TFilterPattern::Propose(url));
      break;
    case '#': {
      const std::vector<std::string> entries = ReadCommaText(text.substr(1));
      // One entry is a bare URL, as a hand-over from the command line sends it; two or more are
      // the referring page followed by the URL.
      if (entries.size() < 2) {
        url = entries.empty() ? std::string() : entries[0];
        origin = TUrlOrigin::CommandLine;
      } else {
        referer = entries[0];
        url = entries[1];
      }
      result = 1;
      // A blank URL gives 0 with no reason, so only this log line records it.
      if (Trim(url).empty()) {
        sucker_.Log("Capture: no link to download in " + text);
        result = 0;
      }
      break;
    }
    case '$':
      dialogs_->OfferUrls(text);
      return 1;
    default:
      leftBecause = MonitorRules(text);
      result = leftBecause.empty() ? 1 : 0;
  }

  if (result == 1) {
    // The check runs only on text that would be queued; a refusal swallows the text with 2.
    if (const std::string refusal = ControlCharRefusal(Trim(url)); !refusal.empty()) {
      sucker_.Log("Capture refused " + EncodeControlChars(url) + ": " + refusal);
      return 2;
    }
  }

  // Already known: the user decides what a second click means.
  bool handled = false;
  bool update = false;
  if (result == 1) {
    std::optional<TRepeatChoice> choice;
    std::string listedId;
    // History is asked before the download lists, so a URL in both gets the History form.
    if (sucker_.History.Contains(url)) {
      choice = dialogs_->AskRepeat(TRepeatForm::History, url, origin);
    } else if (const TSDownload* listed = ListedDownload(url)) {
      // Only the Id is kept, because the modal question may outlast the record.
      listedId = listed->Id;
      choice = dialogs_->AskRepeat(TRepeatForm::Queue, url, origin);
    }
    if (choice) {
      switch (*choice) {
        case TRepeatChoice::Browser:
          result = 0;
          leftBecause = "Open in Browser chosen";
          break;
        case TRepeatChoice::Priority:
          // Found again: the download may have ended while the question was open.
          if (TSDownload* listed = sucker_.FindDownload(listedId)) {
            listed->SetPriority(TSDownload::NextPriority(listed->Priority));
          }
          handled = true;
          break;
        case TRepeatChoice::Update:
          update = true;
          break;
        case TRepeatChoice::Again:
          break;
        case TRepeatChoice::Nothing:
          handled = true;
          break;
      }
    }
  }

  if (referer.empty()) {
    const auto cut = url.find_last_of("/\\");
    referer = cut == std::string::npos ? std::string() : url.substr(0, cut + 1);
  }

  std::optional<TAddRequest> dialog;
  // The add dialog appears only with MonitorPrompt on. Ignore counts as handled without queuing,
  // and Cancel leaves the link to the browser.
  if (result == 1 && !handled && sucker_.Options.MonitorPrompt) {
    TAddRequest request = Proposal(sucker_, url, referer, "");
    switch (dialogs_->AskAdd(request)) {
      case TAddAnswer::Ok:
        dialog = request;
        break;
      case TAddAnswer::Ignore:
        handled = true;
        break;
      case TAddAnswer::Cancel:
        result = 0;
        leftBecause = "cancelled in the add dialog";
        break;
    }
  }

  if (result == 1 && !handled && !Take(url, referer, dialog ? &*dialog : nullptr, update)) {
    // The browser must keep a download that nobody queued.
    result = 0;
    leftBecause = "nothing could be queued";
  }

  // Only a link that was not taken is matched against the filters; a match counts as an ad and
  // turns 0 into 2.
  if (result == 0 && sucker_.Options.Filtering) {
    const TXuXmlElems& filters = sucker_.Filters.Elems();
    for (int i = 0; i < filters.Count(); ++i) {
      if (TSUtils::MatchMask(filters.Item(i).Props().ReadString("Value", ""), url)) {
        ++sucker_.StatAds;
        result = 2;
        break;
      }
    }
  }
  // Only refusals that have a reason are logged, worded by where the URL came from.
  if (result == 0 && !leftBecause.empty()) {
    sucker_.Log(std::string("CAPTURE: ") +
                (origin == TUrlOrigin::Click ? "left to the browser: " : "not added: ") +
                EncodeControlChars(url) + " (" + leftBecause + ")");
  }
  return result;
}

std::string TSCapture::MonitorRules(const std::string& url) {
  const TSOptions& options = sucker_.Options;
  // The checks run in this order, and the first that fails gives the reason; an empty string means
  // capture.
  if (options.MonitorCtrl && !dialogs_->CtrlHeld()) return "Ctrl not held";
  // This also catches the URL that OpenInBrowser just sent off, so its click goes to the browser
  // instead of being captured again.
  if (url == sucker_.LastCapturedUrl) return "captured last time";
  if (!IsWebOrFtp(url, true)) return "not http, https or ftp";
  if (options.MonitorDisabled) return "monitoring is off";
  const std::string extension = TMonitoredExtensions::ExtensionOf(url);
  if (!TMonitoredExtensions(options.MonitorExt).MatchesUrl(url)) return "not a monitored type";
  if (extension == ".EXE" && url.find('?') != std::string::npos) return "a program with a query";
  for (const std::string& ignored : ReadCommaText(options.MonitorIgnore)) {
    if (TSUtils::MatchMask(ignored, url)) return "ignored domain " + ignored;
  }
  return {};
}

bool TSCapture::Take(const std::string& url, const std::string& referer, const TAddRequest* dialog,
                     bool update) {
  TSDownload* record = sucker_.AddDownload(url);
  if (!record) return false;
  // Only a queued download counts as captured: a refused URL clicked again must reach the
  // rules again rather than be blocked as a repeat.
  RememberCapture(url);
  if (dialog) ApplyAnswer(*record, *dialog);
  if (update) {
    if (const TSHistoryItem* entry = sucker_.History.FindByUrl(url)) {
      // An update keeps the history entry's date as its reference and derives the file name from
      // the URL afresh, replacing any name set in the dialog.
      record->UpdateReference = entry->Date;
      record->Filename.clear();
      record->Filename = record->UrlToFile(url);
    }
  }
  if (auto* http = dynamic_cast<TSDHttp*>(record)) {
    // The referer from the dialog, possibly edited, wins over the one derived from the click.
    http->Referer = dialog ? dialog->Referer : referer;
  }
  sucker_.NotifyUser(Msg().HintAdded,
                     ReplaceUrlVar(Msg().HintCaptured, FileNamePart(record->Filename)));
  sucker_.PlaySound("DownAdded");
  if (sucker_.Options.AutoRestore) {
    // Looked up when it runs: the window may have gone meanwhile.
    sucker_.Loop().post([] {
      if (TSucker* sucker = Sucker(); sucker && sucker->Outputs.Restore) sucker->Outputs.Restore();
    });
  }
  sucker_.KickSchedulers();
  return true;
}

TSDownload* TSCapture::AddPrompt(const std::string& url, const std::string& referer,
                                 const std::string& filename) {
  sucker_.Log("Add Prompt " + url, true);
  if (!IsWebOrFtp(url, true)) return nullptr;
  if (!sucker_.Options.MonitorPrompt) {
    // Without the prompt, the download is added at once, and a given file name is fixed on it.
    TSDownload* record = sucker_.AddDownload(url, referer);
    if (record && !filename.empty()) {
      record->Filename = filename;
      record->FileClaimed = true;
    }
    return record;
  }
  TAddRequest request = Proposal(sucker_, url, referer, filename);
  // Cancel and Ignore both add nothing here and return null.
  if (dialogs_->AskAdd(request) != TAddAnswer::Ok) return nullptr;
  TSDownload* record = sucker_.AddDownload(url, request.Referer);
  if (record) ApplyAnswer(*record, request);
  return record;
}

std::string TSCapture::AddFilter(const std::string& pattern) {
  const std::string refusal = TFilterPattern::Refusal(pattern);
  if (!refusal.empty()) {
    sucker_.Log("Filter refused: " + pattern + " (" + refusal + ")", true);
    return refusal;
  }
  TXuXmlElems& filters = sucker_.Filters.Elems();
  for (int i = 0; i < filters.Count(); ++i) {
    // A pattern that is already present is accepted without a second copy or a save.
    if (filters.Item(i).Props().ReadString("Value", "") == pattern) return {};
  }
  filters.Add("Item").Props().Add("Value", pattern);
  sucker_.SaveSoon();
  return {};
}

std::string TSCapture::MenuTitles() {
  const TSMessages& m = Msg();
  std::string titles;
  for (const auto& [key, caption] : {std::pair{"PopupDownBy", &m.PopupDownBy},
                                     {"PopupAll", &m.PopupAll},
                                     {"PopupBanner", &m.PopupBanner}}) {
    // A browser menu has no mnemonics: "&" would show; "&&" stands for one.
    std::string title;
    for (size_t i = 0; i < caption->size(); ++i) {
      // On '&' the next character is kept instead, so "&Get" gives "Get" and "A&&B" gives "A&B"; a
      // trailing '&' is dropped.
      if ((*caption)[i] == '&' && ++i >= caption->size()) break;
      const char c = (*caption)[i];
      // Tabs and line breaks are dropped, since each title is one tab-separated line.
      if (c != '\t' && c != '\r' && c != '\n') title += c;
    }
    titles += std::string(key) + "\t" + title + "\n";
  }
  return titles;
}

std::string TSCapture::FilterList() const {
  std::string list;
  if (!sucker_.Options.Filtering) return list;
  const TXuXmlElems& filters = sucker_.Filters.Elems();
  for (int i = 0; i < filters.Count(); ++i) {
    const std::string pattern = filters.Item(i).Props().ReadString("Value", "");
    // One pattern goes on each line, so empty patterns and ones holding a line break are left out.
    if (pattern.empty() || pattern.find_first_of("\r\n") != std::string::npos) continue;
    list += pattern + "\n";
  }
  return list;
}

bool TSCapture::OpenInBrowser(const std::string& url) {
  sucker_.Log("Open in browser " + url, true);
  sucker_.LastCapturedUrl = url;
  // The time is set back by the whole window so RecentlyCaptured lets the URL through, while
  // MonitorRules' last-capture check still hands the browser's request back to it.
  sucker_.LastCaptureTime = std::chrono::steady_clock::now() - kRepeatWindow;
  return platform::RunDetached({"xdg-open", url});
}

void TSCapture::ClipboardChanged(const std::string& text) {
  // Exactly in lower case: a copied text that merely mentions a URL is not a link.
  if (!IsWebOrFtp(text, false) || text == sucker_.LastCapturedUrl) return;
  if (!TMonitoredExtensions(sucker_.Options.MonitorExt).MatchesUrl(LowerCase(text))) return;
  sucker_.Log("From Clipboard " + text, true);
  AddPrompt(text);
  // The text is remembered even when the prompt was declined, so the same clipboard text is not
  // offered again.
  RememberCapture(text);
  sucker_.KickSchedulers();
}

std::vector<std::string> TSCapture::UrlsInLines(const std::string& text) {
  std::vector<std::string> urls;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = Trim(line);
    if (IsWebOrFtp(line, true)) {
      urls.push_back(line);
      continue;
    }
    const auto href = LowerCase(line).find("href=");
    if (href == std::string::npos) continue;
    const std::string rest = line.substr(href + 5);
    std::string::size_type end;
    std::string url;
    // A quoted value runs to the next quote of either kind and an unquoted one runs to '>'; a
    // value with no end is skipped. For example, <a href="x.zip"> gives x.zip.
    if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
      end = rest.find_first_of("\"'", 1);
      if (end != std::string::npos) url = rest.substr(1, end - 1);
    } else {
      end = rest.find('>');
      if (end != std::string::npos) url = rest.substr(0, end);
    }
    if (end != std::string::npos) urls.push_back(url);
  }
  return urls;
}

std::string TSCapture::OfferLines(const std::string& text) {
  const std::vector<std::string> urls = UrlsInLines(text);
  if (urls.empty()) return {};
  std::vector<std::string> offered;
  for (const std::string& url : urls) {
    // href values without a scheme are kept out of the window's list.
    if (IsWebOrFtp(url, true)) offered.push_back(url);
  }
  if (offered.size() > 1 && sucker_.Options.MonitorPrompt) {
    // One window to tick them in rather than a modal dialog for each; no page to refer from.
    dialogs_->OfferUrls("$\"\"," + ToCommaText(offered));
    return offered.back();
  }
  // Otherwise each URL is added in turn, and AddPrompt itself refuses those without a scheme. The
  // last URL found is returned, whether it was added or not.
  for (const std::string& url : urls) AddPrompt(url);
  sucker_.KickSchedulers();
  return urls.back();
}
