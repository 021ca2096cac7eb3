// The CRC-32 against zlib's over every short length, at every alignment the folding may meet,
// from fresh and running values, and over large buffers; and against the standard check value,
// so that zlib is not the only judge.
#include "archive/crc32.h"
#include "tests/archive/fixtures/sample_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

uint32_t ZlibCrc(uint32_t crc, const unsigned char* bytes, size_t length) {
    return static_cast<uint32_t>(crc32_z(crc, bytes, length));
}

TEST(Crc32, GivesTheCheckValue) {
    EXPECT_EQ(crc32_update(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32_update(0, nullptr, 0), 0u);
    // Over the folding's least length, from bytes of every value.
    std::vector<unsigned char> counting(256);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(crc32_update(0, counting.data(), counting.size()), 0x29058C73u);
}

// Every length to beyond a few KiB: those below the folding's start, the lanes' remainders and
// the tails after them; at odd and even distances from 16-byte alignment.
TEST(Crc32, MatchesZlibAtEveryLengthAndAlignment) {
    const zipfix::Bytes bytes = zipfix::noise(4300 + 16, 1);
    for (size_t offset : {0, 1, 3, 7, 8, 15}) {
        for (size_t length = 0; length <= 4300; ++length) {
            const unsigned char* start = bytes.data() + offset;
            ASSERT_EQ(crc32_update(0, start, length), ZlibCrc(0, start, length))
                << "length " << length << " offset " << offset;
        }
    }
}

// A running CRC goes on where the last piece left it, whatever piece sizes the writes have.
TEST(Crc32, ContinuesARunningValue) {
    const zipfix::Bytes bytes = zipfix::noise(300000, 2);
    const uint32_t whole = ZlibCrc(0, bytes.data(), bytes.size());
    for (size_t piece : {1, 15, 63, 64, 65, 1000, 65536, 131071}) {
        uint32_t running = 0;
        for (size_t at = 0; at < bytes.size(); at += piece)
            running = crc32_update(running, bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(running, whole) << "pieces of " << piece;
    }
    for (uint32_t start : {0x00000001u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u})
        EXPECT_EQ(crc32_update(start, bytes.data(), 4097), ZlibCrc(start, bytes.data(), 4097));
}

TEST(Crc32, MatchesZlibOverLargeBuffers) {
    const zipfix::Bytes random = zipfix::noise((16 << 20) + 13, 3);
    EXPECT_EQ(crc32_update(0, random.data(), random.size()),
              ZlibCrc(0, random.data(), random.size()));
    // Long runs of one value fold into lanes that repeat.
    for (unsigned char value : {0x00, 0xFF}) {
        const std::vector<unsigned char> run((1 << 20) + 48, value);
        EXPECT_EQ(crc32_update(0, run.data(), run.size()), ZlibCrc(0, run.data(), run.size()))
            << "bytes of " << int(value);
    }
}

#ifdef __linux__
// The cases above try the folding wherever the processor can fold.
TEST(Crc32, FoldsWhereTheProcessorCan) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string word;
    bool carryless = false;
    while (cpuinfo >> word && !carryless)
        carryless = word == "pclmulqdq";
    EXPECT_EQ(crc32_folding_available(), carryless);
}
#endif

} // namespace
