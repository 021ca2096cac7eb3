/*
 * Provides the SHA-extension iteration routine when ORVANE_HAVE_SHA_EXTENSIONS is defined and the
 * processor reports the extensions; otherwise it returns null. Each lane's state lives in two
 * registers, ABCD and E. On every iteration, iterate<N> passes all N lanes through the inner
 * compression and then the outer one. iterate_lanes picks N from the lane count at run time.
 */
#include "archive/crypto/pbkdf2_sha1_iteration.h"

#include "archive/crypto/sha1_rounds_sha_extensions.h"

#ifdef ORVANE_HAVE_SHA_EXTENSIONS

namespace {

using sha1_extensions::compress;

template <size_t N>
SHA_EXTENSIONS void iterate(const uint32_t inner[SHA1_STATE_WORDS],
                            const uint32_t outer[SHA1_STATE_WORDS],
                            uint32_t sums[][SHA1_STATE_WORDS], unsigned iterations) {
    // _mm_set_epi32 puts its first argument in the highest element, so A lands in element 3 and D
    // in element 0.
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
                // Message words run from the highest element down. message[l][1] holds E as word 4
                // and the padding bit as word 5, and the low element of bit_length is word 15.
                message[l][0] = digest_abcd[l];
                message[l][1] = _mm_or_si128(digest_e[l], padding_start);
                message[l][2] = zero;
                message[l][3] = bit_length;
                // Each half starts from the key state. After compress, the same arrays hold that
                // half's result, which feeds the outer half and then the sums.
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
        // Reading element 3 down to 0 reverses abcd_of, giving the words back in order.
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
    // Four lanes fall here; the caller limits lanes to PBKDF2_MAX_LANES.
    default:
        return iterate<4>(inner, outer, sums, iterations);
    }
}

} // namespace

Pbkdf2Iteration pbkdf2_iteration_sha_extensions() {
    return sha1_extensions::available() ? iterate_lanes : nullptr;
}

#else

Pbkdf2Iteration pbkdf2_iteration_sha_extensions() {
    return nullptr;
}

#endif
