/*
 * Runs the traditional cipher for a stored entry on the reader's worker while the caller's thread
 * does all the file reads. fetch_ahead plans this call's and the next calls' fetches and reads
 * them into a ring of SLOT_COUNT slots; run_unit decrypts fetched slots one at a time, in order,
 * chaining the keys through m_keys; take hands the reading a slot when its position and length
 * match the fetch it asks for. The counters m_taken, m_decrypted and m_fetched, all kept under the
 * worker's mutex, give each slot its stage: fetched, then decrypted, then taken. Any mismatch goes
 * through drop, which forgets every slot not taken and reloads m_keys from the reading's keys.
 */
#include "archive/decrypt_ahead.h"

#include "archive/crypto/secure_wipe.h"
#include "archive/entry_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

std::unique_ptr<DecryptAhead> DecryptAhead::start(ReaderWorker& worker, EntryReader& reader,
                                                  TraditionalKeys& keys, uint32_t length) {
    // A piece smaller than a block still fetches whole blocks.
    const uint32_t capacity =
        std::max(std::min(length, MAX_SLOT), static_cast<uint32_t>(ENTRY_READ_BUFFER_SIZE));
    std::unique_ptr<unsigned char[]> memory(
        new (std::nothrow) unsigned char[SLOT_COUNT * size_t{capacity}]);
    if (memory == nullptr) {
        return nullptr;
    }
    std::unique_ptr<DecryptAhead> ahead(
        new (std::nothrow) DecryptAhead(worker, reader, keys, capacity, std::move(memory)));
    if (ahead != nullptr) {
        // The worker is joined only after the task is fully built, so has_work and run_unit never
        // see a half-made object.
        worker.join(*ahead);
    }
    return ahead;
}

DecryptAhead::DecryptAhead(ReaderWorker& worker, EntryReader& reader, TraditionalKeys& keys,
                           uint32_t capacity, std::unique_ptr<unsigned char[]> memory)
    : m_worker(worker), m_reader(reader), m_reading_keys(keys), m_capacity(capacity),
      m_memory(std::move(memory)), m_keys(keys) {}

DecryptAhead::~DecryptAhead() {
    {
        std::unique_lock<std::mutex> lock(m_worker.mutex());
        m_stopping = true;
        m_worker.leave(*this, lock);
    }
    // The slots hold decrypted data, and the keys stand for the password.
    secure_wipe(m_memory.get(), SLOT_COUNT * size_t{m_capacity});
    for (Slot& slot : m_slots) {
        secure_wipe(&slot.keys_after, sizeof slot.keys_after);
    }
    secure_wipe(&m_keys, sizeof m_keys);
}

unsigned char* DecryptAhead::slot_bytes(uint64_t index) const {
    return m_memory.get() + (index % SLOT_COUNT) * size_t{m_capacity};
}

void DecryptAhead::drop(std::unique_lock<std::mutex>& lock) {
    // A slot that the worker has not begun is not begun at all.
    m_fetched = m_decrypted + (m_decrypting ? 1 : 0);
    while (m_decrypting) {
        m_worker.caller_wait(lock);
    }
    m_fetched = 0;
    m_decrypted = 0;
    m_taken = 0;
    // Slots not taken never moved the reading's keys, so those keys are where decryption of the
    // next fetch must start.
    m_keys = m_reading_keys;
}

void DecryptAhead::fetch_ahead(uint32_t length) {
    PlannedFetch planned[SLOT_COUNT];
    // The plan is made before locking; it holds at most SLOT_COUNT fetches.
    const size_t count = foresee_stored_fetches(m_reader, length, planned, SLOT_COUNT);
    std::unique_lock<std::mutex> lock(m_worker.mutex());
    size_t kept = 0;
    // Slots already fetched are kept only while they match the plan in order; a pending slot left
    // over after that means the plan changed, and everything not taken is dropped.
    while (m_taken + kept < m_fetched && kept < count &&
           m_slots[(m_taken + kept) % SLOT_COUNT].position == planned[kept].position &&
           m_slots[(m_taken + kept) % SLOT_COUNT].length == planned[kept].length) {
        ++kept;
    }
    if (m_taken + kept < m_fetched) {
        drop(lock);
        kept = 0;
    }
    // A planned fetch longer than a slot ends the fetching ahead; take then makes that fetch on
    // the caller's thread.
    for (size_t next = kept; next < count && planned[next].length <= m_capacity; ++next) {
        // The reading fails at a fetch that failed, and tries it again at its next call.
        if (m_fetched > m_taken && !m_slots[(m_fetched - 1) % SLOT_COUNT].fetched) {
            break;
        }
        const uint64_t index = m_fetched;
        // The slot is free: the worker touches only slots fetched and not decrypted.
        lock.unlock();
        const bool fetched = fetch_exactly(m_reader, planned[next].position, slot_bytes(index),
                                           planned[next].length);
        lock.lock();
        Slot& slot = m_slots[index % SLOT_COUNT];
        slot.position = planned[next].position;
        slot.length = planned[next].length;
        slot.fetched = fetched;
        // The slot's fields are filled before m_fetched counts it, so run_unit reads a complete
        // slot.
        ++m_fetched;
        m_worker.wake_worker();
    }
}

bool DecryptAhead::take(uint64_t position, unsigned char* block, size_t length) {
    std::unique_lock<std::mutex> lock(m_worker.mutex());
    if (m_taken < m_fetched) {
        const Slot& slot = m_slots[m_taken % SLOT_COUNT];
        if (slot.position == position && slot.length == length) {
            // The slot matches, but the worker may not have decrypted it yet.
            while (m_decrypted <= m_taken) {
                m_worker.caller_wait(lock);
            }
            // The worker does not touch a slot that is decrypted and not taken.
            lock.unlock();
            if (slot.fetched) {
                std::memcpy(block, slot_bytes(m_taken), length);
            }
            lock.lock();
            if (slot.fetched) {
                // The keys move only past bytes that were read, so a failed fetch leaves them
                // unchanged, as take promises.
                m_reading_keys = slot.keys_after;
            }
            ++m_taken;
            return slot.fetched;
        }
        // A fetch that differs from the next slot invalidates every slot ahead of it.
        drop(lock);
    }
    // Not foreseen: made here, and the worker's keys follow.
    lock.unlock();
    if (!fetch_exactly(m_reader, position, block, length)) {
        return false;
    }
    traditional_decrypt(m_reading_keys, block, length);
    lock.lock();
    // With nothing left pending, the worker's keys must start where this fetch left the reading's
    // keys.
    m_keys = m_reading_keys;
    return true;
}

bool DecryptAhead::has_work() const {
    return !m_stopping && m_decrypted < m_fetched;
}

void DecryptAhead::run_unit(std::unique_lock<std::mutex>& lock) {
    const uint64_t index = m_decrypted;
    Slot& slot = m_slots[index % SLOT_COUNT];
    // The unit decrypts on a local copy of the keys, outside the lock, and publishes them only
    // when it is finished.
    TraditionalKeys keys = m_keys;
    const bool fetched = slot.fetched;
    const uint32_t length = slot.length;
    // Lets drop wait until this unit has finished with the slot's bytes.
    m_decrypting = true;
    lock.unlock();
    if (fetched) {
        traditional_decrypt(keys, slot_bytes(index), length);
    }
    lock.lock();
    m_decrypting = false;
    slot.keys_after = keys;
    m_keys = keys;
    ++m_decrypted;
    // The local copy stands for the password, so it is wiped once it has been published.
    secure_wipe(&keys, sizeof keys);
}
