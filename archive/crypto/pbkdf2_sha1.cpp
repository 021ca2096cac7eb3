#include "archive/crypto/pbkdf2_sha1.h"

#include "archive/crypto/hmac_sha1.h"

#include <algorithm>
#include <cstring>
#include <openssl/crypto.h>

namespace {

// A 20-byte message in one block: the digest, then the fixed SHA-1 padding for a message of
// 64 + 20 bytes (the key block counts), so every later HMAC half is a single compression.
void prepare_digest_block(unsigned char block[SHA1_BLOCK_LENGTH]) {
    std::memset(block, 0, SHA1_BLOCK_LENGTH);
    block[SHA1_DIGEST_LENGTH] = 0x80;
    constexpr uint32_t bit_length = (SHA1_BLOCK_LENGTH + SHA1_DIGEST_LENGTH) * 8;
    block[SHA1_BLOCK_LENGTH - 2] = static_cast<unsigned char>(bit_length >> 8);
    block[SHA1_BLOCK_LENGTH - 1] = static_cast<unsigned char>(bit_length);
}

void store_big_endian(unsigned char* out, const uint32_t words[SHA1_STATE_WORDS]) {
    for (size_t i = 0; i < SHA1_STATE_WORDS; ++i) {
        out[4 * i] = static_cast<unsigned char>(words[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(words[i]);
    }
}

void load_big_endian(uint32_t words[SHA1_STATE_WORDS], const unsigned char* in) {
    for (size_t i = 0; i < SHA1_STATE_WORDS; ++i)
        words[i] = uint32_t(in[4 * i]) << 24 | uint32_t(in[4 * i + 1]) << 16 |
                   uint32_t(in[4 * i + 2]) << 8 | uint32_t(in[4 * i + 3]);
}

} // namespace

void pbkdf2_hmac_sha1(const unsigned char* password, size_t password_length,
                      const unsigned char* salt, size_t salt_length, unsigned iterations,
                      unsigned char* out, size_t out_length) {
    HmacSha1 hmac;
    hmac.set_key(password, password_length);
    unsigned char block[SHA1_BLOCK_LENGTH];
    prepare_digest_block(block);
    uint32_t state[SHA1_STATE_WORDS];
    uint32_t sum[SHA1_STATE_WORDS];
    unsigned char output_block[SHA1_DIGEST_LENGTH];

    for (uint32_t index = 1; out_length > 0; ++index) {
        const unsigned char index_bytes[4] = {
            static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
            static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
        hmac.update(salt, salt_length);
        hmac.update(index_bytes, sizeof index_bytes);
        hmac.finish(block);
        load_big_endian(sum, block);
        for (unsigned j = 1; j < iterations; ++j) {
            std::memcpy(state, hmac.inner_state(), sizeof state);
            sha1_compress(state, block, 1);
            store_big_endian(block, state);
            std::memcpy(state, hmac.outer_state(), sizeof state);
            sha1_compress(state, block, 1);
            store_big_endian(block, state);
            for (size_t k = 0; k < SHA1_STATE_WORDS; ++k)
                sum[k] ^= state[k];
        }
        store_big_endian(output_block, sum);
        const size_t take = std::min(out_length, SHA1_DIGEST_LENGTH);
        std::memcpy(out, output_block, take);
        out += take;
        out_length -= take;
    }
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(state, sizeof state);
    OPENSSL_cleanse(sum, sizeof sum);
    OPENSSL_cleanse(output_block, sizeof output_block);
}
