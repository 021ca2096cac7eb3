// The default I/O table on the C runtime's stdio, and the check that a caller's table has the
// slots the reader calls.
#include "archive/archive.h"
#include "archive/io_adapters.h"

#include <cstdio>
#include <new>
#include <sys/types.h>

namespace {

// Central directories are walked with many small reads and seeks; a larger buffer keeps most of
// them inside the buffer instead of the kernel.
constexpr size_t STDIO_BUFFER_SIZE = 64 * 1024;

struct StdioStream {
    FILE* file;
    char buffer[STDIO_BUFFER_SIZE];
};

FILE* file_of(void* stream) {
    return static_cast<StdioStream*>(stream)->file;
}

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
    stream->file = std::fopen(path, mode_text);
    if (stream->file == nullptr) {
        delete stream;
        return nullptr;
    }
    std::setvbuf(stream->file, stream->buffer, _IOFBF, sizeof stream->buffer);
    return stream;
}

size_t stdio_read(void*, void* stream, void* buffer, size_t count) {
    return std::fread(buffer, 1, count, file_of(stream));
}

size_t stdio_write(void*, void* stream, const void* buffer, size_t count) {
    return std::fwrite(buffer, 1, count, file_of(stream));
}

uint64_t stdio_tell(void*, void* stream) {
    return static_cast<uint64_t>(ftello(file_of(stream)));
}

int stdio_seek(void*, void* stream, uint64_t offset, int origin) {
    int whence = 0;
    switch (origin) {
    case ARCHIVE_SEEK_SET:
        whence = SEEK_SET;
        break;
    case ARCHIVE_SEEK_CUR:
        whence = SEEK_CUR;
        break;
    case ARCHIVE_SEEK_END:
        whence = SEEK_END;
        break;
    default:
        return -1;
    }
    return fseeko(file_of(stream), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int stdio_close(void*, void* stream) {
    auto* owned = static_cast<StdioStream*>(stream);
    const int result = std::fclose(owned->file);
    delete owned;
    return result;
}

int stdio_error(void*, void* stream) {
    return std::ferror(file_of(stream));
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
