#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// ASCII-only text helpers: URLs and keys are compared without regard to case this way.
std::string Trim(std::string_view text);
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Decodes "%XX" escapes once (a "%" without two hex digits stays as it is); with plusIsBlank,
// as form data, "+" is a blank.
std::string PercentDecode(std::string_view text, bool plusIsBlank = false);
// "&", "<", ">" and '"' as character references: safe in HTML text, HTML and XML attributes.
std::string EscapeMarkup(const std::string& text);
// Length of the valid UTF-8 sequence at `pos`, or 0 when the bytes there are not one (overlong
// forms, surrogates and code points past U+10FFFF included).
size_t Utf8SequenceLength(std::string_view text, size_t pos);
