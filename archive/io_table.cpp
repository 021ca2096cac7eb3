// The default I/O table on the C runtime's stdio, and the check that a caller's table has the
// slots the reader calls.
#include "archive/archive.h"
#include "archive/io_adapters.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <string>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The C runtime's 64-bit seek and tell: a narrower offset would silently wrap past 4 GiB.
#ifdef _WIN32
using FileOffset = __int64;
int seek_file(FILE* file, FileOffset offset, int origin) {
    return _fseeki64(file, offset, origin);
}
FileOffset tell_file(FILE* file) {
    return _ftelli64(file);
}
#else
using FileOffset = off_t;
static_assert(sizeof(FileOffset) >= 8, "64-bit file offsets needed (_FILE_OFFSET_BITS=64)");
int seek_file(FILE* file, FileOffset offset, int origin) {
    return fseeko(file, offset, origin);
}
FileOffset tell_file(FILE* file) {
    return ftello(file);
}
#endif

constexpr size_t WINDOW_SIZE = 64 * 1024;
constexpr size_t WINDOW_COUNT = 2;

// glibc's fseeko moves the kernel's file offset on every call, even inside its buffer, and the
// reader seeks before every structure it reads: two system calls per listed entry. So the stream
// keeps windows of the file and a position of its own, and reaches the file only when a read
// falls outside them. Two windows, because an extraction alternates between the central
// directory and the entries' local records: each keeps its own. The file is only read, so a
// window cannot go stale.
struct Window {
    uint64_t start = 0;
    size_t length = 0;
    uint64_t last_use = 0;
    unsigned char bytes[WINDOW_SIZE];
};

struct StdioStream {
    FILE* file;
    uint64_t position;
    uint64_t uses;
    bool read_failed;
    Window windows[WINDOW_COUNT];
};

StdioStream& stream_of(void* stream) {
    return *static_cast<StdioStream*>(stream);
}

#ifdef _WIN32
// Paths are UTF-8; the runtime's narrow functions would read them in the ANSI code page, so the
// file is opened by its wide name. A path that is not valid UTF-8 names no file. Only a file on
// a disk is an archive: a device (CON, NUL, COM1) or a pipe is refused once opened.
FILE* open_regular_file(const char* path, const char* mode_text) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length == 0) {
        return nullptr;
    }
    std::wstring wide_path(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide_path.data(), length);
    const std::wstring wide_mode(mode_text, mode_text + std::strlen(mode_text));
    FILE* file = _wfopen(wide_path.c_str(), wide_mode.c_str());
    if (file == nullptr) {
        return nullptr;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        errno = EINVAL;
        return nullptr;
    }
    return file;
}
#else
// Only a regular file is an archive. The open never waits: a FIFO would block it until a writer
// came, for ever when none comes; a terminal must not become the process's own.
FILE* open_regular_file(const char* path, const char* mode_text) {
    int access = O_RDONLY;
    if (std::strcmp(mode_text, "r+b") == 0) {
        access = O_RDWR;
    } else if (std::strcmp(mode_text, "wb") == 0) {
        access = O_WRONLY | O_CREAT | O_TRUNC;
    }
    const int fd = open(path, access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, mode_text)
                                                                            : nullptr;
    if (file == nullptr) {
        close(fd);
    }
    return file;
}
#endif

void* stdio_open(void*, const char* path, int mode) {
    const char* mode_text = nullptr;
    if ((mode & ARCHIVE_IO_ACCESS_MASK) == ARCHIVE_IO_READ) {
        mode_text = "rb";
    } else if ((mode & ARCHIVE_IO_EXISTING) != 0) {
        mode_text = "r+b";
    } else if ((mode & ARCHIVE_IO_CREATE) != 0) {
        mode_text = "wb";
    }
    if (path == nullptr || mode_text == nullptr) {
        return nullptr;
    }
    auto* stream = new (std::nothrow) StdioStream;
    if (stream == nullptr) {
        return nullptr;
    }
    stream->file = open_regular_file(path, mode_text);
    if (stream->file == nullptr) {
        delete stream;
        return nullptr;
    }
    // The windows are the buffer; another one inside stdio would only add a copy.
    std::setvbuf(stream->file, nullptr, _IONBF, 0);
    stream->position = 0;
    stream->uses = 0;
    stream->read_failed = false;
    return stream;
}

// Reads at the stream's position straight from the file, into a window or into the caller's
// buffer when the request is at least as large as a window. Fewer bytes than asked mean the end
// of the file, or an error that the stream then reports.
size_t read_from_file(StdioStream& stream, unsigned char* into, size_t count) {
#ifdef _WIN32
    if (seek_file(stream.file, static_cast<FileOffset>(stream.position), SEEK_SET) != 0) {
        stream.read_failed = true;
        return 0;
    }
    return std::fread(into, 1, count, stream.file);
#else
    // A positioned read: one system call, and the file's own offset never matters.
    const int fd = fileno(stream.file);
    size_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(fd, into + done, count - done, static_cast<FileOffset>(stream.position + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            stream.read_failed = true;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
#endif
}

// The window that holds the position, or null.
Window* window_at(StdioStream& stream) {
    for (Window& window : stream.windows) {
        if (stream.position >= window.start && stream.position - window.start < window.length) {
            return &window;
        }
    }
    return nullptr;
}

Window& least_recently_used(StdioStream& stream) {
    Window* oldest = &stream.windows[0];
    for (Window& window : stream.windows) {
        if (window.last_use < oldest->last_use) {
            oldest = &window;
        }
    }
    return *oldest;
}

size_t stdio_read(void*, void* handle, void* buffer, size_t count) {
    StdioStream& stream = stream_of(handle);
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (Window* window = window_at(stream)) {
            const size_t offset = static_cast<size_t>(stream.position - window->start);
            const size_t length = std::min(count - done, window->length - offset);
            std::memcpy(out + done, window->bytes + offset, length);
            window->last_use = ++stream.uses;
            stream.position += length;
            done += length;
            continue;
        }
        if (count - done >= WINDOW_SIZE) {
            const size_t length = read_from_file(stream, out + done, count - done);
            stream.position += length;
            done += length;
            break;
        }
        Window& window = least_recently_used(stream);
        window.start = stream.position;
        window.length = read_from_file(stream, window.bytes, WINDOW_SIZE);
        window.last_use = ++stream.uses;
        if (window.length == 0) {
            break;
        }
    }
    return done;
}

size_t stdio_write(void*, void* handle, const void* buffer, size_t count) {
    StdioStream& stream = stream_of(handle);
    if (seek_file(stream.file, static_cast<FileOffset>(stream.position), SEEK_SET) != 0) {
        return 0;
    }
    for (Window& window : stream.windows) {
        window.length = 0;
    }
    const size_t written = std::fwrite(buffer, 1, count, stream.file);
    stream.position += written;
    return written;
}

uint64_t stdio_tell(void*, void* handle) {
    return stream_of(handle).position;
}

// Moves the stream's own position as the C runtime's seek would move the file's: any place from
// 0 up to what a file offset can hold, past the end of the file included.
int stdio_seek(void*, void* handle, uint64_t offset, int origin) {
    StdioStream& stream = stream_of(handle);
    // As for the runtime's seek, an offset read as signed moves back from the origin.
    const auto distance = static_cast<FileOffset>(offset);
    FileOffset base = 0;
    switch (origin) {
    case ARCHIVE_SEEK_SET:
        break;
    case ARCHIVE_SEEK_CUR:
        base = static_cast<FileOffset>(stream.position);
        break;
    case ARCHIVE_SEEK_END:
        if (seek_file(stream.file, 0, SEEK_END) != 0) {
            return -1;
        }
        base = tell_file(stream.file);
        if (base < 0) {
            return -1;
        }
        break;
    default:
        return -1;
    }
    if (distance > 0 && base > std::numeric_limits<FileOffset>::max() - distance) {
        return -1;
    }
    const FileOffset target = base + distance;
    if (target < 0) {
        return -1;
    }
    stream.position = static_cast<uint64_t>(target);
    return 0;
}

int stdio_close(void*, void* handle) {
    auto* stream = static_cast<StdioStream*>(handle);
    const int result = std::fclose(stream->file);
    delete stream;
    return result;
}

int stdio_error(void*, void* handle) {
    const StdioStream& stream = stream_of(handle);
    return stream.read_failed || std::ferror(stream.file) != 0 ? 1 : 0;
}

} // namespace

void archive_fill_default_io(archive_io_table* table) {
    if (table == nullptr) {
        return;
    }
    *table = archive_io_table{};
    table->open64 = stdio_open;
    table->read = stdio_read;
    table->write = stdio_write;
    table->tell64 = stdio_tell;
    table->seek64 = stdio_seek;
    table->close = stdio_close;
    table->error = stdio_error;
}

bool io_table_usable(const archive_io_table& io) {
    const bool can_open = io.open64 != nullptr || io.open32 != nullptr;
    const bool can_position =
        io.seek64 != nullptr ? io.tell64 != nullptr : io.seek32 != nullptr && io.tell32 != nullptr;
    return can_open && can_position && io.read != nullptr && io.close != nullptr &&
           io.error != nullptr;
}
