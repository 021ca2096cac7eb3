#include "archive/background_authentication.h"

#include "archive/crypto/winzip_aes.h"

#include <new>

std::unique_ptr<BackgroundAuthentication> BackgroundAuthentication::start(ReaderWorker& worker,
                                                                          WinZipAesDecryptor& aes) {
    std::unique_ptr<unsigned char[]> slots(
        new (std::nothrow) unsigned char[SLOT_SIZE * SLOT_COUNT]);
    if (slots == nullptr) {
        return nullptr;
    }
    std::unique_ptr<BackgroundAuthentication> task(
        new (std::nothrow) BackgroundAuthentication(worker, aes, std::move(slots)));
    if (task != nullptr) {
        const std::lock_guard<std::mutex> lock(worker.mutex());
        worker.join(*task);
    }
    return task;
}

BackgroundAuthentication::BackgroundAuthentication(ReaderWorker& worker, WinZipAesDecryptor& aes,
                                                   std::unique_ptr<unsigned char[]> slots)
    : m_worker(worker), m_aes(aes), m_slots(std::move(slots)) {}

BackgroundAuthentication::~BackgroundAuthentication() {
    std::unique_lock<std::mutex> lock(m_worker.mutex());
    m_worker.leave(*this, lock);
}

unsigned char* BackgroundAuthentication::slot_for(size_t length) {
    if (length > SLOT_SIZE) {
        drain();
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(m_worker.mutex());
    while (m_pending == SLOT_COUNT) {
        m_worker.caller_wait(lock);
    }
    return m_slots.get() + m_next_fill * SLOT_SIZE;
}

void BackgroundAuthentication::authenticate(size_t length) {
    {
        const std::lock_guard<std::mutex> lock(m_worker.mutex());
        m_lengths[m_next_fill] = length;
        m_next_fill = (m_next_fill + 1) % SLOT_COUNT;
        ++m_pending;
    }
    m_worker.wake_worker();
}

void BackgroundAuthentication::drain() {
    std::unique_lock<std::mutex> lock(m_worker.mutex());
    while (m_pending > 0) {
        m_worker.caller_wait(lock);
    }
}

bool BackgroundAuthentication::has_work() const {
    return m_pending > 0;
}

void BackgroundAuthentication::run_unit(std::unique_lock<std::mutex>& lock) {
    const size_t slot = m_next_hash;
    const size_t length = m_lengths[slot];
    lock.unlock();
    m_aes.authenticate(m_slots.get() + slot * SLOT_SIZE, length);
    lock.lock();
    m_next_hash = (m_next_hash + 1) % SLOT_COUNT;
    --m_pending;
}
