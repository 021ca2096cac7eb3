// Streaming one entry: opening it against its local header, delivering its bytes through
// decryption and decompression, and checking its CRC-32 or authentication code at close.
#include "archive/entry_reader.h"

#include "archive/archive_handle.h"
#include "archive/crc32.h"
#include "archive/crypto/secure_wipe.h"
#include "archive/entry_extents.h"
#include "archive/io_adapters.h"
#include "archive/local_header.h"
#include "archive/reader_worker.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr int RAW_DEFLATE_WINDOW_BITS = -15;
// Below this much entry data, handing work to the worker costs about what it saves.
constexpr uint64_t WORKER_MIN_DATA = 256 * 1024;
// A decompressing entry read in pieces smaller than this stays on the caller's thread.
constexpr uint32_t WORKER_MIN_PIECE = 64 * 1024;
constexpr int BZIP2_QUIET = 0;
constexpr int BZIP2_FAST = 0; // the faster algorithm, not the one for small memory

// The open entry ends: its reader goes, and with it the traditional keys, which stand for the
// password; they are set up again at the next open.
void release_entry_reader(archive_handle& archive) {
    archive.entry_reader.reset();
    archive.traditional_active = false;
    secure_wipe(&archive.traditional_keys, sizeof archive.traditional_keys);
}

// Reads the salt and stored verifier and checks the password against the verifier.
int start_aes(archive_handle& archive, EntryReader& reader, const unsigned char* password,
              size_t password_length) {
    const uint32_t strength = archive.entry_info.aes_strength;
    const size_t salt_length = aes_salt_length(strength);
    unsigned char header[AES_MAX_SALT_LENGTH + AES_VERIFIER_LENGTH];
    if (!fetch_exactly(reader, reader.position, header, salt_length + AES_VERIFIER_LENGTH)) {
        return ARCHIVE_INTERNAL_ERROR;
    }
    std::memcpy(reader.aes_salt, header, salt_length);
    std::memcpy(reader.aes_verifier, header + salt_length, AES_VERIFIER_LENGTH);
    unsigned char derived[AES_MAX_DERIVED_LENGTH];
    unsigned char derived_verifier[AES_VERIFIER_LENGTH];
    int setup =
        derive_entry_keys(archive, strength, password, password_length, reader.aes_salt, derived);
    if (setup == 0) {
        setup = reader.aes->setup_derived(strength, derived, derived_verifier);
    }
    secure_wipe(derived, sizeof derived);
    if (setup != 0 || !crypto_equal(derived_verifier, reader.aes_verifier, AES_VERIFIER_LENGTH)) {
        return ARCHIVE_PARAM_ERROR;
    }
    reader.position += salt_length + AES_VERIFIER_LENGTH;
    return ARCHIVE_OK;
}

// Sets up the traditional keys and runs them over the 12-byte encryption header. The header's
// check byte is not compared: a wrong password shows only in the data.
int start_traditional(archive_handle& archive, EntryReader& reader, const unsigned char* password,
                      size_t password_length) {
    traditional_setup(archive.traditional_keys, password, password_length);
    unsigned char header[TRADITIONAL_HEADER_LENGTH];
    if (!fetch_exactly(reader, reader.position, header, sizeof header)) {
        return ARCHIVE_INTERNAL_ERROR;
    }
    traditional_decrypt(archive.traditional_keys, header, sizeof header);
    secure_wipe(header, sizeof header);
    reader.position += TRADITIONAL_HEADER_LENGTH;
    reader.remaining_compressed -=
        std::min<uint64_t>(TRADITIONAL_HEADER_LENGTH, reader.remaining_compressed);
    archive.traditional_active = true;
    return ARCHIVE_OK;
}

// Fetches the next `length` bytes of entry data into `block`, decrypted, and moves past them.
bool fetch_next(archive_handle& archive, EntryReader& reader, unsigned char* block, size_t length) {
    if (!fetch_and_decrypt(archive, reader, reader.position, block, length)) {
        return false;
    }
    reader.position += length;
    reader.remaining_compressed -= length;
    return true;
}

// Fetches the next block of entry data, decrypted in place, as the unconsumed input.
bool refill(archive_handle& archive, EntryReader& reader) {
    const size_t length = static_cast<size_t>(
        std::min<uint64_t>(ENTRY_READ_BUFFER_SIZE, reader.remaining_compressed));
    unsigned char* block = reader.read_buffer.get();
    if (!fetch_next(archive, reader, block, length)) {
        return false;
    }
    reader.input = block;
    reader.input_length = static_cast<uint32_t>(length);
    return true;
}

// The decompressor's blocks straight from the archive, on the caller's thread.
class ArchiveSupply : public BlockSupply {
public:
    explicit ArchiveSupply(archive_handle& archive) : m_archive(archive) {}
    bool next_block(EntryReader& reader) override { return refill(m_archive, reader); }

private:
    archive_handle& m_archive;
};

// The CRC-32 is compared only for entries that are not AES, so only they pay for it.
void count_delivered(EntryReader& reader, const unsigned char* bytes, size_t length) {
    if (reader.method != ARCHIVE_METHOD_WINZIP_AES) {
        reader.running_crc = crc32_update(reader.running_crc, bytes, length);
    }
    reader.remaining_uncompressed -= std::min<uint64_t>(length, reader.remaining_uncompressed);
}

// Data that ends before its declared size is an error, never a quiet end: the bytes of this
// call are delivered first, and the error comes on this call when there are none, and on every
// call after.
int end_short(EntryReader& reader, int result, int count) {
    reader.end_of_data_result = result;
    return count > 0 ? count : result;
}

// libbzip2 answers in codes of its own; the reader's callers know zlib's.
int zlib_code_of_bzip2(int result) {
    switch (result) {
    case BZ_OK:
        return Z_OK;
    case BZ_STREAM_END:
        return Z_STREAM_END;
    case BZ_MEM_ERROR:
        return Z_MEM_ERROR;
    case BZ_DATA_ERROR:
    case BZ_DATA_ERROR_MAGIC:
        return Z_DATA_ERROR;
    default:
        return Z_STREAM_ERROR;
    }
}

// One call of the entry's decompressor: decodes from the unconsumed input into `out` as far as
// it can, and says how many bytes it wrote. The result is Z_OK for progress, Z_STREAM_END, or a
// negative zlib code.
int inflate_step(EntryReader& reader, unsigned char* out, uint32_t room, uint32_t& produced) {
    z_stream& stream = reader.inflate_stream;
    stream.next_in = reader.input;
    stream.avail_in = reader.input_length;
    stream.next_out = out;
    stream.avail_out = room;
    int result = inflate(&stream, Z_SYNC_FLUSH);
    // Raw deflate has no dictionary request; anything but progress or the end is an error.
    if ((result >= 0 && stream.msg != nullptr) || (result > 0 && result != Z_STREAM_END)) {
        result = Z_DATA_ERROR;
    }
    reader.input = stream.next_in;
    reader.input_length = stream.avail_in;
    produced = room - stream.avail_out;
    return result;
}

int bunzip2_step(EntryReader& reader, unsigned char* out, uint32_t room, uint32_t& produced) {
    bz_stream& stream = reader.bzip2_stream;
    stream.next_in = reinterpret_cast<char*>(reader.input);
    stream.avail_in = reader.input_length;
    stream.next_out = reinterpret_cast<char*>(out);
    stream.avail_out = room;
    int result = zlib_code_of_bzip2(BZ2_bzDecompress(&stream));
    reader.input = reinterpret_cast<unsigned char*>(stream.next_in);
    reader.input_length = stream.avail_in;
    produced = room - stream.avail_out;
    // Where inflate says Z_BUF_ERROR, libbzip2 would wait for input that never comes: the
    // compressed data ended inside the stream.
    if (result == Z_OK && stream.avail_out > 0 && stream.avail_in == 0 &&
        reader.remaining_compressed == 0) {
        result = Z_DATA_ERROR;
    }
    return result;
}

int decompress_step(EntryReader& reader, unsigned char* out, uint32_t room, uint32_t& produced) {
    return reader.delivery == Delivery::inflate ? inflate_step(reader, out, room, produced)
                                                : bunzip2_step(reader, out, room, produced);
}

// An AES entry's authentication code covers every encrypted byte and follows the last of them.
// A decompressor can deliver its last byte (or, for empty content, no byte at all) before the
// end of its stream is fetched, so once every byte is out the rest of the stream is taken in
// here; otherwise an authentic entry would fail its check.
void finish_aes_stream(BlockSupply& supply, EntryReader& reader) {
    if (reader.method != ARCHIVE_METHOD_WINZIP_AES || !reader.decompressor_set_up ||
        reader.remaining_uncompressed != 0) {
        return;
    }
    unsigned char overflow;
    while (!reader.stream_ended) {
        if (reader.input_length == 0) {
            if (reader.remaining_compressed == 0 || !supply.next_block(reader)) {
                return;
            }
        }
        uint32_t produced = 0;
        const int result = decompress_step(reader, &overflow, 1, produced);
        // More data than declared, or broken data: left for the authentication code to judge.
        if (produced != 0 || (result != Z_OK && result != Z_STREAM_END)) {
            return;
        }
        reader.stream_ended = result == Z_STREAM_END;
    }
}

// What copying stored data does next, with `left` bytes of the window to fill, `input_length`
// bytes of the read buffer unconsumed and `remaining_compressed` bytes to fetch. Whole blocks
// that the window has room for are fetched straight into it, in one read: the same blocks as one
// at a time through the read buffer, one copy fewer.
enum class CopyStep {
    fetch_into_window, // `length` bytes
    refill,            // the read buffer, with `length` bytes
    copy_input,        // `length` bytes from the read buffer
    data_ended,        // the window never reaches past the declared size: the data ended early
};

CopyStep next_copy_step(uint32_t left, uint32_t input_length, uint64_t remaining_compressed,
                        uint32_t& length) {
    const uint64_t blocks = std::min<uint64_t>(left, remaining_compressed) / ENTRY_READ_BUFFER_SIZE;
    if (input_length == 0 && blocks > 0) {
        length = static_cast<uint32_t>(blocks * ENTRY_READ_BUFFER_SIZE);
        return CopyStep::fetch_into_window;
    }
    if (input_length == 0 && remaining_compressed > 0) {
        length =
            static_cast<uint32_t>(std::min<uint64_t>(ENTRY_READ_BUFFER_SIZE, remaining_compressed));
        return CopyStep::refill;
    }
    if (input_length == 0) {
        return CopyStep::data_ended;
    }
    length = std::min(left, input_length);
    return CopyStep::copy_input;
}

// The window that a call for `length` fills, whose count must fit the int result.
uint32_t call_window(uint32_t length, uint64_t remaining_uncompressed) {
    return static_cast<uint32_t>(
        std::min({uint64_t{length}, uint64_t{INT_MAX}, remaining_uncompressed}));
}

int copy_into(archive_handle& archive, EntryReader& reader, unsigned char* window,
              uint32_t window_length) {
    uint32_t count = 0;
    while (count < window_length) {
        uint32_t length = 0;
        switch (next_copy_step(window_length - count, reader.input_length,
                               reader.remaining_compressed, length)) {
        case CopyStep::fetch_into_window:
            if (!fetch_next(archive, reader, window + count, length)) {
                return ARCHIVE_ERRNO;
            }
            count_delivered(reader, window + count, length);
            count += length;
            break;
        case CopyStep::refill:
            if (!refill(archive, reader)) {
                return ARCHIVE_ERRNO;
            }
            break;
        case CopyStep::copy_input:
            std::memcpy(window + count, reader.input, length);
            count_delivered(reader, window + count, length);
            reader.input += length;
            reader.input_length -= length;
            count += length;
            break;
        case CopyStep::data_ended:
            return end_short(reader, ARCHIVE_BAD_ZIP, static_cast<int>(count));
        }
    }
    return static_cast<int>(count);
}

// On a decompressor's error its result is returned, and the bytes it produced in this call of
// archive_read_entry are not counted in it.
int decompress_into(BlockSupply& supply, EntryReader& reader, unsigned char* window,
                    uint32_t window_length) {
    uint32_t count = 0;
    while (count < window_length) {
        if (reader.input_length == 0 && reader.remaining_compressed > 0 &&
            !supply.next_block(reader)) {
            return ARCHIVE_ERRNO;
        }
        uint32_t produced = 0;
        const int result = decompress_step(reader, window + count, window_length - count, produced);
        count_delivered(reader, window + count, produced);
        count += produced;
        if (result == Z_STREAM_END) {
            reader.stream_ended = true;
            if (reader.remaining_uncompressed > 0) {
                return end_short(reader, Z_DATA_ERROR, static_cast<int>(count));
            }
            return static_cast<int>(count);
        }
        if (result != Z_OK) {
            return result;
        }
    }
    finish_aes_stream(supply, reader);
    return static_cast<int>(count);
}

// Sets up the decompressor that turns the entry's data method into delivered bytes.
int set_up_delivery(EntryReader& reader, uint32_t data_method) {
    switch (data_method) {
    case ARCHIVE_METHOD_DEFLATE: {
        reader.delivery = Delivery::inflate;
        // zlib checks only that the version's major number and the stream's size match its own;
        // the version named is the oldest the reader was written against.
        const int result = inflateInit2_(&reader.inflate_stream, RAW_DEFLATE_WINDOW_BITS, "1.2.5",
                                         static_cast<int>(sizeof(z_stream)));
        reader.decompressor_set_up = result == Z_OK;
        return result;
    }
    case ARCHIVE_METHOD_BZIP2: {
        reader.delivery = Delivery::bunzip2;
        const int result = BZ2_bzDecompressInit(&reader.bzip2_stream, BZIP2_QUIET, BZIP2_FAST);
        reader.decompressor_set_up = result == BZ_OK;
        return zlib_code_of_bzip2(result);
    }
    case ARCHIVE_METHOD_STORED:
        reader.delivery = Delivery::copy;
        return Z_OK;
    default:
        reader.delivery = Delivery::impossible;
        return Z_OK;
    }
}

// The reader of the current entry, whose data starts at `data_start`, ready for its first read
// once decryption has started.
int make_entry_reader(const archive_handle& archive, uint64_t data_start,
                      std::unique_ptr<EntryReader>& made) {
    std::unique_ptr<EntryReader> reader(new (std::nothrow) EntryReader{});
    if (reader == nullptr) {
        return ARCHIVE_INTERNAL_ERROR;
    }
    const archive_entry_info& entry = archive.entry_info;
    // No block is longer than the entry's data, and the buffer is wiped whole at the end: a small
    // entry's buffer is small.
    reader->read_buffer_length = static_cast<size_t>(
        std::max<uint64_t>(std::min<uint64_t>(ENTRY_READ_BUFFER_SIZE, entry.compressed_size), 1));
    reader->read_buffer.reset(new (std::nothrow) unsigned char[reader->read_buffer_length]);
    if (reader->read_buffer == nullptr) {
        return ARCHIVE_INTERNAL_ERROR;
    }
    reader->expected_crc = entry.crc32;
    reader->running_crc = 0;
    reader->method = entry.compression_method;
    reader->io = archive.io;
    reader->stream = archive.stream;
    reader->bytes_before_archive = archive.bytes_before_archive;
    const int delivery = set_up_delivery(*reader, archive_data_method(&entry));
    if (delivery != Z_OK) {
        return delivery;
    }
    reader->remaining_compressed = entry.compressed_size;
    if (reader->method == ARCHIVE_METHOD_WINZIP_AES) {
        const size_t overhead = aes_overhead(entry.aes_strength);
        if (overhead == 0) {
            return ARCHIVE_BAD_ZIP;
        }
        // A size too small to hold the overhead leaves no data rather than wrapping around.
        reader->remaining_compressed -= std::min<uint64_t>(overhead, entry.compressed_size);
        // The context allocates its state, and no exception may leave the reader.
        try {
            reader->aes = std::make_unique<WinZipAesDecryptor>();
        } catch (const std::bad_alloc&) {
            return ARCHIVE_INTERNAL_ERROR;
        }
    }
    reader->remaining_uncompressed = entry.uncompressed_size;
    reader->position = data_start;
    made = std::move(reader);
    return ARCHIVE_OK;
}

bool worker_pays(const archive_handle& archive, uint64_t data_length) {
    return archive.concurrency == Concurrency::forced ||
           (archive.concurrency == Concurrency::automatic && data_length >= WORKER_MIN_DATA);
}

// Decides what of the opened entry the worker may take: a stored AES entry's authentication,
// or the decompression of a compressed one.
void plan_worker_part(archive_handle& archive, EntryReader& reader, bool decrypting) {
    if (!worker_pays(archive, reader.remaining_compressed)) {
        return;
    }
    if (reader.delivery == Delivery::copy && reader.method == ARCHIVE_METHOD_WINZIP_AES &&
        decrypting) {
        if (ReaderWorker* worker = worker_of(archive)) {
            reader.background_authentication =
                BackgroundAuthentication::start(*worker, *reader.aes, reader.remaining_compressed);
        }
    }
    reader.may_decode_ahead =
        (reader.delivery == Delivery::inflate || reader.delivery == Delivery::bunzip2) &&
        reader.remaining_uncompressed > 0;
    reader.may_decrypt_ahead = reader.delivery == Delivery::copy && archive.traditional_active &&
                               reader.remaining_uncompressed > 0;
}

// The first read of an entry that may run ahead on the worker starts it, for pieces of its
// length.
void start_worker_part(archive_handle& archive, EntryReader& reader, uint32_t length) {
    const bool large_pieces =
        archive.concurrency == Concurrency::forced || length >= WORKER_MIN_PIECE;
    if (!(reader.may_decode_ahead || reader.may_decrypt_ahead) || !large_pieces) {
        return;
    }
    if (ReaderWorker* worker = worker_of(archive)) {
        if (reader.may_decode_ahead) {
            reader.decode_ahead = DecodeAhead::start(*worker, archive, reader, length);
        } else {
            reader.decrypt_ahead =
                DecryptAhead::start(*worker, reader, archive.traditional_keys, length);
        }
    }
}

// Consumes the encryption header: the WinZip AES salt and verifier, or the 12 traditional bytes.
int start_decryption(archive_handle& archive, EntryReader& reader, const unsigned char* password,
                     size_t password_length) {
    return reader.method == ARCHIVE_METHOD_WINZIP_AES
               ? start_aes(archive, reader, password, password_length)
               : start_traditional(archive, reader, password, password_length);
}

} // namespace

bool fetch_exactly(const EntryReader& reader, uint64_t position, unsigned char* buffer,
                   size_t length) {
    return io_seek(reader.io, reader.stream, position + reader.bytes_before_archive,
                   ARCHIVE_SEEK_SET) == 0 &&
           io_read(reader.io, reader.stream, buffer, length) == length;
}

size_t foresee_stored_fetches(const EntryReader& reader, uint32_t length, PlannedFetch* fetches,
                              size_t room) {
    if (reader.end_of_data_result != 0) {
        return 0;
    }
    uint64_t position = reader.position;
    uint32_t input_length = reader.input_length;
    uint64_t remaining_compressed = reader.remaining_compressed;
    uint64_t remaining_uncompressed = reader.remaining_uncompressed;
    size_t found = 0;
    // A call fetches at least once a block, so this many calls fill the room unless the pieces
    // are smaller than a block.
    for (size_t call = 0; call < room && found < room; ++call) {
        const uint32_t window = call_window(length, remaining_uncompressed);
        uint32_t count = 0;
        while (count < window && found < room) {
            uint32_t step = 0;
            switch (next_copy_step(window - count, input_length, remaining_compressed, step)) {
            case CopyStep::fetch_into_window:
                fetches[found++] = {position, step};
                position += step;
                remaining_compressed -= step;
                count += step;
                remaining_uncompressed -= std::min<uint64_t>(step, remaining_uncompressed);
                break;
            case CopyStep::refill:
                fetches[found++] = {position, step};
                position += step;
                remaining_compressed -= step;
                input_length = step;
                break;
            case CopyStep::copy_input:
                input_length -= step;
                count += step;
                remaining_uncompressed -= std::min<uint64_t>(step, remaining_uncompressed);
                break;
            case CopyStep::data_ended:
                return found;
            }
        }
    }
    return found;
}

EntryReader::~EntryReader() {
    // The worker's part uses what follows; it stops first.
    decrypt_ahead.reset();
    decode_ahead.reset();
    background_authentication.reset();
    if (decompressor_set_up) {
        if (delivery == Delivery::inflate) {
            inflateEnd(&inflate_stream);
        } else {
            BZ2_bzDecompressEnd(&bzip2_stream);
        }
    }
    // The buffer may hold decrypted data.
    if (read_buffer != nullptr) {
        secure_wipe(read_buffer.get(), read_buffer_length);
    }
}

int archive_open_entry(archive_handle* archive, const void* password, int password_length) {
    if (archive == nullptr || !archive->entry_valid) {
        return ARCHIVE_PARAM_ERROR;
    }
    if (password != nullptr && password_length < 0) {
        return ARCHIVE_PARAM_ERROR;
    }
    if (archive->entry_reader != nullptr) {
        archive_close_entry(archive);
    }
    uint64_t data_start = 0;
    if (!check_local_header(*archive, data_start)) {
        return ARCHIVE_BAD_ZIP;
    }
    const int extent = check_entry_extent(*archive, data_start);
    if (extent != ARCHIVE_OK) {
        return extent;
    }
    archive->traditional_active = false;
    std::unique_ptr<EntryReader> reader;
    int result = make_entry_reader(*archive, data_start, reader);
    if (result == ARCHIVE_OK && password != nullptr) {
        result = start_decryption(*archive, *reader, static_cast<const unsigned char*>(password),
                                  static_cast<size_t>(password_length));
    }
    if (result != ARCHIVE_OK) {
        // The reader is released on the way out; the keys it may have used go with it.
        release_entry_reader(*archive);
        return result;
    }
    plan_worker_part(*archive, *reader, password != nullptr);
    archive->entry_reader = std::move(reader);
    return ARCHIVE_OK;
}

bool fetch_and_decrypt(archive_handle& archive, EntryReader& reader, uint64_t position,
                       unsigned char* block, size_t length) {
    if (reader.decrypt_ahead != nullptr) {
        return reader.decrypt_ahead->take(position, block, length);
    }
    // With the worker authenticating, the encrypted bytes stay in its slot until it has, and
    // are decrypted from there.
    if (BackgroundAuthentication* background = reader.background_authentication.get()) {
        unsigned char* slot = background->slot_for(length);
        if (!fetch_exactly(reader, position, slot != nullptr ? slot : block, length)) {
            return false;
        }
        if (slot != nullptr) {
            background->authenticate_and_decrypt(length, block);
        } else {
            background->authenticate_and_decrypt_here(block, length);
        }
        return true;
    }
    if (!fetch_exactly(reader, position, block, length)) {
        return false;
    }
    if (reader.method == ARCHIVE_METHOD_WINZIP_AES) {
        reader.aes->process(block, length);
    } else if (archive.traditional_active) {
        traditional_decrypt(archive.traditional_keys, block, length);
    }
    return true;
}

int read_decompressed(BlockSupply& supply, EntryReader& reader, unsigned char* buffer,
                      uint32_t length) {
    if (reader.end_of_data_result != 0) {
        return reader.end_of_data_result;
    }
    // The count must fit the int result.
    const uint64_t window =
        std::min({uint64_t{length}, uint64_t{INT_MAX}, reader.remaining_uncompressed});
    if (window == 0) {
        finish_aes_stream(supply, reader);
        return 0;
    }
    return decompress_into(supply, reader, buffer, static_cast<uint32_t>(window));
}

int archive_read_entry(archive_handle* archive, void* buffer, uint32_t length) {
    if (archive == nullptr || archive->entry_reader == nullptr) {
        return ARCHIVE_PARAM_ERROR;
    }
    if (length == 0) {
        return 0;
    }
    if (buffer == nullptr) {
        return ARCHIVE_PARAM_ERROR;
    }
    EntryReader& reader = *archive->entry_reader;
    auto* const bytes = static_cast<unsigned char*>(buffer);
    if (!reader.read_started) {
        start_worker_part(*archive, reader, length);
    }
    reader.read_started = true;
    if (reader.delivery == Delivery::inflate || reader.delivery == Delivery::bunzip2) {
        if (reader.decode_ahead != nullptr) {
            const int result = reader.decode_ahead->read(bytes, length);
            if (reader.decode_ahead->done()) {
                reader.decode_ahead->settle();
                reader.decode_ahead.reset();
            }
            return result;
        }
        ArchiveSupply supply(*archive);
        return read_decompressed(supply, reader, bytes, length);
    }
    if (reader.end_of_data_result != 0) {
        return reader.end_of_data_result;
    }
    const uint32_t window = call_window(length, reader.remaining_uncompressed);
    if (window == 0) {
        return 0;
    }
    if (reader.delivery == Delivery::copy) {
        if (reader.decrypt_ahead != nullptr) {
            reader.decrypt_ahead->fetch_ahead(length);
        }
        return copy_into(*archive, reader, bytes, window);
    }
    return ARCHIVE_BAD_ZIP;
}

int archive_close_entry(archive_handle* archive) {
    if (archive == nullptr || archive->entry_reader == nullptr) {
        return ARCHIVE_PARAM_ERROR;
    }
    EntryReader& reader = *archive->entry_reader;
    // The worker's part ends where the caller's reading stands.
    if (reader.decode_ahead != nullptr) {
        reader.decode_ahead->settle();
        reader.decode_ahead.reset();
    }
    if (reader.background_authentication != nullptr) {
        reader.background_authentication->drain();
    }
    int result = ARCHIVE_OK;
    if (reader.remaining_uncompressed == 0 && reader.method != ARCHIVE_METHOD_WINZIP_AES &&
        reader.running_crc != reader.expected_crc) {
        result = ARCHIVE_CRC_ERROR;
    }
    if (reader.method == ARCHIVE_METHOD_WINZIP_AES) {
        // The code follows the last fetched byte, which is where the stream stands after an
        // uninterrupted read; seeking there keeps other reads of the handle in between harmless.
        if (!fetch_exactly(reader, reader.position, reader.aes_auth_code, AES_AUTH_CODE_LENGTH)) {
            result = ARCHIVE_ERRNO;
        } else {
            unsigned char computed[AES_AUTH_CODE_LENGTH];
            if (reader.aes->finish(computed) != 0 ||
                !crypto_equal(computed, reader.aes_auth_code, AES_AUTH_CODE_LENGTH)) {
                result = ARCHIVE_CRC_ERROR;
            }
        }
    }
    release_entry_reader(*archive);
    return result;
}
