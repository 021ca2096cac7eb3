/*
 * Builds JSON fragments by hand: escaped string literals, hexadecimal byte strings and an entry's
 * method and encryption members. JsonString walks its text one UTF-8 character at a time.
 */
#include "cli/json_text.h"

#include "archive/archive.h"
#include "browse/printable_text.h"

#include <cstdio>

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    char escape[8];
    while (!text.empty()) {
        const Utf8Character character = FirstUtf8Character(text);
        // A length of 0 means the byte starts no valid UTF-8 character. It becomes the U+FFFD the
        // header names, and only that one byte is skipped, so decoding resumes at the next byte.
        if (character.length == 0) {
            out += "\xef\xbf\xbd";
            text.remove_prefix(1);
            continue;
        }
        if (character.code == '"' || character.code == '\\') {
            out += '\\';
            out += static_cast<char>(character.code);
        } else if (IsEscapedWhenPrinted(character.code)) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(character.code));
            out += escape;
        } else {
            out.append(text.substr(0, character.length));
        }
        text.remove_prefix(character.length);
    }
    return out + "\"";
}

std::string JsonBytes(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    out.reserve(2 * bytes.size() + 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The high nibble comes first, so byte 0xA5 gives "a5".
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out + "\"";
}

namespace {

std::string MethodName(uint32_t method) {
    switch (method) {
    case ARCHIVE_METHOD_STORED:
        return "stored";
    case ARCHIVE_METHOD_DEFLATE:
        return "deflate";
    case ARCHIVE_METHOD_BZIP2:
        return "bzip2";
    default:
        return "method " + std::to_string(method);
    }
}

} // namespace

std::string JsonEncryptionMembers(uint32_t method, uint32_t flags, uint32_t aesStrength,
                                  uint32_t dataMethod) {
    const bool aes = method == ARCHIVE_METHOD_WINZIP_AES;
    std::string members = ",\"method\":" + JsonString(MethodName(dataMethod));
    members += ",\"encryption\":";
    // WinZip AES is tested first, so its entries are never reported as traditional, whatever their
    // encrypted flag says.
    members += aes ? "\"winzip-aes\""
                   : ((flags & ARCHIVE_FLAG_ENCRYPTED) != 0 ? "\"traditional\"" : "\"none\"");
    if (aes)
        members += ",\"aesBits\":" + std::to_string(64 + 64 * aesStrength);
    return members;
}
