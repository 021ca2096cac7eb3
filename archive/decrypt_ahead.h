// Traditional decryption ahead of the caller, for a stored entry, whose reading is otherwise the
// cipher's byte chain alone. At each call of archive_read_entry the caller's thread foresees the
// fetches that this call and the next ones of the same length make, fetches those not fetched yet
// into slots and hands them to the reader's worker, which decrypts them in turn; the call then
// takes its fetches from the slots, copies out and counts the CRC-32, and the caller writes while
// the worker decrypts what comes next. Only the cipher runs on the worker.
//
// The fetches are those of the reading on one thread, in its order and sizes, so a caller that
// reads in pieces of one length gets the same bytes and the same result from every call. A fetch
// that the reading does not make as foreseen (the length changed) drops what was fetched ahead
// and is made on the caller's thread: the same bytes and end, after reads ahead that one thread
// would not have made. The reader's state and its keys move only on the caller's thread, as it
// takes the slots, so closing early leaves nothing to put back.
#ifndef ORVANE_ARCHIVE_DECRYPT_AHEAD_H
#define ORVANE_ARCHIVE_DECRYPT_AHEAD_H

#include "archive/crypto/traditional_cipher.h"
#include "archive/reader_worker.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct EntryReader;

class DecryptAhead : public WorkerTask {
public:
    // Fetches ahead: the current call's and the next ones', each of at most MAX_SLOT bytes.
    static constexpr size_t SLOT_COUNT = 3;
    static constexpr uint32_t MAX_SLOT = 1 << 20;

    // For a stored entry opened and not read yet, about to be read in pieces of `length`, with
    // `keys` the traditional keys that the reading advances. Null when the memory cannot be had.
    static std::unique_ptr<DecryptAhead> start(ReaderWorker& worker, EntryReader& reader,
                                               TraditionalKeys& keys, uint32_t length);
    ~DecryptAhead() override; // stops the worker's unit and leaves the worker

    // At the start of a call for `length`: fetches what this call and the next ones will need.
    void fetch_ahead(uint32_t length);
    // A fetch of the reading: `length` bytes at `position` into `block`, decrypted, the keys
    // advanced past them; false, the keys unchanged, when they cannot be read.
    bool take(uint64_t position, unsigned char* block, size_t length);

    bool has_work() const override;
    void run_unit(std::unique_lock<std::mutex>& lock) override;

private:
    struct Slot {
        uint64_t position = 0;
        uint32_t length = 0;
        bool fetched = false;
        TraditionalKeys keys_after{};
    };

    DecryptAhead(ReaderWorker& worker, EntryReader& reader, TraditionalKeys& keys,
                 uint32_t capacity, std::unique_ptr<unsigned char[]> memory);
    unsigned char* slot_bytes(uint64_t index) const;
    // Waits for the unit running and forgets every slot not taken; the worker's keys are then
    // the reading's again.
    void drop(std::unique_lock<std::mutex>& lock);

    ReaderWorker& m_worker;
    EntryReader& m_reader;
    TraditionalKeys& m_reading_keys; // the caller's thread only
    const uint32_t m_capacity;
    std::unique_ptr<unsigned char[]> m_memory;
    std::array<Slot, SLOT_COUNT> m_slots;

    // Under the worker's lock. Slots counted from the first (or the last drop): fetched by the
    // caller, decrypted by the worker, and taken by the reading.
    uint64_t m_fetched = 0;
    uint64_t m_decrypted = 0;
    uint64_t m_taken = 0;
    bool m_decrypting = false;
    bool m_stopping = false;
    // The keys before slot m_decrypted.
    TraditionalKeys m_keys;
};

#endif
