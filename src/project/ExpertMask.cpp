// Wraps 8-bit PCRE2. The constructor compiles the pattern, keeping the engine's message and offset
// on failure, and attaches a match context that caps backtracking. Matches searches the whole text
// unanchored and allocates fresh match data on each call. Compiled keeps the PCRE2 pointers out of
// the header.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "project/ExpertMask.h"

#include <pcre2.h>

namespace {
// Bounds the backtracking one URL may cost, so a hostile pattern in a project file cannot hang
// the crawl.
constexpr uint32_t kMatchLimit = 1000000;
}  // namespace

struct TExpertMask::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  // Both free calls do nothing for a null pointer, so a failed compile or context needs no special
  // case.
  ~Compiled() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

TExpertMask::TExpertMask(const std::string& pattern) : compiled_(std::make_unique<Compiled>()) {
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
  // Without a context, pcre2_match runs with its default limits.
  if (compiled_->context) pcre2_set_match_limit(compiled_->context, kMatchLimit);
}

TExpertMask::~TExpertMask() = default;

bool TExpertMask::Matches(const std::string& text) const {
  if (!compiled_->code) return false;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
  if (!data) return false;
  int result = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                           0, 0, data, compiled_->context);
  pcre2_match_data_free(data);
  // A negative result is either no match or an error such as the match limit being hit; both give
  // false.
  return result >= 0;
}
