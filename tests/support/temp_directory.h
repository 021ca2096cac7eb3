// A fresh directory for one test under the system's temporary directory, on every platform: the
// stem, then a random part; a name that exists already is never taken over.
#ifndef ORVANE_TESTS_SUPPORT_TEMP_DIRECTORY_H
#define ORVANE_TESTS_SUPPORT_TEMP_DIRECTORY_H

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// An empty path when no directory could be made.
inline std::filesystem::path MakeTempDirectory(const std::string& stem) {
    static std::mt19937_64 random{std::random_device{}()};
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = base / (stem + "-" + std::to_string(random()));
        // Creation fails, rather than reporting false, only when the name cannot be made at all.
        if (std::filesystem::create_directory(path, error))
            return path;
        if (error)
            return {};
    }
    return {};
}

#endif
