#include "support/disk_state.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

DiskState ReadDiskState(const fs::path& root) {
    DiskState state;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        if (entry.is_directory())
            state.push_back(relative + "/");
        else
            state.push_back(relative + "=" + ReadWholeFile(entry.path()));
    }
    std::sort(state.begin(), state.end());
    return state;
}

void CreateDiskState(const fs::path& root, const DiskState& state) {
    for (const std::string& line : state) {
        if (!line.empty() && line.back() == '/') {
            fs::create_directories(root / line);
            continue;
        }
        const size_t equals = line.find('=');
        const fs::path file = root / line.substr(0, equals);
        fs::create_directories(file.parent_path());
        const std::string content = line.substr(equals + 1);
        WriteWholeFile(file, content.data(), content.size());
    }
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}
