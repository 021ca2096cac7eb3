// Runs the independent archivers (7z, Python's zipfile) over fixture files, so that a fixture is
// never judged by the reader under test alone.
#ifndef ORVANE_TESTS_ARCHIVE_SUPPORT_EXTERNAL_TOOL_H
#define ORVANE_TESTS_ARCHIVE_SUPPORT_EXTERNAL_TOOL_H

#include "tests/archive/fixtures/byte_buffer.h"

#include <string>
#include <vector>

struct ToolRun {
    int exit_code = -1;
    std::string output; // standard output, bytes as they came
};

// Runs a shell command line; standard error is discarded.
ToolRun run_tool(const std::string& command);

bool tool_available(const std::string& name);

// A file in the test's temporary directory, removed again when the object goes.
class TempFile {
public:
    TempFile(const std::string& name, const zipfix::Bytes& bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Every entry as Python's zipfile reads it (CRC and ZipCrypto check byte verified), in archive
// order; empty with ok = false when zipfile refuses the archive.
struct ZipfileListing {
    bool ok = false;
    std::vector<zipfix::Bytes> names;
    std::vector<zipfix::Bytes> contents;
};
ZipfileListing read_with_python_zipfile(const std::string& path, const zipfix::Bytes& password);

// `7z t` with the password (printable passwords only; 7z cannot take binary ones).
bool test_with_7z(const std::string& path, const std::string& password);

// One entry's bytes as `7z e -so` extracts them.
ToolRun extract_with_7z(const std::string& path, const std::string& password,
                        const std::string& entry);

#endif
