// The selection lists and the selection test, checked against a plain scan over the lists; the
// selection paths of tree items.
#include "browse/archive_tree.h"
#include "browse/entry_path.h"
#include "extract/archive_tree_items.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/extract/support/window_passes.h"
#include "tests/support/native_separators.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "archive/archive.h"

#include <chrono>
#include <random>

namespace {

wxArrayString Paths(std::initializer_list<const char*> paths) {
    wxArrayString result;
    for (const char* path : paths)
        result.Add(path);
    return result;
}

// The covered rule as the plain definition states it: the folder path, then a separator.
bool CoveredByScan(const wxString& path, const wxArrayString& folders) {
    for (const wxString& folder : folders) {
        if (path.StartsWith(folder) && path.length() > folder.length() &&
            wxFileName::IsPathSeparator(path[folder.length()]))
            return true;
    }
    return false;
}

bool MatchesByScan(const wxString& path, const wxArrayString& folders, const wxArrayString& files) {
    if (CoveredByScan(path, folders))
        return true;
    for (const wxString& file : files) {
        if (file.length() == path.length() && file == path)
            return true;
    }
    return false;
}

// Pruning as repeated scans: remove the first covered file, start again, until none is left.
wxArrayString PruneByRescan(wxArrayString files, const wxArrayString& folders) {
    bool removed = true;
    while (removed) {
        removed = false;
        for (size_t i = 0; i < files.size() && !removed; ++i) {
            if (CoveredByScan(files[i], folders)) {
                files.RemoveAt(i);
                removed = true;
            }
        }
    }
    return files;
}

struct MatchCase {
    const char* entryPath;
    bool expected;
};

TEST(SelectionSet, FolderCoversOnlyPathsBelowItCaseSensitively) {
    const SelectionSet selection(Paths({"a", "Docs"}), Paths({}));
    const MatchCase cases[] = {
        {"a/x", true},         {"a/b/y", true},       {"a//z", true},   {"ab/x", false},
        {"a", false},          {"a/", true},          {"b/a/x", false}, {"Docs/r.txt", true},
        {"docs/r.txt", false}, {"DOCS/r.txt", false}, {"", false},      {"/a/x", false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(selection.Matches(c.entryPath), c.expected) << c.entryPath;
}

TEST(SelectionSet, FilesMatchExactlyAndOnlyThemselves) {
    const SelectionSet selection(Paths({}), Paths({"a/b.txt", "top"}));
    const MatchCase cases[] = {
        {"a/b.txt", true},  {"top", true},    {"a/b.tx", false}, {"a/b.txt2", false},
        {"A/b.txt", false}, {"top/x", false}, {"a", false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(selection.Matches(c.entryPath), c.expected) << c.entryPath;
}

TEST(SelectionSet, EmptyFolderPathCoversPathsThatBeginWithASeparator) {
    const SelectionSet selection(Paths({""}), Paths({}));
    EXPECT_TRUE(selection.Matches("/x"));
    EXPECT_TRUE(selection.Matches("//"));
    EXPECT_FALSE(selection.Matches("x/y"));
    EXPECT_FALSE(selection.Matches(""));
}

TEST(SelectionSet, NonAsciiCharactersCompareByCode) {
    wxArrayString folders;
    folders.Add(wxString::FromUTF8("\xc3\xa9t\xc3\xa9"));
    const SelectionSet selection(folders, Paths({}));
    EXPECT_TRUE(selection.Matches("\xc3\xa9t\xc3\xa9/x"));
    EXPECT_FALSE(selection.Matches("\xc3\x89t\xc3\xa9/x"));
}

// Short paths over a tiny alphabet, so prefixes, separators and near-misses are frequent.
class RandomPaths {
public:
    explicit RandomPaths(unsigned seed) : m_random(seed) {}
    wxString Next() {
        static const wchar_t alphabet[] = L"aAb/.\\";
        std::uniform_int_distribution<int> length(0, 7);
        std::uniform_int_distribution<int> pick(0, 5);
        wxString path;
        for (int n = length(m_random); n > 0; --n)
            path += alphabet[pick(m_random)];
        return path;
    }
    wxArrayString Many(int maxCount) {
        wxArrayString paths;
        for (int n = std::uniform_int_distribution<int>(0, maxCount)(m_random); n > 0; --n)
            paths.Add(Next());
        return paths;
    }
    std::mt19937& Engine() { return m_random; }

private:
    std::mt19937 m_random;
};

TEST(SelectionSet, AgreesWithPlainScanOnRandomPaths) {
    RandomPaths random(20261215);
    for (int round = 0; round < 300; ++round) {
        const wxArrayString folders = random.Many(6);
        const wxArrayString files = random.Many(6);
        const SelectionSet selection(folders, files);
        for (int probe = 0; probe < 200; ++probe) {
            // Half the probes extend a selected path, so matches are common.
            wxString path = random.Next();
            const wxArrayString& base = probe % 2 ? folders : files;
            if (!base.empty() && probe % 4 < 2)
                path = base[random.Engine()() % base.size()] + (probe % 3 ? "/" : "") + path;
            ASSERT_EQ(selection.Matches(path.utf8_string()), MatchesByScan(path, folders, files))
                << "path '" << path << "' round " << round;
        }
    }
}

std::vector<SelectedItem> Items(std::initializer_list<SelectedItem> items) {
    return items;
}

TEST(CollectSelectionPaths, EmptySelectionLeavesBothListsAlone) {
    wxArrayString folders = Paths({"old"});
    wxArrayString files = Paths({"old/f", "g"});
    EXPECT_EQ(CollectSelectionPaths({}, folders, files), 0);
    EXPECT_EQ(folders, Paths({"old"}));
    EXPECT_EQ(files, Paths({"old/f", "g"}));
}

TEST(CollectSelectionPaths, SplitsByShapeAndPrunesCoveredFilesKeepingOrder) {
    wxArrayString folders = Paths({"stale"});
    wxArrayString files = Paths({"stale/file"});
    const int count = CollectSelectionPaths(Items({{"z.txt", false},
                                                   {"a", true},
                                                   {"a/x", false},
                                                   {"a/b", true},
                                                   {"a/b/y", false},
                                                   {"ab/x", false},
                                                   {"a", false},
                                                   {"b.txt", false}}),
                                            folders, files);
    EXPECT_EQ(count, 8);
    // The folder inside a selected folder adds nothing, nor do files inside it; "a" equal to a
    // folder and "ab/x" beside it are not covered.
    EXPECT_EQ(folders, Paths({"a"}));
    EXPECT_EQ(files, Paths({"z.txt", "ab/x", "a", "b.txt"}));
}

// Whatever the selection, a pass with the pruned lists extracts exactly what a pass with every
// selected path would: a folder inside a selected folder covers nothing that folder does not.
TEST(CollectSelectionPaths, PrunedListsMatchWhatTheFullListsMatch) {
    RandomPaths random(11);
    for (int round = 0; round < 500; ++round) {
        std::vector<SelectedItem> items;
        wxArrayString allFolders;
        wxArrayString allFiles;
        for (const wxString& path : random.Many(10)) {
            const bool isFolder = random.Engine()() % 2 == 0;
            items.push_back(SelectedItem{path, isFolder});
            (isFolder ? allFolders : allFiles).Add(path);
        }
        wxArrayString folders;
        wxArrayString files;
        CollectSelectionPaths(items, folders, files);
        const SelectionSet pruned(folders, files);
        for (int probe = 0; probe < 100; ++probe) {
            const wxString path = random.Next() + (probe % 2 ? "/" + random.Next() : "");
            ASSERT_EQ(pruned.Matches(path.utf8_string()), MatchesByScan(path, allFolders, allFiles))
                << "path '" << path << "' round " << round;
        }
    }
}

TEST(CollectSelectionPaths, AgreesWithRepeatedScansOnRandomSelections) {
    RandomPaths random(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<SelectedItem> items;
        wxArrayString expectedFolders;
        wxArrayString selectedFiles;
        for (const wxString& path : random.Many(10)) {
            const bool isFolder = random.Engine()() % 2 == 0;
            items.push_back(SelectedItem{path, isFolder});
            (isFolder ? expectedFolders : selectedFiles).Add(path);
        }
        wxArrayString folders;
        wxArrayString files;
        CollectSelectionPaths(items, folders, files);
        if (items.empty())
            continue;
        ASSERT_EQ(folders, PruneByRescan(expectedFolders, expectedFolders));
        ASSERT_EQ(files, PruneByRescan(selectedFiles, expectedFolders)) << "round " << round;
    }
}

} // namespace

namespace {

// The archive tree of these entry paths, ordered as the window orders it.
ArchiveTree TreeOf(std::initializer_list<const char*> entryPaths) {
    ArchiveTree tree;
    archive_entry_info info{};
    for (const char* path : entryPaths)
        tree.InsertEntryPath(WithNativeSeparators(path), info);
    tree.Order();
    return tree;
}

SelectableTree::Item Node(const ArchiveTree& tree, const std::string& path) {
    TreeNodeId node = ArchiveTree::kRoot;
    std::vector<std::string_view> components;
    const std::string nativePath = WithNativeSeparators(path);
    SplitEntryPath(nativePath, components);
    for (std::string_view component : components) {
        if (!tree.FindChildByText(node, component))
            return nullptr;
    }
    return ArchiveTreeItems::ItemOf(node);
}

std::vector<std::string> PathsOf(const std::vector<SelectedItem>& items) {
    std::vector<std::string> paths;
    for (const SelectedItem& item : items)
        paths.push_back((item.isFolder ? "dir " : "file ") + WithSlashes(item.path.utf8_string()));
    return paths;
}

} // namespace

TEST(SelectedItemsOf, LeavesOutWhatLiesBelowASelectedFolder) {
    const ArchiveTree tree = TreeOf({"a/b/c/f", "a/x", "a/b/y", "ab/z", "top", "n", "n/inner"});
    const ArchiveTreeItems items(tree);
    // Tree order, as the window's selection comes: parents before their descendants.
    std::vector<SelectableTree::Item> selected;
    for (const char* path : {"a", "a/b", "a/b/c", "a/b/c/f", "a/b/y", "a/x", "ab/z", "n", "top"})
        selected.push_back(Node(tree, path));
    EXPECT_EQ(PathsOf(SelectedItemsOf(items, selected)),
              std::vector<std::string>({"dir a", "file ab/z", "dir n", "file top"}));

    // Without the folder above them, the same items each give their own path.
    selected = {Node(tree, "a/b/c"), Node(tree, "a/b/y"), Node(tree, "a/x")};
    EXPECT_EQ(PathsOf(SelectedItemsOf(items, selected)),
              std::vector<std::string>({"dir a/b/c", "file a/b/y", "file a/x"}));
}

// Empty names at the top, in the middle, at the item's end and several in a row: a separator
// goes in front of the path built so far (from the item outward) only when that path is not
// empty, so the empty names at the item's end add nothing and an empty-named folder has its
// parent's path.
TEST(SelectionPathOf, EveryNodeShape) {
    const ArchiveTree tree = TreeOf({"/abs", "//x", "a//b", "a/c", "p///q"});
    const ArchiveTreeItems items(tree);
    struct PathCase {
        std::vector<std::string> components; // of the node, from the top
        const char* expected;
    };
    const PathCase cases[] = {
        {{""}, ""},
        {{"", "abs"}, "/abs"},
        {{"", ""}, ""},
        {{"", "", "x"}, "//x"},
        {{"a"}, "a"},
        {{"a", ""}, "a"},
        {{"a", "", "b"}, "a//b"},
        {{"a", "c"}, "a/c"},
        {{"p", ""}, "p"},
        {{"p", "", ""}, "p"},
        {{"p", "", "", "q"}, "p///q"},
    };
    for (const PathCase& c : cases) {
        TreeNodeId node = ArchiveTree::kRoot;
        for (const std::string& component : c.components)
            ASSERT_TRUE(tree.FindChildByText(node, component)) << c.expected;
        EXPECT_EQ(SelectionPathOf(items, ArchiveTreeItems::ItemOf(node)),
                  WithNativeSeparators(c.expected))
            << "node of " << c.components.size() << " components, path " << c.expected;
    }
    EXPECT_EQ(SelectionPathOf(items, items.Root()), "");
    EXPECT_EQ(SelectionPathOf(items, nullptr), "");
}

// Building the paths of many items at once reuses what their shared parent gave; every item
// still gets the path that it gets alone, empty names anywhere in its chain included.
TEST(SelectedItemsOf, GivesEachItemItsOwnPathBesideItsSiblings) {
    const ArchiveTree tree = TreeOf(
        {"/abs", "//x", "a//b", "a//b2", "a/c", "p///q", "p///r", "e/x", "e/y", "top", "n/m"});
    const ArchiveTreeItems items(tree);
    std::vector<SelectableTree::Item> files;
    std::vector<std::string> filesAlone;
    tree.VisitInTreeOrder([&](TreeNodeId node, size_t depth) {
        if (depth == 0)
            return;
        const SelectableTree::Item item = ArchiveTreeItems::ItemOf(node);
        const bool folder = tree.HasChildren(node);
        const std::string alone =
            (folder ? "dir " : "file ") + WithSlashes(SelectionPathOf(items, item).utf8_string());
        EXPECT_EQ(PathsOf(SelectedItemsOf(items, {item})), std::vector<std::string>{alone});
        if (!folder) {
            files.push_back(item);
            filesAlone.push_back(alone);
        }
    });
    ASSERT_EQ(files.size(), 11u);
    EXPECT_EQ(PathsOf(SelectedItemsOf(items, files)), filesAlone);
}

// Selecting the empty-named folder in a, through the pass: its path a covers every entry below
// a, the empty-named folder's own and its siblings', and nothing beside a.
TEST(SelectionPathOf, EmptyNamedFolderExtractsEverythingBelowItsParent) {
    const TempDir root;
    zipfix::ArchivePlan plan;
    for (const char* name : {"a//b", "a/c", "ab/x", "a"}) {
        plan.entries.push_back(zipfix::plain_entry(name, zipfix::bytes_of(name)));
        plan.entries.back().encryption = zipfix::Encryption::traditional;
        plan.entries.back().password = zipfix::binary_password();
    }
    const zipfix::Bytes archive = zipfix::build_zip(plan);
    const std::string archivePath = root / "archive.zip";
    WriteWholeFile(archivePath, archive.data(), archive.size());

    const ArchiveTree tree = ListedTree(archivePath);
    TreeNodeId emptyNamed = ArchiveTree::kRoot;
    ASSERT_TRUE(tree.FindChildByText(emptyNamed, "a") && tree.FindChildByText(emptyNamed, ""));
    EXPECT_EQ(ExtractSelected(tree, {ArchiveTreeItems::ItemOf(emptyNamed)}, archivePath,
                              root / "out", zipfix::binary_password()),
              std::vector<std::string>());
    EXPECT_EQ(ReadDiskState(root / "out"), DiskState({"a/", "a/b=a//b", "a/c=a/c"}));
}

// One name 65,535 bytes long nests 32,767 levels deep; with everything selected the paths of
// every level would take gigabytes. Only the top folder is left, and the walk is linear.
TEST(SelectedItemsOf, DeepTreeWithEverythingSelectedIsLinear) {
    std::string deepName;
    for (int level = 0; level < 32767; ++level)
        deepName += WithNativeSeparators("a/");
    deepName += "f";
    ArchiveTree tree;
    archive_entry_info info{};
    tree.InsertEntryPath(deepName, info);
    std::vector<SelectableTree::Item> selected;
    for (TreeNodeId node = tree.FirstChild(ArchiveTree::kRoot); node != kNoTreeNode;
         node = tree.FirstChild(node))
        selected.push_back(ArchiveTreeItems::ItemOf(node));
    ASSERT_EQ(selected.size(), 32768u);

    const auto start = std::chrono::steady_clock::now();
    const std::vector<SelectedItem> items = SelectedItemsOf(ArchiveTreeItems(tree), selected);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(PathsOf(items), std::vector<std::string>({"dir a"}));
    EXPECT_LT(seconds.count(), 2.0);
}
