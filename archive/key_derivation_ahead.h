// WinZip AES key derivations done ahead of their entries' opening. The caller's thread names the
// salts of the entries to come; the worker derives them in that order with the password it was
// given, and the opening of an entry takes its keys ready, or derives them itself. While the
// worker is on the very entry being opened, the caller's thread takes on the next one waiting,
// so that both processors derive. The password and everything derived from it stay in locked
// memory and are wiped as soon as they are no longer needed.
#ifndef ORVANE_ARCHIVE_KEY_DERIVATION_AHEAD_H
#define ORVANE_ARCHIVE_KEY_DERIVATION_AHEAD_H

#include "archive/crypto/winzip_aes.h"
#include "archive/reader_worker.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class KeyDerivationAhead : public WorkerTask {
public:
    // Entries whose keys are waiting, being derived or done ahead of the one being opened, at
    // most: enough to keep the worker busy, few enough that an early stop wastes little.
    static constexpr size_t AHEAD = 8;

    // Null when the locked memory cannot be had. `password` is copied.
    static std::unique_ptr<KeyDerivationAhead>
    start(ReaderWorker& worker, const unsigned char* password, size_t password_length);
    ~KeyDerivationAhead() override; // waits for a derivation running, leaves, wipes

    // Whether this is the password it derives with (compared in constant time).
    bool derives_with(const unsigned char* password, size_t password_length) const;
    // How many entries ahead have keys waiting, being derived or done.
    size_t ahead() const;
    // The entry at `index` (in archive order) has this salt; its keys are to be derived ahead.
    void expect(uint64_t index, unsigned strength, const unsigned char* salt);
    // The keys of the entry being opened, at `index`: aes_derive_keys's result with the
    // password. Derivations for entries before it are given up: the walk has passed them.
    int derive(uint64_t index, unsigned strength, const unsigned char* salt,
               unsigned char derived[AES_MAX_DERIVED_LENGTH]);

    bool has_work() const override;
    void run_unit(std::unique_lock<std::mutex>& lock) override;

private:
    enum class State : unsigned char { empty, waiting, deriving, done };
    struct Slot {
        State state;
        unsigned strength;
        uint64_t index;
        unsigned char salt[AES_MAX_SALT_LENGTH];
        unsigned char derived[AES_MAX_DERIVED_LENGTH];
    };
    static constexpr size_t SLOT_COUNT = 2 * AHEAD + 2;

    KeyDerivationAhead(ReaderWorker& worker, unsigned char* memory, size_t password_length);
    static size_t memory_length(size_t password_length);
    Slot* find(unsigned strength, const unsigned char* salt) const;
    Slot* first_waiting() const;
    void empty(Slot& slot);
    // Outside the lock: derives for the slot that the calling thread has marked deriving.
    int derive_slot(const Slot& slot, unsigned char* derived) const;

    ReaderWorker& m_worker;
    unsigned char* m_memory; // locked: the slots, then the password
    Slot* m_slots;
    const unsigned char* m_password;
    size_t m_password_length;
};

#endif
