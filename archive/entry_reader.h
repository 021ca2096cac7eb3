// The entry reader: the state of one open entry while its data streams out.
#ifndef ORVANE_ARCHIVE_ENTRY_READER_H
#define ORVANE_ARCHIVE_ENTRY_READER_H

#include "archive/archive.h"
#include "archive/crypto/winzip_aes.h"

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
    ~EntryReader(); // ends the decompressor and wipes the buffer
    std::unique_ptr<unsigned char[]> read_buffer;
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
};

#endif
