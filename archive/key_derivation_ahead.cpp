/*
 * Derives WinZip AES keys ahead of need on the reader's worker, using a fixed set of slots that
 * share one block of secret memory with a copy of the password. The caller announces each coming
 * entry's strength and salt with expect, which queues a waiting slot and wakes the worker. The
 * worker, through has_work and run_unit, takes the waiting slot of lowest index and derives it
 * with the lock released. derive then takes a finished key, derives the key itself when its slot
 * is absent or still waiting, and while the worker holds its slot derives another waiting one
 * instead of sitting idle. Slot state is read and changed only under the worker's mutex.
 */
#include "archive/key_derivation_ahead.h"

#include "archive/crypto/secret_memory.h"
#include "archive/crypto/secure_wipe.h"

#include <cstring>
#include <new>

// The slots come first and the password after them, so one allocation and one wipe-and-free cover
// both; start and the destructor must compute the same length.
size_t KeyDerivationAhead::memory_length(size_t password_length) {
    return SLOT_COUNT * sizeof(Slot) + password_length;
}

std::unique_ptr<KeyDerivationAhead> KeyDerivationAhead::start(ReaderWorker& worker,
                                                              const unsigned char* password,
                                                              size_t password_length) {
    unsigned char* memory = allocate_secret(memory_length(password_length));
    if (memory == nullptr) {
        return nullptr;
    }
    std::unique_ptr<KeyDerivationAhead> ahead(
        new (std::nothrow) KeyDerivationAhead(worker, memory, password_length));
    if (ahead == nullptr) {
        free_secret(memory, memory_length(password_length));
        return nullptr;
    }
    // Skipped for an empty password, so memcpy is never given a possibly null source.
    if (password_length > 0) {
        std::memcpy(memory + SLOT_COUNT * sizeof(Slot), password, password_length);
    }
    // The worker is joined only once the password is in place, so it never derives from a partial
    // copy.
    worker.join(*ahead);
    return ahead;
}

KeyDerivationAhead::KeyDerivationAhead(ReaderWorker& worker, unsigned char* memory,
                                       size_t password_length)
    : m_worker(worker), m_memory(memory), m_slots(reinterpret_cast<Slot*>(memory)),
      m_password(memory + SLOT_COUNT * sizeof(Slot)), m_password_length(password_length) {
    // Placement new starts each Slot's lifetime inside the raw secret memory, every one of them
    // empty.
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        new (&m_slots[i]) Slot{};
    }
}

KeyDerivationAhead::~KeyDerivationAhead() {
    {
        // Leaving under the worker's lock before the memory is freed keeps the worker from
        // reaching slots or password after they are gone.
        std::unique_lock<std::mutex> lock(m_worker.mutex());
        m_worker.leave(*this, lock);
    }
    free_secret(m_memory, memory_length(m_password_length));
}

bool KeyDerivationAhead::derives_with(const unsigned char* password, size_t password_length) const {
    // A zero length matches a zero length without comparing any bytes.
    return password_length == m_password_length &&
           (password_length == 0 || crypto_equal(password, m_password, password_length));
}

size_t KeyDerivationAhead::ahead() const {
    const std::lock_guard<std::mutex> lock(m_worker.mutex());
    size_t count = 0;
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        count += m_slots[i].state != State::empty;
    }
    return count;
}

// The lock must be held. Deriving slots are found too, and only as many salt bytes as the strength
// uses are compared.
KeyDerivationAhead::Slot* KeyDerivationAhead::find(unsigned strength,
                                                   const unsigned char* salt) const {
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        Slot& slot = m_slots[i];
        if (slot.state != State::empty && slot.strength == strength &&
            std::memcmp(slot.salt, salt, aes_salt_length(strength)) == 0) {
            return &slot;
        }
    }
    return nullptr;
}

KeyDerivationAhead::Slot* KeyDerivationAhead::first_waiting() const {
    Slot* first = nullptr;
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        Slot& slot = m_slots[i];
        // The lowest index wins, so keys are derived in the order their entries were announced.
        if (slot.state == State::waiting && (first == nullptr || slot.index < first->index)) {
            first = &slot;
        }
    }
    return first;
}

void KeyDerivationAhead::empty(Slot& slot) {
    // The state is set after the wipe, so the slot reads as empty whatever the wiped bytes hold.
    secure_wipe(&slot, sizeof slot);
    slot.state = State::empty;
}

int KeyDerivationAhead::derive_slot(const Slot& slot, unsigned char* derived) const {
    return aes_derive_keys(slot.strength, m_password, m_password_length, slot.salt, derived);
}

void KeyDerivationAhead::expect(uint64_t index, unsigned strength, const unsigned char* salt) {
    {
        const std::lock_guard<std::mutex> lock(m_worker.mutex());
        // A key already queued, in progress or done is not queued twice. When no slot is empty the
        // request is dropped, and derive later computes that key itself.
        if (find(strength, salt) != nullptr) {
            return;
        }
        for (size_t i = 0; i < SLOT_COUNT; ++i) {
            Slot& slot = m_slots[i];
            if (slot.state == State::empty) {
                slot.state = State::waiting;
                slot.strength = strength;
                slot.index = index;
                std::memcpy(slot.salt, salt, aes_salt_length(strength));
                break;
            }
        }
    }
    m_worker.wake_worker();
}

int KeyDerivationAhead::derive(uint64_t index, unsigned strength, const unsigned char* salt,
                               unsigned char derived[AES_MAX_DERIVED_LENGTH]) {
    std::unique_lock<std::mutex> lock(m_worker.mutex());
    // Waiting or done slots for earlier entries will never be asked for again, so they are freed;
    // a deriving slot is left to the thread working on it.
    for (size_t i = 0; i < SLOT_COUNT; ++i) {
        Slot& slot = m_slots[i];
        const bool passed = slot.state == State::waiting || slot.state == State::done;
        if (passed && slot.index < index) {
            empty(slot);
        }
    }
    for (;;) {
        Slot* slot = find(strength, salt);
        if (slot != nullptr && slot->state == State::done) {
            std::memcpy(derived, slot->derived, AES_MAX_DERIVED_LENGTH);
            empty(*slot);
            return 0;
        }
        // The slot is absent or not yet begun, so it is released and the key is derived here with
        // the lock dropped.
        if (slot == nullptr || slot->state == State::waiting) {
            if (slot != nullptr) {
                empty(*slot);
            }
            lock.unlock();
            return aes_derive_keys(strength, m_password, m_password_length, salt, derived);
        }
        // The worker derives this one; rather than wait, derive the next one waiting.
        Slot* other = first_waiting();
        if (other == nullptr) {
            // With nothing else to derive, wait and look again. The slot will then be done, or
            // gone after a failed derivation, in which case the key is derived here.
            m_worker.caller_wait(lock);
            continue;
        }
        other->state = State::deriving;
        unsigned char other_derived[AES_MAX_DERIVED_LENGTH];
        lock.unlock();
        const int result = derive_slot(*other, other_derived);
        lock.lock();
        if (result == 0) {
            std::memcpy(other->derived, other_derived, AES_MAX_DERIVED_LENGTH);
            other->state = State::done;
        } else {
            empty(*other);
        }
        secure_wipe(other_derived, sizeof other_derived);
    }
}

bool KeyDerivationAhead::has_work() const {
    return first_waiting() != nullptr;
}

// This is called with the lock held and only when has_work is true. The deriving state keeps
// derive from pruning or taking the slot while the lock is released.
void KeyDerivationAhead::run_unit(std::unique_lock<std::mutex>& lock) {
    Slot& slot = *first_waiting();
    slot.state = State::deriving;
    unsigned char derived[AES_MAX_DERIVED_LENGTH];
    lock.unlock();
    const int result = derive_slot(slot, derived);
    lock.lock();
    if (result == 0) {
        std::memcpy(slot.derived, derived, AES_MAX_DERIVED_LENGTH);
        slot.state = State::done;
    } else {
        empty(slot);
    }
    secure_wipe(derived, sizeof derived);
}
