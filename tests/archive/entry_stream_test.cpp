// Entry data as the caller sees it: the same plain bytes in any piece size, through every
// encryption and method, with binary passwords used to their full length.
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/winzip_aes_encryption.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/memory_archive.h"

#include <gtest/gtest.h>

#include <string>

using namespace zipfix;

namespace {

// One way of locking an entry: the encryption, the AES strength, and the AE vendor version that
// the trace in InterleavedCalls prints as "AE-" plus the number.
struct Kind {
    Encryption encryption;
    uint8_t strength;
    uint16_t vendor_version;
};

// Every field of the kind is copied into the plan, the AES ones included, so the unencrypted and
// traditional kinds carry a strength and vendor version of 0.
EntryPlan entry_of(const Kind& kind, uint16_t method, Bytes content, Bytes password,
                   const std::string& name) {
    EntryPlan entry = plain_entry(name, std::move(content), method);
    entry.encryption = kind.encryption;
    entry.password = std::move(password);
    entry.aes.strength = kind.strength;
    entry.aes.vendor_version = kind.vendor_version;
    return entry;
}

// Eight kinds: none, traditional, and WinZip AES at strengths 1, 2 and 3, each with vendor
// versions 1 and 2.
const Kind kKinds[] = {
    {Encryption::none, 0, 0},       {Encryption::traditional, 0, 0}, {Encryption::winzip_aes, 1, 1},
    {Encryption::winzip_aes, 1, 2}, {Encryption::winzip_aes, 2, 1},  {Encryption::winzip_aes, 2, 2},
    {Encryption::winzip_aes, 3, 1}, {Encryption::winzip_aes, 3, 2},
};

// Every kind, stored and deflated, 40000 bytes each: several 16384-byte fetches per entry and
// far more than 256 keystream blocks.
ArchivePlan every_kind() {
    ArchivePlan plan;
    // Incremented before each use, so the 16 entries get seeds 101 to 116: distinct content and a
    // distinct name "entry101" to "entry116".
    uint32_t seed = 100;
    for (const Kind& kind : kKinds) {
        // Eight kinds times two methods give the 16 entries, in the order of kKinds, stored before
        // deflated.
        for (uint16_t method : {kStored, kDeflated}) {
            ++seed;
            plan.entries.push_back(entry_of(kind, method, sample_content(40000, seed),
                                            binary_password(), "entry" + std::to_string(seed)));
        }
    }
    return plan;
}

class PieceSize : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PieceSize, EveryEntryReadsBackExactlyAndClosesClean) {
    const ArchivePlan plan = every_kind();
    MemoryArchive archive(build_zip(plan));
    ASSERT_NE(archive.handle(), nullptr);
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        // The handle starts on the first entry; each later one is reached by one
        // archive_next_entry, in the order the plan wrote them.
        if (i > 0) {
            ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
        }
        // For the unencrypted kind this is false, and it is the only value passed on as
        // open_entry's second argument.
        const bool encrypted = plan.entries[i].encryption != Encryption::none;
        ASSERT_EQ(archive.open_entry(binary_password(), encrypted), ARCHIVE_OK);
        const EntryRead read = read_to_end(archive.handle(), GetParam());
        EXPECT_EQ(read.last, 0);
        EXPECT_TRUE(read.bytes == plan.entries[i].content);
        // A zero-length read with a null buffer at the end of the data returns 0 and neither
        // faults nor errors.
        EXPECT_EQ(archive_read_entry(archive.handle(), nullptr, 0), 0);
        uint8_t byte;
        // Past the end, a further read keeps reporting 0 bytes rather than an error or stale data.
        EXPECT_EQ(archive_read_entry(archive.handle(), &byte, 1), 0) << "read after the end";
        EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
    }
}

// Piece sizes of one byte, half a fetch block, one byte more than the 16384-byte fetch block, and
// 1 MiB, which is larger than any whole entry.
INSTANTIATE_TEST_SUITE_P(Pieces, PieceSize, ::testing::Values(1u, 8192u, 16385u, 1u << 20));

// The counter's low byte wraps after 255 blocks; the blocks on either side of the carry.
TEST(AesCounter, EntriesAroundTheFirstCarryDecrypt) {
    ArchivePlan plan;
    for (uint8_t strength = 1; strength <= 3; ++strength) {
        // 255 blocks is 4080 bytes. The lengths end just before, just after, at 4096, and past the
        // 256th block (257 * 16 + 5 = 4117). Stored entries keep the ciphertext as long as the
        // content.
        for (size_t length : {255 * 16, 255 * 16 + 1, 256 * 16, 256 * 16 + 1, 257 * 16 + 5}) {
            // Vendor version 2 for every strength gives 15 entries, all named "carry"; the handle
            // reaches them by position, not by name.
            plan.entries.push_back(entry_of({Encryption::winzip_aes, strength, 2}, kStored,
                                            noise(length, static_cast<uint32_t>(length)),
                                            binary_password(), "carry"));
        }
    }
    MemoryArchive archive(build_zip(plan));
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        if (i > 0) {
            ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
        }
        // open_entry is called without its second argument here, unlike the tests that pass the
        // encrypted flag.
        ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
        EXPECT_TRUE(read_to_end(archive.handle(), 8192).bytes == plan.entries[i].content) << i;
        EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK) << i;
    }
}

struct PasswordCase {
    const char* name;
    Encryption encryption;
    // Length of the password in bytes; open_result is what open_entry must return for it.
    size_t length;
    int open_result;
};

void PrintTo(const PasswordCase& c, std::ostream* out) {
    *out << c.name;
}

class PasswordLength : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordLength, AcceptedUpToTheLimitAndUsedInFull) {
    const PasswordCase& c = GetParam();
    // NUL and high bytes throughout, so a length taken from a terminator would be wrong.
    Bytes password = noise(c.length, 7);
    // Every ninth byte from index 0 is zeroed, so a non-empty password starts with NUL. For length
    // 0 the loop does nothing.
    for (size_t i = 0; i < password.size(); i += 9) {
        password[i] = 0;
    }
    const Kind kind{c.encryption, 3, 2};
    ArchivePlan plan;
    plan.entries = {entry_of(kind, kDeflated, sample_content(5000, 3), password, "secret")};
    MemoryArchive archive(build_zip(plan));
    ASSERT_EQ(archive.open_entry(password), c.open_result);
    // Only an accepted password is read back. Reading after a refused open would test a handle
    // with no entry open.
    if (c.open_result == ARCHIVE_OK) {
        const EntryRead read = read_to_end(archive.handle(), 8192);
        EXPECT_EQ(read.last, 0);
        EXPECT_TRUE(read.bytes == plan.entries[0].content);
        EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
    }
}

// AES accepts up to 128 bytes and refuses 129 with ARCHIVE_PARAM_ERROR; traditional encryption
// accepts 129 and must use every byte to decrypt.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PasswordLength,
    ::testing::Values(PasswordCase{"aes_empty", Encryption::winzip_aes, 0, ARCHIVE_OK},
                      PasswordCase{"aes_64", Encryption::winzip_aes, 64, ARCHIVE_OK},
                      PasswordCase{"aes_128", Encryption::winzip_aes, 128, ARCHIVE_OK},
                      PasswordCase{"aes_129", Encryption::winzip_aes, 129, ARCHIVE_PARAM_ERROR},
                      PasswordCase{"traditional_empty", Encryption::traditional, 0, ARCHIVE_OK},
                      PasswordCase{"traditional_129", Encryption::traditional, 129, ARCHIVE_OK}),
    [](const auto& info) { return std::string(info.param.name); });

// Passwords that agree up to a NUL byte, or in all but their last byte, are different passwords.
TEST(WrongPassword, AesIsRefusedAtOpenAndTheHandleStaysUsable) {
    ArchivePlan plan;
    plan.entries = {entry_of({Encryption::winzip_aes, 3, 2}, kDeflated, sample_content(3000, 1),
                             binary_password(), "first"),
                    entry_of({Encryption::winzip_aes, 1, 1}, kStored, sample_content(3000, 2),
                             binary_password(), "second")};
    MemoryArchive archive(build_zip(plan));
    const Bytes password = binary_password();
    Bytes last_byte_differs = password;
    last_byte_differs.back() ^= 1;
    // A 17-byte prefix of the right password, so a comparison that stops at a NUL would wrongly
    // take it as equal.
    const Bytes cut_at_second_nul(password.begin(), password.begin() + 17);
    // The empty password is tried last; each refusal is followed by a check that nothing was left
    // open.
    for (const Bytes& wrong : {last_byte_differs, cut_at_second_nul, Bytes{}}) {
        EXPECT_EQ(archive.open_entry(wrong), ARCHIVE_PARAM_ERROR);
        // A null buffer with length 1 gets ARCHIVE_PARAM_ERROR because no entry is open, not
        // because of the buffer.
        EXPECT_EQ(archive_read_entry(archive.handle(), nullptr, 1), ARCHIVE_PARAM_ERROR)
            << "no entry may stay open after a refused password";
    }
    // After three refusals the handle still moves on and opens the second entry, at strength 1 and
    // AE-1, with the right password.
    ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
    ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
    EXPECT_TRUE(read_to_end(archive.handle(), 8192).bytes == plan.entries[1].content);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
}

// Wrong passwords whose derived verifier matches the stored one in one of its two bytes: the
// whole verifier is compared, so each is refused at open. They were found by a search with an
// independent PBKDF2; the fixture writer's own derivation confirms here that they still match
// as said.
TEST(WrongPassword, AesVerifierMatchingInOneByteIsRefusedAtOpen) {
    // Strength 1 uses an 8-byte salt. Fixing it makes the stored verifier, and so the near misses
    // below, repeatable.
    const Bytes salt = {1, 2, 3, 4, 5, 6, 7, 8};
    ArchivePlan plan;
    plan.entries = {entry_of({Encryption::winzip_aes, 1, 2}, kStored, sample_content(100, 3),
                             binary_password(), "near")};
    plan.entries[0].aes.salt = salt;
    MemoryArchive archive(build_zip(plan));
    const auto verifier = [&salt](const Bytes& password) {
        // Encrypting no content leaves the salt then the 2-byte verifier at the front, so bytes 8
        // and 9 are the verifier.
        const Bytes data = aes_encrypt_entry(password, 1, salt, {});
        return Bytes(data.begin() + 8, data.begin() + 10);
    };
    const Bytes stored = verifier(binary_password());
    struct NearMiss {
        const char* password;
        size_t matching; // the verifier byte it matches
    };
    for (const NearMiss& near :
         {NearMiss{"wrong password 76", 0}, NearMiss{"wrong password 105", 1}}) {
        SCOPED_TRACE(near.password);
        const Bytes wrong = bytes_of(near.password);
        const Bytes derived = verifier(wrong);
        // These asserts confirm each near miss still matches in exactly the one byte named, so a
        // check of one byte alone would let it through.
        ASSERT_EQ(derived[near.matching], stored[near.matching]);
        ASSERT_NE(derived[1 - near.matching], stored[1 - near.matching]);
        EXPECT_EQ(archive.open_entry(wrong), ARCHIVE_PARAM_ERROR);
    }
    // The right password still opens after two refusals, and the entry reads back whole.
    EXPECT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
    EXPECT_TRUE(read_to_end(archive.handle(), 8192).bytes == plan.entries[0].content);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
}

TEST(WrongPassword, TraditionalYieldsGarbageThatFailsTheCrc) {
    ArchivePlan plan;
    plan.entries = {entry_of({Encryption::traditional, 0, 0}, kStored, sample_content(3000, 1),
                             binary_password(), "locked")};
    MemoryArchive archive(build_zip(plan));
    Bytes last_byte_differs = binary_password();
    last_byte_differs.back() ^= 1;
    // Traditional encryption is not refused at open here. The stored method runs no decompressor
    // that could fail, so only the CRC-32 at close catches the wrong key.
    ASSERT_EQ(archive.open_entry(last_byte_differs), ARCHIVE_OK);
    const EntryRead read = read_to_end(archive.handle(), 8192);
    EXPECT_EQ(read.last, 0);
    EXPECT_FALSE(read.bytes == plan.entries[0].content);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_CRC_ERROR);
}

// The entry reader carries its own positions: moving the handle or re-reading central headers
// between reads must not disturb the data, the CRC or the authentication code.
TEST(InterleavedCalls, ReadingSurvivesMovesAndInfoReadsOfTheHandle) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE("encryption " + std::to_string(static_cast<int>(kind.encryption)) +
                     " strength " + std::to_string(kind.strength) + " AE-" +
                     std::to_string(kind.vendor_version));
        ArchivePlan plan;
        plan.entries = {
            entry_of(kind, kDeflated, sample_content(50000, 4), binary_password(), "first"),
            plain_entry("second", sample_content(100, 5))};
        MemoryArchive archive(build_zip(plan));
        ASSERT_EQ(archive.open_entry(binary_password(), kind.encryption != Encryption::none),
                  ARCHIVE_OK);
        // Half of the 50000 bytes come out before the handle moves on.
        std::vector<uint8_t> half(25000);
        ASSERT_EQ(archive_read_entry(archive.handle(), half.data(), 25000), 25000);
        ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
        archive_entry_info info{};
        ASSERT_EQ(
            archive_get_entry_info(archive.handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0),
            ARCHIVE_OK);
        // The read continues the first entry although the handle now stands on the second.
        EntryRead rest = read_to_end(archive.handle(), 8192);
        EXPECT_EQ(rest.last, 0);
        // The first half is put back in front so the whole is compared against the content.
        rest.bytes.insert(rest.bytes.begin(), half.begin(), half.end());
        EXPECT_TRUE(rest.bytes == plan.entries[0].content);
        // A second info read, after the data is out and before the close, must not disturb the CRC
        // or the authentication code.
        ASSERT_EQ(
            archive_get_entry_info(archive.handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0),
            ARCHIVE_OK);
        EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
    }
}

TEST(Reopening, TheSameEntryOpensAgainFromItsStart) {
    ArchivePlan plan;
    plan.entries = {entry_of({Encryption::winzip_aes, 2, 2}, kDeflated, sample_content(20000, 6),
                             binary_password(), "again")};
    MemoryArchive archive(build_zip(plan));
    ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
    std::vector<uint8_t> some(1000);
    ASSERT_EQ(archive_read_entry(archive.handle(), some.data(), 1000), 1000);
    // Opening again after 1000 bytes starts from the entry's start; the whole content must come
    // back.
    ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
    EXPECT_TRUE(read_to_end(archive.handle(), 8192).bytes == plan.entries[0].content);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
    // The first close ended the entry, so a second close finds none open and returns
    // ARCHIVE_PARAM_ERROR.
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_PARAM_ERROR);
}

} // namespace
