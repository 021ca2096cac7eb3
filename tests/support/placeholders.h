// Test tables name what is known only when a test runs (its directories) by placeholders such as
// "{D}"; the test puts the real value in their place.
#ifndef ORVANE_TESTS_SUPPORT_PLACEHOLDERS_H
#define ORVANE_TESTS_SUPPORT_PLACEHOLDERS_H

#include <string>
#include <string_view>
#include <vector>

// The text with every `placeholder` in it replaced by `value`.
std::string Expand(std::string text, std::string_view placeholder, std::string_view value);
std::vector<std::string> Expand(std::vector<std::string> lines, std::string_view placeholder,
                                std::string_view value);

#endif
