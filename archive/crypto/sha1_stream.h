// SHA-1 of a message fed in pieces, starting either from the initial hash value or from a
// state that already absorbed whole blocks (an HMAC key block).
#ifndef ORVANE_ARCHIVE_CRYPTO_SHA1_STREAM_H
#define ORVANE_ARCHIVE_CRYPTO_SHA1_STREAM_H

#include "archive/crypto/sha1_compression.h"

class Sha1Stream {
public:
    Sha1Stream() { start(); }
    ~Sha1Stream() { wipe(); }
    Sha1Stream(const Sha1Stream&) = delete;
    Sha1Stream& operator=(const Sha1Stream&) = delete;

    void start();
    // Continues from `state`, which has absorbed `absorbed_blocks` 64-byte blocks.
    void start(const uint32_t state[SHA1_STATE_WORDS], uint64_t absorbed_blocks);
    void update(const unsigned char* data, size_t length);
    // Takes over another stream's progress, so a message can be resumed from a saved point.
    void assign(const Sha1Stream& other);
    // Pads, writes the digest and leaves the stream wiped; start again before reuse.
    void finish(unsigned char digest[SHA1_DIGEST_LENGTH]);
    void wipe();

private:
    uint32_t m_state[SHA1_STATE_WORDS];
    unsigned char m_buffer[SHA1_BLOCK_LENGTH];
    size_t m_buffered = 0;
    uint64_t m_length = 0; // bytes absorbed, including those of the starting state
};

#endif
