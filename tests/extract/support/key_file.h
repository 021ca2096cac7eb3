// Points the password provider at a key file of the test's choosing for the test's lifetime.
#ifndef ORVANE_TESTS_EXTRACT_SUPPORT_KEY_FILE_H
#define ORVANE_TESTS_EXTRACT_SUPPORT_KEY_FILE_H

#include "tests/extract/support/disk_state.h"
#include "tests/support/environment.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

class KeyFile {
public:
    // Without bytes the setting names a file that does not exist.
    KeyFile(const std::filesystem::path& path, const std::optional<std::vector<uint8_t>>& bytes) {
        if (bytes)
            WriteWholeFile(path, bytes->data(), bytes->size());
        SetEnvironment("SEQUESTOR_PASSWORD_FILE", path);
    }
    ~KeyFile() { UnsetEnvironment("SEQUESTOR_PASSWORD_FILE"); }
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;
};

#endif
