// The entry reader: the state of one open entry while its data streams out.
#ifndef ORVANE_ARCHIVE_ENTRY_READER_H
#define ORVANE_ARCHIVE_ENTRY_READER_H

#include "archive/archive.h"
#include "archive/background_authentication.h"
#include "archive/crypto/winzip_aes.h"
#include "archive/decode_ahead.h"
#include "archive/decrypt_ahead.h"

#include <bzlib.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <zlib.h>

// Entry data is fetched in blocks of this size from the start of the data: what a partly read
// entry has fetched (and so what its authentication code covers) depends on it.
constexpr size_t ENTRY_READ_BUFFER_SIZE = 16384;

// How fetched bytes become delivered bytes.
enum class Delivery {
    copy,       // stored data
    inflate,    // raw deflate
    bunzip2,    // a bzip2 stream
    impossible, // WinZip AES over a method without a decompressor
};

struct EntryReader {
    ~EntryReader(); // stops the worker's part, ends the decompressor and wipes the buffer
    std::unique_ptr<unsigned char[]> read_buffer;
    size_t read_buffer_length; // ENTRY_READ_BUFFER_SIZE, or the entry's data size when smaller
    // The unconsumed part of the read buffer, whatever the delivery; a decompressor's own input
    // fields are set from it for each call and read back after.
    unsigned char* input;
    uint32_t input_length;
    z_stream inflate_stream;
    bz_stream bzip2_stream;
    uint64_t position;        // next entry byte to fetch, relative to the archive start
    bool decompressor_set_up; // the delivery's stream was initialised, so closing ends it
    uint32_t running_crc;
    uint32_t expected_crc;
    uint64_t remaining_compressed;
    uint64_t remaining_uncompressed;
    archive_io_table io;
    void* stream;
    uint32_t method;
    uint64_t bytes_before_archive;
    unsigned char aes_salt[AES_MAX_SALT_LENGTH];
    unsigned char aes_verifier[AES_VERIFIER_LENGTH];
    unsigned char aes_auth_code[AES_AUTH_CODE_LENGTH];
    std::unique_ptr<WinZipAesDecryptor> aes;
    Delivery delivery;
    bool stream_ended;
    // Once the data has ended short of its declared size, every later read gives this result.
    int end_of_data_result;
    // Whether a decompressing entry may run ahead on the worker, or a stored traditional one
    // decrypt ahead, decided at open, and whether the first read, which starts it, has happened.
    bool may_decode_ahead;
    bool may_decrypt_ahead;
    bool read_started;
    // The worker's part of the entry, if any; each refers to the state above.
    std::unique_ptr<BackgroundAuthentication> background_authentication;
    std::unique_ptr<DecodeAhead> decode_ahead;
    std::unique_ptr<DecryptAhead> decrypt_ahead;
};

// Where a decompressor's next block of input comes from: the archive, or blocks that the
// caller's thread fetched ahead for the worker.
class BlockSupply {
public:
    // Makes the next block of entry data the unconsumed input and moves the reader past it, as
    // a fetch does; false, the reader unchanged, when it cannot be had.
    virtual bool next_block(EntryReader& reader) = 0;

protected:
    ~BlockSupply() = default;
};

// One archive_read_entry call's result for an entry that is decompressed, its input taken from
// `supply`; `length` is above 0.
int read_decompressed(BlockSupply& supply, EntryReader& reader, unsigned char* buffer,
                      uint32_t length);

// A fetch of entry data: `length` bytes at `position`, relative to the archive start.
struct PlannedFetch {
    uint64_t position;
    uint32_t length;
};

// The fetches that calls of archive_read_entry for `length`, from this one on, make on a stored
// entry where its reader stands, each fetch succeeding: the first `room` of them, in order, into
// `fetches`. Returns how many there are.
size_t foresee_stored_fetches(const EntryReader& reader, uint32_t length, PlannedFetch* fetches,
                              size_t room);

// Reads `length` bytes of entry data at `position` (relative to the archive start), as they are.
bool fetch_exactly(const EntryReader& reader, uint64_t position, unsigned char* buffer,
                   size_t length);

// Fetches `length` bytes of entry data at `position` (relative to the archive start) into
// `block` and decrypts them there; an AES entry's bytes are authenticated first.
bool fetch_and_decrypt(archive_handle& archive, EntryReader& reader, uint64_t position,
                       unsigned char* block, size_t length);

#endif
