// The key derivations ahead of a handle (archive_derive_keys_ahead): which entries come next, and
// the keys of the entry being opened.
#ifndef ORVANE_ARCHIVE_ENTRY_KEYS_AHEAD_H
#define ORVANE_ARCHIVE_ENTRY_KEYS_AHEAD_H

#include "archive/crypto/winzip_aes.h"

#include <cstddef>
#include <cstdint>

struct archive_handle;

// Where the walk for the salts to come stands in the central directory.
struct SaltCursor {
    uint64_t index = 0; // of the next entry to look at; 0 before the first look
    uint64_t position = 0;
};

// aes_derive_keys for the current entry, whose salt is `salt`. When the handle derives ahead
// with this password, the salts of the AES entries after this one are named to it first, so the
// worker starts on them, and this entry's keys are taken from it.
int derive_entry_keys(archive_handle& archive, unsigned strength, const unsigned char* password,
                      size_t password_length, const unsigned char* salt,
                      unsigned char derived[AES_MAX_DERIVED_LENGTH]);

#endif
