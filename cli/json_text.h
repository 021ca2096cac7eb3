// JSON texts for the machine-readable listing and the restore report.
#ifndef ORVANE_CLI_JSON_TEXT_H
#define ORVANE_CLI_JSON_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

// A JSON string literal of UTF-8 text: quotes and backslashes escaped, and every character that
// the tools never print as they stand (browse/printable_text.h) as \uXXXX, so the document is
// plain printable UTF-8. Bytes that are not UTF-8 (an archive path given as bytes) become U+FFFD:
// JsonBytes gives them exactly.
std::string JsonString(std::string_view text);

// The bytes as a JSON string of lower-case hexadecimal digits, two per byte.
std::string JsonBytes(std::string_view bytes);

// An entry's "method" ("stored", "deflate", "bzip2" or "method N", under WinZip AES the inner
// one), "encryption" ("traditional", "winzip-aes" or "none") and, for WinZip AES, "aesBits"
// members, each after a comma.
std::string JsonEncryptionMembers(uint32_t method, uint32_t flags, uint32_t aesStrength,
                                  uint32_t dataMethod);

#endif
