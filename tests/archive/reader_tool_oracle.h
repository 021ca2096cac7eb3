// Archives made at test time by independent writers (Python's zipfile, Info-ZIP zip, 7z, bsdtar),
// and what Python's zipfile reports about them: the judge the reader is compared with.
#ifndef ORVANE_TESTS_ARCHIVE_READER_TOOL_ORACLE_H
#define ORVANE_TESTS_ARCHIVE_READER_TOOL_ORACLE_H

#include "archive/archive.h"
#include "tests/archive/support/external_tool.h"
#include "tests/support/temp_directory.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace reader_test {

using Bytes = std::vector<uint8_t>;

// A directory of its own for one test, removed with everything in it when the test ends.
class ScratchDir {
public:
    ScratchDir() : m_path(MakeTempDirectory("orvane-reader").string()) {}
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path(const std::string& name = "") const {
        return name.empty() ? m_path : m_path + "/" + name;
    }

private:
    std::string m_path;
};

// Paths are UTF-8, as the reader takes them.
inline void write_file(const std::string& path, const Bytes& bytes) {
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text that deflates to a few refills of the reader's 16 KiB buffer, but not to nothing.
inline Bytes wordy_text(size_t length, uint32_t seed) {
    static const char* const words[] = {"sample",  "quarantine", "payload", "dropper", "sequestor",
                                        "archive", "entry",      "orvane",  "beacon",  "loader"};
    Bytes text;
    uint32_t state = seed;
    while (text.size() < length) {
        state = state * 1664525u + 1013904223u;
        const std::string word = words[(state >> 16) % 10];
        text.insert(text.end(), word.begin(), word.end());
        text.push_back((state >> 8) % 7 == 0 ? '\n' : ' ');
        if ((state >> 4) % 5 == 0) {
            const std::string number = std::to_string(state % 100000);
            text.insert(text.end(), number.begin(), number.end());
        }
    }
    text.resize(length);
    return text;
}

inline Bytes noise_bytes(size_t length, uint32_t seed) {
    Bytes bytes(length);
    uint32_t state = seed;
    for (uint8_t& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state);
    }
    return bytes;
}

// The files the tools pack: empty, tiny, several refills of deflate input, incompressible, nested,
// a name with a space. Keyed by the path below the source directory.
inline std::map<std::string, Bytes> sample_tree() {
    return {{"empty", {}},
            {"small.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
            {"text.txt", wordy_text(60000, 7)},
            {"noise.bin", noise_bytes(40000, 11)},
            {"sub/dir/nested.txt", wordy_text(700, 3)},
            {"name with space.txt", wordy_text(20, 5)}};
}

inline void write_tree(const std::string& directory, const std::map<std::string, Bytes>& files) {
    for (const auto& [name, bytes] : files) {
        write_file(directory + "/" + name, bytes);
    }
}

// One entry as Python's zipfile sees it in the central directory.
struct OracleEntry {
    Bytes name;
    uint32_t version_made_by = 0;
    uint32_t version_needed = 0;
    uint32_t flags = 0;
    uint32_t method = 0;
    uint32_t date_time[6] = {}; // year, month (1-12), day, hours, minutes, seconds
    uint32_t crc32 = 0;
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
    uint32_t disk_number_start = 0;
    uint32_t internal_attributes = 0;
    uint32_t external_attributes = 0;
    Bytes extra;
    Bytes comment;
    uint32_t aes[6] = {}; // tag, data size, vendor version, vendor id, strength, actual method
};

struct OracleListing {
    bool ok = false;
    uint32_t comment_length = 0;
    std::vector<OracleEntry> entries;
};

inline Bytes unhex(const std::string& text) {
    Bytes out;
    if (text == "-") {
        return out;
    }
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// The WinZip AES field is parsed here in Python, apart from the reader's walk.
constexpr const char* kOracleScript = R"(
import struct, sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path) as z:
    print(len(z.comment))
    for i in z.infolist():
        name = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')
        aes = [0] * 6
        p = 0
        while p + 4 <= len(i.extra):
            hid, size = struct.unpack('<HH', i.extra[p:p + 4])
            if hid == 0x9901:
                vv, vid, st, am = struct.unpack('<HHBH', i.extra[p + 4:p + 11])
                aes = [hid, size, vv, vid, st, am]
            p += 4 + size
        fields = [name.hex(), i.create_system << 8 | i.create_version,
                  i.reserved << 8 | i.extract_version, i.flag_bits, i.compress_type,
                  *i.date_time, i.CRC, i.compress_size, i.file_size, i.volume, i.internal_attr,
                  i.external_attr, i.extra.hex() or '-', i.comment.hex() or '-', *aes]
        print(*fields)
)";

inline OracleListing python_listing(const ScratchDir& scratch, const std::string& archive) {
    const std::string script = scratch.path("oracle.py");
    write_file(script, Bytes(kOracleScript, kOracleScript + std::string(kOracleScript).size()));
    const ToolRun run = run_tool("python3 '" + script + "' '" + archive + "'");
    OracleListing listing;
    if (run.exit_code != 0) {
        return listing;
    }
    std::istringstream lines(run.output);
    std::string line;
    std::getline(lines, line);
    listing.comment_length = static_cast<uint32_t>(std::stoul(line));
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        OracleEntry entry;
        std::string name, extra, comment;
        fields >> name >> entry.version_made_by >> entry.version_needed >> entry.flags >>
            entry.method;
        for (uint32_t& part : entry.date_time) {
            fields >> part;
        }
        fields >> entry.crc32 >> entry.compressed_size >> entry.uncompressed_size >>
            entry.disk_number_start >> entry.internal_attributes >> entry.external_attributes >>
            extra >> comment;
        for (uint32_t& value : entry.aes) {
            fields >> value;
        }
        entry.name = unhex(name);
        entry.extra = unhex(extra);
        entry.comment = unhex(comment);
        listing.entries.push_back(entry);
    }
    listing.ok = true;
    return listing;
}

// Runs a shell command in `directory`; true when it exits with 0.
inline bool run_in(const std::string& directory, const std::string& command) {
    return run_tool("cd '" + directory + "' && " + command + " >/dev/null").exit_code == 0;
}

struct ReadResult {
    Bytes bytes;
    int last = 0; // 0 after a clean end, else the negative result that stopped reading
};

inline ReadResult read_entry(archive_handle* archive, uint32_t piece) {
    ReadResult result;
    std::vector<uint8_t> buffer(piece);
    for (;;) {
        const int got = archive_read_entry(archive, buffer.data(), piece);
        if (got <= 0) {
            result.last = got;
            return result;
        }
        result.bytes.insert(result.bytes.end(), buffer.begin(), buffer.begin() + got);
    }
}

} // namespace reader_test

#endif
