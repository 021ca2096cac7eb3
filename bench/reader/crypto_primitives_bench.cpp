// The decryption primitives one at a time: key derivation per AES entry (ours beside OpenSSL's
// PKCS5_PBKDF2_HMAC, which it must beat at least fourfold), and the per-block work of the
// entry reader on 16384-byte blocks.
#include "archive/crypto/pbkdf2_sha1.h"
#include "archive/crypto/traditional_cipher.h"
#include "archive/crypto/winzip_aes.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <openssl/evp.h>
#include <vector>

namespace {

// The number of bytes each per-block benchmark passes per iteration, and the unit its
// bytes-processed figure counts.
constexpr size_t FETCH_BLOCK = 16384;
// Both PBKDF2 benchmarks derive this many bytes, so ours and OpenSSL's do the same amount of work.
constexpr size_t AES256_DERIVED = 66;

// Deterministic filler: byte i is seed + i * 131, truncated to 8 bits. For example, seed 7 gives
// 7, 138, 13 and so on.
std::vector<unsigned char> pattern(size_t length, unsigned char seed) {
    std::vector<unsigned char> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 131);
    return bytes;
}

const std::vector<unsigned char> PASSWORD = pattern(64, 7);
const std::vector<unsigned char> SALT = pattern(16, 99);

void BM_Pbkdf2Ours(benchmark::State& state) {
    unsigned char out[AES256_DERIVED];
    unsigned char expected[AES256_DERIVED];
    // Before anything is timed, our derivation is checked once against OpenSSL's for the same
    // password, salt and 1000 iterations. A mismatch fails the benchmark instead of timing wrong
    // output.
    pbkdf2_hmac_sha1(PASSWORD.data(), PASSWORD.size(), SALT.data(), SALT.size(), 1000, out,
                     sizeof out);
    PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(PASSWORD.data()),
                      static_cast<int>(PASSWORD.size()), SALT.data(), static_cast<int>(SALT.size()),
                      1000, EVP_sha1(), sizeof expected, expected);
    if (std::memcmp(out, expected, sizeof out) != 0) {
        state.SkipWithError("derived bytes differ from OpenSSL's");
        return;
    }
    for (auto _ : state) {
        pbkdf2_hmac_sha1(PASSWORD.data(), PASSWORD.size(), SALT.data(), SALT.size(), 1000, out,
                         sizeof out);
        // The derived bytes are otherwise unused, so this stops the compiler from dropping the
        // call.
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Pbkdf2Ours);

void BM_Pbkdf2OpenSsl(benchmark::State& state) {
    unsigned char out[AES256_DERIVED];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(PASSWORD.data()),
                          static_cast<int>(PASSWORD.size()), SALT.data(),
                          static_cast<int>(SALT.size()), 1000, EVP_sha1(), sizeof out, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Pbkdf2OpenSsl);

// Whole AES entry set-up: derivation plus key schedule and HMAC keys.
void BM_AesSetup(benchmark::State& state) {
    WinZipAesDecryptor decryptor;
    unsigned char verifier[AES_VERIFIER_LENGTH];
    for (auto _ : state) {
        // The first argument is fixed at 3 here; BM_AesProcessBlock runs with both 1 and 3.
        decryptor.setup(3, PASSWORD.data(), PASSWORD.size(), SALT.data(), verifier);
        benchmark::DoNotOptimize(verifier);
    }
}
BENCHMARK(BM_AesSetup);

void BM_AesProcessBlock(benchmark::State& state) {
    WinZipAesDecryptor decryptor;
    unsigned char verifier[AES_VERIFIER_LENGTH];
    // Setup happens once, outside the loop, so only process is timed.
    decryptor.setup(static_cast<unsigned>(state.range(0)), PASSWORD.data(), PASSWORD.size(),
                    SALT.data(), verifier);
    std::vector<unsigned char> block = pattern(FETCH_BLOCK, 3);
    for (auto _ : state) {
        // The same buffer is passed on every iteration; only the cost is of interest, not the
        // resulting bytes.
        decryptor.process(block.data(), block.size());
        // ClobberMemory makes the writes into the block count as observable, so the work is not
        // optimised away.
        benchmark::ClobberMemory();
    }
    // Iterations times 16384 bytes, so the report shows throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FETCH_BLOCK));
}
// Registered once for argument 1 and once for argument 3, each passed to setup.
BENCHMARK(BM_AesProcessBlock)->Arg(1)->Arg(3);

void BM_TraditionalDecryptBlock(benchmark::State& state) {
    TraditionalKeys keys;
    // The keys are set up once, before the loop, so the loop times only traditional_decrypt.
    traditional_setup(keys, PASSWORD.data(), PASSWORD.size());
    std::vector<unsigned char> block = pattern(FETCH_BLOCK, 5);
    for (auto _ : state) {
        traditional_decrypt(keys, block.data(), block.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FETCH_BLOCK));
}
BENCHMARK(BM_TraditionalDecryptBlock);

} // namespace

BENCHMARK_MAIN();
