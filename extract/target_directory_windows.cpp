// The target directory on Windows: everything below the chosen directory is reached with
// NtCreateFile relative to an open directory handle, one component at a time, opening a reparse
// point (a junction or a symbolic link) itself instead of following it, and judging what was
// opened by its attributes on the handle. No path below the chosen directory is ever parsed by
// the Win32 layer, so no device name, stream or trailing dot is given its Win32 meaning; names
// that Windows cannot hold are refused before any call.
#ifdef _WIN32

#include "extract/target_directory.h"
#include "extract/windows_file_calls.h"

#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <random>
#include <vector>

namespace {

LONG OpenRelative(HANDLE directory, std::wstring_view name, ACCESS_MASK access, ULONG disposition,
                  ULONG options, HANDLE* opened) {
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, directory, nullptr);
    IO_STATUS_BLOCK status;
    const NTSTATUS result = NtCreateFile(
        opened, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
        options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    // A failed call may leave a null handle behind; everything here tests for the invalid one.
    if (result != STATUS_SUCCESS) {
        *opened = INVALID_HANDLE_VALUE;
    }
    return result;
}

bool AttributesOf(HANDLE file, DWORD* attributes) {
    FILE_ATTRIBUTE_TAG_INFO info;
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) {
        return false;
    }
    *attributes = info.FileAttributes;
    return true;
}

constexpr ACCESS_MASK kDirectoryAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// DELETE: a file made here is removed, or renamed into place, through its own handle.
constexpr ACCESS_MASK kNewFileAccess = FILE_GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE;

// Why a call failed, in the terms the failure reports use.
int ErrnoOf(LONG status) {
    switch (status) {
    case STATUS_OBJECT_NAME_NOT_FOUND:
    case STATUS_OBJECT_PATH_NOT_FOUND:
        return ENOENT;
    case STATUS_OBJECT_NAME_COLLISION:
        return EEXIST;
    case STATUS_ACCESS_DENIED:
    case STATUS_SHARING_VIOLATION:
    case STATUS_CANNOT_DELETE:
        return EACCES;
    case STATUS_NOT_A_DIRECTORY:
        return ENOTDIR;
    case STATUS_FILE_IS_A_DIRECTORY:
        return EISDIR;
    case STATUS_DISK_FULL:
        return ENOSPC;
    case STATUS_OBJECT_NAME_INVALID:
        return EINVAL;
    default:
        return EIO;
    }
}

int ErrnoOfLastError() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    default:
        return EIO;
    }
}

void CloseOpenHandle(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    handle = INVALID_HANDLE_VALUE;
}

// Removes the file or empty directory behind an open handle (opened with DELETE) once the handle
// is closed: the very one, whatever its name leads to by then. False when it cannot be removed,
// as a directory that holds anything.
bool DeleteThroughHandle(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool TruncateThroughHandle(HANDLE file) {
    FILE_END_OF_FILE_INFO end{};
    LARGE_INTEGER start{};
    return SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) &&
           SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
}

bool IsDeviceBase(std::wstring_view base) {
    static const wchar_t* const kDevices[] = {L"CON", L"PRN",    L"AUX",
                                              L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices) {
        if (base.size() == std::wcslen(device) &&
            std::equal(base.begin(), base.end(), device,
                       [](wchar_t a, wchar_t b) { return std::towupper(a) == b; })) {
            return true;
        }
    }
    // COM0-COM9 and LPT0-LPT9, and with the superscript digits one to three.
    if (base.size() != 4) {
        return false;
    }
    const std::wstring prefix{static_cast<wchar_t>(std::towupper(base[0])),
                              static_cast<wchar_t>(std::towupper(base[1])),
                              static_cast<wchar_t>(std::towupper(base[2]))};
    const wchar_t digit = base[3];
    return (prefix == L"COM" || prefix == L"LPT") &&
           ((digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' ||
            digit == L'\u00b3');
}

// A name that Windows can hold as one file or directory: no device name (with or without an
// extension, as in "aux.txt"), no character that Win32 paths reserve (a ':' would name a stream),
// no control character, no trailing dot or space (the Win32 layer would drop them and name
// another file).
bool WindowsCanHold(std::wstring_view name) {
    if (name.empty() || name.back() == L'.' || name.back() == L' ') {
        return false;
    }
    for (wchar_t c : name) {
        if (c < 0x20 || std::wcschr(L"<>:\"/\\|?*", c) != nullptr) {
            return false;
        }
    }
    std::wstring_view base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') {
        base.remove_suffix(1);
    }
    return !IsDeviceBase(base);
}

// STATUS_OBJECT_NAME_COLLISION when anything stands at `name` in the directory, even a link or a
// directory; STATUS_OBJECT_NAME_NOT_FOUND when nothing does.
LONG PlaceStatus(HANDLE directory, const std::wstring& name) {
    HANDLE opened = INVALID_HANDLE_VALUE;
    const LONG status = g_windowsFileCalls.openRelative(directory, name, FILE_READ_ATTRIBUTES,
                                                        FILE_OPEN, 0, &opened);
    if (status != STATUS_SUCCESS) {
        return status;
    }
    CloseOpenHandle(opened);
    return STATUS_OBJECT_NAME_COLLISION;
}

constexpr size_t kAllHeld = static_cast<size_t>(-1);

// The non-empty components of an entry path in wide characters; both separators count. A "."
// folder component is the directory itself, as in a path. Returns the index of the first
// component that is no valid UTF-8 or that Windows cannot hold, or kAllHeld.
size_t ComponentsOf(std::string_view entryPath, std::vector<std::wstring>& components) {
    components.clear();
    size_t firstBad = kAllHeld;
    size_t start = 0;
    while (start <= entryPath.size()) {
        const size_t end = std::min(entryPath.find_first_of("/\\", start), entryPath.size());
        const std::string_view part = entryPath.substr(start, end - start);
        start = end + 1;
        if (part.empty() || (part == "." && end < entryPath.size())) {
            continue;
        }
        const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, part.data(),
                                               static_cast<int>(part.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
        if (length > 0) {
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, part.data(),
                                static_cast<int>(part.size()), wide.data(), length);
        }
        if (firstBad == kAllHeld && (length <= 0 || !WindowsCanHold(wide))) {
            firstBad = components.size();
        }
        components.push_back(std::move(wide));
    }
    // A name that ends in a separator names no file: the entry's own name fails, never the
    // folder or file before the separator.
    if (firstBad == kAllHeld && !entryPath.empty() &&
        (entryPath.back() == '/' || entryPath.back() == '\\')) {
        firstBad = components.empty() ? 0 : components.size() - 1;
    }
    if (firstBad != kAllHeld) {
        errno = EINVAL;
    }
    return firstBad;
}

// The whole target path must stay within what a Win32 program can name (MAX_PATH), as it would
// be refused if it were opened by path: an entry nested deeper is not written, rather than leaving
// files that few tools can open or remove.
bool LongerThanTheSystemTakes(size_t rootLength, const std::vector<std::wstring>& components,
                              size_t count) {
    size_t length = rootLength;
    for (size_t i = 0; i < count; ++i) {
        length += 1 + components[i].size();
    }
    if (length < MAX_PATH) {
        return false;
    }
    errno = ENAMETOOLONG;
    return true;
}

} // namespace

WindowsFileCalls g_windowsFileCalls = {OpenRelative, AttributesOf};
const WindowsFileCalls kRealWindowsFileCalls = {OpenRelative, AttributesOf};

struct OutputFile::State {
    // inPlace: the existing file itself, where no temporary file could be made beside it.
    // stagedNew: a temporary file for a place where nothing stands.
    enum class Kind { none, created, replacement, inPlace, stagedNew };
    Kind kind = Kind::none;
    HANDLE file = INVALID_HANDLE_VALUE;
    // In place, the old file is truncated only once the entry's data (or its end) arrives.
    bool truncatePending = false;
    HANDLE directory = INVALID_HANDLE_VALUE; // the parent, owned by the target directory
    std::wstring name;
    std::optional<int64_t> modificationTime;

    bool TruncateIfPending() {
        if (!truncatePending) {
            return true;
        }
        truncatePending = false;
        return TruncateThroughHandle(file);
    }
    bool HasTemporary() const { return kind == Kind::replacement || kind == Kind::stagedNew; }

    void ApplyModificationTime() {
        if (!modificationTime) {
            return;
        }
        // 100-nanosecond intervals since 1601, the Unix epoch being 11644473600 seconds later.
        const uint64_t intervals =
            static_cast<uint64_t>(*modificationTime + 11644473600LL) * 10000000ULL;
        const FILETIME written{static_cast<DWORD>(intervals), static_cast<DWORD>(intervals >> 32)};
        static_cast<void>(SetFileTime(file, nullptr, nullptr, &written));
    }

    // A temporary file in the directory, which Commit renames onto the place. Returns the
    // NTSTATUS of the last attempt.
    LONG CreateTemporary(std::mt19937_64& random) {
        LONG status = STATUS_OBJECT_NAME_COLLISION;
        for (int attempt = 0; attempt < 100 && status == STATUS_OBJECT_NAME_COLLISION; ++attempt) {
            wchar_t temporary[32];
            std::swprintf(temporary, 32, L".sequestor-%016llx",
                          static_cast<unsigned long long>(random()));
            status = g_windowsFileCalls.openRelative(directory, temporary, kNewFileAccess,
                                                     FILE_CREATE, FILE_NON_DIRECTORY_FILE, &file);
        }
        return status;
    }

    // Gives the temporary file the place's name, through its own handle and in the directory held
    // open, as MoveFileEx would but without a path that a junction swapped in on the way could
    // redirect. (The Win32 form of this call takes the name as a path of its own.) Without
    // `replacing`, anything that stands at the place by then makes it fail.
    bool RenameOntoPlace(bool replacing) {
        std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) +
                                          name.size() * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
        rename->ReplaceIfExists = replacing ? TRUE : FALSE;
        rename->RootDirectory = directory;
        rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
        std::copy(name.begin(), name.end(), rename->FileName);
        IO_STATUS_BLOCK io;
        const NTSTATUS status = NtSetInformationFile(
            file, &io, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
        if (status != STATUS_SUCCESS) {
            errno = ErrnoOf(status);
            return false;
        }
        return true;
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
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(length, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(m_state->file, bytes, piece, &written, nullptr) || written == 0) {
            errno = ErrnoOfLastError();
            return false;
        }
        bytes += written;
        length -= written;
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
    if (kind == State::Kind::created || kind == State::Kind::inPlace) {
        const bool truncated = s.TruncateIfPending();
        s.ApplyModificationTime();
        const bool closed = CloseHandle(s.file) != 0;
        s.file = INVALID_HANDLE_VALUE;
        return truncated && closed;
    }
    // A replacement is on disk before the rename, so that a crash never leaves a damaged file in
    // the old one's place. A new file is not flushed, as one created at its place never was: a
    // killed process leaves the temporary file, not a part of the entry under its name.
    const bool replacing = kind == State::Kind::replacement;
    if (replacing && !FlushFileBuffers(s.file)) {
        errno = ErrnoOfLastError();
        DeleteThroughHandle(s.file);
        CloseOpenHandle(s.file);
        return false;
    }
    s.ApplyModificationTime();
    const bool ok = s.RenameOntoPlace(replacing);
    if (!ok) {
        DeleteThroughHandle(s.file);
    }
    CloseOpenHandle(s.file);
    return ok;
}

void OutputFile::Fail() {
    State& s = *m_state;
    if (s.HasTemporary()) {
        DeleteThroughHandle(s.file);
    }
    s.kind = State::Kind::none;
    CloseOpenHandle(s.file);
}

void OutputFile::Discard() {
    State& s = *m_state;
    if (s.kind == State::Kind::inPlace && !s.truncatePending) {
        // The old content is gone already; none of the entry's may stay.
        static_cast<void>(TruncateThroughHandle(s.file));
    }
    if (s.kind == State::Kind::created) {
        // Through the handle: the file made here, never one put in its place meanwhile.
        DeleteThroughHandle(s.file);
    }
    Fail();
}

struct TargetDirectory::State {
    struct HeldDirectory {
        std::wstring name;
        HANDLE handle;
        bool made; // created by the last MakeParents
    };

    std::wstring rootPath;
    HANDLE root = INVALID_HANDLE_VALUE;
    std::vector<HeldDirectory> chain; // the directories leading to the last entry's place
    std::vector<std::wstring> components;
    bool stageNewFiles = false;
    std::mt19937_64 random{std::random_device{}()};

    ~State() {
        TruncateChain(0);
        CloseOpenHandle(root);
    }

    void TruncateChain(size_t length) {
        while (chain.size() > length) {
            CloseOpenHandle(chain.back().handle);
            chain.pop_back();
        }
    }

    void ForgetMadeDirectories() {
        for (HeldDirectory& held : chain) {
            held.made = false;
        }
    }

    bool OpenRoot();
    // The handle of the directory holding the last component, entering (and with `create`
    // making) the ones before it; INVALID_HANDLE_VALUE when that fails.
    HANDLE EnterParents(bool create);
    // `made` tells whether the directory was created here.
    HANDLE EnterOne(HANDLE directory, const std::wstring& name, bool create, bool& made);
};

bool TargetDirectory::State::OpenRoot() {
    // The chosen directory is opened by its path and followed if it is a link: the user picked it.
    root = CreateFileW(rootPath.c_str(), kDirectoryAccess | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (root == INVALID_HANDLE_VALUE) {
        errno = ErrnoOfLastError();
        return false;
    }
    DWORD attributes = 0;
    if (!g_windowsFileCalls.attributesOf(root, &attributes) ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseOpenHandle(root);
        errno = ENOTDIR;
        return false;
    }
    return true;
}

HANDLE TargetDirectory::State::EnterOne(HANDLE directory, const std::wstring& name, bool create,
                                        bool& made) {
    HANDLE opened = INVALID_HANDLE_VALUE;
    made = false;
    LONG status = g_windowsFileCalls.openRelative(directory, name, kDirectoryAccess, FILE_OPEN,
                                                  FILE_DIRECTORY_FILE, &opened);
    if (status == STATUS_OBJECT_NAME_NOT_FOUND && create) {
        status = g_windowsFileCalls.openRelative(directory, name, kDirectoryAccess, FILE_CREATE,
                                                 FILE_DIRECTORY_FILE, &opened);
        made = status == STATUS_SUCCESS;
        if (status == STATUS_OBJECT_NAME_COLLISION) {
            // Made by someone else meanwhile: entered as any existing directory.
            status = g_windowsFileCalls.openRelative(directory, name, kDirectoryAccess, FILE_OPEN,
                                                     FILE_DIRECTORY_FILE, &opened);
        }
    }
    if (status != STATUS_SUCCESS) {
        errno = ErrnoOf(status);
        return INVALID_HANDLE_VALUE;
    }
    // A junction or a directory link is opened itself: it is not entered.
    DWORD attributes = 0;
    if (!g_windowsFileCalls.attributesOf(opened, &attributes) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseOpenHandle(opened);
        errno = ELOOP;
        return INVALID_HANDLE_VALUE;
    }
    return opened;
}

HANDLE TargetDirectory::State::EnterParents(bool create) {
    if (root == INVALID_HANDLE_VALUE) {
        if (!create || rootPath.empty()) {
            return INVALID_HANDLE_VALUE;
        }
        // Along the path the user chose, links are followed: the user named them.
        std::error_code error;
        std::filesystem::create_directories(rootPath, error);
        if (error || !OpenRoot()) {
            return INVALID_HANDLE_VALUE;
        }
    }
    const size_t wanted = components.empty() ? 0 : components.size() - 1;
    size_t common = 0;
    while (common < chain.size() && common < wanted && chain[common].name == components[common]) {
        ++common;
    }
    TruncateChain(common);
    HANDLE current = common == 0 ? root : chain[common - 1].handle;
    for (size_t level = common; level < wanted; ++level) {
        bool made = false;
        const HANDLE next = EnterOne(current, components[level], create, made);
        if (next == INVALID_HANDLE_VALUE) {
            return INVALID_HANDLE_VALUE;
        }
        chain.push_back({components[level], next, made});
        current = next;
    }
    return current;
}

TargetDirectory::TargetDirectory() : m_state(new State) {}

TargetDirectory::~TargetDirectory() = default;

TargetDirectory::Opening TargetDirectory::Open(const NativePath& path) {
    State& s = *m_state;
    s.TruncateChain(0);
    CloseOpenHandle(s.root);
    s.rootPath = path;
    if (path.empty()) {
        return Opening::refused;
    }
    if (s.OpenRoot()) {
        return Opening::opened;
    }
    return errno == ENOENT ? Opening::missing : Opening::refused;
}

PlaceKind TargetDirectory::Inspect(std::string_view entryPath) {
    State& s = *m_state;
    if (s.root == INVALID_HANDLE_VALUE || ComponentsOf(entryPath, s.components) != kAllHeld ||
        LongerThanTheSystemTakes(s.rootPath.size(), s.components, s.components.size())) {
        return PlaceKind::missing;
    }
    if (s.components.empty()) {
        return PlaceKind::other;
    }
    const HANDLE directory = s.EnterParents(false);
    if (directory == INVALID_HANDLE_VALUE) {
        return PlaceKind::missing;
    }
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (g_windowsFileCalls.openRelative(directory, s.components.back(), FILE_READ_ATTRIBUTES,
                                        FILE_OPEN, 0, &opened) != STATUS_SUCCESS) {
        return PlaceKind::missing;
    }
    DWORD attributes = 0;
    const bool known = g_windowsFileCalls.attributesOf(opened, &attributes);
    CloseOpenHandle(opened);
    if (!known || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A junction is a directory link: like a directory, it is no file to overwrite.
        return PlaceKind::other;
    }
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? PlaceKind::link : PlaceKind::file;
}

bool TargetDirectory::MakeParents(std::string_view entryPath) {
    State& s = *m_state;
    s.ForgetMadeDirectories();
    // A name that Windows cannot hold fails where it stands: here as a folder on the way; as the
    // entry's own name, when the file is opened.
    const size_t firstBad = ComponentsOf(entryPath, s.components);
    if (firstBad != kAllHeld && firstBad + 1 < s.components.size()) {
        errno = EINVAL;
        return false;
    }
    if (LongerThanTheSystemTakes(s.rootPath.size(), s.components,
                                 s.components.empty() ? 0 : s.components.size() - 1)) {
        return false;
    }
    return s.EnterParents(true) != INVALID_HANDLE_VALUE;
}

void TargetDirectory::StageNewFiles() {
    m_state->stageNewFiles = true;
}

void TargetDirectory::RemoveEmptyMadeDirectories() {
    State& s = *m_state;
    // Deepest first, each opened for removal only now: a handle with that right held through the
    // pass would keep other programs from listing the directory. One that holds anything refuses,
    // and it and the ones around it stay; a reparse point put in its place is left alone.
    while (!s.chain.empty() && s.chain.back().made) {
        const HANDLE parent = s.chain.size() == 1 ? s.root : s.chain[s.chain.size() - 2].handle;
        HANDLE made = INVALID_HANDLE_VALUE;
        DWORD attributes = 0;
        const bool removed =
            g_windowsFileCalls.openRelative(parent, s.chain.back().name,
                                            DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                                            FILE_DIRECTORY_FILE, &made) == STATUS_SUCCESS &&
            g_windowsFileCalls.attributesOf(made, &attributes) &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && DeleteThroughHandle(made);
        CloseOpenHandle(made);
        if (!removed) {
            break;
        }
        s.TruncateChain(s.chain.size() - 1);
    }
    s.ForgetMadeDirectories();
}

bool TargetDirectory::OpenOutputWithoutLooking(std::string_view entryPath, OutputFile& output) {
    return OpenOutput(entryPath, false, output);
}

bool TargetDirectory::StagesNewFiles() const {
    return m_state->stageNewFiles;
}

bool TargetDirectory::OpenOutput(std::string_view entryPath, bool replace, OutputFile& output) {
    State& s = *m_state;
    output.Fail();
    if (ComponentsOf(entryPath, s.components) != kAllHeld || s.components.empty() ||
        s.root == INVALID_HANDLE_VALUE ||
        LongerThanTheSystemTakes(s.rootPath.size(), s.components, s.components.size())) {
        return false;
    }
    const HANDLE directory = s.EnterParents(false);
    if (directory == INVALID_HANDLE_VALUE) {
        return false;
    }
    OutputFile::State& out = *output.m_state;
    out.directory = directory;
    out.name = s.components.back();
    // Without the user's word only a new file may be made: whatever stands at the place, even a
    // link, makes the exclusive creation (or the staged file's rename at Commit) fail.
    LONG status = STATUS_SUCCESS;
    if (s.stageNewFiles) {
        status = PlaceStatus(directory, out.name);
        if (status == STATUS_OBJECT_NAME_NOT_FOUND) {
            status = out.CreateTemporary(s.random);
            if (status != STATUS_SUCCESS) {
                errno = ErrnoOf(status);
                return false;
            }
            out.kind = OutputFile::State::Kind::stagedNew;
            return true;
        }
    } else {
        status = g_windowsFileCalls.openRelative(directory, out.name, kNewFileAccess, FILE_CREATE,
                                                 FILE_NON_DIRECTORY_FILE, &out.file);
        if (status == STATUS_SUCCESS) {
            out.kind = OutputFile::State::Kind::created;
            return true;
        }
    }
    if (!replace || status != STATUS_OBJECT_NAME_COLLISION) {
        errno = ErrnoOf(status);
        return false;
    }
    // What stands there, opened itself for writing: the permission check an overwrite in place
    // would have made, and the fallback when no temporary file can be made. A link is replaced,
    // never written through; a directory or a junction is refused.
    HANDLE existing = INVALID_HANDLE_VALUE;
    status = g_windowsFileCalls.openRelative(directory, out.name,
                                             FILE_GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                                             FILE_NON_DIRECTORY_FILE, &existing);
    if (status != STATUS_SUCCESS) {
        errno = ErrnoOf(status);
        return false;
    }
    DWORD attributes = 0;
    if (!g_windowsFileCalls.attributesOf(existing, &attributes) ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseOpenHandle(existing);
        errno = EEXIST;
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseOpenHandle(existing);
    }
    status = out.CreateTemporary(s.random);
    if (status != STATUS_SUCCESS) {
        // A directory the user may not write holding a file the user may write: overwritten in
        // place, as the user agreed to, giving up keeping the old file until the entry is good.
        if (existing != INVALID_HANDLE_VALUE && status == STATUS_ACCESS_DENIED) {
            out.file = existing;
            out.truncatePending = true;
            out.kind = OutputFile::State::Kind::inPlace;
            return true;
        }
        CloseOpenHandle(existing);
        errno = ErrnoOf(status);
        return false;
    }
    CloseOpenHandle(existing);
    out.kind = OutputFile::State::Kind::replacement;
    return true;
}

#endif
