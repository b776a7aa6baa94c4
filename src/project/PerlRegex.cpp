// Wraps PCRE2 with 8-bit code units. The constructor compiles the pattern once and attaches a
// match context that bounds backtracking, and Search holds the match loop: Matches stops it at the
// first hit, and ForEachMatch runs it through. A failed compile keeps the engine's message and
// offset in error_ and leaves code null, so each search returns at once.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "project/PerlRegex.h"

#include <pcre2.h>

namespace {
// Bounds the backtracking one URL may cost, so a hostile pattern in a project file cannot hang
// the crawl.
constexpr uint32_t kMatchLimit = 1000000;
}  // namespace

struct TPerlRegex::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  ~Compiled() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

TPerlRegex::TPerlRegex(const std::string& pattern) : compiled_(std::make_unique<Compiled>()) {
  int errorCode = 0;
  PCRE2_SIZE offset = 0;
  compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0,
                                  &errorCode, &offset, nullptr);
  if (!compiled_->code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(errorCode, message, sizeof message);
    error_ = reinterpret_cast<const char*>(message) + std::string(" at offset ") +
             std::to_string(offset);
    return;
  }
  compiled_->context = pcre2_match_context_create(nullptr);
  // Without a context, matches run with the engine's default limits.
  if (compiled_->context) pcre2_set_match_limit(compiled_->context, kMatchLimit);
}

// Defaulted here, where Compiled is complete, so the unique_ptr can delete it.
TPerlRegex::~TPerlRegex() = default;

bool TPerlRegex::Matches(std::string_view text) const {
  bool matched = false;
  Search(text, [&matched](std::string_view) {
    matched = true;
    return false;
  });
  return matched;
}

void TPerlRegex::ForEachMatch(std::string_view text,
                              const std::function<void(std::string_view)>& found) const {
  Search(text, [&found](std::string_view match) {
    found(match);
    return true;
  });
}

void TPerlRegex::Search(std::string_view text,
                        const std::function<bool(std::string_view)>& onMatch) const {
  if (!compiled_->code) return;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
  if (!data) return;
  auto subject = reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : "");
  PCRE2_SIZE start = 0;
  // A negative result, whether no match or the limit reached, ends the loop. start may equal the
  // size, so x* on "ab" yields empty matches at 0, 1 and 2 before start 3 stops it.
  while (start <= text.size() && pcre2_match(compiled_->code, subject, text.size(), start, 0, data,
                                             compiled_->context) >= 0) {
    PCRE2_SIZE* range = pcre2_get_ovector_pointer(data);
    if (!onMatch(text.substr(range[0], range[1] - range[0]))) break;
    // An empty match moves on by one byte, so the search always ends.
    start = range[1] > range[0] ? range[1] : range[0] + 1;
  }
  pcre2_match_data_free(data);
}
