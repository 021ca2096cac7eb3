// The archive handle behind the public opaque type.
#ifndef ORVANE_ARCHIVE_ARCHIVE_HANDLE_H
#define ORVANE_ARCHIVE_ARCHIVE_HANDLE_H

#include "archive/archive.h"
#include "archive/crypto/traditional_cipher.h"
#include "archive/entry_extents.h"
#include "archive/entry_keys_ahead.h"
#include "archive/key_derivation_ahead.h"
#include "archive/reader_worker.h"

#include <cstdint>
#include <memory>

struct EntryReader;

struct archive_handle {
    archive_io_table io;
    void* stream;
    archive_global_info global_info;
    // Data in front of the archive (a self-extractor stub, say); every stored offset is shifted
    // by it.
    uint64_t bytes_before_archive;
    uint64_t entry_index;
    uint64_t central_header_position; // relative to the archive start
    bool entry_valid;
    uint64_t end_record_position;
    uint64_t central_directory_size;
    uint64_t central_directory_offset;
    archive_entry_info entry_info;
    uint64_t local_header_offset; // relative to the archive start
    Concurrency concurrency;
    // Started when an entry first has work for it; declared before what uses it, so it is
    // joined only after they are gone.
    std::unique_ptr<ReaderWorker> worker;
    bool worker_unavailable;
    // Set by archive_derive_keys_ahead.
    std::unique_ptr<KeyDerivationAhead> keys_ahead;
    SaltCursor salt_cursor;
    std::unique_ptr<EntryReader> entry_reader; // the open entry, if any
    bool traditional_active;
    TraditionalKeys traditional_keys;
    // Built at the first entry open, so that opening an archive and listing it cost nothing more.
    EntryExtents entry_extents;
};

// The handle's worker, started at the first call; null when the handle keeps to the caller's
// thread or no thread could be started.
ReaderWorker* worker_of(archive_handle& archive);

#endif
