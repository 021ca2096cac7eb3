#include "archive/crypto/password_provider.h"

#include "archive/crypto/secret_memory.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t MAX_KEY_FILE_LENGTH = 64 * 1024;
constexpr size_t FIRST_READ_CAPACITY = 4096;

// The bytes handed out last. Wiped when replaced, released, or at exit.
struct HeldPassword {
    unsigned char* bytes = nullptr;
    size_t capacity = 0;

    ~HeldPassword() { release(); }

    void release() {
        free_secret(bytes, capacity);
        bytes = nullptr;
        capacity = 0;
    }
};

HeldPassword g_heldPassword;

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

std::FILE* open_for_reading(const std::wstring& path) {
    return _wfopen(path.c_str(), L"rb");
}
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

std::FILE* open_for_reading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}
#endif

// Reads the whole file, without trusting a size reported in advance (pipes have none): into one
// page of secret memory first, which holds any deployed key and stays within the smallest limits
// on locked memory, then, for a longer file, into a buffer of MAX_KEY_FILE_LENGTH + 1 bytes, so
// an oversized file shows itself.
bool read_key_file(const PathString& path, unsigned char*& bytes, size_t& length,
                   size_t& capacity) {
    std::FILE* file = open_for_reading(path);
    if (file == nullptr)
        return false;
    // Unbuffered, so no copy of the password stays behind in a stdio buffer.
    std::setvbuf(file, nullptr, _IONBF, 0);
    size_t total = 0;
    capacity = FIRST_READ_CAPACITY;
    unsigned char* buffer = allocate_secret(capacity);
    while (buffer != nullptr) {
        while (total < capacity) {
            const size_t got = std::fread(buffer + total, 1, capacity - total, file);
            if (got == 0)
                break;
            total += got;
        }
        if (total < capacity || capacity == MAX_KEY_FILE_LENGTH + 1)
            break;
        unsigned char* larger = allocate_secret(MAX_KEY_FILE_LENGTH + 1);
        if (larger != nullptr)
            std::memcpy(larger, buffer, total);
        free_secret(buffer, capacity);
        buffer = larger;
        capacity = MAX_KEY_FILE_LENGTH + 1;
    }
    // Reading a directory opens on some systems and then fails here.
    const bool ok = buffer != nullptr && std::ferror(file) == 0 && total <= MAX_KEY_FILE_LENGTH;
    std::fclose(file);
    if (!ok) {
        free_secret(buffer, capacity);
        return false;
    }
    bytes = buffer;
    length = total;
    return true;
}

} // namespace

int get_archive_password(int key, const unsigned char*& bytes, int& length) {
    if (key != 1)
        return -1;
    g_heldPassword.release();
    const PathString path = key_file_path();
    if (path.empty())
        return -1;
    unsigned char* read_bytes = nullptr;
    size_t read_length = 0;
    size_t capacity = 0;
    if (!read_key_file(path, read_bytes, read_length, capacity))
        return -1;
    g_heldPassword.bytes = read_bytes;
    g_heldPassword.capacity = capacity;
    bytes = read_bytes;
    length = static_cast<int>(read_length);
    return 0;
}

void release_archive_password() {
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
