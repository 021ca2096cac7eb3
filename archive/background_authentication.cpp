/*
 * Runs a stored WinZip AES entry's authentication and keystream making on a ReaderWorker while the
 * caller's thread decrypts. One allocation holds the encrypted-byte slots followed by the
 * keystream pieces. The caller takes a slot from slot_for, fills it and hands it over with
 * authenticate_and_decrypt, and the worker hashes the slots in fill order through has_work and
 * run_unit. Every counter is guarded by the worker's mutex, and each side drops the lock around
 * the cipher work itself. A fetch too large for a slot goes through authenticate_and_decrypt_here,
 * which drains the slots first so the code sees the data in order.
 */
#include "archive/background_authentication.h"

#include "archive/crypto/secure_wipe.h"
#include "archive/crypto/winzip_aes.h"

#include <algorithm>
#include <new>

namespace {

// With 4 slots of 256 KiB and 32 pieces of 16 KiB this is 1,048,576 + 524,288 = 1,572,864 bytes.
constexpr size_t MEMORY_LENGTH =
    BackgroundAuthentication::SLOT_SIZE * BackgroundAuthentication::SLOT_COUNT +
    BackgroundAuthentication::PIECE_SIZE * BackgroundAuthentication::PIECE_COUNT;

} // namespace

std::unique_ptr<BackgroundAuthentication> BackgroundAuthentication::start(ReaderWorker& worker,
                                                                          WinZipAesDecryptor& aes,
                                                                          uint64_t data_length) {
    // Allocated with nothrow, so a failure gives null here and start returns null rather than
    // throwing.
    std::unique_ptr<unsigned char[]> memory(new (std::nothrow) unsigned char[MEMORY_LENGTH]);
    if (memory == nullptr) {
        return nullptr;
    }
    // Without a keystream of its own the worker still authenticates.
    std::unique_ptr<BackgroundAuthentication> task(new (std::nothrow) BackgroundAuthentication(
        worker, aes, aes.keystream(), data_length, std::move(memory)));
    if (task != nullptr) {
        // The task is handed to the worker only when construction succeeded; a null task is
        // returned without ever being joined.
        worker.join(*task);
    }
    return task;
}

BackgroundAuthentication::BackgroundAuthentication(ReaderWorker& worker, WinZipAesDecryptor& aes,
                                                   std::unique_ptr<AesKeystream> keystream,
                                                   uint64_t data_length,
                                                   std::unique_ptr<unsigned char[]> memory)
    : m_worker(worker), m_aes(aes), m_keystream(std::move(keystream)), m_data_length(data_length),
      m_memory(std::move(memory)) {}

BackgroundAuthentication::~BackgroundAuthentication() {
    {
        std::unique_lock<std::mutex> lock(m_worker.mutex());
        m_worker.leave(*this, lock);
    }
    // Only the keystream pieces are wiped; the slots hold bytes as fetched, still encrypted.
    secure_wipe(piece(0), PIECE_SIZE * PIECE_COUNT);
}

unsigned char* BackgroundAuthentication::slot(size_t index) const {
    return m_memory.get() + index * SLOT_SIZE;
}

unsigned char* BackgroundAuthentication::piece(uint64_t index) const {
    // Pieces form a ring: piece 33 reuses buffer 1. can_make_piece keeps m_made - m_used below
    // PIECE_COUNT, so a buffer is not refilled before its piece is used.
    return m_memory.get() + SLOT_SIZE * SLOT_COUNT + (index % PIECE_COUNT) * PIECE_SIZE;
}

unsigned char* BackgroundAuthentication::slot_for(size_t length) {
    if (length > SLOT_SIZE) {
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(m_worker.mutex());
    // Blocks while every slot is waiting to be hashed. The slot is not reserved, so
    // authenticate_and_decrypt must follow before the next slot_for.
    while (m_pending == SLOT_COUNT) {
        m_worker.caller_wait(lock);
    }
    return slot(m_next_fill);
}

void BackgroundAuthentication::authenticate_and_decrypt(size_t length, unsigned char* out) {
    // Taken before m_next_fill advances, so this is the slot slot_for returned.
    const unsigned char* fetched = slot(m_next_fill);
    {
        const std::lock_guard<std::mutex> lock(m_worker.mutex());
        m_lengths[m_next_fill] = length;
        m_next_fill = (m_next_fill + 1) % SLOT_COUNT;
        ++m_pending;
    }
    m_worker.wake_worker();
    // The worker only reads the slot, so both may at once.
    decrypt(fetched, out, length);
}

void BackgroundAuthentication::authenticate_and_decrypt_here(unsigned char* data, size_t length) {
    // Every slot before these bytes is authenticated first, and the worker is then idle but for
    // keystream, which it makes on its own key schedule.
    drain();
    m_aes.authenticate(data, length);
    decrypt(data, data, length);
}

void BackgroundAuthentication::decrypt(const unsigned char* in, unsigned char* out, size_t length) {
    while (length > 0) {
        const size_t take = std::min(length, PIECE_SIZE);
        std::unique_lock<std::mutex> lock(m_worker.mutex());
        // Waits only while the worker is making the very next piece; otherwise a made piece is
        // used or the caller makes this one.
        while (m_making && m_used == m_made) {
            m_worker.caller_wait(lock);
        }
        if (m_used < m_made && m_keystream != nullptr) {
            // Made by the worker; it makes no more into this piece until it is used.
            const unsigned char* keystream = piece(m_used);
            lock.unlock();
            xor_keystream(out, in, keystream, take);
            lock.lock();
            ++m_used;
            m_worker.wake_worker();
        } else {
            // The caller takes this piece itself, and m_made is raised with m_used so the worker
            // never makes a piece already consumed: m_made 5 and m_used 5 become 6 and 6.
            m_made = std::max(m_made, ++m_used);
            lock.unlock();
            // The caller's cipher is seeked to the data offset because earlier pieces may have
            // come from the worker's keystream without moving it.
            m_aes.seek(m_decrypted);
            m_aes.decrypt(in, out, take);
        }
        m_decrypted += take;
        in += take;
        out += take;
        length -= take;
    }
}

void BackgroundAuthentication::drain() {
    std::unique_lock<std::mutex> lock(m_worker.mutex());
    while (m_pending > 0) {
        m_worker.caller_wait(lock);
    }
}

bool BackgroundAuthentication::can_make_piece() const {
    // A piece may be made only with a keystream copy, none in progress, fewer than PIECE_COUNT
    // made ahead of use, and a start inside the data.
    return m_keystream != nullptr && !m_making && m_made - m_used < PIECE_COUNT &&
           m_made * PIECE_SIZE < m_data_length;
}

// Slots first: the caller waits for a free one, while keystream it can make itself.
bool BackgroundAuthentication::has_work() const {
    return m_pending > 0 || can_make_piece();
}

void BackgroundAuthentication::run_unit(std::unique_lock<std::mutex>& lock) {
    // Hashing goes first, so a caller waiting in slot_for is freed before keystream is made.
    if (m_pending > 0) {
        hash_slot(lock);
    } else {
        make_piece(lock);
    }
}

void BackgroundAuthentication::hash_slot(std::unique_lock<std::mutex>& lock) {
    const size_t index = m_next_hash;
    const size_t length = m_lengths[index];
    lock.unlock();
    m_aes.authenticate(slot(index), length);
    lock.lock();
    m_next_hash = (m_next_hash + 1) % SLOT_COUNT;
    --m_pending;
}

void BackgroundAuthentication::make_piece(std::unique_lock<std::mutex>& lock) {
    const uint64_t index = m_made;
    // The last piece may be short: with 40,000 data bytes, piece 2 starts at 32,768 and is 7,232
    // bytes long.
    const auto length =
        static_cast<size_t>(std::min<uint64_t>(PIECE_SIZE, m_data_length - index * PIECE_SIZE));
    m_making = true;
    lock.unlock();
    // A cipher that fails leaves the piece to the caller, as one not made.
    const bool made = m_keystream->make(index * PIECE_SIZE, piece(index), length);
    lock.lock();
    m_making = false;
    if (made) {
        ++m_made;
    } else {
        // Dropping the copy makes can_make_piece false from now on, so the caller decrypts every
        // later piece itself.
        m_keystream.reset();
    }
}
