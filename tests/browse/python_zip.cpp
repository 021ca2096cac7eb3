/*
 * Makes test archives by running a Python writer script with a scratch path, option flags and each
 * entry as its name in hex, a colon and its size; every scratch path handed out is recorded in one
 * global list, whose destruction at program exit removes them all.
 */
#include "tests/browse/python_zip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// Removes every scratch path when the test program ends.
class ScratchPaths {
public:
    ~ScratchPaths() {
        // The error_code overload lets a path that is already gone be passed over without throwing
        // during exit.
        std::error_code ignored;
        for (const std::string& path : m_paths) {
            std::filesystem::remove_all(path, ignored);
        }
    }
    void Add(const std::string& path) { m_paths.push_back(path); }

private:
    std::vector<std::string> m_paths;
};

ScratchPaths g_scratchPaths;

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Two lowercase digits per byte, high nibble first: byte 0xA7 gives "a7", so a name holding
    // quotes or NUL still reaches the command as plain hex.
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace

std::string ScratchPath(const std::string& name) {
    const std::string path =
        ::testing::TempDir() + "sequestor-" + std::to_string(getpid()) + "-" + name;
    g_scratchPaths.Add(path);
    return path;
}

std::string WritePythonZip(const std::string& label, const std::vector<StoredEntry>& entries,
                           const PythonZipOptions& options) {
    const std::string path = ScratchPath(label + ".zip");
    std::string command = std::string("python3 ") + PYTHON_ZIP_WRITER + " '" + path + "'";
    if (options.stub) {
        command += " --stub";
    }
    // The default of -1 adds no flag.
    if (options.brokenCentral >= 0) {
        command += " --break-central " + std::to_string(options.brokenCentral);
    }
    for (const StoredEntry& entry : entries) {
        command += " " + Hex(entry.name) + ":" + std::to_string(entry.size);
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}
