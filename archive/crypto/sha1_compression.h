// The SHA-1 compression function (FIPS 180), the one primitive the HMAC and PBKDF2 code here
// builds on. Kept apart so the hashing above it can reuse precomputed states freely.
#ifndef ORVANE_ARCHIVE_CRYPTO_SHA1_COMPRESSION_H
#define ORVANE_ARCHIVE_CRYPTO_SHA1_COMPRESSION_H

#include <cstddef>
#include <cstdint>

constexpr size_t SHA1_BLOCK_LENGTH = 64;
constexpr size_t SHA1_DIGEST_LENGTH = 20;
constexpr size_t SHA1_STATE_WORDS = 5;

// The initial hash value H(0).
extern const uint32_t SHA1_INITIAL_STATE[SHA1_STATE_WORDS];

// Runs the compression over `block_count` consecutive 64-byte blocks, updating `state`: on the
// x86 SHA extensions where the processor has them, else portably.
void sha1_compress(uint32_t state[SHA1_STATE_WORDS], const unsigned char* blocks,
                   size_t block_count);

// The same on OpenSSL's SHA1_Transform, whatever the processor.
void sha1_compress_portable(uint32_t state[SHA1_STATE_WORDS], const unsigned char* blocks,
                            size_t block_count);

#endif
