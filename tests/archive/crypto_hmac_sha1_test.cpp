// SHA-1 and HMAC-SHA1 on the bare compression, checked against OpenSSL's one-shot functions.
#include "archive/crypto/hmac_sha1.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <random>
#include <vector>

namespace {

std::vector<unsigned char> random_bytes(size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(length);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(generator());
    return bytes;
}

// Feeds `data` in pieces of the given sizes, cycling through them.
template <typename Sink>
void feed_in_pieces(Sink&& sink, const std::vector<unsigned char>& data,
                    const std::vector<size_t>& pieces) {
    size_t offset = 0;
    for (size_t i = 0; offset < data.size(); ++i) {
        const size_t take = std::min(pieces[i % pieces.size()], data.size() - offset);
        sink(data.data() + offset, take);
        offset += take;
    }
}

// Message lengths around the padding boundaries (55/56 bytes leave no room for the length).
const size_t MESSAGE_LENGTHS[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 16384};

TEST(Sha1Stream, MatchesOpenSslForLengthsAroundPaddingBoundaries) {
    for (size_t length : MESSAGE_LENGTHS) {
        const auto message = random_bytes(length, static_cast<unsigned>(length));
        unsigned char expected[SHA_DIGEST_LENGTH];
        SHA1(message.data(), message.size(), expected);
        for (const std::vector<size_t>& pieces :
             {std::vector<size_t>{length + 1}, {1}, {63, 2}, {17, 64, 5}}) {
            Sha1Stream stream;
            feed_in_pieces([&](const unsigned char* p, size_t n) { stream.update(p, n); }, message,
                           pieces);
            unsigned char digest[SHA1_DIGEST_LENGTH];
            stream.finish(digest);
            EXPECT_EQ(0, memcmp(expected, digest, sizeof digest))
                << "length " << length << ", first piece " << pieces[0];
        }
    }
}

// Everything above runs on the SHA extensions where the processor has them; the portable
// compression must agree with it over many blocks in one call.
TEST(Sha1Compression, PortableAndDispatchedPathsAgree) {
    const auto blocks = random_bytes(SHA1_BLOCK_LENGTH * 37, 37);
    for (size_t count : {size_t{1}, size_t{2}, size_t{37}}) {
        uint32_t dispatched[SHA1_STATE_WORDS] = {1, 2, 3, 4, 5};
        uint32_t portable[SHA1_STATE_WORDS] = {1, 2, 3, 4, 5};
        sha1_compress(dispatched, blocks.data(), count);
        sha1_compress_portable(portable, blocks.data(), count);
        EXPECT_TRUE(std::equal(portable, portable + SHA1_STATE_WORDS, dispatched)) << count;
    }
}

TEST(HmacSha1, MatchesOpenSslForKeysUpToAndBeyondOneBlock) {
    // 64 bytes is used as it stands; 65 and more are replaced by their digest (RFC 2104).
    for (size_t key_length : {size_t{0}, size_t{1}, size_t{20}, size_t{63}, size_t{64}, size_t{65},
                              size_t{129}, size_t{300}}) {
        auto key = random_bytes(key_length, 1000 + static_cast<unsigned>(key_length));
        if (!key.empty())
            key[key.size() / 2] = 0; // a NUL byte must not cut the key short
        HmacSha1 hmac;
        hmac.set_key(key.data(), key.size());
        for (size_t length : MESSAGE_LENGTHS) {
            const auto message = random_bytes(length, static_cast<unsigned>(length) + 7);
            unsigned char expected[SHA_DIGEST_LENGTH];
            unsigned int expected_length = 0;
            // OpenSSL refuses a null data pointer, which an empty vector may hold.
            const unsigned char none = 0;
            ASSERT_NE(nullptr,
                      HMAC(EVP_sha1(), key.empty() ? &none : key.data(),
                           static_cast<int>(key.size()), message.empty() ? &none : message.data(),
                           message.size(), expected, &expected_length));
            feed_in_pieces([&](const unsigned char* p, size_t n) { hmac.update(p, n); }, message,
                           {31, 1, 64});
            unsigned char mac[SHA1_DIGEST_LENGTH];
            hmac.finish(mac); // also starts the next message under the same key
            EXPECT_EQ(0, memcmp(expected, mac, sizeof mac))
                << "key length " << key_length << ", message length " << length;
        }
    }
}

TEST(HmacSha1, Rfc2202Vectors) {
    struct Case {
        std::vector<unsigned char> key;
        std::string data;
        const char* mac_hex;
    };
    const Case cases[] = {
        {std::vector<unsigned char>(20, 0x0B), "Hi There",
         "b617318655057264e28bc0b6fb378c8ef146be00"},
        {{'J', 'e', 'f', 'e'},
         "what do ya want for nothing?",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::vector<unsigned char>(80, 0xAA),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    };
    for (const Case& c : cases) {
        HmacSha1 hmac;
        hmac.set_key(c.key.data(), c.key.size());
        hmac.update(reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size());
        unsigned char mac[SHA1_DIGEST_LENGTH];
        hmac.finish(mac);
        char hex[2 * SHA1_DIGEST_LENGTH + 1];
        for (size_t i = 0; i < SHA1_DIGEST_LENGTH; ++i)
            snprintf(hex + 2 * i, 3, "%02x", mac[i]);
        EXPECT_STREQ(c.mac_hex, hex) << c.data;
    }
}

} // namespace
