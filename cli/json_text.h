// JSON strings for the machine-readable listing.
#ifndef ORVANE_CLI_JSON_TEXT_H
#define ORVANE_CLI_JSON_TEXT_H

#include <string>
#include <string_view>

// A JSON string literal of UTF-8 text: quotes, backslashes and control characters escaped;
// bytes that are not UTF-8 (an archive path given as bytes) become U+FFFD.
std::string JsonString(std::string_view text);

#endif
