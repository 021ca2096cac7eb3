#include "browse/size_text.h"

#include <cstdio>
#include <limits>

std::string SizeText(uint64_t bytes) {
    const unsigned long long v = bytes;
    char text[32];
    if (v >= (1ull << 30)) {
        std::snprintf(text, sizeof text, "%lluG", v >> 30);
    } else if (v >= (1ull << 20)) {
        std::snprintf(text, sizeof text, "%lluM", v >> 20);
    } else if (v >= (1ull << 10)) {
        std::snprintf(text, sizeof text, "%lluK", v >> 10);
    } else {
        std::snprintf(text, sizeof text, "%llu", v);
    }
    return text;
}

wxString FormatSize(uint64_t bytes) {
    return wxString::FromAscii(SizeText(bytes).c_str());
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

std::string RatioText(int64_t ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(ratio));
    return text;
}

wxString FormatRatio(int64_t ratio) {
    return wxString::FromAscii(RatioText(ratio).c_str());
}
