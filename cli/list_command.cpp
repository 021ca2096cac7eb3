#include "cli/list_command.h"

#include "archive/archive.h"
#include "browse/printable_text.h"
#include "browse/size_text.h"
#include "cli/archive_listing.h"
#include "cli/json_text.h"
#include "cli/terminal_progress.h"

#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kEncryptedFlag = 1;
constexpr uint32_t kWinZipAesMethod = 99;

// What the tree does not keep of the entry behind a file node, for the JSON listing.
struct EntryDetails {
    uint32_t method;
    uint32_t flags;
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

class TreePrinter {
public:
    TreePrinter(const ArchiveTree& tree, ListFormat format,
                const std::unordered_map<TreeNodeId, EntryDetails>& details)
        : m_tree(tree), m_format(format), m_details(details) {}

    void Print(const std::string& archivePath) {
        if (m_format == ListFormat::json)
            std::printf("{\"archive\":%s,\"nodes\":[", JsonString(archivePath).c_str());
        // Tree order with an explicit stack (a name can nest 32,767 levels); the path grows and
        // shrinks in place.
        std::vector<Pending> pending;
        PushChildren(ArchiveTree::kRoot, 0, true, pending);
        std::string path;
        bool first = true;
        while (!pending.empty()) {
            const Pending next = pending.back();
            pending.pop_back();
            path.resize(next.parentLength);
            if (!next.topLevel)
                path += '/';
            path += m_tree.Text(next.node);
            if (m_format == ListFormat::json)
                PrintJson(next.node, path, first);
            else
                PrintRow(next.node, path);
            first = false;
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

    void PrintRow(TreeNodeId node, const std::string& path) {
        std::string row = PrintableText(path);
        if (m_tree.HasChildren(node))
            row += '/';
        if (m_tree.IsLastNode(node)) {
            const uint64_t compressed = m_tree.CompressedSize(node);
            const uint64_t uncompressed = m_tree.UncompressedSize(node);
            const bool exact = m_format == ListFormat::bytes;
            row += '\t' + (exact ? std::to_string(compressed) : SizeText(compressed));
            row += '\t' + (exact ? std::to_string(uncompressed) : SizeText(uncompressed));
            row += '\t' + RatioText(CompressionRatio(compressed, uncompressed));
        }
        row += '\n';
        std::fwrite(row.data(), 1, row.size(), stdout);
    }

    void PrintJson(TreeNodeId node, const std::string& path, bool first) {
        std::string object = first ? "{" : ",{";
        object += "\"path\":" + JsonString(path);
        object += ",\"kind\":";
        object += m_tree.HasChildren(node) ? "\"folder\"" : "\"file\"";
        const auto details = m_details.find(node);
        if (m_tree.IsLastNode(node) && details != m_details.end()) {
            const EntryDetails& entry = details->second;
            const uint64_t compressed = m_tree.CompressedSize(node);
            const uint64_t uncompressed = m_tree.UncompressedSize(node);
            const bool aes = entry.method == kWinZipAesMethod;
            object += ",\"compressedSize\":" + std::to_string(compressed);
            object += ",\"uncompressedSize\":" + std::to_string(uncompressed);
            object += ",\"ratio\":" + RatioText(CompressionRatio(compressed, uncompressed));
            object += ",\"method\":" + JsonString(MethodName(aes ? entry.aesMethod : entry.method));
            object += ",\"encryption\":";
            object += aes ? "\"winzip-aes\""
                          : ((entry.flags & kEncryptedFlag) != 0 ? "\"traditional\"" : "\"none\"");
            if (aes)
                object += ",\"aesBits\":" + std::to_string(64 + 64 * entry.aesStrength);
            char crc[16];
            std::snprintf(crc, sizeof crc, "\"%08x\"", entry.crc32);
            object += ",\"crc32\":" + std::string(crc);
            object += ",\"modified\":" + IsoTime(entry.dosDateTime);
        }
        object += "}";
        std::fwrite(object.data(), 1, object.size(), stdout);
    }

    const ArchiveTree& m_tree;
    ListFormat m_format;
    const std::unordered_map<TreeNodeId, EntryDetails>& m_details;
    std::vector<TreeNodeId> m_children;
};

} // namespace

int RunList(const std::string& archivePath, ListFormat format, bool quiet) {
    TerminalLine line(quiet);
    ArchiveTree tree;
    std::unordered_map<TreeNodeId, EntryDetails> details;
    NewFileNode onNewFile;
    if (format == ListFormat::json) {
        onNewFile = [&details](TreeNodeId node, const archive_entry_info& info) {
            details.emplace(node,
                            EntryDetails{info.compression_method, info.flags, info.aes_strength,
                                         info.aes_actual_method, info.crc32, info.dos_date_time});
        };
    }
    const bool complete = ListArchive(archivePath, tree, line, onNewFile);
    if (TerminalProgress::Interrupted())
        return 130;
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    TreePrinter(tree, format, details).Print(archivePath);
    if (std::fflush(stdout) != 0) {
        line.Print("sequestor: cannot write the listing");
        return 1;
    }
    return complete ? 0 : 1;
}
