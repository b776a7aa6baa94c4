#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Filling the placeholders of message texts. Substitution is plain text: what is put in is never
// scanned again, so a value that itself holds a placeholder stays as it is.

// Every occurrence of name (such as "%url%") replaced by value.
std::string ReplaceVar(std::string text, std::string_view name, std::string_view value);
// The first "%d" replaced by the decimal value; the text is unchanged when it holds none.
std::string FormatD(std::string text, int64_t value);
// The first "%s" replaced by value; the text is unchanged when it holds none.
std::string FormatS(std::string text, std::string_view value);
// Language files write a line break as the two characters backslash-n; it becomes CR LF.
std::string ExpandLineBreaks(std::string text);
