// The authentication code of a stored WinZip AES entry, computed on the reader's worker behind
// the reading. Each fetch of the entry lands in a slot of encrypted bytes, which the worker
// feeds to the code in order while the caller's thread decrypts it to where it belongs and goes
// on to write it. Nothing is fetched that the reading on one thread would not fetch, so a partly
// read entry is judged exactly as there.
#ifndef ORVANE_ARCHIVE_BACKGROUND_AUTHENTICATION_H
#define ORVANE_ARCHIVE_BACKGROUND_AUTHENTICATION_H

#include "archive/reader_worker.h"

#include <cstddef>
#include <memory>

class WinZipAesDecryptor;

class BackgroundAuthentication : public WorkerTask {
public:
    // The caller's pieces of the pass's size fit one slot; a larger fetch goes without one.
    static constexpr size_t SLOT_SIZE = 256 * 1024;
    static constexpr size_t SLOT_COUNT = 4;

    // Null when the slots cannot be allocated.
    static std::unique_ptr<BackgroundAuthentication> start(ReaderWorker& worker,
                                                           WinZipAesDecryptor& aes);
    ~BackgroundAuthentication() override; // waits for the slot being hashed, leaves the worker

    // A free slot for a fetch of `length` bytes, once the worker has freed one; null when
    // `length` exceeds a slot, after every slot is hashed, so the caller may authenticate itself.
    unsigned char* slot_for(size_t length);
    // The slot that slot_for gave now holds `length` fetched bytes, to be authenticated next.
    void authenticate(size_t length);
    // Returns once every slot handed over is authenticated.
    void drain();

    bool has_work() const override;
    void run_unit(std::unique_lock<std::mutex>& lock) override;

private:
    BackgroundAuthentication(ReaderWorker& worker, WinZipAesDecryptor& aes,
                             std::unique_ptr<unsigned char[]> slots);

    ReaderWorker& m_worker;
    WinZipAesDecryptor& m_aes;
    std::unique_ptr<unsigned char[]> m_slots;
    size_t m_lengths[SLOT_COUNT] = {};
    // Under the worker's lock. Slots are filled and hashed in turn: m_next_fill is the one the
    // caller fills next, m_next_hash the oldest waiting or being hashed, m_pending how many are.
    // A slot's unit leaves m_pending only when it is done, so has_work would start it twice but
    // for the worker running one unit at a time.
    size_t m_next_fill = 0;
    size_t m_next_hash = 0;
    size_t m_pending = 0;
};

#endif
