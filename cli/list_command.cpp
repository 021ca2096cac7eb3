#include "cli/list_command.h"

#include "archive/archive.h"
#include "archive/dos_time.h"
#include "browse/printable_text.h"
#include "browse/size_text.h"
#include "browse/utf8_text.h"
#include "cli/archive_listing.h"
#include "cli/console.h"
#include "cli/json_text.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

enum class ListFormat {
    text,  // path, then the window's compressed, uncompressed and ratio texts, tab-separated
    bytes, // the same with exact byte counts
    json,  // one JSON document with every entry and its details
};

constexpr uint32_t kNoEntry = UINT32_MAX;

// What the tree does not keep of an entry, for the JSON listing.
struct EntryDetails {
    uint32_t method;
    uint32_t dataMethod; // under WinZip AES the inner one
    uint32_t flags;
    uint32_t aesVendorVersion;
    uint32_t aesStrength;
    uint32_t crc32;
    uint32_t dosDateTime;
};

EntryDetails DetailsOf(const archive_entry_info& info) {
    return {info.compression_method, archive_data_method(&info), info.flags,
            info.aes_vendor_version, info.aes_strength,          info.crc32,
            info.dos_date_time};
}

// The file entries beyond what the tree keeps. The entry that made a file node has the node's
// sizes; only the others (another entry of the same path, or a file at a path that an earlier
// entry made a folder of) are kept here, so a plain listing costs little beyond the tree.
class ListedEntries {
public:
    explicit ListedEntries(bool withDetails) : m_withDetails(withDetails) {}

    void Add(TreeNodeId node, bool madeNode, const archive_entry_info& info) {
        if (madeNode) {
            if (m_withDetails) {
                m_ofMadeNodes.resize(std::max<size_t>(m_ofMadeNodes.size(), size_t{node} + 1));
                m_ofMadeNodes[node] = DetailsOf(info);
            }
            return;
        }
        const auto index = static_cast<uint32_t>(m_later.size());
        m_later.push_back(
            LaterEntry{kNoEntry, info.compressed_size, info.uncompressed_size, DetailsOf(info)});
        const auto [atNode, first] = m_laterAtNode.try_emplace(node, index, index);
        if (!first) {
            m_later[atNode->second.second].next = index;
            atNode->second.second = index;
        }
    }

    // Calls `print(compressed, uncompressed, details)` for every entry of the node's path, in
    // archive order; `details` is null unless asked for.
    template <typename Print>
    void ForEachAt(const ArchiveTree& tree, TreeNodeId node, const Print& print) const {
        if (tree.IsLastNode(node))
            print(tree.CompressedSize(node), tree.UncompressedSize(node),
                  m_withDetails ? &m_ofMadeNodes[node] : nullptr);
        const auto atNode = m_laterAtNode.find(node);
        if (atNode == m_laterAtNode.end())
            return;
        for (uint32_t i = atNode->second.first; i != kNoEntry; i = m_later[i].next)
            print(m_later[i].compressedSize, m_later[i].uncompressedSize,
                  m_withDetails ? &m_later[i].details : nullptr);
    }

private:
    struct LaterEntry {
        uint32_t next; // the next one of the same node, in archive order
        uint64_t compressedSize;
        uint64_t uncompressedSize;
        EntryDetails details;
    };

    bool m_withDetails;
    std::vector<EntryDetails> m_ofMadeNodes; // by node
    std::vector<LaterEntry> m_later;
    // The first and the last of each node's later entries.
    std::unordered_map<TreeNodeId, std::pair<uint32_t, uint32_t>> m_laterAtNode;
};

// The DOS time as ISO 8601 local time (the format has no zone), or null when it names no date.
std::string IsoTime(uint32_t dosDateTime) {
    const archive_time time = dos_time_fields(dosDateTime);
    // A stored month of 0 comes out as the largest value.
    if (time.month > 11 || time.day < 1 || time.hours > 23 || time.minutes > 59 ||
        time.seconds > 59)
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "\"%04u-%02u-%02uT%02u:%02u:%02u\"", time.year, time.month + 1,
                  time.day, time.hours, time.minutes, time.seconds);
    return text;
}

// Every file entry once, in the tree's order (at each level folders first, then files, each by
// the bytes of their names; entries of one path in archive order), each with its whole path:
// the output grows with the names' bytes, however deep they nest. Folders are not rows of their
// own: their paths begin the paths of the entries below them.
class EntryPrinter {
public:
    EntryPrinter(const ArchiveTree& tree, ListFormat format, const ListedEntries& entries)
        : m_tree(tree), m_format(format), m_entries(entries) {}

    void Print(const std::string& archivePath) {
        if (m_format == ListFormat::json) {
            std::string head = "{\"archive\":" + JsonString(archivePath);
            if (!IsValidUtf8(archivePath))
                head += ",\"archiveBytes\":" + JsonBytes(archivePath);
            WriteText(stdout, head + ",\"entries\":[");
        }
        // The path grows and shrinks in place: `ends` holds where each ancestor's path ends.
        std::string path;
        std::vector<size_t> ends;
        m_tree.VisitInTreeOrder([&](TreeNodeId node, size_t depth) {
            if (depth == 0)
                return;
            ends.resize(depth - 1);
            path.resize(ends.empty() ? 0 : ends.back());
            if (!ends.empty())
                path += '/';
            path += m_tree.Text(node);
            ends.push_back(path.size());
            m_entries.ForEachAt(
                m_tree, node,
                [&](uint64_t compressed, uint64_t uncompressed, const EntryDetails* details) {
                    if (details != nullptr)
                        PrintJson(path, compressed, uncompressed, *details);
                    else
                        PrintRow(path, compressed, uncompressed);
                });
        });
        if (m_format == ListFormat::json)
            WriteText(stdout, "]}\n");
    }

private:
    void PrintRow(const std::string& path, uint64_t compressed, uint64_t uncompressed) {
        m_row.clear();
        AppendPrintable(m_row, path);
        SizeColumns(compressed, uncompressed,
                    m_format == ListFormat::bytes ? SizeColumns::Sizes::exactBytes
                                                  : SizeColumns::Sizes::wholeUnits)
            .AppendTo(m_row);
        m_row += '\n';
        WriteText(stdout, m_row);
    }

    void PrintJson(const std::string& path, uint64_t compressed, uint64_t uncompressed,
                   const EntryDetails& entry) {
        m_row = m_first ? "{" : ",{";
        m_first = false;
        const bool aes = entry.method == ARCHIVE_METHOD_WINZIP_AES;
        m_row += "\"path\":" + JsonString(path);
        m_row += ",\"compressedSize\":" + std::to_string(compressed);
        m_row += ",\"uncompressedSize\":" + std::to_string(uncompressed);
        m_row += ",\"ratio\":" + RatioText(CompressionRatio(compressed, uncompressed));
        m_row +=
            JsonEncryptionMembers(entry.method, entry.flags, entry.aesStrength, entry.dataMethod);
        m_row += ",\"crc32\":";
        if (aes && entry.aesVendorVersion == ARCHIVE_AES_AE2) {
            m_row += "null";
        } else {
            char crc[16];
            std::snprintf(crc, sizeof crc, "\"%08x\"", entry.crc32);
            m_row += crc;
        }
        m_row += ",\"modified\":" + IsoTime(entry.dosDateTime);
        m_row += "}";
        WriteText(stdout, m_row);
    }

    const ArchiveTree& m_tree;
    ListFormat m_format;
    const ListedEntries& m_entries;
    std::string m_row;
    bool m_first = true;
};

int RunList(const std::string& archivePath, ListFormat format, bool quiet) {
    TerminalLine line(quiet);
    ArchiveTree tree;
    ListedEntries entries(format == ListFormat::json);
    const bool complete =
        ListArchive(archivePath, tree, line,
                    [&entries](TreeNodeId node, bool madeNode, const archive_entry_info& info) {
                        entries.Add(node, madeNode, info);
                    });
    if (TerminalProgress::Interrupted())
        return StatusForStopSignal(CaughtStopSignal());
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    EntryPrinter(tree, format, entries).Print(archivePath);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        line.Print("sequestor: cannot write the listing");
        return 1;
    }
    return complete ? 0 : 1;
}

struct ListOptions {
    std::string archive;
    bool bytes = false;
    bool json = false;
};

} // namespace

Command SetUpListCommand(CLI::App& program, SharedOptions& shared) {
    auto options = std::make_shared<ListOptions>();
    CLI::App* list = program.add_subcommand(
        "list", "Print every file entry with its sizes, in the window's order");
    list->fallthrough();
    list->add_option("ARCHIVE", options->archive, "The ZIP archive")->required();
    auto* bytesFlag =
        list->add_flag("--bytes", options->bytes, "Exact byte counts instead of 12K, 3M");
    list->add_flag("--json", options->json, "One JSON document with every entry, for scripts")
        ->excludes(bytesFlag);
    AddQuietOption(*list, shared);
    return {list, [options, &shared] {
                const ListFormat format = options->json    ? ListFormat::json
                                          : options->bytes ? ListFormat::bytes
                                                           : ListFormat::text;
                return RunList(options->archive, format, shared.quiet);
            }};
}
