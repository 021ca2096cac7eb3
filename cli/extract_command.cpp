#include "cli/extract_command.h"

#include "archive/crypto/password_provider.h"
#include "browse/entry_path.h"
#include "browse/printable_text.h"
#include "cli/archive_listing.h"
#include "cli/failure_text.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_prompter.h"
#include "extract/archive_tree_items.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

struct ExtractOptions {
    std::string archive;
    std::string directory;
    std::vector<std::string> paths; // as `sequestor list` prints them; none selects everything
    bool literalPaths = false;      // the paths as they stand, with no escapes read back
    std::string overwrite;          // ask, always or never; none chooses by the terminal
    bool keepGoing = false;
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

// Asked on a terminal, as the window asks; elsewhere nothing is overwritten unless told.
OverwritePolicy PolicyOf(const std::string& overwrite) {
    const std::map<std::string, OverwritePolicy> policies = {{"ask", OverwritePolicy::ask},
                                                             {"always", OverwritePolicy::always},
                                                             {"never", OverwritePolicy::never}};
    if (!overwrite.empty())
        return policies.at(overwrite);
    const bool terminal = isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
    return terminal ? OverwritePolicy::ask : OverwritePolicy::never;
}

int RunExtract(const ExtractOptions& options, bool quiet) {
    TerminalLine line(quiet);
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
        return TerminalProgress::Interrupted() ? kInterrupted : 1;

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
    TerminalPrompter prompter(line, PolicyOf(options.overwrite), target);
    TerminalProgress progress(line, TerminalProgress::Pass::extraction);
    const ExtractionSummary summary =
        ExtractionPass(selection, prompter, &progress, options.keepGoing)
            .Run(options.archive.c_str(), target);
    if (summary.cancelled) {
        line.Print("sequestor: interrupted; the file being written was not left behind");
        return kInterrupted;
    }
    if (!quiet && (options.keepGoing || summary.failed > 0)) {
        line.Print("sequestor: " + std::to_string(summary.written) + " extracted, " +
                   std::to_string(summary.kept) + " kept, " + std::to_string(summary.failed) +
                   " failed");
    }
    return prompter.Errors() == 0 ? 0 : 1;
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

Command SetUpExtractCommand(CLI::App& program, SharedOptions& shared) {
    auto options = std::make_shared<ExtractOptions>();
    CLI::App* extract = program.add_subcommand(
        "extract", "Write the entries below the PATHs (all without PATH) to DIR");
    extract->fallthrough();
    extract->add_option("ARCHIVE", options->archive, "The ZIP archive")->required();
    extract->add_option(
        "PATH", options->paths,
        "A file as `list` prints it, or a folder (the start of such paths, ending in /); none "
        "means everything");
    extract->add_option("-d,--directory", options->directory, "The target directory")
        ->required()
        ->type_name("DIR");
    extract
        ->add_option("--overwrite", options->overwrite,
                     "Existing files: ask (the default on a terminal), always, or never (the "
                     "default otherwise)")
        ->check(CLI::IsMember({"ask", "always", "never"}));
    extract->add_flag("--keep-going", options->keepGoing,
                      "Report every failed entry and go on; end with a summary");
    extract->add_flag("--literal", options->literalPaths,
                      "Take each PATH as it stands (as `list --json` gives it), reading no "
                      "escapes");
    AddPasswordFileOption(*extract, shared);
    AddQuietOption(*extract, shared);
    return {extract, [options, &shared] { return RunExtract(*options, shared.quiet); }};
}
