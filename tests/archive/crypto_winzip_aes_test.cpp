// WinZip AES decryption. The expected key material comes from OpenSSL's PKCS5_PBKDF2_HMAC, the
// keystream from EVP_aes_*_ecb over counter blocks built here, the code from OpenSSL's HMAC();
// one case decrypts an entry written by 7-Zip.
#include "archive/crypto/winzip_aes.h"
#include "tests/support/temp_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A fixed seed makes every run use the same bytes.
Bytes random_bytes(size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(length);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(generator());
    return bytes;
}

// Everything an encryptor derives from password and salt, computed by OpenSSL.
struct ReferenceKeys {
    // The first key_length bytes of the derived output.
    Bytes aes_key;
    Bytes hmac_key;
    Bytes verifier;

    ReferenceKeys(unsigned strength, const Bytes& password, const Bytes& salt) {
        // Strengths 1, 2 and 3 give 16, 24 and 32 bytes, the AES-128, AES-192 and AES-256 key
        // sizes.
        const size_t key_length = 8 * strength + 8;
        // Layout: AES key, then an HMAC key of the same length, then 2 verifier bytes; strength 3
        // needs 32 + 32 + 2 = 66 bytes.
        Bytes derived(2 * key_length + 2);
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                          static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), 1000, EVP_sha1(),
                          static_cast<int>(derived.size()), derived.data());
        aes_key.assign(derived.begin(), derived.begin() + key_length);
        hmac_key.assign(derived.begin() + key_length, derived.begin() + 2 * key_length);
        // The last two derived bytes are the password verifier.
        verifier.assign(derived.end() - 2, derived.end());
    }
};

// Any key length other than 16 or 24 selects AES-256.
const EVP_CIPHER* ecb_for(size_t key_length) {
    return key_length == 16   ? EVP_aes_128_ecb()
           : key_length == 24 ? EVP_aes_192_ecb()
                              : EVP_aes_256_ecb();
}

// Encrypts each 16-byte block on its own. With padding off and whole blocks in, EncryptUpdate
// writes the full output and no final call is made.
Bytes aes_ecb(const Bytes& key, const Bytes& blocks) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, ecb_for(key.size()), nullptr, key.data(), nullptr);
    // Padding off keeps the output exactly as long as the input.
    EVP_CIPHER_CTX_set_padding(context, 0);
    Bytes out(blocks.size());
    int length = 0;
    EVP_EncryptUpdate(context, out.data(), &length, blocks.data(), static_cast<int>(blocks.size()));
    EVP_CIPHER_CTX_free(context);
    return out;
}

// Counter block n: n as a little-endian 64-bit number in bytes 0-7, bytes 8-15 zero; the
// first keystream block encrypts n = 1.
Bytes counter_blocks(size_t count) {
    // All zero; only bytes 0 to 7 of each block receive the counter.
    Bytes blocks(16 * count, 0);
    for (size_t i = 0; i < count; ++i) {
        // Block 0 encrypts counter 1, not 0.
        uint64_t n = i + 1;
        for (size_t b = 0; b < 8; ++b, n >>= 8)
            blocks[16 * i + b] = static_cast<unsigned char>(n & 0xFF);
    }
    return blocks;
}

Bytes xor_keystream(const Bytes& key, const Bytes& data) {
    // Rounds up to whole blocks: 5000 bytes take 313 blocks, 5008 keystream bytes, of which the
    // last 8 go unused.
    const Bytes keystream = aes_ecb(key, counter_blocks((data.size() + 15) / 16));
    Bytes out(data);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] ^= keystream[i];
    return out;
}

// HMAC-SHA1 over the ciphertext, not the plaintext, cut to AES_AUTH_CODE_LENGTH bytes of the
// 20-byte digest.
Bytes auth_code(const Bytes& hmac_key, const Bytes& cipher) {
    unsigned char mac[20];
    unsigned int length = 0;
    HMAC(EVP_sha1(), hmac_key.data(), static_cast<int>(hmac_key.size()), cipher.data(),
         cipher.size(), mac, &length);
    return Bytes(mac, mac + AES_AUTH_CODE_LENGTH);
}

// 64 bytes with NULs at indices 0 and 31, so a reader stopping at a terminator would see an empty
// password.
Bytes deployed_password() {
    Bytes password = random_bytes(64, 64);
    password[0] = 0;
    password[31] = 0;
    return password;
}

// Strengths 0 and 4 are unknown and give 0 for both. Overhead is salt + 2 verifier bytes + 10 code
// bytes: strength 3 gives 16 + 2 + 10 = 28.
TEST(WinZipAes, SaltAndOverheadPerStrength) {
    const struct {
        unsigned strength;
        size_t salt;
        size_t overhead;
    } cases[] = {{0, 0, 0}, {1, 8, 20}, {2, 12, 24}, {3, 16, 28}, {4, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.salt, aes_salt_length(c.strength)) << c.strength;
        EXPECT_EQ(c.overhead, aes_overhead(c.strength)) << c.strength;
    }
}

// For each password and strength, encrypts with the reference keys, then checks the decryptor's
// verifier, plaintext and authentication code against the reference.
TEST(WinZipAes, DecryptsAndAuthenticatesLikeTheReference) {
    const struct {
        const char* name;
        Bytes password;
    } passwords[] = {{"deployed 64 bytes with NULs", deployed_password()},
                     {"empty", {}},
                     {"128 bytes", random_bytes(128, 128)}};
    const Bytes plain = random_bytes(5000, 5);
    for (const auto& p : passwords) {
        for (unsigned strength = 1; strength <= 3; ++strength) {
            // Seeding by strength gives a different salt per strength, of 8, 12 or 16 bytes.
            const Bytes salt = random_bytes(aes_salt_length(strength), strength);
            const ReferenceKeys reference(strength, p.password, salt);
            const Bytes cipher = xor_keystream(reference.aes_key, plain);

            WinZipAesDecryptor decryptor;
            unsigned char verifier[AES_VERIFIER_LENGTH];
            // setup returns 0 on success and writes the two verifier bytes.
            ASSERT_EQ(0, decryptor.setup(strength, p.password.data(), p.password.size(),
                                         salt.data(), verifier));
            EXPECT_EQ(reference.verifier, Bytes(verifier, verifier + 2)) << p.name;
            Bytes data = cipher;
            // Decrypts in place, all 5000 bytes in one call.
            decryptor.process(data.data(), data.size());
            EXPECT_EQ(plain, data) << p.name << ", strength " << strength;
            unsigned char code[AES_AUTH_CODE_LENGTH];
            ASSERT_EQ(0, decryptor.finish(code));
            // The expected code is the HMAC of the ciphertext, so the decryptor must authenticate
            // each piece before decrypting it in place.
            EXPECT_EQ(auth_code(reference.hmac_key, cipher), Bytes(code, code + 10)) << p.name;
        }
    }
}

// 129 bytes is refused at strengths 3 and 1; strengths 0 and 4 are refused even with a 64-byte
// password.
TEST(WinZipAes, RefusesLongPasswordsAndUnknownStrengths) {
    const Bytes password = random_bytes(129, 129);
    const Bytes salt(16, 1);
    const struct {
        unsigned strength;
        size_t password_length;
    } cases[] = {{3, 129}, {1, 129}, {0, 64}, {4, 64}};
    for (const auto& c : cases) {
        // A refused set-up after a good one must not leave the earlier keys in use.
        WinZipAesDecryptor decryptor;
        unsigned char verifier[AES_VERIFIER_LENGTH] = {0xA5, 0xA5};
        // A good strength-1 setup first, so the refused setup that follows has earlier keys it
        // must not leave active.
        ASSERT_EQ(0, decryptor.setup(1, password.data(), 64, salt.data(), verifier));
        // The good setup wrote real verifier bytes; restoring the 0xA5 markers shows whether the
        // refused setup writes any.
        verifier[0] = verifier[1] = 0xA5;
        EXPECT_EQ(-1, decryptor.setup(c.strength, password.data(), c.password_length, salt.data(),
                                      verifier));
        EXPECT_EQ(0xA5, verifier[0]);
        EXPECT_EQ(0xA5, verifier[1]);
        // Without keys nothing is decrypted and no code comes out that could match.
        Bytes data = {1, 2, 3};
        decryptor.process(data.data(), data.size());
        EXPECT_EQ((Bytes{1, 2, 3}), data);
        unsigned char code[AES_AUTH_CODE_LENGTH] = {};
        // With no keys, finish reports -1 instead of producing a code.
        EXPECT_EQ(-1, decryptor.finish(code));
    }
}

// One whole-buffer result at strength 3 over 3*16384 + 77 bytes is the reference for every split.
TEST(WinZipAes, SplitIntoAnyPiecesEqualsOneCall) {
    const Bytes password = deployed_password();
    const Bytes salt = random_bytes(16, 9);
    const Bytes cipher = random_bytes(3 * 16384 + 77, 10);

    WinZipAesDecryptor whole;
    unsigned char verifier[AES_VERIFIER_LENGTH];
    ASSERT_EQ(0, whole.setup(3, password.data(), password.size(), salt.data(), verifier));
    Bytes expected = cipher;
    whole.process(expected.data(), expected.size());
    unsigned char expected_code[AES_AUTH_CODE_LENGTH];
    ASSERT_EQ(0, whole.finish(expected_code));

    // Sizes 15, 16 and 17 straddle an AES block. {3, 16381, 1} cycles, so its piece boundaries
    // land at shifting offsets within blocks (3 + 16381 = 16384).
    const std::vector<size_t> splits[] = {{1}, {15}, {16}, {17}, {8192}, {16384}, {3, 16381, 1}};
    for (const auto& pieces : splits) {
        WinZipAesDecryptor split;
        ASSERT_EQ(0, split.setup(3, password.data(), password.size(), salt.data(), verifier));
        Bytes data = cipher;
        size_t offset = 0;
        for (size_t i = 0; offset < data.size(); ++i) {
            const size_t take = std::min(pieces[i % pieces.size()], data.size() - offset);
            split.process(data.data() + offset, take);
            offset += take;
        }
        EXPECT_EQ(expected, data) << "first piece " << pieces[0];
        unsigned char code[AES_AUTH_CODE_LENGTH];
        ASSERT_EQ(0, split.finish(code));
        // Split decryption must also end with the same authentication code as the single call.
        EXPECT_TRUE(crypto_equal(expected_code, code, sizeof code)) << "first piece " << pieces[0];
    }
}

// Counter 256 in little-endian has 0x00 in byte 0 and 0x01 in byte 1, so the 256th keystream block
// needs the carry into the second byte.
TEST(WinZipAes, CounterCarriesIntoByteOneAfter255Blocks) {
    const Bytes password = deployed_password();
    const Bytes salt = random_bytes(8, 11);
    const ReferenceKeys reference(1, password, salt);
    Bytes carry_block(16, 0);
    carry_block[1] = 0x01; // counter 256
    const Bytes expected_keystream = aes_ecb(reference.aes_key, carry_block);

    WinZipAesDecryptor decryptor;
    unsigned char verifier[AES_VERIFIER_LENGTH];
    ASSERT_EQ(0, decryptor.setup(1, password.data(), password.size(), salt.data(), verifier));
    Bytes zeros(256 * 16, 0); // decrypting zeros exposes the keystream itself
    // The first call ends 3 bytes into the 256th block (offset 4083); the second call supplies its
    // remaining 13 bytes, so both the carry and the position within a block must survive across
    // calls.
    decryptor.process(zeros.data(), 255 * 16 + 3);
    decryptor.process(zeros.data() + 255 * 16 + 3, 13);
    EXPECT_EQ(expected_keystream, Bytes(zeros.end() - 16, zeros.end()));
}

TEST(WinZipAes, TamperedCipherTextChangesTheCode) {
    const Bytes password = deployed_password();
    const Bytes salt = random_bytes(16, 12);
    const Bytes cipher = random_bytes(1000, 13);
    unsigned char codes[2][AES_AUTH_CODE_LENGTH];
    for (int tampered = 0; tampered < 2; ++tampered) {
        WinZipAesDecryptor decryptor;
        unsigned char verifier[AES_VERIFIER_LENGTH];
        ASSERT_EQ(0, decryptor.setup(3, password.data(), password.size(), salt.data(), verifier));
        Bytes data = cipher;
        // XOR with 0 leaves the first pass unchanged; the second pass flips the low bit of the
        // last byte.
        data[999] ^= tampered;
        decryptor.process(data.data(), data.size());
        ASSERT_EQ(0, decryptor.finish(codes[tampered]));
    }
    EXPECT_FALSE(crypto_equal(codes[0], codes[1], AES_AUTH_CODE_LENGTH));
    // Equal inputs compare equal, so the check above fails only because the codes differ.
    EXPECT_TRUE(crypto_equal(codes[0], codes[0], AES_AUTH_CODE_LENGTH));
}

// 7-Zip is an independent writer; a stored AES-256 entry is salt, verifier, data, code.
TEST(WinZipAes, DecryptsSevenZipOutput) {
    // Skips rather than fails where 7-Zip is not installed.
    if (std::system("command -v 7z >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "7z is not installed";
    const std::string dir = MakeTempDirectory("winzip_aes").string();
    ASSERT_FALSE(dir.empty());
    const Bytes plain = random_bytes(70000, 14);
    std::ofstream(dir + "/data.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(plain.data()), plain.size());
    const std::string password = "7z-Pass word";
    // -mem=AES256 is strength 3 and -mm=Copy stores without compression, so the encrypted data is
    // exactly as long as the plain data.
    ASSERT_EQ(0, std::system(("cd " + dir + " && 7z a -tzip -mem=AES256 -mm=Copy -p'" + password +
                              "' archive.zip data.bin >/dev/null")
                                 .c_str()));
    std::ifstream archive(dir + "/archive.zip", std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(archive)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);

    ASSERT_GT(bytes.size(), 30u);
    auto u16 = [&](size_t at) { return size_t(bytes[at]) | size_t(bytes[at + 1]) << 8; };
    // The method field at offset 8 must be 99, the marker for AES-encrypted entries.
    ASSERT_EQ(99u, u16(8));
    const size_t data_start = 30 + u16(26) + u16(28);
    // For this entry the compressed size is 70000 + 28 = 70028.
    const size_t compressed = u16(18) | u16(20) << 16;
    ASSERT_EQ(plain.size() + aes_overhead(3), compressed);
    ASSERT_LE(data_start + compressed, bytes.size());
    // The 16-byte salt opens the entry, followed by the 2-byte verifier, the ciphertext and the
    // 10-byte code.
    const unsigned char* salt = bytes.data() + data_start;
    const unsigned char* stored_verifier = salt + 16;
    Bytes data(stored_verifier + 2, stored_verifier + 2 + plain.size());
    const unsigned char* stored_code = stored_verifier + 2 + plain.size();

    WinZipAesDecryptor decryptor;
    unsigned char verifier[AES_VERIFIER_LENGTH];
    ASSERT_EQ(0, decryptor.setup(3, reinterpret_cast<const unsigned char*>(password.data()),
                                 password.size(), salt, verifier));
    // The verifier derived from the password must equal the stored one before the data is
    // decrypted.
    EXPECT_TRUE(crypto_equal(stored_verifier, verifier, AES_VERIFIER_LENGTH));
    decryptor.process(data.data(), data.size());
    EXPECT_EQ(plain, data);
    unsigned char code[AES_AUTH_CODE_LENGTH];
    ASSERT_EQ(0, decryptor.finish(code));
    EXPECT_TRUE(crypto_equal(stored_code, code, AES_AUTH_CODE_LENGTH));
}

} // namespace
