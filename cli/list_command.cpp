#include "cli/list_command.h"

#include "archive/archive.h"
#include "browse/printable_text.h"
#include "browse/size_text.h"
#include "browse/utf8_text.h"
#include "cli/archive_listing.h"
#include "cli/json_text.h"
#include "cli/terminal_progress.h"

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kEncryptedFlag = 1;
constexpr uint32_t kWinZipAesMethod = 99;
// AE-2 entries store no CRC-32: their authentication code stands in for it.
constexpr uint32_t kAesWithoutCrc = 2;
constexpr uint32_t kNoEntry = UINT32_MAX;

// A file entry as the listing prints it: its node in the tree and what the tree does not keep.
struct ListedEntry {
    TreeNodeId node;
    uint64_t compressedSize;
    uint64_t uncompressedSize;
    uint32_t method;
    uint32_t flags;
    uint32_t aesVendorVersion;
    uint32_t aesStrength;
    uint32_t aesMethod;
    uint32_t crc32;
    uint32_t dosDateTime;
};

std::string MethodName(uint32_t method) {
    switch (method) {
    case 0:
        return "stored";
    case 8:
        return "deflate";
    case 12:
        return "bzip2";
    default:
        return "method " + std::to_string(method);
    }
}

// The DOS time as ISO 8601 local time (the format has no zone), or null when it names no date.
std::string IsoTime(uint32_t dosDateTime) {
    const unsigned year = (dosDateTime >> 25) + 1980;
    const unsigned month = (dosDateTime >> 21) & 0x0F;
    const unsigned day = (dosDateTime >> 16) & 0x1F;
    const unsigned hours = (dosDateTime >> 11) & 0x1F;
    const unsigned minutes = (dosDateTime >> 5) & 0x3F;
    const unsigned seconds = 2 * (dosDateTime & 0x1F);
    if (month < 1 || month > 12 || day < 1 || hours > 23 || minutes > 59 || seconds > 59)
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "\"%04u-%02u-%02uT%02u:%02u:%02u\"", year, month, day, hours,
                  minutes, seconds);
    return text;
}

// Every file entry once, in the tree's order (at each level folders first, then files, each by
// the bytes of their names; entries of one path in archive order), each with its whole path:
// the output grows with the names' bytes, however deep they nest. Folders are not rows of their
// own: their paths begin the paths of the entries below them.
class EntryPrinter {
public:
    EntryPrinter(const ArchiveTree& tree, ListFormat format,
                 const std::vector<ListedEntry>& entries)
        : m_tree(tree), m_format(format), m_entries(entries),
          m_firstAtNode(tree.NodeCount(), kNoEntry), m_next(entries.size(), kNoEntry) {
        std::vector<uint32_t> lastAtNode(tree.NodeCount(), kNoEntry);
        for (uint32_t i = 0; i < m_entries.size(); ++i) {
            const TreeNodeId node = m_entries[i].node;
            (lastAtNode[node] == kNoEntry ? m_firstAtNode[node] : m_next[lastAtNode[node]]) = i;
            lastAtNode[node] = i;
        }
    }

    void Print(const std::string& archivePath) {
        if (m_format == ListFormat::json) {
            std::printf("{\"archive\":%s", JsonString(archivePath).c_str());
            if (!IsValidUtf8(archivePath))
                std::printf(",\"archiveBytes\":%s", JsonBytes(archivePath).c_str());
            std::printf(",\"entries\":[");
        }
        // Tree order with an explicit stack (a name can nest 32,767 levels); the path grows and
        // shrinks in place.
        std::vector<Pending> pending;
        PushChildren(ArchiveTree::kRoot, 0, true, pending);
        std::string path;
        while (!pending.empty()) {
            const Pending next = pending.back();
            pending.pop_back();
            path.resize(next.parentLength);
            if (!next.topLevel)
                path += '/';
            path += m_tree.Text(next.node);
            for (uint32_t entry = m_firstAtNode[next.node]; entry != kNoEntry;
                 entry = m_next[entry]) {
                if (m_format == ListFormat::json)
                    PrintJson(m_entries[entry], path);
                else
                    PrintRow(m_entries[entry], path);
            }
            PushChildren(next.node, path.size(), false, pending);
        }
        if (m_format == ListFormat::json)
            std::printf("]}\n");
    }

private:
    struct Pending {
        TreeNodeId node;
        size_t parentLength;
        bool topLevel;
    };

    void PushChildren(TreeNodeId node, size_t pathLength, bool topLevel,
                      std::vector<Pending>& pending) {
        m_children.clear();
        for (TreeNodeId child = m_tree.FirstChild(node); child != kNoTreeNode;
             child = m_tree.NextSibling(child))
            m_children.push_back(child);
        for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
            pending.push_back(Pending{*child, pathLength, topLevel});
    }

    void PrintRow(const ListedEntry& entry, const std::string& path) {
        m_row.clear();
        AppendPrintable(m_row, path);
        const bool exact = m_format == ListFormat::bytes;
        m_row += '\t';
        m_row += exact ? std::to_string(entry.compressedSize) : SizeText(entry.compressedSize);
        m_row += '\t';
        m_row += exact ? std::to_string(entry.uncompressedSize) : SizeText(entry.uncompressedSize);
        m_row += '\t';
        m_row += RatioText(CompressionRatio(entry.compressedSize, entry.uncompressedSize));
        m_row += '\n';
        std::fwrite(m_row.data(), 1, m_row.size(), stdout);
    }

    void PrintJson(const ListedEntry& entry, const std::string& path) {
        m_row = m_first ? "{" : ",{";
        m_first = false;
        const bool aes = entry.method == kWinZipAesMethod;
        m_row += "\"path\":" + JsonString(path);
        m_row += ",\"compressedSize\":" + std::to_string(entry.compressedSize);
        m_row += ",\"uncompressedSize\":" + std::to_string(entry.uncompressedSize);
        m_row += ",\"ratio\":" +
                 RatioText(CompressionRatio(entry.compressedSize, entry.uncompressedSize));
        m_row += ",\"method\":" + JsonString(MethodName(aes ? entry.aesMethod : entry.method));
        m_row += ",\"encryption\":";
        m_row += aes ? "\"winzip-aes\""
                     : ((entry.flags & kEncryptedFlag) != 0 ? "\"traditional\"" : "\"none\"");
        if (aes)
            m_row += ",\"aesBits\":" + std::to_string(64 + 64 * entry.aesStrength);
        m_row += ",\"crc32\":";
        if (aes && entry.aesVendorVersion == kAesWithoutCrc) {
            m_row += "null";
        } else {
            char crc[16];
            std::snprintf(crc, sizeof crc, "\"%08x\"", entry.crc32);
            m_row += crc;
        }
        m_row += ",\"modified\":" + IsoTime(entry.dosDateTime);
        m_row += "}";
        std::fwrite(m_row.data(), 1, m_row.size(), stdout);
    }

    const ArchiveTree& m_tree;
    ListFormat m_format;
    const std::vector<ListedEntry>& m_entries;
    std::vector<uint32_t> m_firstAtNode;
    // The next entry of the same path, in archive order.
    std::vector<uint32_t> m_next;
    std::vector<TreeNodeId> m_children;
    std::string m_row;
    bool m_first = true;
};

} // namespace

int RunList(const std::string& archivePath, ListFormat format, bool quiet) {
    TerminalLine line(quiet);
    ArchiveTree tree;
    std::vector<ListedEntry> entries;
    const bool complete = ListArchive(
        archivePath, tree, line, [&entries](TreeNodeId node, const archive_entry_info& info) {
            entries.push_back(ListedEntry{node, info.compressed_size, info.uncompressed_size,
                                          info.compression_method, info.flags,
                                          info.aes_vendor_version, info.aes_strength,
                                          info.aes_actual_method, info.crc32, info.dos_date_time});
        });
    if (TerminalProgress::Interrupted())
        return 130;
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    EntryPrinter(tree, format, entries).Print(archivePath);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        line.Print("sequestor: cannot write the listing");
        return 1;
    }
    return complete ? 0 : 1;
}
