/*
 * Each answer is fixed and written to the log with the URL it concerns, so a run without a display
 * can be followed afterwards.
 */
#include "capture/HeadlessDialogs.h"

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/TextVars.h"
#include "engine/ClassAddUrls.h"
#include "engine/ClassBatch.h"

// The request is left as proposed: its Url and Filename are only logged.
TAddAnswer THeadlessDialogs::AskAdd(TAddRequest& request) {
  sucker_.Log("Headless: added as proposed " + request.Url + " => " + request.Filename);
  return TAddAnswer::Ok;
}

TRepeatChoice THeadlessDialogs::AskRepeat(TRepeatForm form, const std::string& url, TUrlOrigin) {
  if (form == TRepeatForm::History) {
    sucker_.Log("Headless: " + Msg().AddUpdate + " " + url);
    return TRepeatChoice::Update;
  }
  sucker_.Log("Headless: " + Msg().AddCancel + " " + url + " (still listed)");
  return TRepeatChoice::Nothing;
}

void THeadlessDialogs::OfferFilter(const std::string& imageUrl, const std::string& proposal) {
  sucker_.Log("Headless: no filter added for " + imageUrl + ", proposed " + proposal);
}

void THeadlessDialogs::OfferUrls(const std::string& text) {
  TSAddUrls list(text);
  const int count = list.CheckedCount();
  // At or above TSBatch::kConfirmFrom checked links, where a desktop would ask first, the answer
  // is taken as No and nothing is added. Below it, AddChecked adds them and its count of created
  // records is logged against the checked count.
  if (static_cast<uint64_t>(count) >= TSBatch::kConfirmFrom) {
    sucker_.Log("Headless: " + FormatD(Msg().ConfAdd, count) + " No");
    return;
  }
  const int created = list.AddChecked(sucker_);
  sucker_.Log("Headless: added " + std::to_string(created) + " of " + std::to_string(count) +
              " links of " + list.PageLocation);
}
