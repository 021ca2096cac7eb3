/*
 * Turns arbitrary bytes into printable UTF-8 and back. AppendEscaped walks the text one
 * well-formed UTF-8 character at a time: it escapes each invalid byte and each character that
 * IsEscapedWhenPrinted names, and copies the rest unchanged. ReadPrintable undoes
 * AppendPrintable's escapes, so a printed name reads back byte for byte. PrintablePath differs
 * only by leaving backslashes alone on Windows, so its output does not read back there.
 */
#include "browse/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// The Unicode bidirectional format characters: the Arabic letter mark, the left-to-right and
// right-to-left marks, the embeddings and overrides, and the isolates.
bool ReordersText(uint32_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Encodes one code point as 1 to 4 bytes by range, so 0xE9 gives C3 A9; the caller keeps
// surrogates away from it.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The value of `digits` hexadecimal digits at the start of `text`, or false.
bool ReadHex(std::string_view text, size_t digits, uint32_t& value) {
    if (text.size() < digits)
        return false;
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = text[i];
        // 16 marks a character that is not a hexadecimal digit. Either case is accepted, so "1B"
        // and "1b" both give 27.
        const uint32_t digit = c >= '0' && c <= '9'   ? uint32_t(c - '0')
                               : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
                               : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
                                                      : 16;
        if (digit == 16)
            return false;
        value = value * 16 + digit;
    }
    return true;
}

// Escapes as AppendPrintable says; a backslash only when asked.
void AppendEscaped(std::string& out, std::string_view text, bool escapeBackslash) {
    char escape[16];
    while (!text.empty()) {
        const Utf8Character decoded = FirstUtf8Character(text);
        // A byte that starts no well-formed sequence, such as a lone 0xFF, becomes "\xff" on its
        // own, and the scan goes on at the next byte.
        if (decoded.length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[0]));
            out += escape;
            text.remove_prefix(1);
            continue;
        }
        const uint32_t code = decoded.code;
        if (code == '\\' && escapeBackslash) {
            out += "\\\\";
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code < 0x20 || code == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(code));
            out += escape;
        } else if (IsEscapedWhenPrinted(code)) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
            out += escape;
        } else {
            out.append(text.substr(0, decoded.length));
        }
        text.remove_prefix(decoded.length);
    }
}

} // namespace

Utf8Character FirstUtf8Character(std::string_view text) {
    if (text.empty())
        return {0, 0};
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    uint32_t code = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        return {lead, 1};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {0, 0};
    }
    if (text.size() < length)
        return {0, 0};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {0, 0};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. E2 80 8E, for example, gives
    // 0x200E with length 3.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, 0};
    return {code, length};
}

bool IsEscapedWhenPrinted(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || ReordersText(code) || code == 0x2028 ||
           code == 0x2029;
}

void AppendPrintable(std::string& out, std::string_view text) {
    AppendEscaped(out, text, true);
}

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendPrintable(out, text);
    return out;
}

std::string PrintablePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
#ifdef _WIN32
    constexpr bool escapeBackslash = false;
#else
    constexpr bool escapeBackslash = true;
#endif
    AppendEscaped(out, path, escapeBackslash);
    return out;
}

bool ReadPrintable(std::string_view printed, std::string& text) {
    text.clear();
    text.reserve(printed.size());
    size_t i = 0;
    while (i < printed.size()) {
        // Copies the run before the next backslash; when there is none, npos makes substr take the
        // rest.
        const size_t escape = printed.find('\\', i);
        text.append(printed.substr(i, escape - i));
        if (escape == std::string_view::npos)
            break;
        if (escape + 1 == printed.size())
            return false;
        const char kind = printed[escape + 1];
        const std::string_view digits = printed.substr(escape + 2);
        uint32_t code = 0;
        i = escape + 2;
        if (kind == '\\' || kind == 'n' || kind == 'r' || kind == 't') {
            text += kind == 'n' ? '\n' : kind == 'r' ? '\r' : kind == 't' ? '\t' : '\\';
        } else if (kind == 'x' && ReadHex(digits, 2, code)) {
            text += static_cast<char>(code);
            i += 2;
        } else if (kind == 'u' && ReadHex(digits, 4, code) && (code < 0xD800 || code > 0xDFFF)) {
            AppendUtf8(text, code);
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}
