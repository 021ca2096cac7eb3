// One entry opened and read twice with the same key: once in 8192-byte pieces as the program
// reads, once in small pieces drawn from the input's own bytes with entry-info calls and a move
// to the next entry in between. Both passes stop at the same byte cap, so larger entries are cut
// at the same place; the two must agree on the open result, the bytes, how the reading ended and
// the close result. The reader's result for a failing read leaves out the bytes of that call, so
// when the reading ends in an error the passes only have to agree as far as both got. The small
// pieces are checked against the blocks' bytes as they come, so only one copy is kept.
#ifndef ORVANE_FUZZ_ENTRY_READ_PASSES_H
#define ORVANE_FUZZ_ENTRY_READ_PASSES_H

#include "archive/archive.h"
#include "fuzz/entry_info_probe.h"
#include "fuzz/fuzz_keys.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// How a pass stopped reading when it reached the byte cap (every other end is a read's result).
constexpr int kStoppedAtCap = 1;

struct PassOutcome {
    int open = ARCHIVE_OK;
    uint64_t delivered = 0;
    bool agrees = true; // as far as both passes got; the blocks pass agrees with itself
    int end = 0;        // 0 at the end of the entry, kStoppedAtCap, or the failing read's result
    int close = ARCHIVE_OK;
};

// Piece sizes taken from the input's bytes in turn, from a chosen start, wrapping around.
class PieceSizes {
public:
    PieceSizes(const uint8_t* data, size_t size, size_t start);

    // 1 to 64 bytes, half of them at most 16; after 4096 calls of a pass, 1 to 17 KiB (some
    // across two refills), so a large entry costs a bounded number of calls. Larger pieces early
    // would cover most bytes of an entry, and leave few block boundaries to the small ones.
    uint32_t next(uint32_t call);

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at;
};

// What the small-piece pass does between its reads.
struct Interleave {
    EntryInfoProbe* probe;
    const EntryInfoReference* reference; // the entry's own, while the handle stands on it
    uint32_t info_every;                 // pieces between entry-info calls
    bool move;                           // move to the next entry while the entry is open
    uint32_t move_at;                    // piece index of the move (or after the last read)
};

class EntryReadPasses {
public:
    EntryReadPasses(archive_handle* archive, PieceSizes& pieces);

    PassOutcome in_blocks(const Key& key, uint64_t cap, uint64_t entry);
    PassOutcome in_pieces(const Key& key, uint64_t cap, uint64_t entry, const Interleave& between);

    // The result of the move made by the last in_pieces pass that moved.
    int move_result() const { return m_move_result; }

private:
    template <typename PieceSize, typename Take, typename BeforeRead, typename BeforeClose>
    PassOutcome pass(const Key& key, uint64_t cap, uint64_t entry, PieceSize piece_size, Take take,
                     BeforeRead before_read, BeforeClose before_close);

    archive_handle* m_archive;
    PieceSizes& m_pieces;
    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_block_bytes; // of the last in_blocks pass; kept for its capacity
    int m_move_result = ARCHIVE_END_OF_LIST;
};

// Traps when the passes disagree.
void compare_passes(const PassOutcome& blocks, const PassOutcome& pieces, uint64_t entry);

#endif
