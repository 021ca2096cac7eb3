// Path splitting, child lookup and the size and ratio texts.
#include "archive/archive.h"
#include "browse/archive_tree.h"
#include "browse/entry_path.h"
#include "browse/size_text.h"

#include <gtest/gtest.h>
#include <wx/tokenzr.h>

#include <string>
#include <vector>

namespace {

// The toolkit's tokenizer is the reference for how an entry path splits.
std::vector<std::string> TokenizerComponents(const std::string& path) {
    std::vector<std::string> components;
    wxStringTokenizer tokenizer(wxString(path.data(), wxConvISO8859_1, path.size()),
                                wxString(NativePathSeparator()), wxTOKEN_DEFAULT);
    while (tokenizer.HasMoreTokens()) {
        components.push_back(std::string(tokenizer.GetNextToken().mb_str(wxConvISO8859_1)));
    }
    return components;
}

TEST(SplitEntryPath, MatchesTheToolkitTokenizer) {
    const std::string paths[] = {"",    "/",    "//",   "///",      "a",     "a/",
                                 "a//", "/a",   "//a",  "a//b",     "//a//", "a/b/c",
                                 " a ", "a\\b", "\xe9", "a/\xff/b", "/a/",   "a/b//"};
    std::vector<std::string_view> components;
    for (const std::string& path : paths) {
        SplitEntryPath(path, components);
        EXPECT_EQ(std::vector<std::string>(components.begin(), components.end()),
                  TokenizerComponents(path))
            << "path \"" << path << "\"";
    }
}

TEST(EntryPath, NameEndsAtNulAndUsesTheNativeSeparator) {
    const char name[] = "a/b\0c/d";
    const std::string expected = std::string("a") + NativePathSeparator() + "b";
    EXPECT_EQ(EntryPathBytes(name), expected);
    EXPECT_TRUE(IsFolderEntryName("a/b/"));
    EXPECT_FALSE(IsFolderEntryName("a/b"));
    EXPECT_FALSE(IsFolderEntryName(""));
    EXPECT_FALSE(IsFolderEntryName("a\\"));
}

TEST(ArchiveTree, FindChildByTextFindsOnlyDirectChildren) {
    ArchiveTree tree;
    archive_entry_info info{};
    tree.InsertEntryPath("a/b", info);
    tree.InsertEntryPath("B", info);

    TreeNodeId node = ArchiveTree::kRoot;
    EXPECT_FALSE(tree.FindChildByText(node, "b"));
    EXPECT_EQ(node, ArchiveTree::kRoot);
    EXPECT_FALSE(tree.FindChildByText(node, "A"));
    ASSERT_TRUE(tree.FindChildByText(node, "a"));
    EXPECT_EQ(tree.Text(node), "a");
    const TreeNodeId a = node;
    ASSERT_TRUE(tree.FindChildByText(node, "b"));
    EXPECT_EQ(tree.Parent(node), a);

    TreeNodeId invalid = kNoTreeNode;
    EXPECT_FALSE(tree.FindChildByText(invalid, "a"));
    EXPECT_EQ(invalid, kNoTreeNode);
}

// Many siblings force the index to grow several times; every one must still be found once.
TEST(ArchiveTree, IndexKeepsEveryNodeThroughGrowth) {
    ArchiveTree tree;
    archive_entry_info info{};
    for (int i = 0; i < 5000; ++i) {
        tree.InsertEntryPath("d/" + std::to_string(i), info);
        tree.InsertEntryPath(std::to_string(i), info);
    }
    tree.InsertEntryPath("d/17", info);
    EXPECT_EQ(tree.NodeCount(), 1u + 1u + 5000u + 5000u);
    for (int i = 0; i < 5000; i += 7) {
        TreeNodeId node = ArchiveTree::kRoot;
        ASSERT_TRUE(tree.FindChildByText(node, "d"));
        ASSERT_TRUE(tree.FindChildByText(node, std::to_string(i)));
        EXPECT_EQ(tree.Text(node), std::to_string(i));
    }
}

TEST(ArchiveTree, ClearLeavesTheRootAlone) {
    ArchiveTree tree;
    archive_entry_info info{};
    tree.InsertEntryPath("a/b", info);
    tree.Clear();
    EXPECT_EQ(tree.NodeCount(), 1u);
    EXPECT_EQ(tree.Text(ArchiveTree::kRoot), "Zip Archive");
    EXPECT_FALSE(tree.HasChildren(ArchiveTree::kRoot));
}

TEST(FormatSize, WholeUnitsTruncated) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1023, "1023"},
        {1024, "1K"},
        {1048575, "1023K"},
        {1048576, "1M"},
        {1073741823, "1023M"},
        {1073741824, "1G"},
        {3ull << 29, "1G"},
        {1ull << 40, "1024G"},
        {UINT64_MAX, "17179869183G"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
    }
}

TEST(CompressionRatio, PercentSavedRoundedUp) {
    const struct {
        uint64_t compressed;
        uint64_t uncompressed;
        int64_t ratio;
    } cases[] = {
        {30, 100, 70},
        {1, 3, 67},
        {2, 3, 34},
        {100, 100, 0},
        {0, 10, 100},
        {112, 100, -12},
        {12345, 0, 0},
        // compressed * 100 must not wrap at 64 bits: equal sizes save nothing.
        {1ull << 62, 1ull << 62, 0},
        {UINT64_MAX, UINT64_MAX / 2, -100},
        {UINT64_MAX, 1, INT64_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompressionRatio(c.compressed, c.uncompressed), c.ratio)
            << c.compressed << " of " << c.uncompressed;
    }
    EXPECT_EQ(FormatRatio(-12), "-12");
    EXPECT_EQ(FormatRatio(67), "67");
}

} // namespace
