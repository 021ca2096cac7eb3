// PBKDF2-HMAC-SHA1 on precomputed HMAC states: the RFC 6070 vectors, and equality with
// OpenSSL's PKCS5_PBKDF2_HMAC for the password and output shapes WinZip AES uses.
#include "archive/crypto/pbkdf2_sha1.h"

#include "archive/crypto/hmac_sha1.h"
#include "archive/crypto/pbkdf2_sha1_iteration.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::string to_hex(const std::vector<unsigned char>& bytes) {
    std::string hex;
    // Three characters: the two hex digits plus the terminator that snprintf writes.
    char pair[3];
    for (unsigned char byte : bytes) {
        snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// Takes std::string so that passwords and salts with embedded NUL bytes, as in the last RFC case,
// pass through with their full size.
std::vector<unsigned char> derive(const std::string& password, const std::string& salt,
                                  unsigned iterations, size_t length) {
    // The output length is the caller's, so a request such as 25 bytes, which is not a multiple of
    // the 20-byte SHA-1 digest, needs a partial final block.
    std::vector<unsigned char> out(length);
    pbkdf2_hmac_sha1(reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                     reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), iterations,
                     out.data(), out.size());
    return out;
}

// RFC 6070 vectors, each given as lowercase hex of the derived bytes, so a mismatch prints both
// sides readably through to_hex.
TEST(Pbkdf2Sha1, Rfc6070Vectors) {
    struct Case {
        std::string password;
        std::string salt;
        unsigned iterations;
        size_t length;
        const char* hex;
    };
    // The 16777216-iteration vector is left out: it takes seconds and adds nothing 4096 lacks.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    // The failure message gives the password's size and the iteration count rather than the
    // password itself, which may hold a NUL.
    for (const Case& c : cases)
        EXPECT_EQ(c.hex, to_hex(derive(c.password, c.salt, c.iterations, c.length)))
            << c.password.size() << "-byte password, " << c.iterations << " iterations";
}

// Random passwords, salts and output lengths, derived by both OpenSSL and the code under test at
// 1000 iterations and compared as hex.
TEST(Pbkdf2Sha1, MatchesOpenSslForWinZipShapes) {
    std::mt19937 generator(6070);
    // 64 bytes is the deployed password; 65 and more take the hashed-key path of HMAC.
    for (size_t password_length : {0, 1, 20, 63, 64, 65, 128, 129, 200}) {
        std::vector<unsigned char> password(password_length);
        for (auto& byte : password)
            byte = static_cast<unsigned char>(generator());
        // The guard keeps the writes in range for the empty and one-byte passwords. From three
        // bytes up, index 0 and index length/2 are distinct.
        if (password_length >= 3) {
            password[0] = 0; // NUL bytes at the start and middle are part of the password
            password[password_length / 2] = 0;
        }
        for (size_t salt_length : {8, 12, 16}) {
            std::vector<unsigned char> salt(salt_length);
            for (auto& byte : salt)
                byte = static_cast<unsigned char>(generator());
            // 1 byte is a partial first block; 20 is exactly one digest; 34, 50 and 66 are 2*16+2,
            // 2*24+2 and 2*32+2, the key material for the three AES strengths; 101 is 5*20+1, so
            // it spans six blocks and uses 1 byte of the last.
            for (size_t length : {1, 20, 34, 50, 66, 101}) {
                std::vector<unsigned char> expected(length);
                // PKCS5_PBKDF2_HMAC returns 1 on success; the ASSERT stops the test before
                // comparing against an unfilled buffer.
                ASSERT_EQ(1, PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                                               static_cast<int>(password.size()), salt.data(),
                                               static_cast<int>(salt.size()), 1000, EVP_sha1(),
                                               static_cast<int>(length), expected.data()));
                std::vector<unsigned char> actual(length);
                pbkdf2_hmac_sha1(password.data(), password.size(), salt.data(), salt.size(), 1000,
                                 actual.data(), actual.size());
                EXPECT_EQ(to_hex(expected), to_hex(actual))
                    << "password " << password_length << ", salt " << salt_length << ", output "
                    << length;
            }
        }
    }
}

// The public function takes the SHA extension path where the processor has it; the portable
// path must give the same sums for every lane count.
TEST(Pbkdf2Sha1, IterationPathsAgree) {
    // A null function pointer means the processor lacks the SHA extensions, so there is nothing to
    // compare and the test is skipped.
    const Pbkdf2Iteration sha_extensions = pbkdf2_iteration_sha_extensions();
    if (sha_extensions == nullptr)
        GTEST_SKIP() << "no SHA extensions on this processor";
    std::mt19937 generator(2898);
    std::vector<unsigned char> key(64);
    for (auto& byte : key)
        byte = static_cast<unsigned char>(generator());
    HmacSha1 hmac;
    hmac.set_key(key.data(), key.size());
    // Every lane count from 1 up to the maximum. Iteration counts 1, 2 and 3 reach the loop's
    // smallest cases; 1000 is the count WinZip AES uses.
    for (size_t lanes = 1; lanes <= PBKDF2_MAX_LANES; ++lanes) {
        for (unsigned iterations : {1u, 2u, 3u, 1000u}) {
            // Every lane is filled with random words, including those at or beyond `lanes`. The
            // comparison below then covers all lanes, so a path that wrote a lane it was not given
            // would not match the other.
            uint32_t portable[PBKDF2_MAX_LANES][SHA1_STATE_WORDS];
            for (auto& lane : portable)
                for (auto& word : lane)
                    word = static_cast<uint32_t>(generator());
            uint32_t fast[PBKDF2_MAX_LANES][SHA1_STATE_WORDS];
            // sizeof portable / 4 is the number of uint32_t words in the whole two-dimensional
            // array, so fast starts as an exact copy of portable.
            std::copy(&portable[0][0], &portable[0][0] + sizeof portable / 4, &fast[0][0]);
            pbkdf2_iterate_portable(hmac.inner_state(), hmac.outer_state(), portable, lanes,
                                    iterations);
            sha_extensions(hmac.inner_state(), hmac.outer_state(), fast, lanes, iterations);
            for (size_t lane = 0; lane < PBKDF2_MAX_LANES; ++lane)
                EXPECT_TRUE(
                    std::equal(portable[lane], portable[lane] + SHA1_STATE_WORDS, fast[lane]))
                    << lanes << " lanes, " << iterations << " iterations, lane " << lane;
        }
    }
}

} // namespace
