#include "tests/archive/support/archive_walk.h"

#include <zlib.h>

#include <memory>

std::ostream& operator<<(std::ostream& out, Stage stage) {
    static const char* const names[] = {"archive_open", "entry_info", "entry_open", "entry_read",
                                        "entry_close",  "next_entry", "done"};
    return out << names[static_cast<int>(stage)];
}

bool is_known_result(int code) {
    switch (code) {
    case ARCHIVE_OK:
    case ARCHIVE_ERRNO:
    case ARCHIVE_END_OF_LIST:
    case ARCHIVE_PARAM_ERROR:
    case ARCHIVE_BAD_ZIP:
    case ARCHIVE_INTERNAL_ERROR:
    case ARCHIVE_CRC_ERROR:
    case Z_STREAM_ERROR:
    case Z_DATA_ERROR:
    case Z_MEM_ERROR:
    case Z_BUF_ERROR:
        return true;
    default:
        return false;
    }
}

WalkResult walk_archive(const archive_io_table& table, const zipfix::Bytes& password,
                        uint32_t piece) {
    WalkResult result;
    const auto fail = [&](Stage stage, int code, uint64_t entry) {
        result.stage = stage;
        result.code = code;
        result.entry = entry;
        result.codes_sane = result.codes_sane && is_known_result(code);
        return result;
    };

    std::unique_ptr<archive_handle, decltype(&archive_close)> archive(
        archive_open_io("memory.zip", &table), archive_close);
    if (!archive) {
        return fail(Stage::archive_open, ARCHIVE_OK, 0);
    }
    archive_global_info global{};
    if (archive_get_global_info(archive.get(), &global) != ARCHIVE_OK) {
        result.codes_sane = false;
    }
    std::vector<char> name(65536);
    std::vector<uint8_t> buffer(piece);
    for (uint64_t index = 0; index < global.entry_count; ++index) {
        archive_entry_info info{};
        int code =
            archive_get_entry_info(archive.get(), &info, name.data(),
                                   static_cast<uint32_t>(name.size()), nullptr, 0, nullptr, 0);
        if (code != ARCHIVE_OK) {
            return fail(Stage::entry_info, code, index);
        }
        const bool encrypted = (info.flags & 1) != 0;
        code = archive_open_entry(archive.get(), encrypted ? password.data() : nullptr,
                                  encrypted ? static_cast<int>(password.size()) : 0);
        if (code != ARCHIVE_OK) {
            return fail(Stage::entry_open, code, index);
        }
        zipfix::Bytes content;
        for (;;) {
            const int got = archive_read_entry(archive.get(), buffer.data(), piece);
            if (got < 0) {
                archive_close_entry(archive.get());
                return fail(Stage::entry_read, got, index);
            }
            if (got == 0) {
                break;
            }
            if (static_cast<uint32_t>(got) > piece) {
                result.codes_sane = false;
            }
            content.insert(content.end(), buffer.begin(), buffer.begin() + got);
        }
        code = archive_close_entry(archive.get());
        if (code != ARCHIVE_OK) {
            return fail(Stage::entry_close, code, index);
        }
        result.contents.push_back(std::move(content));
        if (index + 1 < global.entry_count) {
            code = archive_next_entry(archive.get());
            if (code != ARCHIVE_OK) {
                return fail(Stage::next_entry, code, index);
            }
        }
    }
    return result;
}
