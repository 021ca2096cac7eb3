// Names printed by the tools: control characters escaped so they cannot drive a terminal or break
// a row, everything else as it is.
#include "browse/printable_text.h"

#include <gtest/gtest.h>

namespace {

struct PrintCase {
    std::string name;
    std::string printed;
};

TEST(PrintableText, EscapesWhatATerminalWouldActOn) {
    const PrintCase cases[] = {
        {"plain.txt", "plain.txt"},
        {"R\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5.pdf", "R\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5.pdf"},
        {"two\nrows", "two\\nrows"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"tab\there\rback", "tab\\there\\rback"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        // C1 controls: U+009B is a one-character CSI for some terminals.
        {"c1\xc2\x9b"
         "2J",
         "c1\\u009b2J"},
        {"nel\xc2\x85", "nel\\u0085"},
        // Right-to-left override: "exe.txt" would show in place of "txt.exe".
        {"\xe2\x80\xaetxt.exe", "\\u202etxt.exe"},
        // Line and paragraph separators end a row in some viewers.
        {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u2028ps\\u2029"},
        {"iso\xe9-bytes", "iso\\xe9-bytes"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
    };
    for (const PrintCase& c : cases) {
        EXPECT_EQ(PrintableText(c.name), c.printed) << c.printed;
        // Every printed name reads back as the name it was printed for.
        std::string read;
        EXPECT_TRUE(ReadPrintable(c.printed, read)) << c.printed;
        EXPECT_EQ(read, c.name) << c.printed;
    }
}

TEST(PrintableText, ReadsBackOnlyEscapesItWrites) {
    std::string read;
    EXPECT_TRUE(ReadPrintable("\\u00e9t\\xc3\\xa9", read));
    EXPECT_EQ(read, "\xc3\xa9t\xc3\xa9");
    for (const char* malformed : {"end\\", "\\q", "\\x4", "\\xg0", "\\u12", "\\ud800"})
        EXPECT_FALSE(ReadPrintable(malformed, read)) << malformed;
}

// Paths on disk in messages are for people: on Windows a backslash there is the separator and
// stands as it is; every other escape stays, and on POSIX systems, where a backslash is a
// character of a name, it is escaped as in names.
TEST(PrintableText, PathsKeepTheirSeparatorsAndEscapeTheRest) {
    const struct {
        std::string path;
        std::string posix;
        std::string windows;
    } cases[] = {
        {"C:\\out\\a.txt", "C:\\\\out\\\\a.txt", "C:\\out\\a.txt"},
        {"C:\\out\\a\x01"
         "b\nc",
         "C:\\\\out\\\\a\\x01b\\nc", "C:\\out\\a\\x01b\\nc"},
        {"/srv/out/\xe2\x80\xaetxt.exe", "/srv/out/\\u202etxt.exe", "/srv/out/\\u202etxt.exe"},
        {"out\\iso\xe9", "out\\\\iso\\xe9", "out\\iso\\xe9"},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(PrintablePath(c.path), c.windows);
#else
        EXPECT_EQ(PrintablePath(c.path), c.posix);
#endif
    }
}

} // namespace
