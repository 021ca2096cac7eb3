// A stored WinZip AES entry's authentication code and keystream, made on the reader's worker.
// Each fetch of the entry lands in a slot of encrypted bytes, which the worker feeds to the
// code in order, behind the reading, while the caller's thread decrypts it to where it belongs
// and goes on to write it. When the worker has no slot to hash it makes the keystream of the
// bytes to come, ahead of the reading; a piece of keystream it has not begun, the caller's
// thread makes itself. Nothing is fetched that the reading on one thread would not fetch, so a
// partly read entry is judged exactly as there.
#ifndef ORVANE_ARCHIVE_BACKGROUND_AUTHENTICATION_H
#define ORVANE_ARCHIVE_BACKGROUND_AUTHENTICATION_H

#include "archive/reader_worker.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class AesKeystream;
class WinZipAesDecryptor;

class BackgroundAuthentication : public WorkerTask {
public:
    // The caller's pieces of the pass's size fit one slot; a larger fetch goes without one.
    static constexpr size_t SLOT_SIZE = 256 * 1024;
    static constexpr size_t SLOT_COUNT = 4;
    // Keystream is made in pieces of the fetch block, up to half a megabyte ahead.
    static constexpr size_t PIECE_SIZE = 16384;
    static constexpr size_t PIECE_COUNT = 32;

    // For an entry with `data_length` bytes of encrypted data, none fetched yet. Null when the
    // memory cannot be had.
    static std::unique_ptr<BackgroundAuthentication>
    start(ReaderWorker& worker, WinZipAesDecryptor& aes, uint64_t data_length);
    ~BackgroundAuthentication() override; // waits for the unit running, leaves the worker

    // A free slot for the next fetch of `length` bytes, once the worker has freed one; null when
    // `length` exceeds a slot.
    unsigned char* slot_for(size_t length);
    // The slot that slot_for gave holds `length` fetched bytes: they are authenticated on the
    // worker, and decrypted into `out` here.
    void authenticate_and_decrypt(size_t length, unsigned char* out);
    // The next `length` fetched bytes, which fit no slot: authenticated here after every slot
    // before them, and decrypted in place.
    void authenticate_and_decrypt_here(unsigned char* data, size_t length);
    // Returns once every slot handed over is authenticated.
    void drain();

    bool has_work() const override;
    void run_unit(std::unique_lock<std::mutex>& lock) override;

private:
    BackgroundAuthentication(ReaderWorker& worker, WinZipAesDecryptor& aes,
                             std::unique_ptr<AesKeystream> keystream, uint64_t data_length,
                             std::unique_ptr<unsigned char[]> memory);
    unsigned char* slot(size_t index) const;
    unsigned char* piece(uint64_t index) const;
    bool can_make_piece() const;
    void hash_slot(std::unique_lock<std::mutex>& lock);
    void make_piece(std::unique_lock<std::mutex>& lock);
    // Decrypts `length` bytes at the reading's place, with the worker's keystream where made.
    void decrypt(const unsigned char* in, unsigned char* out, size_t length);

    ReaderWorker& m_worker;
    WinZipAesDecryptor& m_aes;
    std::unique_ptr<AesKeystream> m_keystream; // the worker's copy of the key schedule
    const uint64_t m_data_length;
    std::unique_ptr<unsigned char[]> m_memory; // the slots, then the keystream pieces
    size_t m_lengths[SLOT_COUNT] = {};

    // Under the worker's lock. Slots are filled and hashed in turn: m_next_fill is the one the
    // caller fills next, m_next_hash the oldest waiting or being hashed, m_pending how many are.
    size_t m_next_fill = 0;
    size_t m_next_hash = 0;
    size_t m_pending = 0;
    // Keystream pieces, counted from the start of the data: those before m_made are made (or
    // left to the caller), m_making is set while the worker makes piece m_made, and those before
    // m_used are used.
    uint64_t m_made = 0;
    uint64_t m_used = 0;
    bool m_making = false;
    // The caller's thread only: data bytes decrypted so far.
    uint64_t m_decrypted = 0;
};

#endif
