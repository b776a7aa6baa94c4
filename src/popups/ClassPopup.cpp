/*
 * Keeps the popup killer's thread in step with the options. Apply reads the browser flags and
 * title patterns from the sucker, then ends, updates or starts a TSPopupThread. That thread's
 * callbacks, Closed and the end logger, run on the main thread. Closed logs and counts the window
 * and offers StopClosing, which turns the heuristic off or removes the pattern from PopupTitles
 * and goes through ChangeOptions.
 */
#include "popups/ClassPopup.h"

#include <cstdlib>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "platform/DisplayProbe.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

TSPopup::TSPopup(TSucker& sucker) : sucker_(sucker) {}

TSPopup::~TSPopup() = default;

std::string TSPopup::Unavailable() {
  // Wayland is detected from WAYLAND_DISPLAY or from XDG_SESSION_TYPE, compared in lower case;
  // DISPLAY is tried only when neither says Wayland.
  if (!Env("WAYLAND_DISPLAY").empty() || LowerCase(Env("XDG_SESSION_TYPE")) == "wayland")
    return "Wayland session found";
  if (Env("DISPLAY").empty() || !platform::DisplayReachable()) return "no X11 display";
  return {};
}

std::vector<std::string> TSPopup::Patterns() const {
  std::vector<std::string> patterns;
  const TXuXmlElems& items = sucker_.PopupTitles.Elems();
  for (int i = 0; i < items.Count(); ++i) {
    // Patterns are lower-cased to meet the lower-cased titles in MatchingRule, and empty values
    // are skipped.
    const std::string pattern = LowerCase(items.Item(i).Props().ReadString("Value", ""));
    if (!pattern.empty()) patterns.push_back(pattern);
  }
  return patterns;
}

void TSPopup::Apply() {
  const TSOptions& options = sucker_.Options;
  TPopupFlags flags;
  flags.Explorer = options.PopupExplorer;
  flags.Netscape = options.PopupNetscape;
  flags.Opera = options.PopupOpera;
  flags.Heuristic = options.PopupHeuristic;
  // A thread that ended on its own is dropped first, so the code below can start a fresh one once
  // a display is reachable.
  if (thread_ && thread_->Ended()) thread_.reset();
  if (!flags.AnyBrowser()) {
    // With no browser watched, resetting destroys the thread, which stops and joins it.
    thread_.reset();
    return;
  }
  if (thread_) {
    thread_->SetFlags(flags);
    thread_->SetPatterns(Patterns());
    return;
  }
  const std::string reason = Unavailable();
  if (!reason.empty()) {
    // saidOff_ is only ever set here, never cleared, so this message is logged at most once per
    // object.
    if (!saidOff_)
      sucker_.Log("POPUP: The popup killer is off: it needs an X11 session (" + reason + ")");
    saidOff_ = true;
    return;
  }
  // The callbacks capture this. The thread lives in thread_, whose destruction joins it, so the
  // callbacks cannot run after this object is gone.
  thread_ = std::make_unique<TSPopupThread>(
      flags, Patterns(),
      [this](const TPopupWindow& window, const TPopupRule& rule) { Closed(window, rule); },
      [this](const std::string& reason) {
        sucker_.Log("POPUP: The popup killer stopped: " + reason);
      });
}

void TSPopup::Closed(const TPopupWindow& window, const TPopupRule& rule) {
  sucker_.Log("POPUP: Closed " + window.Class + " \"" + window.Title + "\" (" + RuleName(rule) +
              ")");
  sucker_.PlaySound("PopupKilled");
  ++sucker_.StatPopups;
  if (sucker_.Outputs.ShowNotice)
    sucker_.Outputs.ShowNotice(Msg().PopupClosedTitle,
                               ReplaceVar(Msg().PopupClosedText, "%title%", window.Title),
                               Msg().PopupStopClosing, [this, rule] { StopClosing(rule); });
}

std::string TSPopup::RuleName(const TPopupRule& rule) {
  return rule.Heuristic ? "size and place" : "title " + rule.Pattern;
}

void TSPopup::StopClosing(const TPopupRule& rule) {
  sucker_.Log("POPUP: No longer closing windows by " + RuleName(rule));
  if (rule.Heuristic) {
    sucker_.ChangeOptions([](TSOptions& options) { options.PopupHeuristic = false; });
    return;
  }
  TXuXmlElems& items = sucker_.PopupTitles.Elems();
  // Walking backwards keeps Delete from shifting items not yet checked; every entry whose
  // lower-cased value equals the pattern is removed.
  for (int i = items.Count() - 1; i >= 0; --i)
    if (LowerCase(items.Item(i).Props().ReadString("Value", "")) == rule.Pattern) items.Delete(i);
  sucker_.ChangeOptions([](TSOptions&) {});
}
