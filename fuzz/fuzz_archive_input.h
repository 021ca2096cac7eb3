// The fuzz target's body: one archive from memory through every reader operation. Shared by the
// libFuzzer binary and the deterministic smoke run in the test suite.
#ifndef ORVANE_FUZZ_FUZZ_ARCHIVE_INPUT_H
#define ORVANE_FUZZ_FUZZ_ARCHIVE_INPUT_H

#include <cstddef>
#include <cstdint>

// Inputs above this are ignored: bigger ones only slow the fuzzer down.
constexpr size_t kFuzzInputLimit = 1 << 20;

// Opens the archive, reads its global info, and for up to 256 entries reads the entry info with
// name, extra and comment buffers, opens the entry with a fixed 64-byte binary password, reads
// it (at most 256 pieces), closes it and moves on. Every failure is tolerated, as the reader
// promises that the handle stays usable.
void fuzz_archive_input(const uint8_t* data, size_t size);

#endif
