// A fresh directory for one test, removed with everything in it at the end.
#ifndef ORVANE_TESTS_EXTRACT_SUPPORT_TEMP_DIR_H
#define ORVANE_TESTS_EXTRACT_SUPPORT_TEMP_DIR_H

#include "tests/support/temp_directory.h"

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir() : m_path(MakeTempDirectory("sequestor-extract")) {}
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const {
        return (m_path / relative).u8string();
    }

private:
    std::filesystem::path m_path;
};

#endif
