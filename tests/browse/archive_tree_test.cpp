// Path splitting, child lookup and the size and ratio texts.
#include "archive/archive.h"
#include "browse/archive_tree.h"
#include "browse/entry_path.h"
#include "browse/size_text.h"

#include <gtest/gtest.h>
#include <wx/tokenzr.h>
#include <zlib.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// The toolkit's tokenizer is the reference for how an entry path splits.
std::vector<std::string> TokenizerComponents(const std::string& path) {
    std::vector<std::string> components;
    // The tokenizer runs in its default mode on the native separator, so how it treats empty,
    // leading and trailing components is what SplitEntryPath must reproduce.
    wxStringTokenizer tokenizer(wxString::FromUTF8(path.data(), path.size()),
                                wxString(NativePathSeparator()), wxTOKEN_DEFAULT);
    while (tokenizer.HasMoreTokens()) {
        components.push_back(tokenizer.GetNextToken().utf8_string());
    }
    return components;
}

TEST(SplitEntryPath, MatchesTheToolkitTokenizer) {
    // Covers empty input, paths made only of separators, leading, trailing and doubled separators,
    // spaces kept in a name, a backslash and multibyte UTF-8.
    const std::string paths[] = {"",    "/",    "//",       "///",          "a",     "a/",
                                 "a//", "/a",   "//a",      "a//b",         "//a//", "a/b/c",
                                 " a ", "a\\b", "\xc3\xa9", "a/\xc3\xbf/b", "/a/",   "a/b//"};
    // One vector is reused for every path, so the exact comparison also checks that SplitEntryPath
    // replaces earlier output rather than appending. The views point into the path, which outlives
    // each comparison.
    std::vector<std::string_view> components;
    for (const std::string& path : paths) {
        SplitEntryPath(path, components);
        EXPECT_EQ(std::vector<std::string>(components.begin(), components.end()),
                  TokenizerComponents(path))
            << "path \"" << path << "\"";
    }
}

// An Info-ZIP Unicode Path field (0x7075, version 1) for a stored name, whose CRC-32 it carries.
std::string UnicodePathField(std::string_view storedName, std::string_view utf8Name,
                             uint8_t version = 1, int crcChange = 0) {
    // A nonzero crcChange makes the field carry a CRC-32 that no longer matches the stored name,
    // so the decoder must reject it.
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(storedName.data()),
                                    static_cast<uInt>(storedName.size()))) +
        static_cast<uint32_t>(crcChange);
    // The data size counts the version byte, the 4 CRC bytes and the name: a 12-byte name gives
    // 17.
    const size_t size = 5 + utf8Name.size();
    // The header ID and the data size are little-endian, low byte first.
    std::string field = {'\x75', '\x70', char(size & 0xFF), char(size >> 8), char(version)};
    for (int shift = 0; shift < 32; shift += 8)
        field += char((crc >> shift) & 0xFF);
    return field + std::string(utf8Name);
}

// A field of another kind, which the walk must step over.
const std::string kTimestampField = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);

struct NameCase {
    const char* label;
    std::string stored;
    std::string extra;
    std::string expectedPath; // UTF-8, '/' for the native separator
    bool expectedFolder;
};

// Whether the writer marked a name as UTF-8 (flag bit 11) does not enter the decoding: a valid
// UTF-8 name reads the same marked or not, and an invalid one is ISO-8859-1 either way.
TEST(DecodeEntryName, DecodesByUnicodePathFieldThenUtf8ThenIso88591) {
    // The same name with one byte per accented letter and with two bytes per accented letter.
    const std::string resumeLatin1 = "R\xe9sum\xe9.pdf";
    const std::string resumeUtf8 = "R\xc3\xa9sum\xc3\xa9.pdf";
    const std::string cyrillic = "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";
    // Precedence, case by case: a version 1 Unicode Path field that holds valid UTF-8 and whose
    // CRC matches the stored name replaces the name; otherwise a valid UTF-8 name stays as it is;
    // otherwise each byte is read as ISO-8859-1. The stored name is cut at its first NUL, and
    // folder status always follows the stored name's trailing slash, whatever the field says. The
    // truncated case keeps 9 bytes, the header, version and CRC, while its size still claims a
    // name.
    const NameCase cases[] = {
        {"AsciiAsStored", "a/b", "", "a/b", false},
        {"NameEndsAtItsFirstNul", std::string("a/b\0c/d", 7), "", "a/b", false},
        {"TrailingSlashIsAFolder", "a/b/", "", "a/b/", true},
        {"EmptyNameIsNoFolder", "", "", "", false},
        {"BackslashIsACharacterHere", "a\\", "", "a\\", false},
        {"Iso88591", resumeLatin1, "", resumeUtf8, false},
        {"Iso88591Words",
         "Gr\xf6\xdf"
         "e/na\xefve caf\xe9 \xa9\xb5.txt",
         "",
         "Gr\xc3\xb6\xc3\x9f"
         "e/na\xc3\xafve caf\xc3\xa9 \xc2\xa9\xc2\xb5.txt",
         false},
        {"Utf8", resumeUtf8, "", resumeUtf8, false},
        {"Utf8CyrillicFolder", cyrillic + "/", "", cyrillic + "/", true},
        {"InvalidUtf8IsIso88591", "\xff\xfe", "", "\xc3\xbf\xc3\xbe", false},
        {"OverlongIsIso88591", "\xc0\xaf", "", "\xc3\x80\xc2\xaf", false},
        {"SurrogateIsIso88591", "\xed\xa0\x80", "", "\xc3\xad\xc2\xa0\xc2\x80", false},
        {"TruncatedIsIso88591", "ab\xe2\x82", "", "ab\xc3\xa2\xc2\x82", false},
        {"UnicodePathFieldWins", "R?sum?.pdf", UnicodePathField("R?sum?.pdf", resumeUtf8),
         resumeUtf8, false},
        {"UnicodePathFieldAfterAnotherField", "x",
         kTimestampField + UnicodePathField("x", cyrillic), cyrillic, false},
        {"UnicodePathFieldForAnotherNameIsIgnored", resumeLatin1,
         UnicodePathField(resumeLatin1, cyrillic, 1, 1), resumeUtf8, false},
        {"UnicodePathFieldOfAnotherVersionIsIgnored", "x", UnicodePathField("x", cyrillic, 2), "x",
         false},
        {"UnicodePathFieldWithInvalidUtf8IsIgnored", "x", UnicodePathField("x", "\xff"), "x",
         false},
        {"TruncatedUnicodePathFieldIsIgnored", "x", UnicodePathField("x", cyrillic).substr(0, 9),
         "x", false},
        {"UnicodePathFieldNamesAFolder", "d/", UnicodePathField("d/", cyrillic + "/"),
         cyrillic + "/", true},
        {"UnicodePathFieldCannotMakeAFileAFolder", "x", UnicodePathField("x", "xdir/"), "x", false},
        {"UnicodePathFieldCannotMakeAFolderAFile", "d/", UnicodePathField("d/", "dfile"), "d/",
         true},
    };
    // One EntryName is reused, so each call must set both path and isFolder.
    EntryName name;
    for (const NameCase& c : cases) {
        DecodeEntryName(c.stored, c.extra, name);
        std::string expected = c.expectedPath;
        // Expectations are written with '/' and converted, so the cases hold whatever the native
        // separator is.
        std::replace(expected.begin(), expected.end(), '/', NativePathSeparator());
        EXPECT_EQ(name.path, expected) << c.label;
        EXPECT_EQ(name.isFolder, c.expectedFolder) << c.label;
    }
}

// FindChildByText moves node to the child only on success and leaves it alone on a miss. The match
// is case-sensitive and looks at one level only: "b" under "a" is not found from the root.
TEST(ArchiveTree, FindChildByTextFindsOnlyDirectChildren) {
    ArchiveTree tree;
    archive_entry_info info{};
    tree.InsertEntryPath("a/b", info);
    tree.InsertEntryPath("B", info);

    TreeNodeId node = ArchiveTree::kRoot;
    EXPECT_FALSE(tree.FindChildByText(node, "b"));
    EXPECT_EQ(node, ArchiveTree::kRoot);
    EXPECT_FALSE(tree.FindChildByText(node, "A"));
    // "a" exists only as a component of "a/b", so inserting a path creates its intermediate nodes.
    ASSERT_TRUE(tree.FindChildByText(node, "a"));
    EXPECT_EQ(tree.Text(node), "a");
    const TreeNodeId a = node;
    ASSERT_TRUE(tree.FindChildByText(node, "b"));
    EXPECT_EQ(tree.Parent(node), a);

    // An invalid starting node fails without being changed.
    TreeNodeId invalid = kNoTreeNode;
    EXPECT_FALSE(tree.FindChildByText(invalid, "a"));
    EXPECT_EQ(invalid, kNoTreeNode);
}

// Many siblings force the index to grow several times; every one must still be found once.
TEST(ArchiveTree, IndexKeepsEveryNodeThroughGrowth) {
    ArchiveTree tree;
    archive_entry_info info{};
    // This gives 5000 children under "d" and 5000 at the root.
    for (int i = 0; i < 5000; ++i) {
        tree.InsertEntryPath("d/" + std::to_string(i), info);
        tree.InsertEntryPath(std::to_string(i), info);
    }
    // A repeated path adds no node, so the count stays root + "d" + 5000 + 5000 = 10001.
    tree.InsertEntryPath("d/17", info);
    EXPECT_EQ(tree.NodeCount(), 1u + 1u + 5000u + 5000u);
    // Every seventh name is looked up under "d".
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
    // Clear removes everything except the root, which keeps its text.
    tree.Clear();
    EXPECT_EQ(tree.NodeCount(), 1u);
    EXPECT_EQ(tree.Text(ArchiveTree::kRoot), "Zip Archive");
    EXPECT_FALSE(tree.HasChildren(ArchiveTree::kRoot));
}

TEST(FormatSize, WholeUnitsTruncated) {
    // The largest whole unit up to G, truncated: 1048575 is 1023.99 K and shows "1023K", 3<<29 is
    // 1.5 G and shows "1G". G is the top unit, so 2^40 shows "1024G" and UINT64_MAX shows 2^34-1
    // G.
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
    // Percent saved, (1 - compressed/uncompressed) * 100, rounded up: 1 of 3 saves 66.7, giving
    // 67; 2 of 3 saves 33.3, giving 34. An empty original gives 0, a growth gives a negative
    // value, and a loss too large for int64 comes out as INT64_MIN.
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
    // A plain signed integer with no percent sign.
    EXPECT_EQ(FormatRatio(-12), "-12");
    EXPECT_EQ(FormatRatio(67), "67");
}

} // namespace
