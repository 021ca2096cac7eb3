#include "cli/extract_command.h"

#include "archive/crypto/password_provider.h"
#include "browse/entry_name_reader.h"
#include "browse/entry_path.h"
#include "browse/printable_text.h"
#include "cli/archive_listing.h"
#include "cli/failure_text.h"
#include "cli/restore_report.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "extract/archive_tree_items.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int kUsageError = 2;

// A line on standard error for every entry that the selection covers and that is not written
// all the same; every entry goes on to the report, when there is one.
class PassedOverLines : public EntryAccountant {
public:
    PassedOverLines(TerminalLine& line, bool quiet, EntryAccountant* report)
        : m_line(line), m_quiet(quiet), m_report(report) {}
    void Account(const EntryAccount& account) override {
        if (!m_quiet && IsPassedOver(account.fate))
            m_line.Print("sequestor: " + PassedOverText(account.fate, account.entry.name.path));
        if (m_report != nullptr)
            m_report->Account(account);
    }
    std::optional<DigestAlgorithm> DigestWanted() const override {
        return m_report != nullptr ? m_report->DigestWanted() : std::nullopt;
    }

private:
    TerminalLine& m_line;
    bool m_quiet;
    EntryAccountant* m_report;
};

// The report's file, opened before anything is extracted: a report that cannot be written stops
// the run before it starts.
struct ReportFile {
    std::FILE* file = nullptr;
    bool owned = false;
    ~ReportFile() {
        if (owned)
            std::fclose(file);
    }
};

// What a PATH names: a node of the tree, taken as a folder (what lies below it) or, for a node
// that is both, as the file entries of its own path.
struct NamedPath {
    TreeNodeId node = kNoTreeNode;
    bool fileOfFolder = false;
};

// A path of components joined by "/", a folder's with one more "/" at the end, which may be left
// out. Without it, a node that is a folder and also the path of file entries names those
// entries, as `list` prints them.
NamedPath FindPath(const ArchiveTree& tree, const std::unordered_set<TreeNodeId>& laterFiles,
                   std::string_view path) {
    const bool folder = !path.empty() && path.back() == '/';
    if (folder)
        path.remove_suffix(1);
    NamedPath named;
    named.node = tree.FindPath(path);
    named.fileOfFolder = named.node != kNoTreeNode && !folder && tree.HasChildren(named.node) &&
                         (tree.IsLastNode(named.node) || laterFiles.count(named.node) != 0);
    return named;
}

// A PATH as the text listing prints it (escapes read back), else as it stands, which is how the
// JSON listing gives it; with `literal` only as it stands.
NamedPath FindPrintedPath(const ArchiveTree& tree, const std::unordered_set<TreeNodeId>& laterFiles,
                          const std::string& path, bool literal) {
    std::string unescaped;
    if (!literal && ReadPrintable(path, unescaped)) {
        const NamedPath named = FindPath(tree, laterFiles, unescaped);
        if (named.node != kNoTreeNode)
            return named;
    }
    return FindPath(tree, laterFiles, path);
}

// Every node's place in the tree's order, so the chosen nodes come parents first as the window's
// selection does.
std::unordered_map<TreeNodeId, size_t> TreeOrder(const ArchiveTree& tree) {
    std::unordered_map<TreeNodeId, size_t> order;
    tree.VisitInTreeOrder([&order](TreeNodeId node, size_t) { order.emplace(node, order.size()); });
    return order;
}

wxString Shown(const std::string& bytes) {
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
    return utf8.empty() && !bytes.empty() ? wxString(bytes.data(), wxConvISO8859_1, bytes.size())
                                          : utf8;
}

} // namespace

bool PasswordAvailable(TerminalLine& line) {
    const unsigned char* bytes = nullptr;
    int length = 0;
    if (get_archive_password(1, bytes, length) == 0) {
        release_archive_password();
        return true;
    }
    line.Print("sequestor: " + FailureCause({FailureKind::password}));
    return false;
}

int RunExtract(const ExtractOptions& options) {
    TerminalLine line(options.quiet);
    if (!PasswordAvailable(line))
        return 1;
    ArchiveTree tree;
    // Where a file entry ends at a node that an earlier entry made a folder of: the nodes that
    // file entries made are the tree's last nodes.
    std::unordered_set<TreeNodeId> laterFiles;
    const FileEntryListed noteLaterFile = [&laterFiles](TreeNodeId node, bool madeNode,
                                                        const archive_entry_info&) {
        if (!madeNode)
            laterFiles.insert(node);
    };
    if (!ListArchive(options.archive, tree, line, noteLaterFile))
        return TerminalProgress::Interrupted() ? StatusForStopSignal(CaughtStopSignal()) : 1;

    const ArchiveTreeItems items(tree);
    std::vector<TreeNodeId> chosen;
    std::vector<SelectedItem> filesOfFolders;
    for (const std::string& path : options.paths) {
        const NamedPath named = FindPrintedPath(tree, laterFiles, path, options.literalPaths);
        if (named.node == kNoTreeNode) {
            line.Print("sequestor: no such path in the archive: '" + PrintableText(path) + "'");
            return kUsageError;
        }
        if (named.fileOfFolder)
            filesOfFolders.push_back(
                {SelectionPathOf(items, ArchiveTreeItems::ItemOf(named.node)), false});
        else
            chosen.push_back(named.node);
    }
    if (options.paths.empty()) {
        for (TreeNodeId node = tree.FirstChild(ArchiveTree::kRoot); node != kNoTreeNode;
             node = tree.NextSibling(node))
            chosen.push_back(node);
    } else {
        const std::unordered_map<TreeNodeId, size_t> order = TreeOrder(tree);
        std::sort(chosen.begin(), chosen.end(),
                  [&order](TreeNodeId a, TreeNodeId b) { return order.at(a) < order.at(b); });
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    }
    std::vector<SelectableTree::Item> selected;
    for (const TreeNodeId node : chosen)
        selected.push_back(ArchiveTreeItems::ItemOf(node));

    std::vector<SelectedItem> selectedItems = SelectedItemsOf(items, selected);
    selectedItems.insert(selectedItems.end(), filesOfFolders.begin(), filesOfFolders.end());
    wxArrayString folders;
    wxArrayString files;
    CollectSelectionPaths(selectedItems, folders, files);
    const SelectionSet selection(folders, files);
    const ExtractionTarget target{options.directory, Shown(options.directory)};
    ReportFile reportFile;
    std::optional<RestoreReport> report;
    if (!options.report.empty()) {
        reportFile.owned = options.report != "-";
        reportFile.file = reportFile.owned ? std::fopen(options.report.c_str(), "w") : stdout;
        if (reportFile.file == nullptr) {
            line.Print("sequestor: cannot write the report '" + PrintableText(options.report) +
                       "': " + std::strerror(errno));
            return 1;
        }
        report.emplace(reportFile.file, options.archive, options.directory);
    }
    TerminalPrompter prompter(line, options.overwrite, target);
    TerminalProgress progress(line, TerminalProgress::Pass::extraction);
    PassedOverLines passedOver(line, options.quiet, report ? &*report : nullptr);
    ExtractionSettings settings;
    settings.keepGoing = options.keepGoing;
    settings.restoreTimes = options.restoreTimes;
    settings.stageNewFiles = true;
    settings.passOverDuplicates = true;
    settings.accountant = &passedOver;
    const ExtractionSummary summary = ExtractionPass(selection, prompter, &progress, settings)
                                          .Run(options.archive.c_str(), target);
    const bool reported = !report || report->Finish(summary);
    if (!reported)
        line.Print("sequestor: cannot write the report '" + PrintableText(options.report) + "'");
    if (summary.cancelled) {
        const int signal = CaughtStopSignal();
        line.Print("sequestor: " + InterruptedText(signal) +
                   "; the file being written was not left behind");
        return StatusForStopSignal(signal);
    }
    if (!options.quiet && (options.keepGoing || summary.failed > 0 || summary.passedOver > 0)) {
        line.Print("sequestor: " + std::to_string(summary.written) + " extracted, " +
                   std::to_string(summary.kept) + " kept, " + std::to_string(summary.failed) +
                   " failed, " + std::to_string(summary.passedOver) + " passed over");
    }
    return prompter.Errors() == 0 && summary.passedOver == 0 && reported ? 0 : 1;
}
