// UTF-8 checks and conversions for entry names, which arrive as bytes in an unknown state.
#ifndef ORVANE_BROWSE_UTF8_TEXT_H
#define ORVANE_BROWSE_UTF8_TEXT_H

#include <string>
#include <string_view>

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence.
bool IsValidUtf8(std::string_view bytes);

// Appends each byte as the character of the same code (ISO-8859-1), encoded in UTF-8.
void AppendLatin1AsUtf8(std::string& out, std::string_view bytes);

#endif
