#include "browse/entry_path.h"

#include "browse/utf8_text.h"

#include <wx/filename.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kUnicodePathExtraId = 0x7075;
constexpr uint8_t kUnicodePathVersion = 1;
// Version (1 byte) and the CRC-32 of the stored name (4 bytes) before the UTF-8 name.
constexpr size_t kUnicodePathHeaderLength = 5;

uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

std::string_view UpToFirstNul(std::string_view text) {
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

// The UTF-8 name of a version-1 Unicode Path field written for this very stored name (its CRC-32
// matches), if the extra field holds one and it is valid UTF-8; empty otherwise. A field left
// over from a rename no longer matches the stored name and is ignored, as Info-ZIP ignores it.
std::string_view UnicodePathName(std::string_view storedName, std::string_view extra) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(extra.data());
    size_t at = 0;
    while (at + 4 <= extra.size()) {
        const uint16_t id = Le16(bytes + at);
        const size_t size = Le16(bytes + at + 2);
        const size_t data = at + 4;
        if (size > extra.size() - data) {
            break;
        }
        if (id == kUnicodePathExtraId && size >= kUnicodePathHeaderLength &&
            bytes[data] == kUnicodePathVersion) {
            const uint32_t storedCrc = Le32(bytes + data + 1);
            const auto nameCrc =
                static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(storedName.data()),
                                            static_cast<uInt>(storedName.size())));
            const std::string_view name = UpToFirstNul(
                extra.substr(data + kUnicodePathHeaderLength, size - kUnicodePathHeaderLength));
            if (storedCrc == nameCrc && IsValidUtf8(name)) {
                return name;
            }
        }
        at = data + size;
    }
    return {};
}

} // namespace

char NativePathSeparator() {
    return static_cast<char>(wxFileName::GetPathSeparator());
}

void DecodeEntryName(std::string_view storedName, std::string_view extra, EntryName& name) {
    const std::string_view stored = UpToFirstNul(storedName);
    // The stored bytes alone decide whether this is a folder entry.
    const bool storedIsFolder = !stored.empty() && stored.back() == '/';
    name.path.clear();
    const std::string_view unicode = UnicodePathName(storedName, extra);
    // A field that would turn a file into a folder or back is not the same entry's name.
    if (!unicode.empty() && (unicode.back() == '/') == storedIsFolder) {
        name.path.assign(unicode);
    } else if (IsValidUtf8(stored)) {
        name.path.assign(stored);
    } else {
        AppendLatin1AsUtf8(name.path, stored);
    }
    name.isFolder = storedIsFolder;
    const char separator = NativePathSeparator();
    if (separator != '/') {
        std::replace(name.path.begin(), name.path.end(), '/', separator);
    }
}

void SplitEntryPath(std::string_view entryPath, std::vector<std::string_view>& components) {
    components.clear();
    if (entryPath.empty()) {
        return;
    }
    const char separator = NativePathSeparator();
    size_t kept = 0;
    size_t start = 0;
    while (true) {
        const size_t end = entryPath.find(separator, start);
        const std::string_view piece =
            entryPath.substr(start, end == std::string_view::npos ? end : end - start);
        components.push_back(piece);
        if (!piece.empty()) {
            kept = components.size();
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    components.resize(std::max<size_t>(kept, 1));
}

wxString TextFromUtf8(std::string_view bytes) {
    // The toolkit takes an empty result from a pointer at a non-NUL byte (an empty component
    // inside a longer name) for a failed conversion and asserts.
    if (bytes.empty())
        return wxString();
    return wxString::FromUTF8Unchecked(bytes.data(), bytes.size());
}
