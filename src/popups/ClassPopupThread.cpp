/*
 * Each pass of Run copies the flags, lists the watched browsers' windows, watches focus on new
 * ones, and asks the windows that match a rule to close. seen_, touched_ and asked_ are used only
 * by this thread, and windows that are gone are pruned from them at each pass. The main thread
 * replaces flags_ and patterns_ under lock_, and reports go back to it through MainLoop::invoke.
 * The destructor asks the jthread to stop, wakes its wait, then joins it.
 */
#include "popups/ClassPopupThread.h"

#include <optional>
#include <set>

#include "platform/MainLoop.h"
#include "popups/PopupRules.h"
#include "popups/X11Windows.h"

TSPopupThread::TSPopupThread(TPopupFlags flags, std::vector<std::string> patterns,
                             TOnClosed onClosed, TOnEnded onEnded)
    : flags_(flags),
      patterns_(std::move(patterns)),
      onClosed_(std::move(onClosed)),
      onEnded_(std::move(onEnded)),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

TSPopupThread::~TSPopupThread() {
  thread_.request_stop();
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TSPopupThread::SetFlags(const TPopupFlags& flags) {
  std::lock_guard guard(lock_);
  flags_ = flags;
}

void TSPopupThread::SetPatterns(std::vector<std::string> patterns) {
  std::lock_guard guard(lock_);
  patterns_ = std::move(patterns);
}

void TSPopupThread::Run(std::stop_token stop) {
  try {
    TX11Windows desktop;
    while (!stop.stop_requested()) {
      TPopupFlags flags;
      {
        std::lock_guard guard(lock_);
        flags = flags_;
      }
      const auto now = std::chrono::steady_clock::now();
      // Only windows whose class belongs to a watched browser are read in full.
      const std::vector<TPopupWindow> windows = desktop.List([&](const std::string& windowClass) {
        return popuprules::WatchedBrowser(windowClass, flags);
      });
      std::set<uint64_t> present;
      for (const TPopupWindow& window : windows) {
        present.insert(window.Id);
        // Focus events are selected once per window, at the first pass that lists it.
        if (!seen_.count(window.Id)) desktop.Watch(window.Id);
      }
      for (const uint64_t focused : desktop.TakeFocused())
        if (present.count(focused)) touched_.insert(focused);
      for (const TPopupWindow& window : windows) {
        // Judged from its second pass on, once the focus its manager gives it has been seen.
        if (seen_.insert(window.Id).second || touched_.count(window.Id)) continue;
        std::optional<TPopupRule> rule;
        {
          std::lock_guard guard(lock_);
          // patterns_ is read under the lock for the whole match, because SetPatterns may replace
          // it meanwhile.
          rule = popuprules::MatchingRule(window, flags, desktop.ScreenWidth(),
                                          desktop.ScreenHeight(), patterns_);
        }
        if (!rule) continue;
        const auto asked = asked_.find(window.Id);
        // A window asked less than kAskAgain ago is skipped: asked at 0 s and still there at 2.5
        // s, it is asked again at the first pass from 5 s on.
        if (asked != asked_.end() && now - asked->second < kAskAgain) continue;
        // A failed send leaves asked_ untouched, so the next pass tries again and the window can
        // still be reported as a first close.
        if (!desktop.Close(window.Id)) continue;
        // first has to be taken before asked_[window.Id] inserts the entry.
        const bool first = asked == asked_.end();
        asked_[window.Id] = now;
        // invoke is given the stop token; the InvokeCancelled or LoopStopped it may throw ends Run
        // quietly below.
        if (first) platform::MainLoop::current()->invoke([&] { onClosed_(window, *rule); }, stop);
      }
      // Identifiers are reused once their windows are gone.
      const auto gone = [&](uint64_t id) { return !present.count(id); };
      std::erase_if(asked_, [&](const auto& entry) { return gone(entry.first); });
      std::erase_if(seen_, gone);
      std::erase_if(touched_, gone);
      std::unique_lock guard(lock_);
      // The predicate is always false, so the wait ends only after kPass or on a stop request.
      wake_.wait_for(guard, stop, kPass, [] { return false; });
    }
  } catch (const platform::InvokeCancelled&) {
  } catch (const platform::LoopStopped&) {
  } catch (const std::exception& error) {
    // The display went away: nothing left to watch.
    ended_ = true;
    // ended_ is set before the report, so Apply on the main thread sees Ended and can replace the
    // thread. The reason is copied first because the lambda captures it by reference.
    try {
      const std::string reason = error.what();
      platform::MainLoop::current()->invoke([&] { onEnded_(reason); }, stop);
    } catch (const platform::InvokeCancelled&) {
    } catch (const platform::LoopStopped&) {
    }
  }
}
