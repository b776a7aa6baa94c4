/*
 * Turns a failed attempt's exception into a verdict by testing its dynamic type. The tests run in
 * a fixed order (hopeless error, silent resolver, HTTP error, FTP error), and the first type that
 * matches decides. Any other exception leaves the defaults: not permanent, not resolver-silent and
 * no server wait, which is an ordinary retry. Only a retryable HTTP error reads Retry-After.
 */
#include "engine/FailureVerdict.h"

#include <algorithm>
#include <charconv>

#include "core/StrUtils.h"
#include "net/FtpError.h"
#include "net/HttpDate.h"
#include "net/NetError.h"

namespace {

// 4xx says the request itself is wrong, except a time-out (408), "too early" (425) and "too
// many requests" (429), which a later try may pass.
bool PermanentHttp(int status) {
  return status >= 400 && status < 500 && status != 408 && status != 425 && status != 429;
}

// 530: the login was refused; 550: no such file or directory.
bool PermanentFtp(int code) {
  return code == 530 || code == 550;
}

}  // namespace

TFailureVerdict TFailureVerdict::Judge(const std::exception& failure, time_t now) {
  TFailureVerdict verdict;
  if (dynamic_cast<const EHopelessError*>(&failure)) {
    verdict.Permanent = true;
  } else if (dynamic_cast<const EResolverSilent*>(&failure)) {
    verdict.ResolverSilent = true;
  } else if (const auto* http = dynamic_cast<const EHttpError*>(&failure)) {
    verdict.Permanent = PermanentHttp(http->Status);
    // A permanent status skips the header. A 429 with "Retry-After: 120" waits 120 seconds, while
    // a 404 keeps -1.
    if (!verdict.Permanent) verdict.WaitSeconds = RetryAfterSeconds(http->RetryAfter, now);
  } else if (const auto* ftp = dynamic_cast<const EFtpError*>(&failure)) {
    verdict.Permanent = PermanentFtp(ftp->Code);
  }
  return verdict;
}

int TFailureVerdict::RetryAfterSeconds(std::string_view header, time_t now) {
  const std::string value = Trim(header);
  if (value.empty()) return -1;
  int64_t seconds = 0;
  const char* end = value.data() + value.size();
  const auto [at, error] = std::from_chars(value.data(), end, seconds);
  // A number too big for int64 is taken as the cap, 900.
  if (error == std::errc::result_out_of_range) return kMaxServerWait;
  // Trailing text ("120s") or a value that is not a number at all is tried as an HTTP date
  // instead.
  if (error != std::errc() || at != end) {
    time_t date = 0;
    if (!ParseHttpDate(value, date)) return -1;
    // A date already past gives negative seconds, which the clamp turns into 0: retry at once.
    seconds = static_cast<int64_t>(date) - static_cast<int64_t>(now);
  }
  // "-5" gives 0 and "3600" gives 900.
  return static_cast<int>(std::clamp<int64_t>(seconds, 0, kMaxServerWait));
}
