/*
 * Runs iterations 2 to c on sha1_compress_portable, one lane after another. A single block holds
 * the previous U in its first 20 bytes, followed by fixed padding. Each iteration compresses that
 * block from the inner state, then compresses the inner result from the outer state, and XORs the
 * outer result into the lane's sum.
 */
#include "archive/crypto/pbkdf2_sha1_iteration.h"

#include <cstring>
#include <openssl/crypto.h>

namespace {

void store_big_endian(unsigned char* out, const uint32_t words[SHA1_STATE_WORDS]) {
    for (size_t i = 0; i < SHA1_STATE_WORDS; ++i) {
        out[4 * i] = static_cast<unsigned char>(words[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(words[i]);
    }
}

} // namespace

void pbkdf2_iterate_portable(const uint32_t inner[SHA1_STATE_WORDS],
                             const uint32_t outer[SHA1_STATE_WORDS],
                             uint32_t sums[][SHA1_STATE_WORDS], size_t lanes, unsigned iterations) {
    // A 20-byte message with the SHA-1 padding for 64 + 20 bytes (the key block counts).
    unsigned char block[SHA1_BLOCK_LENGTH] = {};
    // The 0x80 byte right after the 20 message bytes starts the padding, and the bytes after it
    // stay zero.
    block[SHA1_DIGEST_LENGTH] = 0x80;
    // (64 + 20) * 8 = 672 bits, stored big-endian in the last two bytes as 0x02 0xA0.
    constexpr uint32_t bit_length = (SHA1_BLOCK_LENGTH + SHA1_DIGEST_LENGTH) * 8;
    block[SHA1_BLOCK_LENGTH - 2] = static_cast<unsigned char>(bit_length >> 8);
    block[SHA1_BLOCK_LENGTH - 1] = static_cast<unsigned char>(bit_length);
    uint32_t state[SHA1_STATE_WORDS];

    for (size_t lane = 0; lane < lanes; ++lane) {
        store_big_endian(block, sums[lane]);
        for (unsigned j = 1; j < iterations; ++j) {
            std::memcpy(state, inner, sizeof state);
            sha1_compress_portable(state, block, 1);
            // Only the first 20 bytes are ever rewritten, so the padding set above holds for every
            // iteration and lane.
            store_big_endian(block, state);
            std::memcpy(state, outer, sizeof state);
            sha1_compress_portable(state, block, 1);
            store_big_endian(block, state);
            for (size_t k = 0; k < SHA1_STATE_WORDS; ++k)
                sums[lane][k] ^= state[k];
        }
    }
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(state, sizeof state);
}
