// Names as the command-line tools print them. An entry name is whatever the archive's author
// chose: control characters in it must not reach a terminal (escape sequences) or break the
// rows of a listing (newlines), so they are printed escaped. The window and the names on disk
// keep every character as it is.
#ifndef ORVANE_BROWSE_PRINTABLE_TEXT_H
#define ORVANE_BROWSE_PRINTABLE_TEXT_H

#include <string>
#include <string_view>

// Appends `text` (UTF-8; bytes that are not valid UTF-8 are escaped one by one) with
// "\n", "\r", "\t" and "\xHH" for the other C0 controls and DEL, "\u0080" style for C1 controls
// and the bidirectional controls that reorder what a terminal shows, and "\\" for a backslash,
// so that every escape reads back unambiguously.
void AppendPrintable(std::string& out, std::string_view text);

std::string PrintableText(std::string_view text);

#endif
