// Names as the command-line tools print them. An entry name is whatever the archive's author
// chose: control characters in it must not reach a terminal (escape sequences) or break the
// rows of a listing (newlines), so they are printed escaped. The window and the names on disk
// keep every character as it is.
#ifndef ORVANE_BROWSE_PRINTABLE_TEXT_H
#define ORVANE_BROWSE_PRINTABLE_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The well-formed UTF-8 sequence at the start of `text`: its code point and its length, or
// length 0 when the text does not start with one.
struct Utf8Character {
    uint32_t code;
    size_t length;
};
Utf8Character FirstUtf8Character(std::string_view text);

// The characters that no tool prints as they stand, in any form of output: C0 controls, DEL,
// C1 controls, the bidirectional controls that reorder what a terminal shows, and the line and
// paragraph separators that end a row in some viewers.
bool IsEscapedWhenPrinted(uint32_t code);

// Appends `text` (UTF-8; bytes that are not valid UTF-8 are escaped one by one) with
// "\n", "\r", "\t" and "\xHH" for the other C0 controls and DEL, "\u0085" style for the other
// characters above, and "\\" for a backslash, so that every escape reads back unambiguously.
void AppendPrintable(std::string& out, std::string_view text);

std::string PrintableText(std::string_view text);

// A path on disk in a message, for people to read and never read back: printed as above, except
// that on Windows, where a backslash separates the path's components, it stands as it is.
std::string PrintablePath(std::string_view path);

// The text that PrintableText printed as `printed`, into `text`. False when a backslash starts
// no escape of that form (`text` then holds no meaning).
bool ReadPrintable(std::string_view printed, std::string& text);

#endif
