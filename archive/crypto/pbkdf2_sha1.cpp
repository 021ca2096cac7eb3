/*
 * Derives out_length bytes by PBKDF2-HMAC-SHA1. The HMAC is keyed once with the password. Each
 * output block's U1 comes from HmacSha1 over the salt and the big-endian block index. The
 * iteration routine then XORs in U2 to Uc, starting from the HMAC's inner and outer states. The
 * SHA-extension routine is used when it is available, otherwise the portable one.
 */
#include "archive/crypto/pbkdf2_sha1.h"

#include "archive/crypto/hmac_sha1.h"
#include "archive/crypto/pbkdf2_sha1_iteration.h"

#include <algorithm>
#include <openssl/crypto.h>

void pbkdf2_hmac_sha1(const unsigned char* password, size_t password_length,
                      const unsigned char* salt, size_t salt_length, unsigned iterations,
                      unsigned char* out, size_t out_length) {
    Pbkdf2Iteration iterate = pbkdf2_iteration_sha_extensions();
    if (iterate == nullptr)
        iterate = pbkdf2_iterate_portable;
    HmacSha1 hmac;
    hmac.set_key(password, password_length);
    uint32_t sums[PBKDF2_MAX_LANES][SHA1_STATE_WORDS];
    unsigned char digest[SHA1_DIGEST_LENGTH];

    // Output blocks are independent, so up to four of them iterate together.
    uint32_t index = 1;
    while (out_length > 0) {
        // This is the number of blocks still needed, rounded up: for 50 bytes, (50 + 19) / 20 = 3,
        // so three lanes run in one pass.
        const size_t remaining_blocks = (out_length + SHA1_DIGEST_LENGTH - 1) / SHA1_DIGEST_LENGTH;
        const size_t lanes = std::min(remaining_blocks, PBKDF2_MAX_LANES);
        for (size_t lane = 0; lane < lanes; ++lane, ++index) {
            const unsigned char index_bytes[4] = {
                static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
            hmac.update(salt, salt_length);
            hmac.update(index_bytes, sizeof index_bytes);
            // finish also restarts the message under the same key, so the next lane's U1 starts
            // clean.
            hmac.finish(digest);
            // The digest is read as five big-endian words, the form that the iteration routines
            // take and return.
            for (size_t k = 0; k < SHA1_STATE_WORDS; ++k)
                sums[lane][k] = uint32_t(digest[4 * k]) << 24 | uint32_t(digest[4 * k + 1]) << 16 |
                                uint32_t(digest[4 * k + 2]) << 8 | uint32_t(digest[4 * k + 3]);
        }
        iterate(hmac.inner_state(), hmac.outer_state(), sums, lanes, iterations);
        for (size_t lane = 0; lane < lanes && out_length > 0; ++lane) {
            for (size_t k = 0; k < SHA1_STATE_WORDS; ++k) {
                digest[4 * k] = static_cast<unsigned char>(sums[lane][k] >> 24);
                digest[4 * k + 1] = static_cast<unsigned char>(sums[lane][k] >> 16);
                digest[4 * k + 2] = static_cast<unsigned char>(sums[lane][k] >> 8);
                digest[4 * k + 3] = static_cast<unsigned char>(sums[lane][k]);
            }
            // Only the last block can be cut short: for 50 bytes, the third lane gives 10.
            const size_t take = std::min(out_length, SHA1_DIGEST_LENGTH);
            std::copy(digest, digest + take, out);
            out += take;
            out_length -= take;
        }
    }
    OPENSSL_cleanse(sums, sizeof sums);
    OPENSSL_cleanse(digest, sizeof digest);
}
