// A short deterministic fuzz run inside the test suite: the fuzz target's own body fed with every
// catalogued archive and with mutations of them, made by a fixed-seed generator and presented
// through a rotating set of I/O setups (hole, 32-bit slots, failing calls), so each run is the
// same. Crashes, sanitizer reports, hangs and the target's own findings are the failures; the
// real fuzzer explores further.
#include "fuzz/fuzz_archive_input.h"
#include "fuzz/fuzz_setup.h"
#include "tests/archive/support/defect_catalogue.h"
#include "tests/archive/support/sample_archives.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int kMutationsPerSeed = 12;

class Mutator {
public:
    explicit Mutator(uint32_t seed) : m_random(seed) {}

    zipfix::Bytes mutate(zipfix::Bytes input) {
        const int rounds = 1 + static_cast<int>(next(4));
        for (int i = 0; i < rounds && !input.empty(); ++i) {
            apply(input);
        }
        return input;
    }

private:
    uint32_t next(uint32_t bound) { return static_cast<uint32_t>(m_random() % bound); }

    // Header fields sit right after a signature, so aim there more often than chance would.
    size_t position(const zipfix::Bytes& input) {
        if (next(2) == 0) {
            for (int tries = 0; tries < 8; ++tries) {
                const size_t at = next(static_cast<uint32_t>(input.size()));
                if (at + 1 < input.size() && input[at] == 'P' && input[at + 1] == 'K') {
                    return std::min(input.size() - 1, at + 4 + next(42));
                }
            }
        }
        return next(static_cast<uint32_t>(input.size()));
    }

    void apply(zipfix::Bytes& input) {
        static const uint64_t interesting[] = {
            0,     1,    0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF,
            16384, 65535};
        const size_t at = position(input);
        switch (next(6)) {
        case 0:
            input[at] ^= static_cast<uint8_t>(1u << next(8));
            break;
        case 1: {
            const uint64_t value = interesting[next(std::size(interesting))];
            const size_t width = size_t{1} << next(4);
            for (size_t i = 0; i < width && at + i < input.size(); ++i) {
                input[at + i] = static_cast<uint8_t>(value >> (8 * i));
            }
            break;
        }
        case 2:
            input.resize(at);
            break;
        case 3: {
            const size_t length = std::min<size_t>(input.size() - at, 1 + next(64));
            input.erase(input.begin() + static_cast<ptrdiff_t>(at),
                        input.begin() + static_cast<ptrdiff_t>(at + length));
            break;
        }
        case 4: {
            const size_t length = std::min<size_t>(input.size() - at, 1 + next(64));
            const zipfix::Bytes chunk(input.begin() + static_cast<ptrdiff_t>(at),
                                      input.begin() + static_cast<ptrdiff_t>(at + length));
            input.insert(input.begin() +
                             static_cast<ptrdiff_t>(next(static_cast<uint32_t>(input.size()))),
                         chunk.begin(), chunk.end());
            break;
        }
        default:
            input[at] = static_cast<uint8_t>(m_random());
            break;
        }
    }

    std::mt19937 m_random;
};

std::vector<zipfix::Bytes> seeds() {
    std::vector<zipfix::Bytes> out;
    for (auto& sample : sample_archives()) {
        out.push_back(std::move(sample.archive));
    }
    for (auto& defect : defect_catalogue()) {
        out.push_back(std::move(defect.archive));
    }
    return out;
}

// The setup for the nth input: the plain table most of the time, every hostile one now and then,
// and the small-piece pattern, the move and the last key varying throughout.
FuzzSetup setup_for(int n) {
    FuzzSetup setup;
    setup.piece_start = static_cast<uint16_t>(n * 7919);
    setup.next_entry_at = static_cast<uint8_t>(n % 16);
    setup.info_every = static_cast<uint8_t>(1 + n % 5);
    setup.last_key = static_cast<FuzzKey>(n % kFuzzKeyCount);
    switch (n % 8) {
    case 1:
        setup.slots = IoSlots::narrow_only;
        break;
    case 2:
        setup.hole = 80 * kHoleStep;
        break;
    case 3:
        setup.faulty = true;
        setup.faults = {static_cast<uint64_t>(n * 13 % 400), true, false, ShortRead::nothing};
        break;
    case 4:
        setup.faulty = true;
        setup.faults = {static_cast<uint64_t>(n * 17 % 600), false, false, ShortRead::half};
        break;
    case 5:
        setup.faulty = true;
        setup.faults = {static_cast<uint64_t>(n * 19 % 600), true, false, ShortRead::half_as_end};
        break;
    case 6:
        setup.faulty = true;
        setup.faults = {static_cast<uint64_t>(n * 23 % 600), false, true, ShortRead::nothing};
        break;
    default:
        break;
    }
    return setup;
}

void run(const FuzzSetup& setup, const zipfix::Bytes& archive) {
    const std::vector<uint8_t> input = fuzz_input(setup, archive);
    fuzz_archive_input(input.data(), input.size());
}

TEST(FuzzSmoke, SeedsAsTheyAre) {
    for (const auto& seed : seeds()) {
        run(FuzzSetup{}, seed);
    }
}

TEST(FuzzSmoke, FixedMutationsOfEverySeed) {
    Mutator mutator(20261215);
    int n = 0;
    for (const auto& seed : seeds()) {
        for (int i = 0; i < kMutationsPerSeed; ++i) {
            run(setup_for(n++), mutator.mutate(seed));
        }
    }
}

} // namespace
