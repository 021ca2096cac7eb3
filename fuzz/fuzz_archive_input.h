// The fuzz target's body: one archive from memory through every reader operation, with checks
// on the results. Shared by the libFuzzer binary and the deterministic smoke run in the test
// suite.
#ifndef ORVANE_FUZZ_FUZZ_ARCHIVE_INPUT_H
#define ORVANE_FUZZ_FUZZ_ARCHIVE_INPUT_H

#include <cstddef>
#include <cstdint>

// Inputs above this are ignored: bigger ones only slow the fuzzer down.
constexpr size_t kFuzzInputLimit = 256 * 1024;

// The input is the setup bytes (fuzz_setup.h) and the archive after them. Opens the archive
// through the memory I/O table the setup describes and walks up to 4096 entries. For each: the
// entry info with every buffer shape (entry_info_probe.h); then, with each key (fuzz_keys.h),
// the entry read once in 8192-byte pieces and once in small pieces with entry-info calls and,
// in the last pass, the move to the next entry in between, the two compared
// (entry_read_passes.h). Each pass stops after 4 MiB, and the whole input after 64 MiB. Every
// failure of the reader is tolerated, as it promises the handle stays usable; results that
// disagree, or break a promise of its header, stop the process with a trap.
void fuzz_archive_input(const uint8_t* data, size_t size);

#endif
