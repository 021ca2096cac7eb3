/*
 * Reads the tree below a root into sorted text lines and lays such lines back out as directories,
 * files with content, symbolic links, fifos and socket files. ReadDiskState walks recursively
 * without following links, because it classifies each entry by its own status, and sorts the lines
 * so a comparison does not depend on walk order. CreateDiskState finds each line's name by the
 * earliest marker in it and makes missing parent directories first, so the lines may come in any
 * order. ReadWholeFile and WriteWholeFile move raw bytes in binary mode.
 */
#include "tests/extract/support/disk_state.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const std::string kLinkArrow = " -> ";

#ifdef _WIN32
// Windows file systems hold neither fifos nor socket files.
void MakeFifo(const fs::path& path) {
    throw std::runtime_error("no fifo on Windows: " + path.string());
}
void MakeSocket(const fs::path& path) {
    throw std::runtime_error("no socket file on Windows: " + path.string());
}
#else
void MakeFifo(const fs::path& path) {
    if (mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("cannot make a fifo at " + path.string());
}

// A socket file that stays after its descriptor is closed: nothing listens on it.
void MakeSocket(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    // The path must fit in sun_path together with its terminating null byte, so a path as long as
    // the buffer or longer throws.
    if (fd < 0 || name.size() >= sizeof address.sun_path)
        throw std::runtime_error("cannot make a socket at " + name);
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // The descriptor is closed before the bind result is checked, so it is closed on success and
    // on failure alike; the bound file stays on disk.
    close(fd);
    if (bound != 0)
        throw std::runtime_error("cannot bind a socket at " + name);
}
#endif

} // namespace

DiskState ReadDiskState(const fs::path& root) {
    DiskState state;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // Generic form uses "/" separators, so the lines read the same on every platform.
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status))
            state.push_back(relative + kLinkArrow + fs::read_symlink(entry.path()).string());
        else if (fs::is_directory(status))
            state.push_back(relative + "/");
        else if (fs::is_fifo(status))
            state.push_back(relative + "|fifo");
        else if (fs::is_socket(status))
            state.push_back(relative + "|socket");
        else
            state.push_back(relative + "=" + ReadWholeFile(entry.path()));
    }
    // Sorting makes the result depend only on what is on disk, so two states compare with one
    // equality check.
    std::sort(state.begin(), state.end());
    return state;
}

void CreateDiskState(const fs::path& root, const DiskState& state) {
    for (const std::string& line : state) {
        if (!line.empty() && line.back() == '/') {
            fs::create_directories(root / line);
            continue;
        }
        const size_t arrow = line.find(kLinkArrow);
        const size_t bar = line.find('|');
        const size_t equals = line.find('=');
        // A marker that is absent gives npos, which is never the minimum while another marker is
        // present; for "x=a|b" the "=" at 1 comes before the "|" at 3, so file x is written with
        // content "a|b".
        const size_t nameEnd = std::min({arrow, bar, equals});
        const fs::path path = root / line.substr(0, nameEnd);
        // Parents are made for every kind of entry, so a file line needs no directory line before
        // it.
        fs::create_directories(path.parent_path());
        if (nameEnd == arrow) {
            fs::create_symlink(line.substr(arrow + kLinkArrow.size()), path);
        } else if (nameEnd == bar && line.substr(bar + 1) == "fifo") {
            MakeFifo(path);
        } else if (nameEnd == bar && line.substr(bar + 1) == "socket") {
            MakeSocket(path);
        } else {
            const std::string content = line.substr(equals + 1);
            WriteWholeFile(path, content.data(), content.size());
        }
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
