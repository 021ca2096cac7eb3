// The hot loop of PBKDF2-HMAC-SHA1: iterations 2 to c for several output blocks at once. Each
// HMAC half is one compression of a 20-byte message padded to one block, starting from the
// precomputed inner or outer key state. Two implementations: portable (on OpenSSL's SHA-1
// compression) and x86 SHA extensions, which keeps the states in registers and runs the
// independent output blocks side by side to hide the round latency.
#ifndef ORVANE_ARCHIVE_CRYPTO_PBKDF2_SHA1_ITERATION_H
#define ORVANE_ARCHIVE_CRYPTO_PBKDF2_SHA1_ITERATION_H

#include "archive/crypto/sha1_compression.h"

constexpr size_t PBKDF2_MAX_LANES = 4;

// For each of `lanes` (1 to 4) output blocks: `sums[i]` holds U1 on entry and U1 XOR U2 XOR ...
// XOR Uc on return, with c = `iterations` (values below 2 leave U1).
using Pbkdf2Iteration = void (*)(const uint32_t inner[SHA1_STATE_WORDS],
                                 const uint32_t outer[SHA1_STATE_WORDS],
                                 uint32_t sums[][SHA1_STATE_WORDS], size_t lanes,
                                 unsigned iterations);

void pbkdf2_iterate_portable(const uint32_t inner[SHA1_STATE_WORDS],
                             const uint32_t outer[SHA1_STATE_WORDS],
                             uint32_t sums[][SHA1_STATE_WORDS], size_t lanes, unsigned iterations);

// Null when the processor lacks the SHA extensions (or is not x86).
Pbkdf2Iteration pbkdf2_iteration_sha_extensions();

#endif
