#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// yEnc 1.3 encoding for the tests: NUL, LF, CR and "=" always escaped, TAB and blank at a line's
// ends too, "." at its start when escapeDots; lines of about lineLength characters.
std::vector<std::string> YencLines(std::string_view data, size_t lineLength,
                                   bool escapeDots = true);
// The lines joined with CR LF, each one ended.
std::string YencBody(std::string_view data, size_t lineLength);

// One article of a yEnc post: "=ybegin", for a part "=ypart", the data, "=yend" with the CRCs
// (crc32 only with the whole file's CRC given). part 0: a single-part post.
std::vector<std::string> YencArticle(const std::string& name, std::string_view whole, int part,
                                     int total, uint64_t begin, uint64_t end,
                                     size_t lineLength = 128, bool escapeDots = true);
// Lines as a news server sends them: each ended with CR LF, a leading "." doubled.
std::string DotStuffed(const std::vector<std::string>& lines);
