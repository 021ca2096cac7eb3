// The target directory on POSIX systems: everything below the chosen directory is reached with
// openat and friends from descriptors, one component at a time, with O_NOFOLLOW.
#ifndef _WIN32

#include "extract/target_directory.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

#ifdef O_PATH
// A directory only searched through needs no read permission.
constexpr int kDirectoryOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
// O_NOCTTY and O_NONBLOCK: whatever is swapped in at the last moment, an open never makes a
// terminal ours or waits for a pipe's reader.
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
constexpr int kProbeFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kNewDirectoryMode = 0777;
// Not readable by others while it holds a half-written entry.
constexpr mode_t kTemporaryFileMode = 0600;
// Directories deeper than this along the current path are not kept open (a crafted name can be
// 32,767 levels deep); only the deepest one is, and a change of path walks again from the
// deepest kept ancestor.
constexpr size_t kKeptDirectoryLevels = 64;

void CloseDescriptor(int& fd) {
    if (fd >= 0) {
        close(fd);
    }
    fd = -1;
}

// Writes to the descriptor wait as writes normally do; it was opened not to wait for a reader.
bool WriteBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// A path the system would refuse as a whole keeps being refused when it is walked one component
// at a time: an entry nested deeper than that is not written, as before, rather than leaving a
// directory chain that few tools can name or remove. errno then says why, as the system would.
bool LongerThanTheSystemTakes(size_t rootLength, std::string_view entryPart) {
    if (rootLength + 1 + entryPart.size() < PATH_MAX) {
        return false;
    }
    errno = ENAMETOOLONG;
    return true;
}

// The non-empty components of an entry path.
std::vector<std::string_view> ComponentsOf(std::string_view entryPath) {
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start <= entryPath.size()) {
        const size_t end = std::min(entryPath.find('/', start), entryPath.size());
        if (end > start) {
            components.push_back(entryPath.substr(start, end - start));
        }
        start = end + 1;
    }
    return components;
}

// The process's file creation mask, read without changing it where the system tells it.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) {
            return static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// mkdir -p along the path the user chose: its links are followed, since the user named them.
bool CreateChosenDirectory(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string prefix = path.substr(0, at);
        if (mkdir(prefix.c_str(), kNewDirectoryMode) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return mkdir(path.c_str(), kNewDirectoryMode) == 0 || errno == EEXIST;
}

} // namespace

struct OutputFile::State {
    // inPlace: the existing file itself, where no temporary file could be made beside it.
    enum class Kind { none, created, replacement, inPlace };
    Kind kind = Kind::none;
    int fd = -1;
    // In place, the old file is truncated only once the entry's first bytes (or its end) arrive:
    // an entry that fails before its data, as for a wrong password, leaves it as it was.
    bool truncatePending = false;
    int directory = -1; // the parent's descriptor, owned by the target directory
    std::string name;
    std::string temporaryName;
    mode_t finalMode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    bool keepOwner = false;

    void RemoveTemporary() { unlinkat(directory, temporaryName.c_str(), 0); }

    bool Truncate() {
        truncatePending = false;
        return ftruncate(fd, 0) == 0;
    }
    bool TruncateIfPending() { return !truncatePending || Truncate(); }
};

OutputFile::OutputFile() : m_state(new State) {}

OutputFile::~OutputFile() {
    Fail();
}

bool OutputFile::Write(const void* data, size_t length) {
    if (!m_state->TruncateIfPending()) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const ssize_t written = write(m_state->fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool OutputFile::Commit() {
    State& s = *m_state;
    if (s.kind == State::Kind::created || s.kind == State::Kind::inPlace) {
        // Not flushed, as a file written in place never was: an fsync per file would cost more
        // than the whole write of a small one. The close still reports what a file system
        // reports late, such as a full disk on a network file system.
        const bool truncated = s.TruncateIfPending();
        s.kind = State::Kind::none;
        const int result = close(s.fd);
        s.fd = -1;
        return truncated && result == 0;
    }
    if (s.kind != State::Kind::replacement) {
        return false;
    }
    s.kind = State::Kind::none;
    // On disk before the rename, so that a crash never leaves a damaged file in the old one's
    // place. The mode and owner are the old file's, as an overwrite in place kept them; where the
    // file system cannot take them the file keeps the stricter temporary mode and our ownership.
    bool ok = fsync(s.fd) == 0;
    const bool modeKept = fchmod(s.fd, s.finalMode) == 0;
    const bool ownerKept = !s.keepOwner || fchown(s.fd, s.owner, s.group) == 0;
    static_cast<void>(modeKept);
    static_cast<void>(ownerKept);
    ok = close(s.fd) == 0 && ok;
    s.fd = -1;
    ok = ok && renameat(s.directory, s.temporaryName.c_str(), s.directory, s.name.c_str()) == 0;
    if (!ok) {
        s.RemoveTemporary();
    }
    return ok;
}

void OutputFile::Fail() {
    State& s = *m_state;
    if (s.kind == State::Kind::replacement) {
        s.RemoveTemporary();
    }
    s.kind = State::Kind::none;
    CloseDescriptor(s.fd);
}

void OutputFile::Discard() {
    State& s = *m_state;
    if (s.kind == State::Kind::inPlace && !s.truncatePending) {
        // The old content is gone already; none of the entry's may stay.
        static_cast<void>(s.Truncate());
    }
    if (s.kind == State::Kind::created) {
        // Removed only while the name still leads to the file made here, never to one put in its
        // place meanwhile.
        struct stat ours;
        struct stat there;
        if (fstat(s.fd, &ours) == 0 &&
            fstatat(s.directory, s.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            ours.st_dev == there.st_dev && ours.st_ino == there.st_ino) {
            unlinkat(s.directory, s.name.c_str(), 0);
        }
    }
    Fail();
}

struct TargetDirectory::State {
    std::string rootPath;
    int root = -1;
    // The directories leading to the last entry's place: their names and, for the first levels
    // and the deepest, their descriptors (-1 where not kept).
    std::vector<std::string> chainNames;
    std::vector<int> chainDescriptors;
    mode_t umask = 0;
    std::mt19937_64 random{std::random_device{}()};

    ~State() {
        TruncateChain(0);
        CloseDescriptor(root);
    }

    void TruncateChain(size_t length) {
        while (chainNames.size() > length) {
            CloseDescriptor(chainDescriptors.back());
            chainDescriptors.pop_back();
            chainNames.pop_back();
        }
    }

    // The descriptor of the directory holding the last of `components`, entering (and with
    // `create` making) the ones before it; -1 when that fails.
    int EnterParents(const std::vector<std::string_view>& components, bool create);
    int EnterOne(int directory, std::string_view name, bool create);
};

int TargetDirectory::State::EnterOne(int directory, std::string_view name, bool create) {
    const std::string component(name);
    int fd = openat(directory, component.c_str(), kDirectoryOpenFlags | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT || !create) {
        return fd;
    }
    if (mkdirat(directory, component.c_str(), kNewDirectoryMode) != 0 && errno != EEXIST) {
        return -1;
    }
    return openat(directory, component.c_str(), kDirectoryOpenFlags | O_NOFOLLOW);
}

int TargetDirectory::State::EnterParents(const std::vector<std::string_view>& components,
                                         bool create) {
    if (root < 0) {
        if (!create || rootPath.empty() || !CreateChosenDirectory(rootPath)) {
            return -1;
        }
        root = open(rootPath.c_str(), kDirectoryOpenFlags);
        if (root < 0) {
            return -1;
        }
    }
    const size_t wanted = components.empty() ? 0 : components.size() - 1;
    size_t common = 0;
    while (common < chainNames.size() && common < wanted &&
           chainNames[common] == components[common]) {
        ++common;
    }
    TruncateChain(common);
    // Walk on from the deepest directory still open.
    size_t level = common;
    while (level > 0 && chainDescriptors[level - 1] < 0) {
        --level;
    }
    TruncateChain(level);
    int current = level == 0 ? root : chainDescriptors[level - 1];
    for (; level < wanted; ++level) {
        const int next = EnterOne(current, components[level], create);
        if (next < 0) {
            return -1;
        }
        if (level > 0 && level - 1 >= kKeptDirectoryLevels) {
            CloseDescriptor(chainDescriptors[level - 1]);
        }
        chainNames.emplace_back(components[level]);
        chainDescriptors.push_back(next);
        current = next;
    }
    return current;
}

TargetDirectory::TargetDirectory() : m_state(new State) {}

TargetDirectory::~TargetDirectory() = default;

TargetDirectory::Opening TargetDirectory::Open(const NativePath& path) {
    State& s = *m_state;
    s.TruncateChain(0);
    CloseDescriptor(s.root);
    s.rootPath = path;
    s.umask = CurrentUmask();
    if (path.empty()) {
        return Opening::refused;
    }
    s.root = open(path.c_str(), kDirectoryOpenFlags);
    if (s.root >= 0) {
        return Opening::opened;
    }
    return errno == ENOENT ? Opening::missing : Opening::refused;
}

PlaceKind TargetDirectory::Inspect(std::string_view entryPath) {
    const std::vector<std::string_view> components = ComponentsOf(entryPath);
    if (m_state->root < 0 || LongerThanTheSystemTakes(m_state->rootPath.size(), entryPath)) {
        return PlaceKind::missing;
    }
    if (components.empty()) {
        return PlaceKind::other;
    }
    const int directory = m_state->EnterParents(components, false);
    if (directory < 0) {
        return PlaceKind::missing;
    }
    struct stat status;
    if (fstatat(directory, std::string(components.back()).c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
        0) {
        return PlaceKind::missing;
    }
    if (S_ISREG(status.st_mode)) {
        return PlaceKind::file;
    }
    return S_ISLNK(status.st_mode) ? PlaceKind::link : PlaceKind::other;
}

bool TargetDirectory::MakeParents(std::string_view entryPath) {
    const size_t lastSeparator = entryPath.rfind('/');
    if (lastSeparator != std::string_view::npos &&
        LongerThanTheSystemTakes(m_state->rootPath.size(), entryPath.substr(0, lastSeparator))) {
        return false;
    }
    return m_state->EnterParents(ComponentsOf(entryPath), true) >= 0;
}

bool TargetDirectory::OpenOutput(std::string_view entryPath, bool replace, OutputFile& output) {
    State& s = *m_state;
    output.Fail();
    const std::vector<std::string_view> components = ComponentsOf(entryPath);
    if (components.empty() || s.root < 0 ||
        LongerThanTheSystemTakes(s.rootPath.size(), entryPath)) {
        return false;
    }
    const int directory = s.EnterParents(components, false);
    if (directory < 0) {
        return false;
    }
    OutputFile::State& out = *output.m_state;
    out.directory = directory;
    out.name.assign(components.back());
    // Without the user's word only a new file may be made: whatever stands at the place, even a
    // dangling link or a pipe, makes the exclusive creation fail at once, with EEXIST.
    struct stat status;
    if (!replace || fstatat(directory, out.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (replace && errno != ENOENT) {
            return false;
        }
        out.fd = openat(directory, out.name.c_str(), kNewFileFlags, kNewFileMode);
        if (out.fd < 0) {
            return false;
        }
        out.kind = OutputFile::State::Kind::created;
        return true;
    }
    // The existing regular file, open for writing: the fallback when no temporary file can be made.
    int existing = -1;
    if (S_ISREG(status.st_mode)) {
        // Opening it for writing (without truncating) is the permission check an overwrite in
        // place would have made; the rename alone would replace a file the user may not write.
        existing = openat(directory, out.name.c_str(), kProbeFlags);
        if (existing < 0) {
            return false;
        }
        if (fstat(existing, &status) != 0 || !S_ISREG(status.st_mode)) {
            CloseDescriptor(existing);
            errno = EEXIST;
            return false;
        }
        out.finalMode = status.st_mode & 07777;
        out.owner = status.st_uid;
        out.group = status.st_gid;
        // Only the superuser can give a file away; for anyone else the old owner is the caller.
        out.keepOwner = geteuid() == 0;
    } else if (S_ISLNK(status.st_mode)) {
        // The link itself is replaced, never its target: the new file gets a new file's mode.
        out.finalMode = kNewFileMode & ~s.umask;
    } else {
        errno = EEXIST;
        return false;
    }
    for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".sequestor-%016llx",
                      static_cast<unsigned long long>(s.random()));
        out.fd = openat(directory, name, kNewFileFlags, kTemporaryFileMode);
        if (out.fd >= 0) {
            out.temporaryName = name;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (out.fd < 0) {
        // A directory the user may not write holding a file the user may write: the file is
        // overwritten in place, as the user agreed to. This gives up keeping the old file until
        // the entry is known good: once the entry's bytes start, a failure leaves it truncated
        // or part-written. Anything else that keeps the temporary file from being made fails.
        const int error = errno;
        if (existing >= 0 && (error == EACCES || error == EPERM) && WriteBlocking(existing)) {
            out.fd = existing;
            out.truncatePending = true;
            out.kind = OutputFile::State::Kind::inPlace;
            return true;
        }
        CloseDescriptor(existing);
        errno = error;
        return false;
    }
    CloseDescriptor(existing);
    out.kind = OutputFile::State::Kind::replacement;
    return true;
}

#endif
