#pragma once

#include <cstddef>

// How much any server may make the network layer hold or wait for. A reply over one of these
// ends the attempt with a reason instead of growing without end.
namespace netlimits {

// One line of a reply (HTTP header, chunk size, FTP reply line).
constexpr size_t kMaxLine = 64 * 1024;
// The header block of one HTTP reply (or the trailers of a chunked body), folded lines included.
constexpr size_t kMaxHeaderLines = 500;
constexpr size_t kMaxHeaderBytes = 256 * 1024;
// Interim (1xx) replies before the final one.
constexpr int kMaxInterimReplies = 20;
// The whole header phase of a reply, 1xx replies included, in read time-outs: a server
// trickling a byte per time-out cannot hold a request forever.
constexpr int kHeadTimeoutsPerReply = 2;
// An FTP reply of several lines.
constexpr size_t kMaxFtpReplyLines = 1000;
constexpr size_t kMaxFtpReplyBytes = 256 * 1024;
// The entries of one FTP listing.
constexpr size_t kMaxListEntries = 100000;
// Cookies (RFC 6265, 6.1).
constexpr size_t kMaxCookieBytes = 4096;
constexpr size_t kMaxCookiesPerDomain = 50;
constexpr size_t kMaxCookies = 3000;
// One news article's body, and the lines of one group listing ("LIST", "NEWGROUPS").
constexpr size_t kMaxArticleBytes = 128 * 1024 * 1024;
constexpr size_t kMaxGroupLines = 2000000;
// Idle connections the pool keeps, each holding a descriptor.
constexpr size_t kMaxPooledConnections = 32;
// One POP3 multi-line answer (a whole message with its attachments, a UIDL listing), and the
// read time-outs it may take in all: a flooding or trickling server ends the message's fetch.
constexpr size_t kMaxPop3AnswerBytes = 256 * 1024 * 1024;
constexpr int kPop3AnswerTimeouts = 10;
// Messages one UIDL listing may name: each kept id costs far more than its line, so the bytes
// alone would let a listing of short lines take gigabytes.
constexpr size_t kMaxPop3Messages = 100000;

}  // namespace netlimits
