/*
 * Implements the keying and finishing of HmacSha1. set_key folds the key into one zero-padded
 * 64-byte block and absorbs that block XOR 0x36 and XOR 0x5C into the inner and outer states, and
 * m_message resumes from the inner state. finish closes the inner hash and runs its digest through
 * the outer state.
 */
#include "archive/crypto/hmac_sha1.h"

#include <cstring>
#include <openssl/crypto.h>

namespace {

void absorb_padded_key(uint32_t state[SHA1_STATE_WORDS], const unsigned char* key_block,
                       unsigned char pad) {
    unsigned char block[SHA1_BLOCK_LENGTH];
    for (size_t i = 0; i < SHA1_BLOCK_LENGTH; ++i)
        block[i] = key_block[i] ^ pad;
    std::memcpy(state, SHA1_INITIAL_STATE, sizeof SHA1_INITIAL_STATE);
    sha1_compress(state, block, 1);
    OPENSSL_cleanse(block, sizeof block);
}

} // namespace

void HmacSha1::set_key(const unsigned char* key, size_t length) {
    unsigned char key_block[SHA1_BLOCK_LENGTH] = {};
    // A key longer than one block is replaced by its 20-byte digest, and the rest of key_block
    // stays zero.
    if (length > SHA1_BLOCK_LENGTH) {
        Sha1Stream digest;
        digest.update(key, length);
        digest.finish(key_block);
    } else if (length > 0) {
        std::memcpy(key_block, key, length);
    }
    absorb_padded_key(m_inner, key_block, 0x36);
    absorb_padded_key(m_outer, key_block, 0x5C);
    OPENSSL_cleanse(key_block, sizeof key_block);
    m_message.start(m_inner, 1);
}

void HmacSha1::finish(unsigned char mac[SHA1_DIGEST_LENGTH]) {
    unsigned char inner_digest[SHA1_DIGEST_LENGTH];
    m_message.finish(inner_digest);
    m_message.start(m_outer, 1);
    m_message.update(inner_digest, sizeof inner_digest);
    m_message.finish(mac);
    OPENSSL_cleanse(inner_digest, sizeof inner_digest);
    // Restarting from the saved inner state lets the next message run without another set_key.
    m_message.start(m_inner, 1);
}

void HmacSha1::wipe() {
    OPENSSL_cleanse(m_inner, sizeof m_inner);
    OPENSSL_cleanse(m_outer, sizeof m_outer);
    m_message.wipe();
}
