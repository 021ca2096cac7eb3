// Amounts in the progress displays: decimal units as the desktop writes them, rounded to a tenth,
// never "1000.0" of a unit.
#include "browse/byte_amount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(ByteAmountText, DecimalUnitsWithOneDecimal) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1.0 kB"},
        {1024, "1.0 kB"},
        {1050, "1.1 kB"},
        {1049, "1.0 kB"},
        {999'949, "999.9 kB"},
        {999'950, "1.0 MB"},
        {600'000'000, "600.0 MB"},
        {1'073'741'824, "1.1 GB"},
        {5'368'709'120, "5.4 GB"},
        {1'500'000'000'000, "1.5 TB"},
        {999'999'999'999'999'999, "1.0 EB"},
        {std::numeric_limits<uint64_t>::max(), "18.4 EB"},
    };
    for (const auto& amount : cases)
        EXPECT_EQ(ByteAmountText(amount.bytes), amount.text) << amount.bytes;
}

} // namespace
