// extract-all ARCHIVE DIR: writes every file entry of ARCHIVE below DIR through the reader's
// public API, the password coming from the key file. The peer of `7z x` in the reader
// benchmarks, so it does what an extraction must and no more: it stops at the first failure
// with one line on stderr and exit status 1.
#include "archive/archive.h"
#include "archive/crypto/password_provider.h"
#include "archive/crypto/secret_memory.h"
#include "browse/printable_text.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Large reads mean few write calls; the reader fills the whole window per call.
constexpr uint32_t READ_LENGTH = 256 * 1024;

int fail(const std::string& what, const std::string& entry = "", int code = 0) {
    std::string line = "extract-all: " + what;
    if (!entry.empty())
        line += ": " + PrintableText(entry);
    if (code != 0)
        line += " (result " + std::to_string(code) + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

// The stored name up to its first NUL; "/" separates components. Absolute names and ".."
// components could write outside the target directory.
bool safe_entry_name(const std::string& name) {
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

struct ArchiveCloser {
    void operator()(archive_handle* archive) const { archive_close(archive); }
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Streams the open entry into `target`; returns an error line's text or "" on success.
std::string write_entry(archive_handle* archive, const fs::path& target,
                        std::vector<unsigned char>& buffer, int& code) {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(target.c_str(), "wb"));
    if (!out)
        return "cannot create the file";
    std::setvbuf(out.get(), nullptr, _IONBF, 0);
    for (;;) {
        const int got = archive_read_entry(archive, buffer.data(), READ_LENGTH);
        if (got < 0) {
            code = got;
            archive_close_entry(archive);
            return "cannot read the entry";
        }
        if (got == 0)
            break;
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out.get()) !=
            static_cast<size_t>(got)) {
            archive_close_entry(archive);
            return "cannot write the file";
        }
    }
    code = archive_close_entry(archive);
    if (code != ARCHIVE_OK)
        return "entry failed its check";
    if (std::fclose(out.release()) != 0)
        return "cannot write the file";
    return "";
}

int extract_all(const char* archive_path, const fs::path& directory) {
    const unsigned char* password = nullptr;
    int password_length = 0;
    if (get_archive_password(1, password, password_length) != 0)
        return fail("cannot read the archive password");

    std::unique_ptr<archive_handle, ArchiveCloser> archive(archive_open(archive_path));
    if (!archive)
        return fail("cannot open the archive", archive_path);
    archive_derive_keys_ahead(archive.get(), password, password_length);
    archive_global_info global;
    int code = archive_get_global_info(archive.get(), &global);
    if (code != ARCHIVE_OK)
        return fail("cannot read the archive", archive_path, code);

    std::vector<unsigned char> buffer(READ_LENGTH);
    // Names are at most 65535 bytes, so the reader always NUL-terminates them here.
    std::vector<char> name_buffer(65536 + 1);
    for (uint64_t index = 0; index < global.entry_count; ++index) {
        if (index > 0 && (code = archive_next_entry(archive.get())) != ARCHIVE_OK)
            return fail("cannot find the next entry", "", code);
        archive_entry_info info;
        if ((code = archive_get_entry_info(archive.get(), &info, name_buffer.data(),
                                           static_cast<uint32_t>(name_buffer.size()), nullptr, 0,
                                           nullptr, 0)) != ARCHIVE_OK)
            return fail("cannot read the entry", "", code);
        const std::string name(name_buffer.data());
        if (!safe_entry_name(name))
            return fail("refusing the entry name", name);
        const fs::path target = directory / name;
        std::error_code error;
        if (name.back() == '/') {
            fs::create_directories(target, error);
            if (error)
                return fail("cannot create the directory", name);
            continue;
        }
        fs::create_directories(target.parent_path(), error);
        if (error)
            return fail("cannot create the directory", name);
        const bool encrypted = (info.flags & ARCHIVE_FLAG_ENCRYPTED) != 0;
        if ((code = archive_open_entry(archive.get(), encrypted ? password : nullptr,
                                       encrypted ? password_length : 0)) != ARCHIVE_OK)
            return fail("cannot open the entry", name, code);
        const std::string problem = write_entry(archive.get(), target, buffer, code);
        if (!problem.empty())
            return fail(problem, name, code);
    }
    release_archive_password();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    disable_core_dumps();
    if (argc != 3) {
        std::fprintf(stderr, "usage: extract-all ARCHIVE DIR\n");
        return 2;
    }
    return extract_all(argv[1], argv[2]);
}
