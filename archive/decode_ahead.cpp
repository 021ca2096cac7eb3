#include "archive/decode_ahead.h"

#include "archive/archive_handle.h"
#include "archive/crypto/secure_wipe.h"
#include "archive/entry_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

// The decompressor's side of the blocks: waits for the caller's thread to fetch the next one.
class DecodeAhead::RingSupply : public BlockSupply {
public:
    explicit RingSupply(DecodeAhead& ahead) : m_ahead(ahead) {}
    bool next_block(EntryReader& reader) override { return m_ahead.take_block(reader, m_stopped); }
    bool stopped() const { return m_stopped; }

private:
    DecodeAhead& m_ahead;
    bool m_stopped = false;
};

std::unique_ptr<DecodeAhead> DecodeAhead::start(ReaderWorker& worker, archive_handle& archive,
                                                EntryReader& reader, uint32_t length) {
    const uint32_t capacity = std::min(length, MAX_CHUNK);
    std::unique_ptr<unsigned char[]> memory(
        new (std::nothrow) unsigned char[BLOCK_COUNT * ENTRY_READ_BUFFER_SIZE +
                                         CHUNK_COUNT * size_t{capacity}]);
    if (memory == nullptr) {
        return nullptr;
    }
    std::unique_ptr<DecodeAhead> ahead(
        new (std::nothrow) DecodeAhead(worker, archive, reader, capacity, std::move(memory)));
    if (ahead != nullptr) {
        worker.join(*ahead);
    }
    return ahead;
}

DecodeAhead::DecodeAhead(ReaderWorker& worker, archive_handle& archive, EntryReader& reader,
                         uint32_t capacity, std::unique_ptr<unsigned char[]> memory)
    : m_worker(worker), m_archive(archive), m_reader(reader), m_capacity(capacity),
      m_memory(std::move(memory)), m_fetch_position(reader.position),
      m_fetch_remaining(reader.remaining_compressed), m_chunk_length(capacity) {
    mark_reading(m_settled, 0);
}

DecodeAhead::~DecodeAhead() {
    {
        std::unique_lock<std::mutex> lock(m_worker.mutex());
        m_stopping = true;
        m_worker.leave(*this, lock);
    }
    // Blocks and chunks hold decrypted data, and the blocks' marks keys.
    secure_wipe(m_memory.get(),
                BLOCK_COUNT * ENTRY_READ_BUFFER_SIZE + CHUNK_COUNT * size_t{m_capacity});
    for (Block& block : m_blocks) {
        secure_wipe(&block.before.keys, sizeof block.before.keys);
    }
    for (Chunk& chunk : m_chunks) {
        secure_wipe(&chunk.after.crypto.keys, sizeof chunk.after.crypto.keys);
    }
    secure_wipe(&m_settled.crypto.keys, sizeof m_settled.crypto.keys);
}

void DecodeAhead::mark_reading(ReadingMark& mark, uint64_t blocks_taken) const {
    const EntryReader& r = m_reader;
    mark.reading = {r.position,    r.remaining_compressed, r.remaining_uncompressed,
                    r.running_crc, r.stream_ended,         r.end_of_data_result,
                    r.input_length};
    mark.blocks_taken = blocks_taken;
    mark.crypto_known = false;
}

void DecodeAhead::copy_crypto(CryptoMark& to, const CryptoMark& from) {
    to.aes.message.assign(from.aes.message);
    to.aes.offset = from.aes.offset;
    to.keys = from.keys;
}

void DecodeAhead::copy_mark(ReadingMark& to, const ReadingMark& from) {
    to.reading = from.reading;
    to.blocks_taken = from.blocks_taken;
    to.crypto_known = from.crypto_known;
    copy_crypto(to.crypto, from.crypto);
}

// A block's slot is reused once the decompressor has gone past it; a mark is completed while its
// block has not been taken, so the slot still holds it.
void DecodeAhead::complete_mark(ReadingMark& mark) const {
    if (!mark.crypto_known && mark.blocks_taken < m_fetched) {
        copy_crypto(mark.crypto, m_blocks[mark.blocks_taken % BLOCK_COUNT].before);
        mark.crypto_known = true;
    }
}

unsigned char* DecodeAhead::block_bytes(uint64_t index) const {
    return m_memory.get() + (index % BLOCK_COUNT) * ENTRY_READ_BUFFER_SIZE;
}

unsigned char* DecodeAhead::chunk_bytes(uint64_t index) const {
    return m_memory.get() + BLOCK_COUNT * ENTRY_READ_BUFFER_SIZE +
           (index % CHUNK_COUNT) * size_t{m_capacity};
}

bool DecodeAhead::can_fetch() const {
    return !m_stopping && !m_fetch_failed && m_fetch_remaining > 0 &&
           m_fetched - m_released < BLOCK_COUNT;
}

// Fetches and decrypts the next block as the reading on one thread would at its next refill.
void DecodeAhead::fetch_one(std::unique_lock<std::mutex>& lock) {
    const uint64_t index = m_fetched;
    Block& block = m_blocks[index % BLOCK_COUNT];
    const auto length =
        static_cast<uint32_t>(std::min<uint64_t>(ENTRY_READ_BUFFER_SIZE, m_fetch_remaining));
    block.position = m_fetch_position;
    block.remaining_before = m_fetch_remaining;
    // The slot is free, so neither its bytes nor its mark are the worker's now.
    lock.unlock();
    if (m_reader.aes != nullptr) {
        m_reader.aes->mark(block.before.aes);
    }
    block.before.keys = m_archive.traditional_keys;
    const bool fetched =
        fetch_and_decrypt(m_archive, m_reader, block.position, block_bytes(index), length);
    lock.lock();
    block.length = length;
    block.fetched = fetched;
    if (fetched) {
        m_fetch_position += length;
        m_fetch_remaining -= length;
    } else {
        m_fetch_failed = true;
    }
    ++m_fetched;
    for (uint64_t chunk = m_delivered; chunk < m_produced; ++chunk) {
        complete_mark(m_chunks[chunk % CHUNK_COUNT].after);
    }
    complete_mark(m_settled);
    m_worker.wake_worker();
}

bool DecodeAhead::take_block(EntryReader& reader, bool& stopped) {
    std::unique_lock<std::mutex> lock(m_worker.mutex());
    m_worker.worker_wait(lock, [&] { return m_stopping || m_fetched > m_taken; });
    if (m_stopping) {
        stopped = true;
        return false;
    }
    const Block& block = m_blocks[m_taken % BLOCK_COUNT];
    if (!block.fetched) {
        return false; // the reading on one thread fails here too, and tries again next call
    }
    // Only now is the block before it used up.
    m_released = m_taken;
    ++m_taken;
    reader.input = block_bytes(m_taken - 1);
    reader.input_length = block.length;
    reader.position = block.position + block.length;
    reader.remaining_compressed = block.remaining_before - block.length;
    m_worker.wake_caller();
    return true;
}

bool DecodeAhead::has_work() const {
    return !m_stopping && !m_last_produced && m_produced - m_delivered < CHUNK_COUNT;
}

void DecodeAhead::run_unit(std::unique_lock<std::mutex>& lock) {
    const uint64_t index = m_produced;
    const uint32_t length = m_chunk_length;
    lock.unlock();
    RingSupply supply(*this);
    const int result = read_decompressed(supply, m_reader, chunk_bytes(index), length);
    lock.lock();
    if (supply.stopped()) {
        return;
    }
    Chunk& chunk = m_chunks[index % CHUNK_COUNT];
    chunk.result = result;
    chunk.taken = 0;
    mark_reading(chunk.after, m_taken);
    complete_mark(chunk.after);
    ++m_produced;
    m_last_produced = result <= 0;
}

int DecodeAhead::read(unsigned char* buffer, uint32_t length) {
    std::unique_lock<std::mutex> lock(m_worker.mutex());
    m_chunk_length = std::min(length, m_capacity);
    uint32_t count = 0;
    int result = 0;
    while (count < length) {
        if (m_delivered < m_produced) {
            Chunk& chunk = m_chunks[m_delivered % CHUNK_COUNT];
            if (chunk.result <= 0) {
                // The bytes so far go out first; the result then comes with the next call.
                if (count == 0) {
                    result = chunk.result;
                    copy_mark(m_settled, chunk.after);
                    ++m_delivered;
                    m_done = true;
                }
                break;
            }
            const uint32_t take =
                std::min(length - count, static_cast<uint32_t>(chunk.result) - chunk.taken);
            const unsigned char* from = chunk_bytes(m_delivered) + chunk.taken;
            // The worker does not touch a chunk that is decoded and not yet taken.
            lock.unlock();
            std::memcpy(buffer + count, from, take);
            lock.lock();
            chunk.taken += take;
            count += take;
            if (chunk.taken == static_cast<uint32_t>(chunk.result)) {
                copy_mark(m_settled, chunk.after);
                ++m_delivered;
                m_worker.wake_worker();
            }
        } else if (can_fetch()) {
            fetch_one(lock);
        } else {
            m_worker.caller_wait(lock);
        }
    }
    // The worker goes on decoding while the caller writes; give it the input for that.
    while (!m_done && can_fetch()) {
        fetch_one(lock);
    }
    return count > 0 ? static_cast<int>(count) : result;
}

void DecodeAhead::settle() {
    {
        std::unique_lock<std::mutex> lock(m_worker.mutex());
        m_stopping = true;
        m_worker.leave(*this, lock);
    }
    const ReadingMark& mark = m_settled;
    EntryReader& reader = m_reader;
    reader.position = mark.reading.position;
    reader.remaining_compressed = mark.reading.remaining_compressed;
    reader.remaining_uncompressed = mark.reading.remaining_uncompressed;
    reader.running_crc = mark.reading.running_crc;
    reader.stream_ended = mark.reading.stream_ended;
    reader.end_of_data_result = mark.reading.end_of_data_result;
    // Blocks fetched beyond what the reading took are given back: decrypted and authenticated
    // again when they are fetched again, as on one thread.
    if (mark.crypto_known) {
        if (reader.aes != nullptr) {
            reader.aes->rewind(mark.crypto.aes);
        }
        m_archive.traditional_keys = mark.crypto.keys;
    }
    // What is left of the block the decompressor works on moves to the reader's own buffer; it
    // is still there unless the worker went on to later blocks, and then only closing follows.
    reader.input_length = 0;
    const uint32_t input_length = mark.reading.input_length;
    if (input_length > 0 && mark.blocks_taken == m_taken) {
        const Block& current = m_blocks[(mark.blocks_taken - 1) % BLOCK_COUNT];
        std::memcpy(reader.read_buffer.get(),
                    block_bytes(mark.blocks_taken - 1) + current.length - input_length,
                    input_length);
        reader.input = reader.read_buffer.get();
        reader.input_length = input_length;
    }
}
