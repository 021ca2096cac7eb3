// The target directory on POSIX systems: everything below the chosen directory is reached with
// openat and friends from descriptors, one component at a time, with O_NOFOLLOW.
#ifndef _WIN32

#include "extract/target_directory.h"

#include "extract/file_descriptor.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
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

// Gives the temporary file `from` the name `to` in the same directory, failing with EEXIST when
// anything stands at `to` by then.
bool RenameWithoutReplacing(int directory, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
#endif
    // A file system without the flag: a hard link, too, refuses an existing name.
    if (linkat(directory, from, directory, to, 0) != 0) {
        return false;
    }
    unlinkat(directory, from, 0);
    return true;
}

// Writes all `length` bytes, going on after interruptions.
bool WriteAll(int fd, const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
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

// Copies the whole of `from` to `to`, both at offset 0.
bool CopyFile(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (off_t at = 0;;) {
        const ssize_t got = pread(from, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0;
        }
        if (!WriteAll(to, buffer.data(), static_cast<size_t>(got))) {
            return false;
        }
        at += got;
    }
}

// How the target directory makes temporary files: names for the named ones, and what the
// system has shown it allows. Until it shows otherwise, staged new files are made without a
// name and linked from their descriptors.
struct TemporaryFiles {
    std::mt19937_64 random{std::random_device{}()};
    bool unnamed = true;
    bool linkFromDescriptor = true;
};

} // namespace

struct OutputFile::State {
    // inPlace: the existing file itself, where no temporary file could be made beside it.
    // stagedNew: a temporary file for a place where nothing stands. unnamedNew: the same without
    // a name until Commit links it to its place, so that nothing at all is left of an entry that
    // fails or a process that is killed.
    enum class Kind { none, created, replacement, inPlace, stagedNew, unnamedNew };
    Kind kind = Kind::none;
    UniqueFd file;
    // In place, the old file is truncated only once the entry's first bytes (or its end) arrive:
    // an entry that fails before its data, as for a wrong password, leaves it as it was.
    bool truncatePending = false;
    BorrowedFd directory; // the parent's, which the target directory keeps open
    std::string name;
    std::string temporaryName;
    mode_t finalMode = 0;
    std::optional<int64_t> modificationTime;
    uid_t owner = 0;
    gid_t group = 0;
    bool keepOwner = false;
    // The target directory's, for a staged new file.
    TemporaryFiles* temporaries = nullptr;

    void RemoveTemporary() { unlinkat(directory.Get(), temporaryName.c_str(), 0); }

    bool Truncate() {
        truncatePending = false;
        return ftruncate(file.Get(), 0) == 0;
    }
    bool TruncateIfPending() { return !truncatePending || Truncate(); }

    void ApplyModificationTime() {
        if (!modificationTime) {
            return;
        }
        // The access time is left as the writing set it.
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*modificationTime), 0}};
        static_cast<void>(futimens(file.Get(), times));
    }

    // A new file at the place; anything that stands there, even a dangling link or a pipe, makes
    // the exclusive creation fail at once, with EEXIST.
    bool CreateNew();
    // Takes the mode and owner for the file that replaces what stands at the place (`place`, seen
    // without following links). A regular file is opened for writing into `existing`, the
    // permission check that an overwrite in place would have made: the rename alone would
    // replace a file the user may not write. Anything but a regular file or a link is refused.
    bool TakeOverPlace(const struct stat& place, mode_t umask, UniqueFd& existing);
    // The temporary file beside the place, which Commit renames onto it.
    bool CreateTemporary(std::mt19937_64& random, Kind temporaryKind);
    // A temporary file for the place, where nothing may stand (looked at first unless told not
    // to): without a name where the system makes such files there, otherwise a named one beside
    // the place.
    bool StageNew(mode_t umask, bool lookFirst);
    // Gives the unnamed temporary file its place, never over anything that stands there by then
    // (failed, with EEXIST).
    enum class Linking { linked, failed, unavailable };
    Linking LinkUnnamed();
    // Where the system cannot link it: its bytes go to a named temporary file, which then takes
    // the place as one made so from the start, and the next files are named from the start.
    bool CopyToNamedTemporary();
    // The existing file itself, for a directory that takes no new file.
    bool WriteInPlace(UniqueFd existing);
};

bool OutputFile::State::CreateNew() {
    file.Reset(openat(directory.Get(), name.c_str(), kNewFileFlags, kNewFileMode));
    if (!file.IsOpen()) {
        return false;
    }
    kind = Kind::created;
    return true;
}

bool OutputFile::State::TakeOverPlace(const struct stat& place, mode_t umask, UniqueFd& existing) {
    if (S_ISLNK(place.st_mode)) {
        // The link itself is replaced, never its target: the new file gets a new file's mode.
        finalMode = kNewFileMode & ~umask;
        return true;
    }
    if (!S_ISREG(place.st_mode)) {
        errno = EEXIST;
        return false;
    }
    existing.Reset(openat(directory.Get(), name.c_str(), kProbeFlags));
    if (!existing.IsOpen()) {
        return false;
    }
    struct stat status;
    if (fstat(existing.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        existing.Reset();
        errno = EEXIST;
        return false;
    }
    finalMode = status.st_mode & 07777;
    owner = status.st_uid;
    group = status.st_gid;
    // Only the superuser can give a file away; for anyone else the old owner is the caller.
    keepOwner = geteuid() == 0;
    return true;
}

bool OutputFile::State::CreateTemporary(std::mt19937_64& random, Kind temporaryKind) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char temporary[32];
        std::snprintf(temporary, sizeof temporary, ".sequestor-%016llx",
                      static_cast<unsigned long long>(random()));
        file.Reset(openat(directory.Get(), temporary, kNewFileFlags, kTemporaryFileMode));
        if (file.IsOpen()) {
            temporaryName = temporary;
            kind = temporaryKind;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool OutputFile::State::StageNew(mode_t umask, bool lookFirst) {
    struct stat place;
    if (lookFirst && fstatat(directory.Get(), name.c_str(), &place, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    if (lookFirst && errno != ENOENT) {
        return false;
    }
    finalMode = kNewFileMode & ~umask;
#ifdef O_TMPFILE
    if (temporaries->unnamed) {
        // Readable too: where the link is refused at the end, its bytes are copied.
        file.Reset(
            openat(directory.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kTemporaryFileMode));
        if (file.IsOpen()) {
            kind = Kind::unnamedNew;
            return true;
        }
        // Any refusal falls back to a named temporary file, which meets a full disk or a
        // missing permission again and reports it as before. A kernel (EISDIR) or a file system
        // (EOPNOTSUPP) that knows no unnamed files is not asked again.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            temporaries->unnamed = false;
        }
    }
#else
    temporaries->unnamed = false;
#endif
    return CreateTemporary(temporaries->random, Kind::stagedNew);
}

OutputFile::State::Linking OutputFile::State::LinkUnnamed() {
    bool linked = false;
#ifdef AT_EMPTY_PATH
    // From the descriptor itself where the kernel allows it (a path through /proc costs a walk of
    // four names per file); a kernel that asks for a capability we lack refuses with ENOENT.
    if (temporaries->linkFromDescriptor) {
        linked = linkat(file.Get(), "", directory.Get(), name.c_str(), AT_EMPTY_PATH) == 0;
        if (!linked && errno == EEXIST) {
            return Linking::failed;
        }
        temporaries->linkFromDescriptor = linked;
    }
#endif
    if (!linked) {
        const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
        if (linkat(AT_FDCWD, self.c_str(), directory.Get(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            return errno == EEXIST ? Linking::failed : Linking::unavailable;
        }
    }
    // A late report of the file system comes after the file has its name: the name goes again,
    // as no unchecked file may stand under it.
    if (file.Close()) {
        return Linking::linked;
    }
    const int error = errno;
    unlinkat(directory.Get(), name.c_str(), 0);
    errno = error;
    return Linking::failed;
}

bool OutputFile::State::CopyToNamedTemporary() {
    temporaries->unnamed = false;
    const UniqueFd written = std::move(file);
    if (!CreateTemporary(temporaries->random, Kind::stagedNew)) {
        return false;
    }
    if (!CopyFile(written.Get(), file.Get())) {
        RemoveTemporary();
        return false;
    }
    return true;
}

bool OutputFile::State::WriteInPlace(UniqueFd existing) {
    if (!WriteBlocking(existing.Get())) {
        return false;
    }
    file = std::move(existing);
    truncatePending = true;
    kind = Kind::inPlace;
    return true;
}

OutputFile::OutputFile() : m_state(new State) {}

OutputFile::~OutputFile() {
    Fail();
}

bool OutputFile::Write(const void* data, size_t length) {
    if (!m_state->TruncateIfPending()) {
        return false;
    }
    return WriteAll(m_state->file.Get(), data, length);
}

void OutputFile::SetModificationTime(int64_t seconds) {
    m_state->modificationTime = seconds;
}

bool OutputFile::Commit() {
    State& s = *m_state;
    if (s.kind == State::Kind::created || s.kind == State::Kind::inPlace) {
        // Not flushed, as a file written in place never was: an fsync per file would cost more
        // than the whole write of a small one. The close still reports what a file system
        // reports late, such as a full disk on a network file system.
        const bool truncated = s.TruncateIfPending();
        s.ApplyModificationTime();
        s.kind = State::Kind::none;
        return s.file.Close() && truncated;
    }
    if (s.kind != State::Kind::replacement && s.kind != State::Kind::stagedNew &&
        s.kind != State::Kind::unnamedNew) {
        return false;
    }
    const bool replacing = s.kind == State::Kind::replacement;
    const bool unnamed = s.kind == State::Kind::unnamedNew;
    s.kind = State::Kind::none;
    // A replacement is on disk before the rename, so that a crash never leaves a damaged file in
    // the old one's place. A new file is not flushed, as one created at its place never was: an
    // fsync per file would cost more than the whole write of a small one, and a killed process
    // leaves at most the temporary file, not a part of the entry under its name. The mode and
    // owner are the old file's, as an overwrite in place kept them; where the file system cannot
    // take them the file keeps the stricter temporary mode and our ownership.
    bool ok = !replacing || fsync(s.file.Get()) == 0;
    const bool modeKept = fchmod(s.file.Get(), s.finalMode) == 0;
    const bool ownerKept = !s.keepOwner || fchown(s.file.Get(), s.owner, s.group) == 0;
    static_cast<void>(modeKept);
    static_cast<void>(ownerKept);
    s.ApplyModificationTime();
    if (unnamed) {
        const State::Linking linking = s.LinkUnnamed();
        if (linking != State::Linking::unavailable) {
            s.file.Reset();
            return linking == State::Linking::linked;
        }
        if (!s.CopyToNamedTemporary()) {
            s.kind = State::Kind::none;
            s.file.Reset();
            return false;
        }
        s.kind = State::Kind::none;
        static_cast<void>(fchmod(s.file.Get(), s.finalMode));
        s.ApplyModificationTime();
    }
    ok = s.file.Close() && ok;
    const int directory = s.directory.Get();
    ok = ok &&
         (replacing ? renameat(directory, s.temporaryName.c_str(), directory, s.name.c_str()) == 0
                    : RenameWithoutReplacing(directory, s.temporaryName.c_str(), s.name.c_str()));
    if (!ok) {
        s.RemoveTemporary();
    }
    return ok;
}

void OutputFile::Fail() {
    State& s = *m_state;
    if (s.kind == State::Kind::replacement || s.kind == State::Kind::stagedNew) {
        s.RemoveTemporary();
    }
    s.kind = State::Kind::none;
    s.file.Reset();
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
        if (fstat(s.file.Get(), &ours) == 0 &&
            fstatat(s.directory.Get(), s.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            ours.st_dev == there.st_dev && ours.st_ino == there.st_ino) {
            unlinkat(s.directory.Get(), s.name.c_str(), 0);
        }
    }
    Fail();
}

struct TargetDirectory::State {
    // One directory on the way to the last entry's place; its descriptor is kept for the first
    // levels and the deepest only.
    struct Level {
        std::string name;
        UniqueFd descriptor;
    };

    std::string rootPath;
    UniqueFd root;
    std::vector<Level> chain; // the directories leading to the last entry's place
    // The levels of the chain that the last MakeParents created, outermost first.
    std::vector<size_t> madeLevels;
    bool stageNewFiles = false;
    mode_t umask = 0;
    TemporaryFiles temporaries;

    void TruncateChain(size_t length) {
        chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(std::min(length, chain.size())),
                    chain.end());
    }

    // The directory holding the last of `components`, entering (and with `create` making) the
    // ones before it; none when that fails.
    BorrowedFd EnterParents(const std::vector<std::string_view>& components, bool create);
};

namespace {

// `made` tells whether the directory was created here.
UniqueFd EnterOne(BorrowedFd directory, std::string_view name, bool create, bool& made) {
    const std::string component(name);
    made = false;
    UniqueFd entered(openat(directory.Get(), component.c_str(), kDirectoryOpenFlags | O_NOFOLLOW));
    if (entered.IsOpen() || errno != ENOENT || !create) {
        return entered;
    }
    if (mkdirat(directory.Get(), component.c_str(), kNewDirectoryMode) != 0) {
        if (errno != EEXIST) {
            return entered;
        }
    } else {
        made = true;
    }
    return UniqueFd(openat(directory.Get(), component.c_str(), kDirectoryOpenFlags | O_NOFOLLOW));
}

} // namespace

BorrowedFd TargetDirectory::State::EnterParents(const std::vector<std::string_view>& components,
                                                bool create) {
    if (!root.IsOpen()) {
        if (!create || rootPath.empty() || !CreateChosenDirectory(rootPath)) {
            return BorrowedFd();
        }
        root.Reset(open(rootPath.c_str(), kDirectoryOpenFlags));
        if (!root.IsOpen()) {
            return BorrowedFd();
        }
    }
    const size_t wanted = components.empty() ? 0 : components.size() - 1;
    size_t common = 0;
    while (common < chain.size() && common < wanted && chain[common].name == components[common]) {
        ++common;
    }
    // Walk on from the deepest directory still open.
    size_t level = common;
    while (level > 0 && !chain[level - 1].descriptor.IsOpen()) {
        --level;
    }
    TruncateChain(level);
    BorrowedFd current(level == 0 ? root : chain[level - 1].descriptor);
    for (; level < wanted; ++level) {
        bool made = false;
        UniqueFd next = EnterOne(current, components[level], create, made);
        if (made) {
            madeLevels.push_back(level);
        }
        if (!next.IsOpen()) {
            return BorrowedFd();
        }
        if (level > 0 && level - 1 >= kKeptDirectoryLevels) {
            chain[level - 1].descriptor.Reset();
        }
        current = BorrowedFd(next);
        chain.push_back(Level{std::string(components[level]), std::move(next)});
    }
    return current;
}

TargetDirectory::TargetDirectory() : m_state(new State) {}

TargetDirectory::~TargetDirectory() = default;

TargetDirectory::Opening TargetDirectory::Open(const NativePath& path) {
    State& s = *m_state;
    s.TruncateChain(0);
    s.root.Reset();
    s.rootPath = path;
    s.umask = CurrentUmask();
    if (path.empty()) {
        return Opening::refused;
    }
    s.root.Reset(open(path.c_str(), kDirectoryOpenFlags));
    if (s.root.IsOpen()) {
        return Opening::opened;
    }
    return errno == ENOENT ? Opening::missing : Opening::refused;
}

PlaceKind TargetDirectory::Inspect(std::string_view entryPath) {
    const std::vector<std::string_view> components = ComponentsOf(entryPath);
    if (!m_state->root.IsOpen() || LongerThanTheSystemTakes(m_state->rootPath.size(), entryPath)) {
        return PlaceKind::missing;
    }
    if (components.empty()) {
        return PlaceKind::other;
    }
    const BorrowedFd directory = m_state->EnterParents(components, false);
    if (!directory.IsOpen()) {
        return PlaceKind::missing;
    }
    struct stat status;
    if (fstatat(directory.Get(), std::string(components.back()).c_str(), &status,
                AT_SYMLINK_NOFOLLOW) != 0) {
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
    m_state->madeLevels.clear();
    return m_state->EnterParents(ComponentsOf(entryPath), true).IsOpen();
}

void TargetDirectory::StageNewFiles() {
    m_state->stageNewFiles = true;
}

void TargetDirectory::RemoveEmptyMadeDirectories() {
    State& s = *m_state;
    while (!s.madeLevels.empty()) {
        const size_t level = s.madeLevels.back();
        s.madeLevels.pop_back();
        if (level >= s.chain.size()) {
            continue;
        }
        const BorrowedFd parent(level == 0 ? s.root : s.chain[level - 1].descriptor);
        // A directory that holds anything (or whose parent is no longer kept open) stays, and
        // so do the ones around it.
        if (!parent.IsOpen() ||
            unlinkat(parent.Get(), s.chain[level].name.c_str(), AT_REMOVEDIR) != 0) {
            s.madeLevels.clear();
            break;
        }
        s.TruncateChain(level);
    }
}

bool TargetDirectory::OpenOutput(std::string_view entryPath, bool replace, OutputFile& output) {
    return Open(entryPath, replace, true, output);
}

bool TargetDirectory::OpenOutputWithoutLooking(std::string_view entryPath, OutputFile& output) {
    return Open(entryPath, false, false, output);
}

bool TargetDirectory::StagesNewFiles() const {
    return m_state->stageNewFiles;
}

bool TargetDirectory::Open(std::string_view entryPath, bool replace, bool lookFirst,
                           OutputFile& output) {
    State& s = *m_state;
    output.Fail();
    const std::vector<std::string_view> components = ComponentsOf(entryPath);
    if (components.empty() || !s.root.IsOpen() ||
        LongerThanTheSystemTakes(s.rootPath.size(), entryPath)) {
        return false;
    }
    OutputFile::State& out = *output.m_state;
    out.directory = s.EnterParents(components, false);
    if (!out.directory.IsOpen()) {
        return false;
    }
    out.name.assign(components.back());
    // Without the user's word only a new file may be made.
    struct stat place;
    if (!replace ||
        fstatat(out.directory.Get(), out.name.c_str(), &place, AT_SYMLINK_NOFOLLOW) != 0) {
        if (replace && errno != ENOENT) {
            return false;
        }
        if (!s.stageNewFiles) {
            return out.CreateNew();
        }
        out.temporaries = &s.temporaries;
        return out.StageNew(s.umask, lookFirst);
    }
    UniqueFd existing;
    if (!out.TakeOverPlace(place, s.umask, existing)) {
        return false;
    }
    if (out.CreateTemporary(s.temporaries.random, OutputFile::State::Kind::replacement)) {
        return true;
    }
    // A directory the user may not write holding a file the user may write: the file is
    // overwritten in place, as the user agreed to. This gives up keeping the old file until the
    // entry is known good: once the entry's bytes start, a failure leaves it truncated or
    // part-written. Anything else that keeps the temporary file from being made fails.
    const int error = errno;
    if (existing.IsOpen() && (error == EACCES || error == EPERM) &&
        out.WriteInPlace(std::move(existing))) {
        return true;
    }
    errno = error;
    return false;
}

#endif
