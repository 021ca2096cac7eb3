// Decompression ahead of the caller. The reader's worker runs the entry's decompressor one call
// of archive_read_entry ahead at a time, for the length the caller asked for last, into chunks
// that the caller's later calls copy out; meanwhile the caller's thread writes what it got and,
// inside its calls, fetches and decrypts (and authenticates) the compressed blocks that the
// decompressor takes next, in the order and sizes of the reading on one thread.
//
// The decompressor goes through exactly the calls it would go through on one thread, so a caller
// that reads in pieces of one length gets the same bytes and the same result from each call. A
// caller whose lengths change gets the same bytes and the same end, with a failure possibly one
// call later. When the entry's last result has gone out, or it is closed early, the entry reader
// is put back where the reading on one thread would have left it, blocks fetched ahead taken back.
#ifndef ORVANE_ARCHIVE_DECODE_AHEAD_H
#define ORVANE_ARCHIVE_DECODE_AHEAD_H

#include "archive/crypto/traditional_cipher.h"
#include "archive/crypto/winzip_aes.h"
#include "archive/reader_worker.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct EntryReader;
struct archive_handle;

class DecodeAhead : public WorkerTask {
public:
    // Compressed data fetched ahead, in the entry reader's blocks: 1 MiB.
    static constexpr size_t BLOCK_COUNT = 64;
    // Calls decoded ahead, each of at most MAX_CHUNK bytes.
    static constexpr size_t CHUNK_COUNT = 3;
    static constexpr uint32_t MAX_CHUNK = 1 << 20;

    // For an entry opened and not read yet, about to be read in pieces of `length`. Null when
    // the memory cannot be had.
    static std::unique_ptr<DecodeAhead> start(ReaderWorker& worker, archive_handle& archive,
                                              EntryReader& reader, uint32_t length);
    ~DecodeAhead() override; // stops the worker's unit and leaves the worker

    // archive_read_entry's result for a call with `length` (above 0) into `buffer`.
    int read(unsigned char* buffer, uint32_t length);
    // The entry's last result has been given: settle and let the entry read on one thread.
    bool done() const { return m_done; }
    // Stops the worker and puts the entry reader where the caller's reading has brought it:
    // ready to be closed and, once done, to go on reading on one thread.
    void settle();

    bool has_work() const override;
    void run_unit(std::unique_lock<std::mutex>& lock) override;

private:
    // The decryption state before a block: what a rewind to that block restores.
    struct CryptoMark {
        AesRewindPoint aes;
        TraditionalKeys keys{};
    };

    // What the reader's state holds after a call, as far as the decompressor moves it.
    struct Reading {
        uint64_t position = 0;
        uint64_t remaining_compressed = 0;
        uint64_t remaining_uncompressed = 0;
        uint32_t running_crc = 0;
        bool stream_ended = false;
        int end_of_data_result = 0;
        uint32_t input_length = 0;
    };

    // Where the reading stood after a call, and the decryption state before the next block the
    // decompressor would take, once that block has been fetched (until then the caller's side
    // still stands there).
    struct ReadingMark {
        Reading reading;
        uint64_t blocks_taken = 0;
        bool crypto_known = false;
        CryptoMark crypto;
    };

    // A block fetched for the decompressor, and the decryption state before it.
    struct Block {
        uint32_t length = 0;
        bool fetched = false;
        uint64_t position = 0;
        uint64_t remaining_before = 0;
        CryptoMark before;
    };

    struct Chunk {
        int result = 0;
        uint32_t taken = 0;
        ReadingMark after;
    };

    class RingSupply;

    DecodeAhead(ReaderWorker& worker, archive_handle& archive, EntryReader& reader,
                uint32_t capacity, std::unique_ptr<unsigned char[]> memory);
    void mark_reading(ReadingMark& mark, uint64_t blocks_taken) const;
    static void copy_crypto(CryptoMark& to, const CryptoMark& from);
    static void copy_mark(ReadingMark& to, const ReadingMark& from);
    // A mark that waits for the block it stops before gets that block's decryption state.
    void complete_mark(ReadingMark& mark) const;
    unsigned char* block_bytes(uint64_t index) const;
    unsigned char* chunk_bytes(uint64_t index) const;
    bool can_fetch() const;
    void fetch_one(std::unique_lock<std::mutex>& lock);
    // Takes the next block for the decompressor; see BlockSupply.
    bool take_block(EntryReader& reader, bool& stopped);

    ReaderWorker& m_worker;
    archive_handle& m_archive;
    EntryReader& m_reader;
    const uint32_t m_capacity;
    std::unique_ptr<unsigned char[]> m_memory; // the blocks, then the chunks
    std::array<Block, BLOCK_COUNT> m_blocks;
    std::array<Chunk, CHUNK_COUNT> m_chunks;

    // Under the worker's lock, but for what one side alone touches.
    // The caller's side: where the next fetch starts, and whether one failed (its block is then
    // the last one, the decompressor's failure in turn).
    uint64_t m_fetch_position;
    uint64_t m_fetch_remaining;
    bool m_fetch_failed = false;
    // Blocks counted from the first: fetched, taken by the decompressor, and done with (all
    // but the one it works on).
    uint64_t m_fetched = 0;
    uint64_t m_taken = 0;
    uint64_t m_released = 0;
    // Chunks counted from the first: decoded by the worker, and taken whole by the caller.
    uint64_t m_produced = 0;
    uint64_t m_delivered = 0;
    uint32_t m_chunk_length;
    bool m_last_produced = false; // a chunk with the entry's last result is decoded
    bool m_stopping = false;
    bool m_done = false;
    // After the last chunk taken whole, or at the start.
    ReadingMark m_settled;
};

#endif
