// HMAC-SHA1 (RFC 2104). The key is absorbed once into an inner and an outer state, so each
// message afterwards costs only its own blocks plus one outer block.
#ifndef ORVANE_ARCHIVE_CRYPTO_HMAC_SHA1_H
#define ORVANE_ARCHIVE_CRYPTO_HMAC_SHA1_H

#include "archive/crypto/sha1_stream.h"

class HmacSha1 {
public:
    HmacSha1() = default;
    ~HmacSha1() { wipe(); }
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;

    // Keys the states (a key longer than 64 bytes is replaced by its SHA-1 digest) and starts
    // a message.
    void set_key(const unsigned char* key, size_t length);
    void update(const unsigned char* data, size_t length) { m_message.update(data, length); }
    // The message so far, saved and resumed.
    void save_message(Sha1Stream& into) const { into.assign(m_message); }
    void restore_message(const Sha1Stream& from) { m_message.assign(from); }
    // Writes the code of the message so far and starts the next message under the same key.
    void finish(unsigned char mac[SHA1_DIGEST_LENGTH]);
    void wipe();

    // The states after the key block XOR 0x36 (inner) and XOR 0x5C (outer).
    const uint32_t* inner_state() const { return m_inner; }
    const uint32_t* outer_state() const { return m_outer; }

private:
    uint32_t m_inner[SHA1_STATE_WORDS] = {};
    uint32_t m_outer[SHA1_STATE_WORDS] = {};
    Sha1Stream m_message;
};

#endif
