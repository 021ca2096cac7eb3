#include "archive/crypto/password_provider.h"

#include "archive/crypto/secret_memory.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t MAX_KEY_FILE_LENGTH = 64 * 1024;
constexpr size_t FIRST_READ_CAPACITY = 4096;

void secure_wipe_bytes(unsigned char* bytes, size_t length) {
    if (bytes != nullptr)
        OPENSSL_cleanse(bytes, length);
}

// The bytes handed out last, wiped when replaced, released, or at exit. The first page of secret
// memory is kept for the next call: an extraction asks for the password once per entry, and
// locking and unlocking a page each time would cost more than reading the key file.
struct HeldPassword {
    unsigned char* first_page = nullptr;
    unsigned char* bytes = nullptr;
    size_t capacity = 0;
    size_t length = 0;

    ~HeldPassword() {
        release();
        free_secret(first_page, FIRST_READ_CAPACITY);
    }

    unsigned char* page() {
        if (first_page == nullptr)
            first_page = allocate_secret(FIRST_READ_CAPACITY);
        return first_page;
    }

    void release() {
        if (bytes == first_page)
            secure_wipe_bytes(bytes, length);
        else
            free_secret(bytes, capacity);
        bytes = nullptr;
        capacity = 0;
        length = 0;
    }
};

HeldPassword g_heldPassword;
// Between hold_archive_password and end_archive_password_hold.
bool g_holding = false;
// Why the last request for key 1 failed.
ArchivePasswordProblem g_problem = ArchivePasswordProblem::none;
int g_systemError = 0;

struct KeyFileProblem {
    ArchivePasswordProblem problem = ArchivePasswordProblem::none;
    int system_error = 0; // for read_error
};

KeyFileProblem problem_of_error(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return {ArchivePasswordProblem::missing};
    case EACCES:
    case EPERM:
        return {ArchivePasswordProblem::permission_denied};
    case EISDIR:
        return {ArchivePasswordProblem::directory};
    default:
        return {ArchivePasswordProblem::read_error, error};
    }
}

#ifdef _WIN32
using PathString = std::wstring;

std::wstring environment(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value != nullptr ? value : L"";
}

// Empty when no location can be named.
std::wstring key_file_path() {
    std::wstring explicit_path = environment(L"SEQUESTOR_PASSWORD_FILE");
    if (!explicit_path.empty())
        return explicit_path;
    const std::wstring app_data = environment(L"APPDATA");
    if (app_data.empty())
        return L"";
    return app_data + L"\\orvane-sequestor\\archive-password";
}

// The key file read whole, through stdio without a buffer of its own, so no copy of the
// password stays behind in one. Only a file on a disk is read: a pipe or a device is refused.
class KeyFile {
public:
    explicit KeyFile(const std::wstring& path) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_ACCESS_DENIED) {
            m_problem = {ArchivePasswordProblem::permission_denied};
            return;
        }
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            m_problem = {ArchivePasswordProblem::directory};
            return;
        }
        m_file = _wfopen(path.c_str(), L"rb");
        if (m_file == nullptr) {
            m_problem = problem_of_error(errno);
            return;
        }
        std::setvbuf(m_file, nullptr, _IONBF, 0);
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(m_file)));
        if (GetFileType(handle) != FILE_TYPE_DISK)
            m_problem = {ArchivePasswordProblem::not_regular_file};
    }
    ~KeyFile() {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    // Set when the file cannot be read at all.
    KeyFileProblem problem() const { return m_problem; }
    // Up to `room` bytes; fewer only at the end of the file or on a failure.
    size_t read(unsigned char* into, size_t room) {
        size_t total = 0;
        while (total < room) {
            const size_t got = std::fread(into + total, 1, room - total, m_file);
            if (got == 0)
                break;
            total += got;
        }
        return total;
    }
    // The error number of a failed read, or 0.
    int read_error() const { return std::ferror(m_file) != 0 ? EIO : 0; }

private:
    std::FILE* m_file = nullptr;
    KeyFileProblem m_problem;
};
#else
using PathString = std::string;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Empty when no location can be named. A relative XDG_CONFIG_HOME is ignored, as the XDG base
// directory rules ask, so the password never depends on the working directory.
std::string key_file_path() {
    std::string explicit_path = environment("SEQUESTOR_PASSWORD_FILE");
    if (!explicit_path.empty())
        return explicit_path;
    std::string config_home = environment("XDG_CONFIG_HOME");
    if (config_home.empty() || config_home[0] != '/') {
        const std::string home = environment("HOME");
        if (home.empty())
            return "";
        config_home = home + "/.config";
    }
    return config_home + "/orvane-sequestor/archive-password";
}

// The key file read whole through its descriptor: no stdio buffer to keep a copy of the
// password, and the file's size spares the read that would only find its end. Only a regular
// file is read; the open does not wait, since a FIFO would block it until a writer came.
class KeyFile {
public:
    explicit KeyFile(const std::string& path)
        : m_fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {
        struct stat status;
        if (m_fd < 0 || fstat(m_fd, &status) != 0) {
            m_problem = problem_of_error(errno);
        } else if (S_ISDIR(status.st_mode)) {
            m_problem = {ArchivePasswordProblem::directory};
        } else if (!S_ISREG(status.st_mode)) {
            m_problem = {ArchivePasswordProblem::not_regular_file};
        } else if (static_cast<uint64_t>(status.st_size) > MAX_KEY_FILE_LENGTH) {
            m_problem = {ArchivePasswordProblem::too_large};
        } else {
            m_size = static_cast<uint64_t>(status.st_size);
            const int flags = fcntl(m_fd, F_GETFL);
            if (flags < 0 || fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
                m_problem = problem_of_error(errno);
        }
    }
    ~KeyFile() {
        if (m_fd >= 0)
            close(m_fd);
    }
    // Set when the file cannot be read at all.
    KeyFileProblem problem() const { return m_problem; }
    // Up to `room` bytes of the size that the file had when opened; fewer only at its end or on a
    // failure.
    size_t read(unsigned char* into, size_t room) {
        size_t total = 0;
        while (total < room && m_consumed < m_size) {
            const ssize_t got = ::read(m_fd, into + total, room - total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                m_read_error = errno;
            if (got <= 0)
                break;
            total += static_cast<size_t>(got);
            m_consumed += static_cast<uint64_t>(got);
        }
        return total;
    }
    // The error number of a failed read, or 0.
    int read_error() const { return m_read_error; }

private:
    int m_fd;
    KeyFileProblem m_problem;
    uint64_t m_size = 0;
    uint64_t m_consumed = 0;
    int m_read_error = 0;
};
#endif

// Reads the whole file: into the page of secret memory first, which holds any deployed key and
// stays within the smallest limits on locked memory, then, for a longer file, into a buffer of
// MAX_KEY_FILE_LENGTH + 1 bytes, so that a file too large shows itself where its size was not
// known in advance.
KeyFileProblem read_key_file(const PathString& path, HeldPassword& held) {
    KeyFile file(path);
    if (file.problem().problem != ArchivePasswordProblem::none)
        return file.problem();
    unsigned char* buffer = held.page();
    size_t capacity = FIRST_READ_CAPACITY;
    size_t total = 0;
    while (buffer != nullptr) {
        total += file.read(buffer + total, capacity - total);
        if (total < capacity || capacity == MAX_KEY_FILE_LENGTH + 1)
            break;
        unsigned char* larger = allocate_secret(MAX_KEY_FILE_LENGTH + 1);
        if (larger != nullptr)
            std::memcpy(larger, buffer, total);
        if (buffer == held.first_page)
            secure_wipe_bytes(buffer, total);
        else
            free_secret(buffer, capacity);
        buffer = larger;
        capacity = MAX_KEY_FILE_LENGTH + 1;
    }
    held.bytes = buffer;
    held.capacity = capacity;
    held.length = total;
    KeyFileProblem problem;
    if (buffer == nullptr)
        problem = {ArchivePasswordProblem::read_error, ENOMEM};
    else if (file.read_error() != 0)
        problem = problem_of_error(file.read_error());
    else if (total > MAX_KEY_FILE_LENGTH)
        problem = {ArchivePasswordProblem::too_large};
    else if (total == 0)
        problem = {ArchivePasswordProblem::empty};
    if (problem.problem != ArchivePasswordProblem::none)
        held.release();
    return problem;
}

} // namespace

int get_archive_password(int key, const unsigned char*& bytes, int& length) {
    if (key != 1)
        return -1;
    if (g_holding && g_heldPassword.bytes != nullptr) {
        g_problem = ArchivePasswordProblem::none;
        bytes = g_heldPassword.bytes;
        length = static_cast<int>(g_heldPassword.length);
        return 0;
    }
    g_heldPassword.release();
    const PathString path = key_file_path();
    const KeyFileProblem problem = path.empty()
                                       ? KeyFileProblem{ArchivePasswordProblem::no_location}
                                       : read_key_file(path, g_heldPassword);
    g_problem = problem.problem;
    g_systemError = problem.system_error;
    if (problem.problem != ArchivePasswordProblem::none)
        return -1;
    bytes = g_heldPassword.bytes;
    length = static_cast<int>(g_heldPassword.length);
    return 0;
}

void release_archive_password() {
    if (!g_holding)
        g_heldPassword.release();
}

void hold_archive_password() {
    g_holding = true;
}

void end_archive_password_hold() {
    g_holding = false;
    g_heldPassword.release();
}

std::string archive_password_location() {
#ifdef _WIN32
    const std::wstring path = key_file_path();
    if (path.empty())
        return "";
    const int length = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
#else
    return key_file_path();
#endif
}

ArchivePasswordProblem archive_password_problem() {
    return g_problem;
}

int archive_password_system_error() {
    return g_problem == ArchivePasswordProblem::read_error ? g_systemError : 0;
}
