#include "archive/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#define ORVANE_HAVE_CARRYLESS_FOLDING 1
#include <cpuid.h>
#include <immintrin.h>
#endif

#ifdef ORVANE_HAVE_CARRYLESS_FOLDING

namespace {

#define CARRYLESS_FOLDING __attribute__((target("pclmul,sse4.1")))

// Folding needs four 16-byte lanes to start with.
constexpr size_t kFoldingFrom = 64;

bool DetectFolding() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
}

// The processor does not change while the program runs; asking once spares a CPUID, which traps
// under virtual machines, on every call.
bool FoldingAvailable() {
    static const bool has = DetectFolding();
    return has;
}

CARRYLESS_FOLDING inline __m128i Load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// `lane` carried forward by the distance that `constants` stand for, plus `next`.
CARRYLESS_FOLDING inline __m128i FoldInto(__m128i lane, __m128i constants, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The running remainder (not inverted) after `length` more bytes, `length` a multiple of 16 and
// at least 64. Four lanes of 128 bits are folded forward by 512 bits per step, then into one
// lane, then to 64 bits, and reduced to 32 by Barrett's method. The constants are powers of x
// modulo the polynomial, bit-reflected, for carrying a lane 512, 128 and 64 bits forward; then
// the polynomial itself and Barrett's mu, floor(x^64 / P).
CARRYLESS_FOLDING uint32_t Fold(uint32_t remainder, const unsigned char* bytes, size_t length) {
    const __m128i fourLanes = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i oneLane = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i lastFold = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);

    __m128i lane0 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(remainder)));
    __m128i lane1 = Load(bytes + 16);
    __m128i lane2 = Load(bytes + 32);
    __m128i lane3 = Load(bytes + 48);
    bytes += 64;
    length -= 64;
    for (; length >= 64; bytes += 64, length -= 64) {
        lane0 = FoldInto(lane0, fourLanes, Load(bytes));
        lane1 = FoldInto(lane1, fourLanes, Load(bytes + 16));
        lane2 = FoldInto(lane2, fourLanes, Load(bytes + 32));
        lane3 = FoldInto(lane3, fourLanes, Load(bytes + 48));
    }
    __m128i folded = FoldInto(lane0, oneLane, lane1);
    folded = FoldInto(folded, oneLane, lane2);
    folded = FoldInto(folded, oneLane, lane3);
    for (; length >= 16; bytes += 16, length -= 16)
        folded = FoldInto(folded, oneLane, Load(bytes));

    // 128 bits to 64: the low half carried forward onto the high half.
    folded = _mm_xor_si128(_mm_srli_si128(folded, 8), _mm_clmulepi64_si128(folded, oneLane, 0x10));
    // Then 64 to 32 bits beyond the remainder's place, the same way.
    folded = _mm_xor_si128(_mm_srli_si128(folded, 4),
                           _mm_clmulepi64_si128(_mm_and_si128(folded, low32), lastFold, 0x00));
    // Barrett: the quotient from its estimate by mu, times the polynomial, leaves the remainder.
    __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(folded, low32), barrett, 0x10);
    quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(folded, quotient), 1));
}

} // namespace

uint32_t crc32_update(uint32_t crc, const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (length >= kFoldingFrom && FoldingAvailable()) {
        const size_t whole = length & ~size_t{15};
        crc = ~Fold(~crc, bytes, whole);
        bytes += whole;
        length -= whole;
    }
    return static_cast<uint32_t>(crc32_z(crc, bytes, length));
}

bool crc32_folding_available() {
    return FoldingAvailable();
}

#else

uint32_t crc32_update(uint32_t crc, const void* data, size_t length) {
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const unsigned char*>(data), length));
}

bool crc32_folding_available() {
    return false;
}

#endif
