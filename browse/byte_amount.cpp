/*
 * Formats a byte count: below 1000 as whole bytes, otherwise in tenths of the smallest decimal
 * unit that keeps the rounded value below 1000.0, stopping at EB.
 */
#include "browse/byte_amount.h"

#include <cinttypes>
#include <cstdio>

std::string ByteAmountText(uint64_t bytes) {
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    constexpr size_t kUnits = sizeof units / sizeof *units;
    size_t unit = 0;
    uint64_t divisor = 1000;
    // Tenths of the unit, rounded half up; 128 bits, since bytes * 10 may not fit in 64.
    const auto tenths = [&] {
        return static_cast<uint64_t>((static_cast<unsigned __int128>(bytes) * 10 + divisor / 2) /
                                     divisor);
    };
    // For example, 999,950 bytes rounds to 10000 tenths of a kB, so the loop moves on and it shows
    // as 1.0 MB.
    while (unit + 1 < kUnits && tenths() >= 10000) {
        ++unit;
        divisor *= 1000;
    }
    const uint64_t shown = tenths();
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64 ".%" PRIu64 " %s", shown / 10, shown % 10,
                  units[unit]);
    return text;
}
