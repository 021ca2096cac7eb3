// The selection lists and the selection test, checked against a plain scan over the lists.
#include "extract/selection_collection.h"
#include "extract/selection_set.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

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
    EXPECT_TRUE(selection.Matches(wxString::FromUTF8("\xc3\xa9t\xc3\xa9/x")));
    EXPECT_FALSE(selection.Matches(wxString::FromUTF8("\xc3\x89t\xc3\xa9/x")));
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
            ASSERT_EQ(selection.Matches(path), MatchesByScan(path, folders, files))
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
    // Nested folders both stay; files inside a selected folder go; "a" equal to a folder and
    // "ab/x" beside it are not covered.
    EXPECT_EQ(folders, Paths({"a", "a/b"}));
    EXPECT_EQ(files, Paths({"z.txt", "ab/x", "a", "b.txt"}));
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
        ASSERT_EQ(folders, expectedFolders);
        ASSERT_EQ(files, PruneByRescan(selectedFiles, expectedFolders)) << "round " << round;
    }
}

} // namespace
