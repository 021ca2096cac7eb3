// Traditional PKWARE decryption against an encryptor written here from APPNOTE (with its own
// CRC table, not zlib's), and against the output of Info-ZIP's `zip -P`.
#include "archive/crypto/traditional_cipher.h"
#include "tests/support/temp_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// An encryptor built here, separate from the code under test. It keeps three 32-bit keys, advances
// them on each plaintext byte and draws each keystream byte from key2, so agreement shows both
// sides follow the same rules.
class ReferenceEncryptor {
public:
    explicit ReferenceEncryptor(const std::vector<unsigned char>& password) {
        // Builds the reflected CRC-32 table bit by bit from 0xEDB88320 instead of taking zlib's,
        // so a table shared with the code under test cannot make both sides agree wrongly.
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            m_table[n] = c;
        }
        // Every password byte is absorbed, NUL included; the length comes from the vector, not
        // from a terminator.
        for (unsigned char byte : password)
            update(byte);
    }

    std::vector<unsigned char> encrypt(const std::vector<unsigned char>& plain) {
        std::vector<unsigned char> cipher;
        for (unsigned char p : plain) {
            // The low 16 bits of key2 with bit 1 forced on; bits 8 to 15 of t*(t^1) are the
            // keystream byte.
            const uint32_t t = (m_key2 & 0xFFFF) | 2;
            cipher.push_back(static_cast<unsigned char>(p ^ (((t * (t ^ 1)) >> 8) & 0xFF)));
            // The keys advance on the plaintext byte, so a decryptor must recover each byte before
            // updating; the state carried between calls therefore lives entirely in the three
            // keys.
            update(p);
        }
        return cipher;
    }

    uint32_t key0() const { return m_key0; }
    uint32_t key1() const { return m_key1; }
    uint32_t key2() const { return m_key2; }

private:
    // One table-driven CRC-32 step: the entry picked by the low byte of c xor b, combined with c
    // shifted right by 8.
    uint32_t crc(uint32_t c, unsigned char b) const { return m_table[(c ^ b) & 0xFF] ^ (c >> 8); }
    void update(unsigned char b) {
        m_key0 = crc(m_key0, b);
        // Adds the low byte of key0, then multiplies and adds 1; uint32_t arithmetic wraps modulo
        // 2^32.
        m_key1 = (m_key1 + (m_key0 & 0xFF)) * 134775813u + 1;
        // key2 absorbs only the top byte of key1.
        m_key2 = crc(m_key2, static_cast<unsigned char>(m_key1 >> 24));
    }

    uint32_t m_table[256];
    // The starting keys; with an empty password they stay unchanged, as the first test expects.
    uint32_t m_key0 = 0x12345678;
    uint32_t m_key1 = 0x23456789;
    uint32_t m_key2 = 0x34567890;
};

std::vector<unsigned char> random_bytes(size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(length);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(generator());
    return bytes;
}

TEST(TraditionalCipher, EmptyPasswordLeavesTheInitialKeys) {
    TraditionalKeys keys;
    // A null pointer with zero length must read nothing and leave the three initial keys.
    traditional_setup(keys, nullptr, 0);
    EXPECT_EQ(0x12345678u, keys.key0);
    EXPECT_EQ(0x23456789u, keys.key1);
    EXPECT_EQ(0x34567890u, keys.key2);
}

TEST(TraditionalCipher, EveryPasswordByteCountsIncludingNul) {
    std::vector<unsigned char> password = random_bytes(64, 1);
    // A NUL at index 10. The 10-byte setup below stops just before it, and its key2 must differ
    // from the full 64-byte setup's, so a terminator never shortens the password.
    password[10] = 0;
    ReferenceEncryptor reference(password);
    TraditionalKeys keys;
    traditional_setup(keys, password.data(), password.size());
    EXPECT_EQ(reference.key0(), keys.key0);
    EXPECT_EQ(reference.key1(), keys.key1);
    EXPECT_EQ(reference.key2(), keys.key2);

    TraditionalKeys cut_at_nul;
    traditional_setup(cut_at_nul, password.data(), 10);
    EXPECT_NE(keys.key2, cut_at_nul.key2);
}

TEST(TraditionalCipher, DecryptsReferenceCipherTextInAnySplit) {
    std::vector<unsigned char> password = random_bytes(64, 2);
    // A leading NUL, so reading the password as a C string would see it as empty.
    password[0] = 0;
    const std::vector<unsigned char> plain = random_bytes(40000, 3);
    const std::vector<unsigned char> cipher = ReferenceEncryptor(password).encrypt(plain);

    // 15, 16 and 17 straddle 16 bytes, 8192 and 16384 are larger chunks, and the last size is
    // everything in one call; each split must give the same plaintext.
    for (size_t piece : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{8192}, size_t{16384},
                         plain.size()}) {
        TraditionalKeys keys;
        traditional_setup(keys, password.data(), password.size());
        // A fresh copy for each split, because decryption works in place.
        std::vector<unsigned char> data = cipher;
        for (size_t offset = 0; offset < data.size(); offset += piece)
            traditional_decrypt(keys, data.data() + offset, std::min(piece, data.size() - offset));
        EXPECT_EQ(plain, data) << "pieces of " << piece;
    }

    TraditionalKeys keys;
    traditional_setup(keys, password.data(), password.size());
    std::vector<unsigned char> bytewise;
    // Byte-at-a-time decryption from freshly set-up keys must match the bulk path.
    for (unsigned char c : cipher)
        bytewise.push_back(traditional_decrypt_byte(keys, c));
    EXPECT_EQ(plain, bytewise);
}

// Info-ZIP is an independent encryptor; its stored entry is the 12-byte header plus the data.
TEST(TraditionalCipher, DecryptsInfoZipOutput) {
    // Skips rather than fails where Info-ZIP's zip is not installed.
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is not installed";
    const std::string dir = MakeTempDirectory("traditional_cipher").string();
    ASSERT_FALSE(dir.empty());
    const std::vector<unsigned char> plain = random_bytes(20000, 4);
    std::ofstream(dir + "/data.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(plain.data()), plain.size());
    const std::string password = "Zq9 pass-word";
    ASSERT_EQ(
        0, std::system(
               ("cd " + dir + " && zip -q -0 -P '" + password + "' archive.zip data.bin").c_str()));

    std::ifstream archive(dir + "/archive.zip", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(archive)),
                                     std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    ASSERT_GT(bytes.size(), 30u);
    // Reads a little-endian 16-bit field of the local file header at the start of the archive.
    auto u16 = [&](size_t at) { return size_t(bytes[at]) | size_t(bytes[at + 1]) << 8; };
    // Entry data follows the 30-byte fixed header, the file name (length at offset 26) and the
    // extra field (length at offset 28).
    const size_t data_start = 30 + u16(26) + u16(28);
    // The 32-bit compressed size at offsets 18 to 21; for this stored entry it is 12 + 20000 =
    // 20012.
    const size_t compressed = u16(18) | u16(20) << 16;
    ASSERT_EQ(TRADITIONAL_HEADER_LENGTH + plain.size(), compressed);
    ASSERT_LE(data_start + compressed, bytes.size());

    TraditionalKeys keys;
    traditional_setup(keys, reinterpret_cast<const unsigned char*>(password.data()),
                      password.size());
    std::vector<unsigned char> data(bytes.begin() + data_start,
                                    bytes.begin() + data_start + compressed);
    traditional_decrypt(keys, data.data(), data.size());
    // The header's last byte is the high byte of the CRC-32 or of the DOS time.
    const unsigned char check = data[TRADITIONAL_HEADER_LENGTH - 1];
    // bytes[17] is the high byte of the CRC-32 at offsets 14 to 17 and bytes[11] is the high byte
    // of the modification time at offsets 10 to 11; the test accepts either.
    EXPECT_TRUE(check == bytes[17] || check == bytes[11]);
    EXPECT_EQ(plain,
              std::vector<unsigned char>(data.begin() + TRADITIONAL_HEADER_LENGTH, data.end()));
}

} // namespace
