/*
 * Derives WinZip AES keys for coming entries on the handle's worker. archive_derive_keys_ahead
 * starts or drops this for one password. At each AES open, derive_entry_keys walks the central
 * directory from a cursor kept in the handle. It reads the salts of the AES entries after the
 * current one and names them to the derivation, then takes the current entry's keys from it.
 * Without a matching derivation, keys are derived directly.
 */
#include "archive/entry_keys_ahead.h"

#include "archive/archive_handle.h"
#include "archive/central_header.h"
#include "archive/crypto/secure_wipe.h"
#include "archive/io_adapters.h"
#include "archive/key_derivation_ahead.h"
#include "archive/local_header.h"

#include <cstring>

namespace {

// Central headers looked at per opened entry, so that a long run of entries without AES costs
// an opening little.
constexpr unsigned HEADERS_PER_LOOK = 16;
// Put in cursor.index once the directory gives no more entries; it is never at or below an entry
// index, so no later call reads a header again.
constexpr uint64_t SCAN_ENDED = UINT64_MAX;

// The salt opens the entry data; false when the local header, the seek or a full read fails.
bool read_salt(const archive_handle& archive, uint64_t local_header_offset, unsigned strength,
               unsigned char* salt) {
    uint64_t data_start = 0;
    const size_t length = aes_salt_length(strength);
    return local_data_start(archive, local_header_offset, data_start) &&
           io_seek(archive.io, archive.stream, data_start + archive.bytes_before_archive,
                   ARCHIVE_SEEK_SET) == 0 &&
           io_read(archive.io, archive.stream, salt, length) == length;
}

// Names to `ahead` the salts of the AES entries after the current one, in archive order, until
// enough wait. Whatever cannot be read is left to the entry's own opening.
void expect_following_salts(archive_handle& archive, KeyDerivationAhead& ahead) {
    SaltCursor& cursor = archive.salt_cursor;
    // A cursor still at 0, or at or behind the entry now open, restarts just after the current
    // entry's central header.
    if (cursor.index <= archive.entry_index) {
        cursor.index = archive.entry_index + 1;
        cursor.position = next_central_header(archive.central_header_position, archive.entry_info);
    }
    for (unsigned looked = 0; looked < HEADERS_PER_LOOK; ++looked) {
        if (cursor.index == SCAN_ENDED || ahead.ahead() >= KeyDerivationAhead::AHEAD) {
            return;
        }
        // The entry walk stops at the count, unless it is the ZIP64 placeholder.
        if (is_last_entry(archive.global_info.entry_count, cursor.index - 1)) {
            cursor.index = SCAN_ENDED;
            return;
        }
        archive_entry_info info{};
        uint64_t local_header_offset = 0;
        CentralHeaderOutputs outputs;
        outputs.info = &info;
        outputs.local_header_offset = &local_header_offset;
        if (read_central_header(archive, cursor.position, outputs) != ARCHIVE_OK) {
            cursor.index = SCAN_ENDED;
            return;
        }
        // The salt is named under this entry's own index, taken before the increment.
        const uint64_t index = cursor.index++;
        cursor.position = next_central_header(cursor.position, info);
        unsigned char salt[AES_MAX_SALT_LENGTH];
        // Entries that are not AES, or whose strength gives no salt length, are skipped but still
        // count toward the headers looked at.
        if (info.compression_method == ARCHIVE_METHOD_WINZIP_AES &&
            aes_salt_length(info.aes_strength) > 0 &&
            read_salt(archive, local_header_offset, info.aes_strength, salt)) {
            ahead.expect(index, info.aes_strength, salt);
        }
    }
}

} // namespace

int derive_entry_keys(archive_handle& archive, unsigned strength, const unsigned char* password,
                      size_t password_length, const unsigned char* salt,
                      unsigned char derived[AES_MAX_DERIVED_LENGTH]) {
    KeyDerivationAhead* ahead = archive.keys_ahead.get();
    // With no derivation ahead, or one begun with another password, keys are derived here
    // directly.
    if (ahead == nullptr || !ahead->derives_with(password, password_length)) {
        return aes_derive_keys(strength, password, password_length, salt, derived);
    }
    expect_following_salts(archive, *ahead);
    return ahead->derive(archive.entry_index, strength, salt, derived);
}

int archive_derive_keys_ahead(archive_handle* archive, const void* password, int password_length) {
    if (archive == nullptr || (password != nullptr && password_length < 0)) {
        return ARCHIVE_PARAM_ERROR;
    }
    const auto* bytes = static_cast<const unsigned char*>(password);
    const auto length = static_cast<size_t>(password != nullptr ? password_length : 0);
    // The same password already deriving keeps its running work.
    if (password != nullptr && archive->keys_ahead != nullptr &&
        archive->keys_ahead->derives_with(bytes, length)) {
        return ARCHIVE_OK;
    }
    // Any other call drops the running derivation; a null password only stops it.
    archive->keys_ahead.reset();
    // A longer password opens no AES entry.
    if (password == nullptr || length > AES_MAX_PASSWORD_LENGTH) {
        return ARCHIVE_OK;
    }
    // Without a worker, nothing derives ahead and derive_entry_keys derives directly.
    if (ReaderWorker* worker = worker_of(*archive)) {
        archive->keys_ahead = KeyDerivationAhead::start(*worker, bytes, length);
    }
    return ARCHIVE_OK;
}
