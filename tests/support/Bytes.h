#pragma once

#include <gtest/gtest.h>

#include <string>

// Compares file contents without printing megabytes of binary on a mismatch: the sizes and
// the first differing offset instead.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// How many times `needle` stands in `text` (a server log's requests, say).
int Occurrences(const std::string& text, const std::string& needle);

// n bytes of noise, the same for the same seed.
std::string RandomBytes(size_t n, unsigned seed);
