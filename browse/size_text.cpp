#include "browse/size_text.h"

#include <limits>

wxString FormatSize(uint64_t bytes) {
    const unsigned long long v = bytes;
    if (v >= (1ull << 30)) {
        return wxString::Format("%lluG", v >> 30);
    }
    if (v >= (1ull << 20)) {
        return wxString::Format("%lluM", v >> 20);
    }
    if (v >= (1ull << 10)) {
        return wxString::Format("%lluK", v >> 10);
    }
    return wxString::Format("%llu", v);
}

int64_t CompressionRatio(uint64_t compressedSize, uint64_t uncompressedSize) {
    if (uncompressedSize == 0) {
        return 0;
    }
    // 128 bits, so that compressed * 100 cannot wrap for sizes above 2^57 bytes and turn a ratio
    // of 0 into 100.
    const unsigned __int128 quotient =
        static_cast<unsigned __int128>(compressedSize) * 100 / uncompressedSize;
    if (quotient <= 100) {
        return static_cast<int64_t>(100 - static_cast<uint64_t>(quotient));
    }
    const unsigned __int128 lost = quotient - 100;
    constexpr auto kMostNegative = std::numeric_limits<int64_t>::min();
    if (lost > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return kMostNegative;
    }
    return -static_cast<int64_t>(lost);
}

wxString FormatRatio(int64_t ratio) {
    return wxString::Format("%lld", static_cast<long long>(ratio));
}
