#include "archive/crypto/pbkdf2_sha1_iteration.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>
#include <utility>

#define SHA_EXTENSIONS __attribute__((target("sha,sse4.1")))

namespace {

// The SHA extensions hold a, b, c, d in one register (a in the highest lane) and e in the
// highest lane of another; message words likewise run from the highest lane down.

// Rounds 4I to 4I+3 for every lane, with the message schedule for later rounds interleaved as
// the SHA extensions intend. Lanes are independent, so their rounds overlap in the pipeline.
template <int I, size_t N>
SHA_EXTENSIONS inline void four_rounds(__m128i (&abcd)[N], __m128i (&e0)[N], __m128i (&e1)[N],
                                       __m128i (&message)[N][4]) {
    for (size_t l = 0; l < N; ++l) {
        const __m128i w = message[l][I % 4];
        if constexpr (I == 0) {
            e0[l] = _mm_add_epi32(e0[l], w);
            e1[l] = abcd[l];
            abcd[l] = _mm_sha1rnds4_epu32(abcd[l], e0[l], 0);
        } else if constexpr (I % 2 == 1) {
            e1[l] = _mm_sha1nexte_epu32(e1[l], w);
            e0[l] = abcd[l];
            abcd[l] = _mm_sha1rnds4_epu32(abcd[l], e1[l], I / 5);
        } else {
            e0[l] = _mm_sha1nexte_epu32(e0[l], w);
            e1[l] = abcd[l];
            abcd[l] = _mm_sha1rnds4_epu32(abcd[l], e0[l], I / 5);
        }
        if constexpr (I >= 3 && I <= 18)
            message[l][(I + 1) % 4] = _mm_sha1msg2_epu32(message[l][(I + 1) % 4], w);
        if constexpr (I >= 2 && I <= 17)
            message[l][(I + 2) % 4] = _mm_xor_si128(message[l][(I + 2) % 4], w);
        if constexpr (I >= 1 && I <= 16)
            message[l][(I + 3) % 4] = _mm_sha1msg1_epu32(message[l][(I + 3) % 4], w);
    }
}

template <size_t N, int... I>
SHA_EXTENSIONS inline void eighty_rounds(__m128i (&abcd)[N], __m128i (&e0)[N], __m128i (&e1)[N],
                                         __m128i (&message)[N][4],
                                         std::integer_sequence<int, I...>) {
    (four_rounds<I>(abcd, e0, e1, message), ...);
}

// One compression per lane: `abcd` and `e` go in as the chaining state and come out updated.
template <size_t N>
SHA_EXTENSIONS inline void compress(__m128i (&abcd)[N], __m128i (&e)[N], __m128i (&message)[N][4]) {
    __m128i abcd_in[N];
    __m128i e_in[N];
    __m128i e1[N];
    for (size_t l = 0; l < N; ++l) {
        abcd_in[l] = abcd[l];
        e_in[l] = e[l];
    }
    eighty_rounds(abcd, e, e1, message, std::make_integer_sequence<int, 20>());
    // After round 79 `e` holds the a of round 75, from which e follows by rotation.
    for (size_t l = 0; l < N; ++l) {
        e[l] = _mm_sha1nexte_epu32(e[l], e_in[l]);
        abcd[l] = _mm_add_epi32(abcd[l], abcd_in[l]);
    }
}

template <size_t N>
SHA_EXTENSIONS void iterate(const uint32_t inner[SHA1_STATE_WORDS],
                            const uint32_t outer[SHA1_STATE_WORDS],
                            uint32_t sums[][SHA1_STATE_WORDS], unsigned iterations) {
    auto abcd_of = [](const uint32_t* s) SHA_EXTENSIONS {
        return _mm_set_epi32(static_cast<int>(s[0]), static_cast<int>(s[1]), static_cast<int>(s[2]),
                             static_cast<int>(s[3]));
    };
    auto e_of = [](const uint32_t* s)
                    SHA_EXTENSIONS { return _mm_set_epi32(static_cast<int>(s[4]), 0, 0, 0); };
    const __m128i inner_abcd = abcd_of(inner);
    const __m128i inner_e = e_of(inner);
    const __m128i outer_abcd = abcd_of(outer);
    const __m128i outer_e = e_of(outer);
    // A 20-byte message padded for 64 + 20 bytes: word 5 = 0x80000000, word 15 = 672 bits.
    const __m128i padding_start = _mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bit_length = _mm_set_epi32(0, 0, 0, (64 + 20) * 8);

    __m128i digest_abcd[N];
    __m128i digest_e[N]; // lower lanes stay zero throughout
    __m128i sum_abcd[N];
    __m128i sum_e[N];
    __m128i message[N][4];
    for (size_t l = 0; l < N; ++l) {
        digest_abcd[l] = sum_abcd[l] = abcd_of(sums[l]);
        digest_e[l] = sum_e[l] = e_of(sums[l]);
    }
    for (unsigned j = 1; j < iterations; ++j) {
        for (const auto& [key_abcd, key_e] :
             {std::pair(inner_abcd, inner_e), std::pair(outer_abcd, outer_e)}) {
            for (size_t l = 0; l < N; ++l) {
                message[l][0] = digest_abcd[l];
                message[l][1] = _mm_or_si128(digest_e[l], padding_start);
                message[l][2] = zero;
                message[l][3] = bit_length;
                digest_abcd[l] = key_abcd;
                digest_e[l] = key_e;
            }
            compress(digest_abcd, digest_e, message);
        }
        for (size_t l = 0; l < N; ++l) {
            sum_abcd[l] = _mm_xor_si128(sum_abcd[l], digest_abcd[l]);
            sum_e[l] = _mm_xor_si128(sum_e[l], digest_e[l]);
        }
    }
    for (size_t l = 0; l < N; ++l) {
        sums[l][0] = static_cast<uint32_t>(_mm_extract_epi32(sum_abcd[l], 3));
        sums[l][1] = static_cast<uint32_t>(_mm_extract_epi32(sum_abcd[l], 2));
        sums[l][2] = static_cast<uint32_t>(_mm_extract_epi32(sum_abcd[l], 1));
        sums[l][3] = static_cast<uint32_t>(_mm_extract_epi32(sum_abcd[l], 0));
        sums[l][4] = static_cast<uint32_t>(_mm_extract_epi32(sum_e[l], 3));
    }
}

void iterate_lanes(const uint32_t inner[SHA1_STATE_WORDS], const uint32_t outer[SHA1_STATE_WORDS],
                   uint32_t sums[][SHA1_STATE_WORDS], size_t lanes, unsigned iterations) {
    switch (lanes) {
    case 1:
        return iterate<1>(inner, outer, sums, iterations);
    case 2:
        return iterate<2>(inner, outer, sums, iterations);
    case 3:
        return iterate<3>(inner, outer, sums, iterations);
    default:
        return iterate<4>(inner, outer, sums, iterations);
    }
}

bool has_sha_extensions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    return sse41 && (ebx & bit_SHA) != 0;
}

} // namespace

Pbkdf2Iteration pbkdf2_iteration_sha_extensions() {
    // The processor does not change while the program runs; asking once spares a trapping
    // CPUID under virtual machines on every entry.
    static const bool available = has_sha_extensions();
    return available ? iterate_lanes : nullptr;
}

#else

Pbkdf2Iteration pbkdf2_iteration_sha_extensions() {
    return nullptr;
}

#endif
