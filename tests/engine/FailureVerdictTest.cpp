/*
 * Feeds TFailureVerdict::Judge one exception of each kind the network layers throw, each caught as
 * std::exception, and checks the three verdict fields: whether another try could help, whether the
 * resolver gave no answer, and how long the server asked to wait. Retry-After may be seconds with
 * spaces around them or a date; a date already past gives 0 and a day is capped at kMaxServerWait.
 */
#include "engine/FailureVerdict.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "net/FtpError.h"
#include "net/NetError.h"
#include "net/NntpError.h"

namespace {

// Fixed clock passed to Judge so Retry-After dates give exact waits: a date one minute after it
// yields 60, one before it yields 0.
constexpr time_t kNow = 1'700'000'000;  // Tue, 14 Nov 2023 22:13:20 GMT

// Which failures end a download at once, which get a few quick tries, and which wait as the
// server asks.
TEST(FailureVerdictTest, FailuresAreJudgedByWhatAnotherTryCanMend) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    bool permanent;
    bool resolverSilent;
    // Seconds the server asked for, or -1 when it named none or its value could not be read.
    int wait;
  };
  // Builds a thrower for an HTTP status, with an optional Retry-After value handed to the
  // exception as it stands.
  const auto http = [](int status, std::string retryAfter = {}) {
    return [=] { throw EHttpError(std::to_string(status), status, "", retryAfter); };
  };
  const Case cases[] = {
      {"name not found", [] { throw ENameNotFound("name not found: x.invalid"); }, true, false, -1},
      {"silent resolver", [] { throw EResolverSilent("no name server answered"); }, false, true,
       -1},
      {"refused certificate", [] { throw ECertificateError("certificate verify failed"); }, true,
       false, -1},
      {"refused connection", [] { throw ENetError("connection refused"); }, false, false, -1},
      {"reset connection", [] { throw EConnectionClosed(); }, false, false, -1},
      {"time-out", [] { throw ETimedOut("timed out"); }, false, false, -1},
      {"400", http(400), true, false, -1},
      {"401", http(401), true, false, -1},
      {"403", http(403), true, false, -1},
      {"404", http(404), true, false, -1},
      {"407", http(407), true, false, -1},
      {"410", http(410), true, false, -1},
      {"408", http(408), false, false, -1},
      {"425", http(425), false, false, -1},
      {"429 without Retry-After", http(429), false, false, -1},
      {"429 in seconds", http(429, " 120 "), false, false, 120},
      {"429 at a date", http(429, "Tue, 14 Nov 2023 22:14:20 GMT"), false, false, 60},
      {"429 at a date gone", http(429, "Tue, 14 Nov 2023 22:00:00 GMT"), false, false, 0},
      {"429 for a day", http(429, "86400"), false, false, TFailureVerdict::kMaxServerWait},
      {"429 unreadable", http(429, "soon"), false, false, -1},
      {"500", http(500), false, false, -1},
      {"503 in seconds", http(503, "7"), false, false, 7},
      {"FTP 530 login refused", [] { throw EFtpError("login refused: 530", 530); }, true, false,
       -1},
      {"FTP 550 no such file", [] { throw EFtpError("RETR: 550", 550); }, true, false, -1},
      {"FTP 421 busy", [] { throw EFtpError("login: 421", 421); }, false, false, -1},
      {"NNTP 481 login refused", [] { throw ENntpRefused("481", 481); }, true, false, -1},
      {"NNTP 400 going away", [] { throw ENntpError(400, "bye"); }, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case really throws, so Judge sees the exception only through its std::exception base;
    // reaching FAIL means the case's lambda threw nothing.
    try {
      c.fail();
      FAIL() << "nothing thrown";
    } catch (const std::exception& e) {
      const TFailureVerdict verdict = TFailureVerdict::Judge(e, kNow);
      EXPECT_EQ(verdict.Permanent, c.permanent);
      EXPECT_EQ(verdict.ResolverSilent, c.resolverSilent);
      EXPECT_EQ(verdict.WaitSeconds, c.wait);
    }
  }
}

}  // namespace
