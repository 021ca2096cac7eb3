// The target directory on Windows: the same rules by path, a component at a time, checking each
// with the link-aware status. Reparse points other than symbolic links are not looked at yet.
#ifdef _WIN32

#include "extract/target_directory.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::wstring WideFromUtf8(std::string_view text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

// The non-empty components of an entry path; both separators count here.
std::vector<std::wstring> ComponentsOf(std::string_view entryPath) {
    std::vector<std::wstring> components;
    size_t start = 0;
    while (start <= entryPath.size()) {
        size_t end = entryPath.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = entryPath.size();
        }
        if (end > start) {
            components.push_back(WideFromUtf8(entryPath.substr(start, end - start)));
        }
        start = end + 1;
    }
    return components;
}

bool IsPlainDirectory(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::is_directory(status) && !fs::is_symlink(status);
}

} // namespace

struct OutputFile::State {
    // inPlace: the existing file itself, where no temporary file could be made beside it.
    // stagedNew: a temporary file for a place where nothing stands.
    enum class Kind { none, created, replacement, inPlace, stagedNew };
    Kind kind = Kind::none;
    int fd = -1;
    // In place, the old file is truncated only once the entry's data (or its end) arrives.
    bool truncatePending = false;
    fs::path path;
    fs::path temporaryPath;
    std::optional<int64_t> modificationTime;

    void Close() {
        if (fd >= 0) {
            _close(fd);
        }
        fd = -1;
    }
    void RemoveTemporary() {
        std::error_code ignored;
        fs::remove(temporaryPath, ignored);
    }
    bool TruncateIfPending() {
        if (!truncatePending) {
            return true;
        }
        truncatePending = false;
        return _chsize_s(fd, 0) == 0;
    }
    bool HasTemporary() const { return kind == Kind::replacement || kind == Kind::stagedNew; }
    // A temporary file in `parent`, for the place `path`.
    bool CreateTemporary(const fs::path& parent, std::mt19937_64& random) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            wchar_t name[32];
            swprintf(name, 32, L".sequestor-%016llx", static_cast<unsigned long long>(random()));
            temporaryPath = parent / name;
            fd = _wopen(temporaryPath.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                        _S_IREAD | _S_IWRITE);
            if (fd < 0 && errno != EEXIST) {
                break;
            }
        }
        return fd >= 0;
    }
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
        const unsigned piece = static_cast<unsigned>(std::min<size_t>(length, 1u << 30));
        const int written = _write(m_state->fd, bytes, piece);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

void OutputFile::SetModificationTime(int64_t seconds) {
    m_state->modificationTime = seconds;
}

bool OutputFile::Commit() {
    State& s = *m_state;
    const State::Kind kind = s.kind;
    s.kind = State::Kind::none;
    if (kind == State::Kind::none) {
        return false;
    }
    bool ok = s.TruncateIfPending() && _commit(s.fd) == 0;
    if (s.modificationTime) {
        // 100-nanosecond intervals since 1601, the Unix epoch being 11644473600 seconds later.
        const uint64_t intervals =
            static_cast<uint64_t>(*s.modificationTime + 11644473600LL) * 10000000ULL;
        const FILETIME written{static_cast<DWORD>(intervals), static_cast<DWORD>(intervals >> 32)};
        static_cast<void>(SetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(s.fd)), nullptr,
                                      nullptr, &written));
    }
    ok = _close(s.fd) == 0 && ok;
    s.fd = -1;
    if (kind != State::Kind::replacement && kind != State::Kind::stagedNew) {
        return ok;
    }
    // A staged new file never replaces what appeared at its place meanwhile.
    const DWORD replacing = kind == State::Kind::replacement ? MOVEFILE_REPLACE_EXISTING : 0;
    ok = ok && MoveFileExW(s.temporaryPath.c_str(), s.path.c_str(),
                           replacing | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) {
        s.RemoveTemporary();
    }
    return ok;
}

void OutputFile::Fail() {
    State& s = *m_state;
    s.Close();
    if (s.HasTemporary()) {
        s.RemoveTemporary();
    }
    s.kind = State::Kind::none;
}

void OutputFile::Discard() {
    State& s = *m_state;
    if (s.kind == State::Kind::inPlace && !s.truncatePending) {
        // The old content is gone already; none of the entry's may stay.
        static_cast<void>(_chsize_s(s.fd, 0));
    }
    const bool created = s.kind == State::Kind::created;
    Fail();
    if (created) {
        std::error_code ignored;
        fs::remove(s.path, ignored);
    }
}

struct TargetDirectory::State {
    fs::path root;
    bool rootExists = false;
    bool stageNewFiles = false;
    // The directories that the last MakeParents created, outermost first.
    std::vector<fs::path> made;
    std::mt19937_64 random{std::random_device{}()};

    // The directory holding the last component, checked (and with `create` made) on the way.
    bool EnterParents(const std::vector<std::wstring>& components, bool create, fs::path& parent) {
        if (!rootExists) {
            if (!create || root.empty()) {
                return false;
            }
            std::error_code error;
            fs::create_directories(root, error);
            if (!fs::is_directory(root, error)) {
                return false;
            }
            rootExists = true;
        }
        parent = root;
        for (size_t i = 0; i + 1 < components.size(); ++i) {
            parent /= components[i];
            std::error_code error;
            const fs::file_status status = fs::symlink_status(parent, error);
            if (fs::exists(status)) {
                if (!IsPlainDirectory(parent)) {
                    return false;
                }
                continue;
            }
            if (!create || !fs::create_directory(parent, error) || error) {
                return false;
            }
            made.push_back(parent);
        }
        return true;
    }
};

TargetDirectory::TargetDirectory() : m_state(new State) {}

TargetDirectory::~TargetDirectory() = default;

TargetDirectory::Opening TargetDirectory::Open(const NativePath& path) {
    State& s = *m_state;
    s.root = path;
    s.rootExists = false;
    if (path.empty()) {
        return Opening::refused;
    }
    std::error_code error;
    if (fs::is_directory(s.root, error)) {
        s.rootExists = true;
        return Opening::opened;
    }
    return fs::exists(s.root, error) ? Opening::refused : Opening::missing;
}

PlaceKind TargetDirectory::Inspect(std::string_view entryPath) {
    const std::vector<std::wstring> components = ComponentsOf(entryPath);
    if (!m_state->rootExists) {
        return PlaceKind::missing;
    }
    if (components.empty()) {
        return PlaceKind::other;
    }
    fs::path parent;
    if (!m_state->EnterParents(components, false, parent)) {
        return PlaceKind::missing;
    }
    std::error_code error;
    const fs::file_status status = fs::symlink_status(parent / components.back(), error);
    if (error || !fs::exists(status)) {
        return PlaceKind::missing;
    }
    if (fs::is_symlink(status)) {
        return PlaceKind::link;
    }
    return fs::is_regular_file(status) ? PlaceKind::file : PlaceKind::other;
}

bool TargetDirectory::MakeParents(std::string_view entryPath) {
    fs::path parent;
    m_state->made.clear();
    return m_state->EnterParents(ComponentsOf(entryPath), true, parent);
}

void TargetDirectory::StageNewFiles() {
    m_state->stageNewFiles = true;
}

void TargetDirectory::RemoveEmptyMadeDirectories() {
    std::vector<fs::path>& made = m_state->made;
    // RemoveDirectoryW refuses a directory that holds anything; the ones around it stay then.
    while (!made.empty() && RemoveDirectoryW(made.back().c_str()) != 0) {
        made.pop_back();
    }
    made.clear();
}

bool TargetDirectory::OpenOutput(std::string_view entryPath, bool replace, OutputFile& output) {
    output.Fail();
    const std::vector<std::wstring> components = ComponentsOf(entryPath);
    fs::path parent;
    if (components.empty() || !m_state->EnterParents(components, false, parent)) {
        return false;
    }
    OutputFile::State& out = *output.m_state;
    out.path = parent / components.back();
    std::error_code error;
    const fs::file_status status = fs::symlink_status(out.path, error);
    if (!fs::exists(status)) {
        if (m_state->stageNewFiles) {
            if (!out.CreateTemporary(parent, m_state->random)) {
                return false;
            }
            out.kind = OutputFile::State::Kind::stagedNew;
            return true;
        }
        out.fd = _wopen(out.path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                        _S_IREAD | _S_IWRITE);
        if (out.fd < 0) {
            return false;
        }
        out.kind = OutputFile::State::Kind::created;
        return true;
    }
    if (!replace) {
        return false;
    }
    // The existing regular file, open for writing: the fallback when no temporary file can be made.
    int existing = -1;
    if (fs::is_regular_file(status)) {
        existing = _wopen(out.path.c_str(), _O_WRONLY | _O_BINARY);
        if (existing < 0) {
            return false;
        }
    } else if (!fs::is_symlink(status)) {
        return false;
    }
    if (!out.CreateTemporary(parent, m_state->random) && existing >= 0 && errno == EACCES) {
        // A directory the user may not write holding a file the user may write: overwritten in
        // place, as the user agreed to, giving up keeping the old file until the entry is good.
        out.fd = existing;
        out.truncatePending = true;
        out.kind = OutputFile::State::Kind::inPlace;
        return true;
    }
    if (existing >= 0) {
        _close(existing);
    }
    if (out.fd < 0) {
        return false;
    }
    out.kind = OutputFile::State::Kind::replacement;
    return true;
}

#endif
