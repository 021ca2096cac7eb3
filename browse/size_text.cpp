#include "browse/size_text.h"

#include <limits>

namespace {

// Decimal digits and an optional unit letter, without the formatted-output machinery: a listing
// writes three such texts for each of a million entries.
std::string Decimal(uint64_t value, char unit) {
    char text[24];
    char* end = text + sizeof text;
    char* at = end;
    if (unit != '\0') {
        *--at = unit;
    }
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::string(at, end);
}

} // namespace

std::string SizeText(uint64_t bytes) {
    if (bytes >= (uint64_t{1} << 30)) {
        return Decimal(bytes >> 30, 'G');
    }
    if (bytes >= (uint64_t{1} << 20)) {
        return Decimal(bytes >> 20, 'M');
    }
    if (bytes >= (uint64_t{1} << 10)) {
        return Decimal(bytes >> 10, 'K');
    }
    return Decimal(bytes, '\0');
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
    if (ratio >= 0) {
        return Decimal(static_cast<uint64_t>(ratio), '\0');
    }
    // The magnitude of the most negative value does not fit its own type.
    return "-" + Decimal(uint64_t{0} - static_cast<uint64_t>(ratio), '\0');
}

wxString FormatRatio(int64_t ratio) {
    return wxString::FromAscii(RatioText(ratio).c_str());
}

SizeColumns::SizeColumns(uint64_t compressedSize, uint64_t uncompressedSize, Sizes sizes)
    : compressed(sizes == Sizes::exactBytes ? Decimal(compressedSize, '\0')
                                            : SizeText(compressedSize)),
      uncompressed(sizes == Sizes::exactBytes ? Decimal(uncompressedSize, '\0')
                                              : SizeText(uncompressedSize)),
      ratio(RatioText(CompressionRatio(compressedSize, uncompressedSize))) {}

void SizeColumns::AppendTo(std::string& row) const {
    for (const std::string* column : {&compressed, &uncompressed, &ratio}) {
        row += '\t';
        row += *column;
    }
}
