// The first bytes of a fuzz input steer the run; the archive file follows them. They say how the
// memory I/O table presents the file (a hole of zeros in front, only the 32-bit slots, a failing
// call and what a failing read delivers), where in the input the small piece sizes are drawn
// from, when entry info is read and the handle moves on while an entry is open, and which key
// is read last, so that the fuzzer mutates the run's conditions as freely as the archive, and
// every run of one input is the same.
#ifndef ORVANE_FUZZ_FUZZ_SETUP_H
#define ORVANE_FUZZ_FUZZ_SETUP_H

#include "fuzz/fuzz_keys.h"
#include "tests/archive/support/memory_source.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kSetupLength = 8;

// Holes come in steps of 64 MiB, up to 127 steps: offsets beyond 4 GiB, and a 5 GiB hole that
// sparse ZIP64 fixtures count in their offsets.
constexpr uint64_t kHoleStep = uint64_t{1} << 26;

struct FuzzSetup {
    uint64_t hole = 0; // zeros in front of the archive bytes; a multiple of kHoleStep
    IoSlots slots = IoSlots::wide;
    bool faulty = false; // the table fails as `faults` says
    SourceFaults faults;
    uint16_t piece_start = 0;  // input offset (modulo its size) where piece sizes are drawn
    uint8_t next_entry_at = 0; // piece index (0-15) of the move to the next entry
    uint8_t info_every = 1;    // pieces (1-16) between entry-info calls of an open entry
    FuzzKey last_key = FuzzKey::binary; // read last, in the pass that moves on
};

FuzzSetup decode_setup(const uint8_t* bytes);

std::array<uint8_t, kSetupLength> encode_setup(const FuzzSetup& setup);

// A whole fuzz input: the encoded setup, then the archive.
std::vector<uint8_t> fuzz_input(const FuzzSetup& setup, const std::vector<uint8_t>& archive);

#endif
