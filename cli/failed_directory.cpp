#include "cli/failed_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

bool IsDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

size_t FailedDirectoryLength(const std::string& path, size_t chosenLength) {
    chosenLength = std::min(chosenLength, path.size());
    // The chosen directory's path, one prefix at a time: it is short, as the user typed it.
    for (size_t end = path.find('/', 1); end < chosenLength; end = path.find('/', end + 1)) {
        if (path[end - 1] != '/' && !IsDirectory(path.substr(0, end)))
            return end;
    }
    if (!IsDirectory(path.substr(0, chosenLength)))
        return chosenLength;
    // Below it, one component at a time from the directory above, never through a link.
    int directory = open(path.substr(0, chosenLength).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return chosenLength;
    size_t start = chosenLength + 1;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            const std::string component = path.substr(start, end - start);
            struct stat status;
            const int next =
                fstatat(directory, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(status.st_mode)
                    ? openat(directory, component.c_str(),
                             O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                    : -1;
            close(directory);
            if (next < 0)
                return end;
            directory = next;
        }
        start = end + 1;
    }
    close(directory);
    return path.size();
}
