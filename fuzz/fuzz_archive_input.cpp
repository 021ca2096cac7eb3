#include "fuzz/fuzz_archive_input.h"

#include "archive/archive.h"
#include "fuzz/entry_info_probe.h"
#include "fuzz/entry_read_passes.h"
#include "fuzz/fuzz_finding.h"
#include "fuzz/fuzz_keys.h"
#include "fuzz/fuzz_setup.h"
#include "tests/archive/support/archive_walk.h"
#include "tests/archive/support/memory_source.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint64_t kEntryLimit = 4096;
constexpr uint64_t kEntryByteCap = uint64_t{4} << 20;
constexpr uint64_t kInputByteBudget = uint64_t{64} << 20;
// An open with a key costs a key derivation on a WinZip AES entry; past this many such opens in
// one input, entries are read without a key only.
constexpr uint64_t kKeyedOpenBudget = 512;

// Every key, the chosen one last: its small-piece pass moves the handle on.
std::vector<FuzzKey> key_order(FuzzKey last) {
    std::vector<FuzzKey> keys;
    for (size_t k = 0; k < kFuzzKeyCount; ++k) {
        if (static_cast<FuzzKey>(k) != last) {
            keys.push_back(static_cast<FuzzKey>(k));
        }
    }
    keys.push_back(last);
    return keys;
}

void walk_entries(archive_handle* archive, const MemorySource& source, const FuzzSetup& setup,
                  PieceSizes& pieces) {
    EntryInfoProbe probe(archive, source);
    EntryReadPasses passes(archive, pieces);
    const std::vector<FuzzKey> all_keys = key_order(setup.last_key);
    const std::vector<FuzzKey> no_key = {FuzzKey::none};
    const uint64_t keyed_opens_per_entry = 2 * (kFuzzKeyCount - 1);
    uint64_t keyed_opens_left = kKeyedOpenBudget;
    uint64_t bytes_left = kInputByteBudget;
    EntryInfoReference first;
    for (uint64_t entry = 0; entry < kEntryLimit; ++entry) {
        const EntryInfoReference reference = probe.probe(entry);
        if (entry == 0) {
            first = reference;
        }
        const bool keyed = keyed_opens_left >= keyed_opens_per_entry;
        keyed_opens_left -= keyed ? keyed_opens_per_entry : 0;
        const std::vector<FuzzKey>& keys = keyed ? all_keys : no_key;
        // Both passes of every key stop at the same cap, so the budget cannot run out between
        // the two passes of one key.
        const uint64_t cap = std::min(kEntryByteCap, bytes_left / (2 * keys.size()));
        for (size_t k = 0; k < keys.size(); ++k) {
            const Key key = key_bytes(keys[k]);
            const uint64_t faults = source.faults();
            const PassOutcome blocks = passes.in_blocks(key, cap, entry);
            const bool moves = k + 1 == keys.size();
            // An entry that does not open has nothing to read in pieces, and opening it again
            // costs a second key derivation when it is WinZip AES; the last pass still runs for
            // its move.
            if (blocks.open != ARCHIVE_OK && !moves) {
                continue;
            }
            const Interleave between{&probe, &reference, setup.info_every, moves,
                                     setup.next_entry_at};
            const PassOutcome pieces = passes.in_pieces(key, cap, entry, between);
            if (source.faults() == faults) {
                compare_passes(blocks, pieces, entry);
            }
            bytes_left -= blocks.delivered + pieces.delivered;
        }
        if (passes.move_result() != ARCHIVE_OK) {
            break;
        }
    }
    const uint64_t faults = source.faults();
    const int rewound = archive_first_entry(archive);
    require(is_known_result(rewound), "first entry gives an unknown result", 0);
    if (rewound == ARCHIVE_OK && source.faults() == faults) {
        probe.call_again(0, &first);
    }
}

} // namespace

void fuzz_archive_input(const uint8_t* data, size_t size) {
    if (size <= kSetupLength || size > kFuzzInputLimit) {
        return;
    }
    const FuzzSetup setup = decode_setup(data);
    MemorySource source(std::vector<uint8_t>(data + kSetupLength, data + size), setup.hole,
                        setup.faulty ? setup.faults : SourceFaults{});
    const archive_io_table table = source.table(setup.slots);
    archive_handle* archive = archive_open_io("fuzz.zip", &table);
    if (archive == nullptr) {
        require(source.open_streams() == 0, "a failed open leaves its stream open", 0);
        return;
    }
    archive_global_info global{};
    require(archive_get_global_info(archive, &global) == ARCHIVE_OK, "global info fails", 0);
    PieceSizes pieces(data, size, setup.piece_start);
    walk_entries(archive, source, setup, pieces);
    require(archive_close(archive) == ARCHIVE_OK, "close fails", 0);
    require(source.open_streams() == 0, "close leaves the stream open", 0);
}
