/*
 * Reads one entry twice through one pass template. in_blocks keeps every byte of its 8192-byte
 * reads, and in_pieces, run after it with the same key, checks its small pieces against those
 * bytes while calling the EntryInfoProbe and moving the handle between reads. compare_passes then
 * judges the two outcomes.
 */
#include "fuzz/entry_read_passes.h"

#include "fuzz/fuzz_finding.h"
#include "tests/archive/support/archive_walk.h"

#include <algorithm>

namespace {

constexpr uint32_t kBlockPiece = 8192;
constexpr uint32_t kSmallPieceCalls = 4096;
// This is 17344, the largest size PieceSizes::next gives (byte 255 after 4096 calls).
constexpr uint32_t kLargestPiece = 1024 + 255 * 64;
constexpr size_t kGuardLength = 16;
constexpr uint8_t kFill = 0x5A;
// Entry-info calls of one pass, so that tiny pieces do not turn every read into a directory read.
constexpr uint32_t kInfoCallsPerPass = 8;

} // namespace

// size must be nonzero, as it is the modulus both here and in next.
PieceSizes::PieceSizes(const uint8_t* data, size_t size, size_t start)
    : m_data(data), m_size(size), m_at(start % size) {}

uint32_t PieceSizes::next(uint32_t call) {
    // Mixed with the position, so that text, whose bytes fall in a narrow range, still gives
    // every size.
    const auto byte = static_cast<uint8_t>(m_data[m_at] ^ (m_at * 37));
    m_at = (m_at + 1) % m_size;
    if (call >= kSmallPieceCalls) {
        // Example: byte 200 gives 1024 + 12800 = 13824 bytes.
        return 1024 + byte * 64u;
    }
    // Example: byte 5 gives 6 bytes; byte 130 gives 17 + 34 = 51.
    return byte < 128 ? 1 + byte % 16u : 17 + byte % 48u;
}

EntryReadPasses::EntryReadPasses(archive_handle* archive, PieceSizes& pieces)
    : m_archive(archive), m_pieces(pieces), m_buffer(kLargestPiece + kGuardLength) {}

template <typename PieceSize, typename Take, typename BeforeRead, typename BeforeClose>
PassOutcome EntryReadPasses::pass(const Key& key, uint64_t cap, uint64_t entry,
                                  PieceSize piece_size, Take take, BeforeRead before_read,
                                  BeforeClose before_close) {
    PassOutcome outcome;
    outcome.open = archive_open_entry(m_archive, key.bytes, key.length);
    require(is_known_result(outcome.open), "open gives an unknown result", entry);
    // Both calls must refuse with ARCHIVE_PARAM_ERROR, showing that no entry is open; before_close
    // still runs so that the last small-piece pass makes its move.
    if (outcome.open != ARCHIVE_OK) {
        uint8_t byte;
        require(archive_read_entry(m_archive, &byte, 1) == ARCHIVE_PARAM_ERROR &&
                    archive_close_entry(m_archive) == ARCHIVE_PARAM_ERROR,
                "an entry stays open after a failed open", entry);
        before_close();
        return outcome;
    }
    for (uint32_t call = 0;; ++call) {
        // Checked before each read, so an entry exactly cap bytes long ends as kStoppedAtCap, not
        // 0, in both passes alike.
        if (outcome.delivered == cap) {
            outcome.end = kStoppedAtCap;
            break;
        }
        before_read(call);
        // Clipped to what the cap leaves: with cap 10000 and 8192 bytes delivered, the block pass
        // asks for 1808.
        const auto piece =
            static_cast<uint32_t>(std::min<uint64_t>(piece_size(call), cap - outcome.delivered));
        // Refilled before every read, as the piece size, and so the guard's place, changes.
        std::fill(m_buffer.begin() + piece, m_buffer.begin() + piece + kGuardLength, kFill);
        const int got = archive_read_entry(m_archive, m_buffer.data(), piece);
        require(std::all_of(m_buffer.begin() + piece, m_buffer.begin() + piece + kGuardLength,
                            [](uint8_t byte) { return byte == kFill; }),
                "a read writes beyond its piece", entry);
        if (got <= 0) {
            require(is_known_result(got), "a read gives an unknown result", entry);
            outcome.end = got;
            break;
        }
        require(static_cast<uint32_t>(got) <= piece, "a read delivers more than asked for", entry);
        take(outcome, m_buffer.data(), static_cast<uint32_t>(got));
        outcome.delivered += static_cast<uint32_t>(got);
    }
    if (outcome.end == 0) {
        require(archive_read_entry(m_archive, m_buffer.data(), 1) == 0,
                "a read after the end delivers more", entry);
    }
    before_close();
    outcome.close = archive_close_entry(m_archive);
    require(is_known_result(outcome.close), "close gives an unknown result", entry);
    return outcome;
}

PassOutcome EntryReadPasses::in_blocks(const Key& key, uint64_t cap, uint64_t entry) {
    m_block_bytes.clear();
    const auto keep = [this](PassOutcome&, const uint8_t* bytes, uint32_t length) {
        m_block_bytes.insert(m_block_bytes.end(), bytes, bytes + length);
    };
    return pass(
        key, cap, entry, [](uint32_t) { return kBlockPiece; }, keep, [](uint32_t) {}, [] {});
}

PassOutcome EntryReadPasses::in_pieces(const Key& key, uint64_t cap, uint64_t entry,
                                       const Interleave& between) {
    bool moved = false;
    uint32_t info_calls = 0;
    // The flag makes the move run at most once, whether move_at is reached or the pass closes
    // first.
    const auto move_once = [&] {
        if (!between.move || moved) {
            return;
        }
        m_move_result = archive_next_entry(m_archive);
        require(is_known_result(m_move_result), "next entry gives an unknown result", entry);
        moved = true;
    };
    const auto before_read = [&](uint32_t call) {
        if (call == between.move_at) {
            move_once();
        }
        // Call 0 counts, so with info_every 3 the info calls come at pieces 0, 3, ..., 21; after
        // the move the handle no longer stands on the entry, so no reference is passed.
        if (call % between.info_every == 0 && info_calls < kInfoCallsPerPass) {
            between.probe->call_again(entry, moved ? nullptr : between.reference);
            ++info_calls;
        }
    };
    // Bytes beyond those of the blocks pass are judged by how the two passes end.
    const auto check = [this](PassOutcome& outcome, const uint8_t* bytes, uint32_t length) {
        // take runs before delivered grows, so at is this piece's offset; a 10-byte piece at
        // offset 96 against 100 block bytes compares 4.
        const uint64_t at = outcome.delivered;
        if (at < m_block_bytes.size()) {
            const size_t common = std::min<uint64_t>(length, m_block_bytes.size() - at);
            outcome.agrees =
                outcome.agrees && std::equal(bytes, bytes + common, m_block_bytes.begin() + at);
        }
    };
    // A read that ends before the chosen piece still leaves the entry open for the move.
    return pass(
        key, cap, entry, [this](uint32_t call) { return m_pieces.next(call); }, check, before_read,
        move_once);
}

void compare_passes(const PassOutcome& blocks, const PassOutcome& pieces, uint64_t entry) {
    require(blocks.open == pieces.open, "open results differ between the read modes", entry);
    if (blocks.open != ARCHIVE_OK) {
        return;
    }
    require(blocks.end == pieces.end, "the read modes end differently", entry);
    require(pieces.agrees, "the read modes deliver different bytes", entry);
    // Counts must match only when neither pass ended in an error.
    if (blocks.end == 0 || blocks.end == kStoppedAtCap) {
        require(blocks.delivered == pieces.delivered, "the read modes deliver different counts",
                entry);
    }
    require(blocks.close == pieces.close, "close results differ between the read modes", entry);
}
